/*
 * Computes SHA-256 digests through an OpenSSL EVP context held by Context and writes them as
 * lower-case hex. A Sha256 initialises its context on construction and again after each finish, so
 * one object can hash successive streams; sha256_hex and sha256_file_hex each build a fresh one.
 * Any OpenSSL failure aborts the process, while file errors return the system's text.
 */
#include "util/crypto/sha256.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <openssl/evp.h>

#include "util/fs/fd.h"
#include "util/os_error.h"

namespace kelvaro::crypto {

namespace {

[[noreturn]] void digest_broken() {
    // Only a broken OpenSSL installation fails here; no result would be trustworthy.
    std::fputs("SHA-256 is unavailable in OpenSSL\n", stderr);
    std::abort();
}

}  // namespace

struct Sha256::Context {
    // A null handle from a failed allocation is caught by reset, which the constructor calls at
    // once.
    EVP_MD_CTX* handle = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(handle); }
    void reset() {
        if (!handle || EVP_DigestInit_ex(handle, EVP_sha256(), nullptr) != 1) digest_broken();
    }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { context_->reset(); }
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
    // Zero-length updates skip OpenSSL, so an empty view's data pointer is never passed to it.
    if (size && EVP_DigestUpdate(context_->handle, data, size) != 1) digest_broken();
}

std::string Sha256::finish_hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->handle, digest, &length) != 1) digest_broken();
    context_->reset();
    return to_hex(digest, length);
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finish_hex();
}

Result<std::string> sha256_file_hex(const std::filesystem::path& path) {
    fs::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return fail(os_error_text(errno));
    std::vector<unsigned char> buffer(1 << 20);
    Sha256 digest;
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (got == 0) break;
        digest.update(buffer.data(), static_cast<std::size_t>(got));
    }
    return digest.finish_hex();
}

std::string to_hex(const unsigned char* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(size * 2, '\0');
    // Each byte becomes two digits, high nibble first: 0xA5 gives "a5".
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return out;
}

}  // namespace kelvaro::crypto
