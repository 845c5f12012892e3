/*
 * Reads and writes library.json with library.json.bak as its fallback. read_candidate turns one
 * file into records or a state. read_library tries the primary, then the backup, and flags the
 * unreadable ones. write_library_file hands the serialised list to fs::replace_file with the
 * backup path and the held store lock. modify_library runs these under library_lock in a fixed
 * order: read, change, set unreadable files aside, write.
 */
#include "library/library_file.h"

#include <string>

#include "util/fs/atomic_replace.h"
#include "util/fs/store_io.h"

namespace kelvaro {

namespace {

// One candidate: its records, or a mark whether it was there but unusable.
struct Candidate {
    // Whatever read_store_file reported; only present means videos below may hold a list.
    fs::StoreFileState state;
    // Set only when the file was present and parsed.
    std::optional<std::vector<LocalVideo>> videos;
};

Candidate read_candidate(const std::filesystem::path& path) {
    auto file = fs::read_store_file(path);
    if (file.state != fs::StoreFileState::present) return {file.state, std::nullopt};
    // A file that is present but fails parse_video_list is reported unreadable, just like one
    // whose bytes could not be read.
    auto videos = parse_video_list(file.text);
    if (!videos) return {fs::StoreFileState::unreadable, std::nullopt};
    return {fs::StoreFileState::present, std::move(videos).value()};
}

}  // namespace

std::filesystem::path library_backup_path(const std::filesystem::path& library_file) {
    // replace_extension swaps only the last extension: "library.json" becomes "library.json.bak".
    return std::filesystem::path(library_file).replace_extension("json.bak");
}

LibraryRead read_library(const std::filesystem::path& library_file) {
    LibraryRead read;
    auto primary = read_candidate(library_file);
    if (primary.videos) {
        read.videos = std::move(*primary.videos);
        read.found = true;
        return read;
    }
    // The backup is consulted only when the primary gave no list, so a readable primary leaves
    // backup_unreadable false even if the backup is damaged.
    read.library_unreadable = primary.state == fs::StoreFileState::unreadable;
    auto backup = read_candidate(library_backup_path(library_file));
    if (backup.videos) {
        read.videos = std::move(*backup.videos);
        read.found = true;
        return read;
    }
    read.backup_unreadable = backup.state == fs::StoreFileState::unreadable;
    return read;
}

// Drops found and the unreadable flags, so this caller cannot tell an empty library from one that
// did not read.
std::vector<LocalVideo> read_library_file(const std::filesystem::path& library_file) {
    return read_library(library_file).videos;
}

Result<void> write_library_file(const LibraryLock& held, const std::filesystem::path& library_file,
                                const std::vector<LocalVideo>& videos, const fs::FileCalls& calls) {
    // The new file gets mode 0600 (owner read and write only); the held store lock is passed so
    // that replace_file runs under the library's lock.
    auto failed = fs::replace_file(
        library_file, videos_to_pretty(videos),
        {.mode = 0600, .backup = library_backup_path(library_file), .held = &held.store_lock()}, calls);
    if (!failed) return {};
    const char* sentence = "";
    switch (failed->step) {
    case fs::WriteStep::create: sentence = "Could not create library temp file: "; break;
    case fs::WriteStep::write: sentence = "Could not write library temp file: "; break;
    case fs::WriteStep::flush: sentence = "Could not flush library temp file: "; break;
    case fs::WriteStep::clear_backup: sentence = "Could not clear stale library backup: "; break;
    case fs::WriteStep::keep_backup: sentence = "Could not preserve current library: "; break;
    case fs::WriteStep::rename: sentence = "Could not finalize library update: "; break;
    // The new library is in place; only its name's flush failed, which a running system survives.
    case fs::WriteStep::flush_folder: return {};
    }
    // For example, a rename failing with "Permission denied" gives "Could not finalize library
    // update: Permission denied".
    return fail(sentence + failed->text);
}

Result<void> set_aside_unreadable_library(const std::filesystem::path& library_file, const LibraryRead& read) {
    // The library's own sentence for failing to keep its current version safe.
    if (read.library_unreadable) {
        // library.json is moved first; if that fails, the call returns before the backup is
        // touched.
        auto moved = fs::set_aside_unreadable(library_file);
        if (!moved) return fail("Could not preserve current library: " + moved.error());
    }
    if (read.backup_unreadable) {
        auto moved = fs::set_aside_unreadable(library_backup_path(library_file));
        if (!moved) return fail("Could not preserve current library: " + moved.error());
    }
    return {};
}

Result<void> modify_library(const std::filesystem::path& library_file,
                            const std::function<Result<bool>(LibraryRead&)>& change, const fs::FileCalls& calls) {
    auto lock = TRY(library_lock(library_file));
    auto read = read_library(library_file);
    // An error from change returns here; the guard's destructor releases the lock and no file has
    // been touched.
    bool write = TRY(change(read));
    if (!write) return {};
    // This must come before the write, because replacing the files would otherwise overwrite the
    // unreadable versions.
    TRY(set_aside_unreadable_library(library_file, read));
    return write_library_file(lock, library_file, read.videos, calls);
}

}  // namespace kelvaro
