// Streaming a file once: copied to a destination while its SHA-256 is computed, or only
// hashed. Each piece is hashed as soon as it is read; when copying, a writer thread writes the
// chunks behind the reader through a ring of a few 1 MiB buffers, so a copy takes about as long
// as reading and hashing alone, and memory does not grow with the file's size.
//
// The reading and writing system calls come through the file layer's fault seam
// (util/fs/file_calls.h), so that tests can fail a copy half way. Thread-safe: each call owns its
// buffers and threads; the descriptors belong to the caller.
#pragma once

#include <cstddef>
#include <string>

#include "util/fs/file_calls.h"
#include "util/result.h"

namespace kelvaro {

// The largest piece read or written at once.
inline constexpr std::size_t kStreamChunkBytes = 1 << 20;

// What a failed read or write puts before the system's error text (empty: the text alone).
struct CopyFailureTexts {
    std::string read_prefix;
    std::string write_prefix;
};

// Copies source_fd to its end into dest_fd and answers the copied bytes' digest (64 lower-case
// hexadecimal digits). Fails with a prefix of `texts` followed by the system's error text; the
// destination then holds some prefix of the source.
Result<std::string> copy_and_hash(int source_fd, int dest_fd, const CopyFailureTexts& texts,
                                  const fs::FileCalls& calls = fs::FileCalls::system());

// The digest of source_fd's bytes to its end. A read failure gives `read_prefix` followed by the
// system's error text.
Result<std::string> hash_stream(int source_fd, const std::string& read_prefix,
                                const fs::FileCalls& calls = fs::FileCalls::system());

}  // namespace kelvaro
