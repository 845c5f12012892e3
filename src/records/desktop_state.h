// DesktopState: the device-wide sign-in state kept in desktop-state.json (one object, not a
// list). This is the record and its codec only; reading and writing the file belong to the
// account area. Pure functions: thread-safe, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro {

struct DesktopState {
    std::optional<std::string> email;
    std::optional<std::string> device_uuid;
    std::optional<std::string> local_account_scope;
};

// The whole text of desktop-state.json as one record: an object, or an array of two or three
// values. A failure is one text; the caller decides to treat it as "all fields absent".
Result<DesktopState> desktop_state_from_text(std::string_view text);
// The pretty text of the file: three members in field order, null when absent, no final newline.
std::string desktop_state_to_pretty(const DesktopState& state);
std::string desktop_state_to_compact(const DesktopState& state);

}  // namespace kelvaro
