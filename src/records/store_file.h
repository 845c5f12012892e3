// Store-file helpers every store uses.
//
// write_file_atomically: the new content goes to a temporary sibling (the target's name plus
// ".tmp"), is written whole and flushed to disk, and is then renamed over the target, after which
// the folder is flushed too. A crash at any point leaves either the old file or the new one, never
// a half-written or missing store. On failure the temporary file is removed unless the caller
// asks to keep it, and the failed step is reported with the system's error text.
//
// read_file_text: the whole file as one string (stores parse it in one piece).
//
// Errors are the system's text (os_error_text). Thread-safe: no shared state; two writers of the
// same target must be serialised by the store that owns it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro {

// The system calls the helpers make, replaceable by tests to inject failures (tests run as root,
// where permission tricks do not fail anything).
struct FileCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    ssize_t (*read)(int fd, void* data, size_t size);

    static FileCalls system();
};

enum class WriteStep { create, write, flush, rename, flush_folder };

struct WriteFailure {
    WriteStep step;
    std::string text;  // the system's error text
};

struct AtomicWriteOptions {
    bool keep_temp_on_failure = false;
    std::optional<FileCalls> calls;  // the system's when not set
};

// The temporary sibling's path: the target's path followed by ".tmp".
std::filesystem::path temp_sibling(const std::filesystem::path& target);

// Empty on success; otherwise which step failed and the system's error text.
std::optional<WriteFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                         const AtomicWriteOptions& options = {});

// The same, with the failure as the system's error text only.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteOptions& options = {});

Result<std::string> read_file_text(const std::filesystem::path& path,
                                   const std::optional<FileCalls>& calls = std::nullopt);

}  // namespace kelvaro
