// One call of a named command: what the window or kelvaro-ipc hands the dispatcher.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/reply.h"

namespace kelvaro {

// The argument keys whose value reaches the last level of nesting the strict reader allows,
// each with the refusal the reader would give for one level more ("recursion limit exceeded at
// line L column C"): such a value is refused where a store keeps it one level deeper than it
// arrives (Args::stored_json).
using DeepArgs = std::vector<std::pair<std::string, std::string>>;

struct CommandCall {
    std::string name;
    // As a rule an object of camelCase keys; any JSON value may arrive.
    nlohmann::json args;
    Reply reply;
    DeepArgs deep_args = {};
};

// The text for a name that no handler takes (the window's and kelvaro-ipc's answer).
inline std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace kelvaro
