/*
 * Reads and writes the one-object desktop state through the generic record codec, pretty for the
 * file and compact otherwise, with all three members optional.
 */
#include "records/desktop_state.h"

#include "records/codec/record_read.h"
#include "records/codec/record_write.h"

namespace kelvaro {

namespace {

using records::Field;
using D = DesktopState;

// Only local_account_scope carries the flag that lets the array form end early, so a two-value
// array reads with it absent.
const Field<D> fields[] = {
    {"email", &D::email},
    {"device_uuid", &D::device_uuid},
    {"local_account_scope", &D::local_account_scope, true},
};

const records::Shape<D> shape{"DesktopState", fields};

}  // namespace

Result<DesktopState> desktop_state_from_text(std::string_view text) { return records::parse_record(text, shape); }

std::string desktop_state_to_pretty(const DesktopState& state) {
    return records::record_text(state, shape, json::Style::pretty);
}

std::string desktop_state_to_compact(const DesktopState& state) {
    return records::record_text(state, shape, json::Style::compact);
}

}  // namespace kelvaro
