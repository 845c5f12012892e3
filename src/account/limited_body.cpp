/*
 * The limit test subtracts the stored size from the limit rather than adding the piece to it, so
 * it cannot overflow.
 */
#include "account/limited_body.h"

namespace kelvaro {

std::size_t write_limited_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<LimitedBody*>(user);
    std::size_t length = size * count;
    // With a limit of 10 and 8 bytes stored, a 3-byte piece fails 3 > 2: it is refused and the
    // body keeps its 8 bytes.
    if (body->max_bytes && length > *body->max_bytes - body->bytes.size()) {
        body->over_limit = true;
        return 0;
    }
    body->bytes.append(data, length);
    return length;
}

}  // namespace kelvaro
