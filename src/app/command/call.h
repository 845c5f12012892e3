// One call of a named command: what the window or kelvaro-ipc hands the dispatcher.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "app/command/reply.h"

namespace kelvaro {

struct CommandCall {
    std::string name;
    // As a rule an object of camelCase keys; any JSON value may arrive.
    nlohmann::json args;
    Reply reply;
};

}  // namespace kelvaro
