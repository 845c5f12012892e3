// Reading the elements of a selected-files list the page sends: a key whose value has another
// type counts as absent, and an element that is not an object has no keys. Thread-safe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/json/member.h"

namespace kelvaro::documents {

// The text under `key`, or null.
using json::text_member;

inline bool is_one_of(std::string_view value, std::initializer_list<std::string_view> list) {
    for (auto item : list)
        if (value == item) return true;
    return false;
}

}  // namespace kelvaro::documents
