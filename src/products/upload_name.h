// Cache file names made from a picked file's name: only ASCII letters, digits and "-" survive;
// every other character becomes "_", so the name is one plain path component whatever the
// user's file was called. Thread-safe, no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvaro::products {

// The first `count` characters (Unicode scalar values) of valid UTF-8 `text`, each mapped.
std::string map_upload_name_chars(std::string_view text, std::size_t count);

}  // namespace kelvaro::products
