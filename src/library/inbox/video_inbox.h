// The account's Video Inbox and its list of Tessaries made on the web, relayed between the page
// and the service unchanged: nothing is checked, rewritten or stored here.
// Blocking (service calls): run on a task. Thread-safe.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

Result<nlohmann::json> desktop_video_inbox(const App& app);

// Posts {"error_code", "inbox_uuid", "status", "tessary_uuid"}, absent values as null.
Result<nlohmann::json> desktop_video_inbox_status(const App& app, const std::string& inbox_uuid,
                                                  const std::string& status,
                                                  const std::optional<std::string>& tessary_uuid,
                                                  const std::optional<std::string>& error_code);

Result<nlohmann::json> desktop_web_tessarys(const App& app);

}  // namespace kelvaro
