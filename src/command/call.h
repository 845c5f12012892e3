// One call of a named command: what the window or kelvaro-ipc hands the dispatcher.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/reply.h"

namespace kelvaro {

struct CommandCall {
    std::string name;
    // As a rule an object of camelCase keys; any JSON value may arrive.
    nlohmann::json args;
    Reply reply;
};

// The text for a name that no handler takes (the window's and kelvaro-ipc's answer).
inline std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace kelvaro
