// UTF-8 repair for URL parsing: the URL Standard works on scalar values, so byte sequences that
// are not UTF-8 count as U+FFFD, as the Encoding Standard's "UTF-8 decode without BOM" makes
// them. Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::url {

// Drops a leading byte-order mark and replaces every ill-formed sequence with U+FFFD.
std::string utf8_decode_without_bom(std::string_view bytes);

// Replaces every ill-formed sequence with U+FFFD; a byte-order mark stays.
std::string utf8_repair(std::string_view bytes);

}  // namespace kelvaro::url
