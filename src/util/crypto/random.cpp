/*
 * Random bytes come from OpenSSL's RAND_bytes; the string form zero-fills a buffer and hands it to
 * the pointer form, which aborts on any generator failure.
 */
#include "util/crypto/random.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include <openssl/rand.h>

namespace kelvaro::crypto {

void random_bytes(void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        // RAND_bytes takes an int length, so larger requests go in INT_MAX-sized pieces.
        int piece = size > INT_MAX ? INT_MAX : static_cast<int>(size);
        if (RAND_bytes(bytes, piece) != 1) {
            std::fputs("the random number generator failed\n", stderr);
            std::abort();
        }
        bytes += piece;
        size -= static_cast<std::size_t>(piece);
    }
}

std::string random_bytes(std::size_t size) {
    std::string out(size, '\0');
    random_bytes(out.data(), size);
    return out;
}

}  // namespace kelvaro::crypto
