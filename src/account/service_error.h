// The sentence the user reads for an error reply of the service: a status outside 200-299 whose
// body is JSON. The reply's `error` code picks a fixed sentence, or the reply's `message`, or
// the code with its underscores turned into spaces; a credit shortage, and only that, begins
// with "KV_INSUFFICIENT_CREDITS::". Thread-safe, no state.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kelvaro {

inline constexpr const char* kInsufficientCreditsPrefix = "KV_INSUFFICIENT_CREDITS::";

std::string service_error_text(const nlohmann::json& reply);

}  // namespace kelvaro
