// The product paths of the loopback service double: the catalogue and its mutations, the page
// import, the image conversion, upload and raw image file, and the image analysis. Answers are
// plausible; the image file and the conversion both give the double's asset PNG. Only the
// catalogue keeps state: the products an account created are listed for that account alone.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/service_double.h"

namespace kelvaro::test {

// The products created through the double, by the e-mail address of the account.
struct AccountProducts {
    std::mutex mutex;
    std::map<std::string, std::vector<nlohmann::json>> by_email;
};

// The built-in reply for a product path, or none when the path is not one of them. `email` is
// the signed-in account's address, none when the request is not signed in.
std::optional<ScriptedReply> products_builtin_reply(const RecordedRequest& request, const std::string& api_path,
                                                    const std::optional<std::string>& email, AccountProducts& products);

}  // namespace kelvaro::test
