// File primitives shared by the program's JSON stores (library, Blueprints, guides, guide
// preferences, comparison history): a read that tells a missing file from one that is there but
// cannot be used, the setting aside of such a file before anything replaces it, and the
// replacement of a whole store file through util/fs/atomic_replace.h.
// Thread-safe in themselves; the stores' own locks (util/fs/store_lock.h) serialise their
// read-modify-write sequences.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/fs/file_calls.h"
#include "util/fs/store_lock.h"
#include "util/result.h"

namespace kelvaro::fs {

enum class StoreFileState {
    missing,     // no file of that name
    present,     // read whole; the caller parses `text`
    unreadable,  // there, but could not be read
};

struct StoreFileText {
    StoreFileState state = StoreFileState::missing;
    std::string text;
};

StoreFileText read_store_file(const std::filesystem::path& path);

// Renames a store file that exists but did not read or parse to
// "<name>.unreadable-<UTC time>", never replacing another file, so that a rewrite from an empty
// list cannot destroy what the user may still recover. Fails with the system's error text.
Result<void> set_aside_unreadable(const std::filesystem::path& path);

// The atomic replace of a store file under its lock (`held`, taken by lock_store for `target`),
// with the store's own sentences: the system's error text behind `temp_prefix` (creating, writing
// or flushing the temporary file) or `rename_prefix` (moving it into place). Temporaries that
// killed writes left beside the store go first; on failure the write's own temporary is removed.
Result<void> replace_store_file(const StoreLock& held, const std::filesystem::path& target, std::string_view bytes,
                                std::string_view temp_prefix = {}, std::string_view rename_prefix = {},
                                const FileCalls& calls = FileCalls::system());

}  // namespace kelvaro::fs
