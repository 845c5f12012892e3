// The CapCut preparation's paths of the loopback service double: the transcription quote, which
// prices every asset it is sent (one credit per started minute) and knows no transcript, and the
// transcription of uploaded speech audio, which answers one short word until a test scripts the
// transcript it needs. Stateless.
#pragma once

#include <optional>
#include <string>

#include "service/service_double.h"

namespace kelvaro::test {

// The built-in reply for a CapCut preparation path, or none when the path is not one of them.
std::optional<ScriptedReply> capcut_builtin_reply(const RecordedRequest& request, const std::string& api_path,
                                                  bool signed_in);

}  // namespace kelvaro::test
