// The product paths of the loopback service double: the catalogue and its mutations, the page
// import, the image conversion, upload and raw image file, and the image analysis. Answers are
// plausible and stateless; the image file and the conversion both give the double's asset PNG.
#pragma once

#include <optional>
#include <string>

#include "service/service_double.h"

namespace kelvaro::test {

// The built-in reply for a product path, or none when the path is not one of them.
std::optional<ScriptedReply> products_builtin_reply(const RecordedRequest& request, const std::string& api_path,
                                                    bool signed_in);

}  // namespace kelvaro::test
