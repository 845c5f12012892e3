// Reading a call's argument text, for the window's bridge and kelvaro-ipc alike: with the strict
// reader the stores use (util/json/reader.h), before any value is built, so that an argument
// nests no deeper than a store can read back and no later walk over it (copy, compare, write,
// record readers) can exhaust the stack, however deep the text.
//
// Refusals:
//   not an object:    "The call's arguments are not a JSON object." (with require_object; else
//                     any value is taken, held to the reader's limit as a whole)
//   a member too deep: "invalid args `{key}` for command `{command}`: recursion limit exceeded at line L column C"
//   not JSON:         `not_json_prefix` followed by the reader's message
// Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/call.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr const char* kArgsNotObjectText = "The call's arguments are not a JSON object.";

struct ParsedArgs {
    nlohmann::json value;  // an object with require_object
    DeepArgs deep;
};

Result<ParsedArgs> parse_call_args(std::string_view command, std::string_view text, std::string_view not_json_prefix,
                                   bool require_object);

}  // namespace kelvaro
