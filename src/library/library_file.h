// The file form of the video library: library.json, with library.json.bak as the previous version
// while a new one is moved into place (util/fs/atomic_replace.h with a backup).
//
// read_library_file never fails: it reads library.json, else library.json.bak, else gives the
// empty list; a file that is there but does not read is reported so that a writer can set it
// aside first. write_library_file replaces library.json so that it is never seen half written:
// at every moment library.json or library.json.bak holds the last complete version, also after a
// crash of every save at the same step. Neither takes a lock: callers that read in order to rewrite go through
// modify_library, which holds library_lock (library_lock.h). Thread-safe otherwise.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "library/library_lock.h"
#include "records/local_video.h"
#include "util/fs/file_calls.h"
#include "util/result.h"

namespace kelvaro {

struct LibraryRead {
    std::vector<LocalVideo> videos;
    // library.json (or its backup, when it was consulted) exists but did not read or parse.
    bool library_unreadable = false;
    bool backup_unreadable = false;
    // Whether any list was read at all (false: the empty list stands for nothing on disk or
    // nothing readable).
    bool found = false;
};

std::filesystem::path library_backup_path(const std::filesystem::path& library_file);

LibraryRead read_library(const std::filesystem::path& library_file);
std::vector<LocalVideo> read_library_file(const std::filesystem::path& library_file);

// Fails with "Could not create library temp file: ", "Could not write library temp file: ",
// "Could not flush library temp file: ", "Could not clear stale library backup: ",
// "Could not preserve current library: " or "Could not finalize library update: ", each followed
// by the system's error text. After a failure library.json holds its previous content. `held` is
// the library's lock: temporaries that killed saves left beside the library go first.
Result<void> write_library_file(const LibraryLock& held, const std::filesystem::path& library_file,
                                const std::vector<LocalVideo>& videos,
                                const fs::FileCalls& calls = fs::FileCalls::system());

// Before a rewrite: moves aside whichever of library.json and its backup was found unreadable,
// so that replacing them cannot destroy what the user may still recover. Fails with
// "Could not preserve current library: " and the system's error text.
Result<void> set_aside_unreadable_library(const std::filesystem::path& library_file, const LibraryRead& read);

// The read-modify-write every change of the library goes through: takes library_lock, reads the
// library at `library_file`, lets `change` edit the list; when it answers true, sets unreadable
// files aside and writes the list back (false leaves every file as it is; an error from it ends
// the run with nothing written). The lock is released on every path.
Result<void> modify_library(const std::filesystem::path& library_file,
                            const std::function<Result<bool>(LibraryRead&)>& change,
                            const fs::FileCalls& calls = fs::FileCalls::system());

}  // namespace kelvaro
