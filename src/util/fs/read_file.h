// The program's one whole-file reader, with the system's message as the error ("Is a directory
// (os error 21)" for a folder, "Invalid argument (os error 22)" for a path holding a NUL). A
// regular file is read straight into one string of its size (store files can be tens of
// megabytes). Thread-safe, no state.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "util/fs/file_calls.h"
#include "util/result.h"

namespace kelvaro::fs {

// The outcome with the system's error number, for callers that tell a missing file from one that
// is there but cannot be read. `error` is the errno of the open, fstat or read that failed (EISDIR
// for a folder), 0 when `bytes` holds the whole file.
struct FileBytes {
    int error = 0;
    std::string bytes;
};
FileBytes read_file_bytes(const std::filesystem::path& path, const FileCalls& calls = FileCalls::system());

Result<std::string> read_whole_file(const std::filesystem::path& path, const FileCalls& calls = FileCalls::system());

// The file's bytes, or none when it holds more than max_bytes. A file whose size is already
// over the limit is not read at all, and one that grows while being read stops at the limit.
Result<std::optional<std::string>> read_file_within(const std::filesystem::path& path, std::size_t max_bytes,
                                                    const FileCalls& calls = FileCalls::system());

}  // namespace kelvaro::fs
