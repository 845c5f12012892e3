// A guide's star rating and the comment that may follow it (two steps of one feedback entry on
// the service), and the guide's media state, an opaque document the service keeps per guide with
// a revision the page sends back on its next write. Each answers the service's reply as compact
// JSON text. Blocking (a service call): run from a task.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

Result<std::string> submit_production_guide_rating(const App& app, const std::string& production_guide_id,
                                                   const std::string& production_guide_name, std::uint8_t rating);
Result<std::string> submit_production_guide_comment(const App& app, const std::string& feedback_uuid,
                                                    const std::string& comment);

// No state reads it; any state (false, 0, "" included) is written under `revision` (none: 0).
Result<std::string> production_guide_media_state(const App& app, const std::string& production_guide_id,
                                                 std::optional<nlohmann::json> state,
                                                 std::optional<std::uint64_t> revision);

}  // namespace kelvaro::production_work
