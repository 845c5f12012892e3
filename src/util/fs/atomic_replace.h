// The program's one atomic replace of a whole file.
//
// The new content goes to a temporary sibling with a unique name ("<target>.XXXXXX.tmp", created
// exclusively, so that no other writer, process or thread, can share or truncate it), is written
// whole and flushed to disk, and is then renamed over the target, after which the folder is
// flushed too. A crash at any point leaves the old file or the new one, never a half-written or
// missing one; a failed replace removes only its own temporary file. Writers of one target may
// race: each copy is whole and the last rename wins (stores serialise their read-modify-write
// with a store lock, util/fs/store_lock.h).
//
// A writer killed between creating its temporary file and renaming it leaves that file behind, a
// whole copy of the target. A writer that holds a lock keeping out every other writer of the
// target says so (ReplaceOptions::held): no temporary sibling can then be another writer's work
// in progress, so the replace first removes those of the target's own pattern.
//
// With a backup path (the library's ".bak"), the current file is first renamed to the backup,
// and the backup is removed only once the new file is in place: at every instant the target or
// the backup holds the last complete version, also after several crashes in a row at the same
// step (a missing target keeps whatever backup there is).
//
// Errors are the system's text (os_error_text) with the step that failed; a path holding a NUL
// fails before anything is made (util/fs/path_text.h). Thread-safe, no state.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/fs/file_calls.h"
#include "util/result.h"

namespace kelvaro::fs {

class StoreLock;

enum class WriteStep {
    create,        // making the temporary file
    write,         // writing the content into it
    flush,         // flushing and closing it
    clear_backup,  // removing a stale backup (the target is there)
    keep_backup,   // renaming the target to the backup
    rename,        // renaming the temporary file over the target
    flush_folder,  // flushing the folder after the rename: the new file is in place
};

struct WriteFailure {
    WriteStep step;
    std::string text;  // the system's error text
};

struct ReplaceOptions {
    mode_t mode = 0644;  // of the new file, before the umask
    std::optional<std::filesystem::path> backup;
    // The lock of the target's store, held by the caller: temporaries left beside the target by
    // killed writes are removed first (regular files of its own pattern only; a removal that
    // fails is not the write's failure).
    const StoreLock* held = nullptr;
};

// Writes the content into the temporary file's descriptor through `calls`: 0, or the system's
// error number of the step that failed (reported as WriteStep::write).
using ContentWriter = std::function<int(int fd, const FileCalls& calls)>;

// Empty on success; otherwise which step failed and the system's error text.
std::optional<WriteFailure> replace_file_with(const std::filesystem::path& target, const ContentWriter& write_content,
                                              const ReplaceOptions& options = {},
                                              const FileCalls& calls = FileCalls::system());

std::optional<WriteFailure> replace_file(const std::filesystem::path& target, std::string_view bytes,
                                         const ReplaceOptions& options = {},
                                         const FileCalls& calls = FileCalls::system());

// The same, with the failure as the system's error text only.
Result<void> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                   const FileCalls& calls = FileCalls::system());

// A byte-for-byte copy of `source`, streamed (the source may be large), put in the target's place
// as write_file_atomically does. `source` may be the target itself: the rename then puts an
// identical file in its place. A source that cannot be opened fails before anything is made.
Result<void> copy_file_atomically(const std::filesystem::path& target, const std::filesystem::path& source,
                                  const FileCalls& calls = FileCalls::system());

}  // namespace kelvaro::fs
