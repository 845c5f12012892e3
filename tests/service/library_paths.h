// The video library's paths of the loopback service double: usage quote, analysis transcription,
// job creation, status and result, the Video Inbox and the Tessaries made on the web. Answers
// are plausible and stateless: a created job is "job-" + its request id and is completed at the
// first status request, and its result is a complete Tessary of a 6 s clip.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "service/service_double.h"

namespace kelvaro::test {

// The built-in reply for a library path, or none when the path is not one of them.
std::optional<ScriptedReply> library_builtin_reply(const RecordedRequest& request, const std::string& api_path,
                                                   bool signed_in);

// The Tessary every analysis of the double delivers: each section the Tessary screen shows.
nlohmann::json double_tessary();

}  // namespace kelvaro::test
