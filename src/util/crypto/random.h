// Cryptographically strong random bytes from OpenSSL's generator (seeded by the kernel).
// Thread-safe.
#pragma once

#include <cstddef>
#include <string>

namespace kelvaro::crypto {

// Fills `size` bytes at `out`. The process stops if the generator cannot deliver: ids and
// keys made from weak bytes would be worse than no program.
void random_bytes(void* out, std::size_t size);

std::string random_bytes(std::size_t size);

}  // namespace kelvaro::crypto
