/*
 * Builds the length error texts for array-form records. too_short_text names the position where
 * the array ran out, the struct and its field count. too_long_text names the actual element count
 * when there are extra elements.
 */
#include "records/codec/record_read.h"

namespace kelvaro::records {

std::string too_short_text(std::size_t position, std::string_view name, std::size_t count) {
    return "invalid length " + std::to_string(position) + ", expected struct " + std::string(name) + " with " +
           std::to_string(count) + " elements";
}

std::string too_long_text(std::size_t length) {
    return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

}  // namespace kelvaro::records
