// SHA-256 digests through OpenSSL's EVP interface, written as 64 lower-case hexadecimal
// digits. Sha256 is one streaming digest (not thread-safe; one per stream); the free
// functions are thread-safe.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro::crypto {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // Ends the stream; the digest is then reset for a new one.
    std::string finish_hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

std::string sha256_hex(std::string_view bytes);

// Streams the file in 1 MiB pieces. Fails with the system's message.
Result<std::string> sha256_file_hex(const std::filesystem::path& path);

// Lower-case hexadecimal of any bytes.
std::string to_hex(const unsigned char* data, std::size_t size);

}  // namespace kelvaro::crypto
