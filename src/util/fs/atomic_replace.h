// Store-file helpers every store uses.
//
// write_file_atomically: the new content goes to a temporary sibling (the target's name plus
// ".tmp"), is written whole and flushed to disk, and is then renamed over the target, after which
// the folder is flushed too. A crash at any point leaves either the old file or the new one, never
// a half-written or missing store. On failure the temporary file is removed unless the caller
// asks to keep it, and the failed step is reported with the system's error text. With
// `unique_temp` the sibling gets a unique name instead, so that several tasks may replace one
// file at once (media downloads): the last rename wins and each copy is whole.
//
// Whole-file reads are util/fs/read_file.h.
//
// Errors are the system's text (os_error_text). Thread-safe: no shared state; two writers of the
// same target must be serialised by the store that owns it, unless they ask for `unique_temp`.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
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
    // A temporary sibling named "<target>.XXXXXX.tmp" (unique, made 0644) instead of
    // "<target>.tmp"; a folder in the target's place then fails before anything is made.
    bool unique_temp = false;
    std::optional<FileCalls> calls;  // the system's when not set
};

// The temporary sibling's path: the target's path followed by ".tmp".
std::filesystem::path temp_sibling(const std::filesystem::path& target);

// Empty on success; otherwise which step failed and the system's error text.
std::optional<WriteFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                         const AtomicWriteOptions& options = {});

// Writes the content into the temporary file's descriptor through `calls`: 0, or the system's
// error number of the step that failed (reported as WriteStep::write).
using ContentWriter = std::function<int(int fd, const FileCalls& calls)>;

// replace_file with content that is written by the caller (streamed, for instance).
std::optional<WriteFailure> replace_file_with(const std::filesystem::path& target, const ContentWriter& write_content,
                                              const AtomicWriteOptions& options = {});

// The same, with the failure as the system's error text only.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const AtomicWriteOptions& options = {});

// A byte-for-byte copy of `source`, streamed (the source may be large), put in the target's place
// as write_file_atomically does. `source` may be the target itself: the rename then puts an
// identical file in its place. A source that cannot be opened fails before anything is made.
Result<void> copy_file_atomically(const std::filesystem::path& target, const std::filesystem::path& source,
                                  const AtomicWriteOptions& options = {});

}  // namespace kelvaro
