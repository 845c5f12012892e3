// The production paths of the loopback service double: Blueprint jobs and script review,
// reference-image jobs and their library, cloud Blueprints and formats, Production Guide jobs,
// feedback and media state, and the production media library. Answers are plausible and
// stateless: a created job is a fixed prefix + its request id and is completed at the first
// status request; every media asset is one small 9:16 PNG whose record carries its true SHA-256.
#pragma once

#include <optional>
#include <string>

#include "service/service_double.h"

namespace kelvaro::test {

// The built-in reply for a production path, or none when the path is not one of them.
std::optional<ScriptedReply> production_builtin_reply(const RecordedRequest& request, const std::string& api_path,
                                                      bool signed_in);

// The image every media asset of the double holds, as Base64, and its SHA-256.
extern const char* const kDoubleAssetPngBase64;
extern const char* const kDoubleAssetPngSha256;

}  // namespace kelvaro::test
