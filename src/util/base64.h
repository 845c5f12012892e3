// Standard Base64 (RFC 4648 section 4: alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks).
//
// The decoder is strict, unlike library decoders: padding is required where the length calls
// for it and allowed nowhere else, no white space or other characters, and the unused bits of
// the last symbol must be zero, so every byte string has exactly one accepted text. Its refusals
// are the decoder's own words, which some commands report unchanged:
//   "Invalid symbol {byte}, offset {offset}."       a byte outside the alphabet, or misplaced "="
//   "Invalid input length: {symbols}"              the text ends in a group of a single symbol
//   "Invalid last symbol {byte}, offset {offset}." the last symbol has unused bits set
//   "Invalid padding"                              padding missing or of the wrong length
// Bytes are given in decimal, offsets from 0 in the Base64 text. Thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro::base64 {

std::string encode(std::string_view bytes);
void append_encoded(std::string& out, std::string_view bytes);

Result<std::string> decode(std::string_view text);

}  // namespace kelvaro::base64
