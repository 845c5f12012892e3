#include "library/library_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "library/library_lock.h"
#include "library/store_io.h"
#include "util/os_error.h"

namespace kelvaro {

namespace {

ssize_t system_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int system_fsync(int fd) { return ::fsync(fd); }
int system_rename(const char* from, const char* to) { return ::rename(from, to); }
int system_unlink(const char* path) { return ::unlink(path); }

bool present(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Error failure(const char* sentence, int errnum) { return fail(std::string(sentence) + os_error_text(errnum)); }

// One candidate: its records, or a mark whether it was there but unusable.
struct Candidate {
    StoreFileState state;
    std::optional<std::vector<LocalVideo>> videos;
};

Candidate read_candidate(const std::filesystem::path& path) {
    auto file = read_store_file(path);
    if (file.state != StoreFileState::present) return {file.state, std::nullopt};
    auto videos = parse_video_list(file.text);
    if (!videos) return {StoreFileState::unreadable, std::nullopt};
    return {StoreFileState::present, std::move(videos).value()};
}

}  // namespace

const LibraryFileOps& system_library_file_ops() {
    static const LibraryFileOps ops{system_write, system_fsync, system_rename, system_unlink};
    return ops;
}

std::filesystem::path library_backup_path(const std::filesystem::path& library_file) {
    return std::filesystem::path(library_file).replace_extension("json.bak");
}

std::filesystem::path library_temp_path(const std::filesystem::path& library_file) {
    return std::filesystem::path(library_file).replace_extension("json.tmp");
}

LibraryRead read_library(const std::filesystem::path& library_file) {
    LibraryRead read;
    auto primary = read_candidate(library_file);
    if (primary.videos) {
        read.videos = std::move(*primary.videos);
        read.found = true;
        return read;
    }
    read.library_unreadable = primary.state == StoreFileState::unreadable;
    auto backup = read_candidate(library_backup_path(library_file));
    if (backup.videos) {
        read.videos = std::move(*backup.videos);
        read.found = true;
        return read;
    }
    read.backup_unreadable = backup.state == StoreFileState::unreadable;
    return read;
}

std::vector<LocalVideo> read_library_file(const std::filesystem::path& library_file) {
    return read_library(library_file).videos;
}

Result<void> write_library_file(const std::filesystem::path& library_file, const std::vector<LocalVideo>& videos,
                                const LibraryFileOps& ops) {
    std::string bytes = videos_to_pretty(videos);
    auto temp = library_temp_path(library_file);
    auto backup = library_backup_path(library_file);

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return failure("Could not create library temp file: ", errno);
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t wrote = ops.write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            int errnum = errno;
            ::close(fd);
            return failure("Could not write library temp file: ", errnum);
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Flushed before any rename: the backup is only let go once a complete new version is on
    // the disk, so a crash at any later step still leaves one whole library behind.
    if (ops.fsync(fd) != 0) {
        int errnum = errno;
        ::close(fd);
        return failure("Could not flush library temp file: ", errnum);
    }
    ::close(fd);

    if (present(backup) && ops.unlink(backup.c_str()) != 0) return failure("Could not clear stale library backup: ", errno);
    if (present(library_file) && ops.rename(library_file.c_str(), backup.c_str()) != 0)
        return failure("Could not preserve current library: ", errno);
    if (ops.rename(temp.c_str(), library_file.c_str()) != 0) {
        int errnum = errno;
        if (present(backup)) ops.rename(backup.c_str(), library_file.c_str());
        sync_directory(library_file.parent_path());
        return failure("Could not finalize library update: ", errnum);
    }
    sync_directory(library_file.parent_path());
    if (present(backup)) ops.unlink(backup.c_str());
    return {};
}

Result<void> set_aside_unreadable_library(const std::filesystem::path& library_file, const LibraryRead& read) {
    // The library's own sentence for failing to keep its current version safe.
    if (read.library_unreadable) {
        auto moved = set_aside_unreadable(library_file);
        if (!moved) return fail("Could not preserve current library: " + moved.error());
    }
    if (read.backup_unreadable) {
        auto moved = set_aside_unreadable(library_backup_path(library_file));
        if (!moved) return fail("Could not preserve current library: " + moved.error());
    }
    return {};
}

Result<void> modify_library(const std::filesystem::path& library_file,
                            const std::function<Result<bool>(LibraryRead&)>& change) {
    auto lock = TRY(library_lock(library_file));
    auto read = read_library(library_file);
    bool write = TRY(change(read));
    if (!write) return {};
    TRY(set_aside_unreadable_library(library_file, read));
    return write_library_file(library_file, read.videos);
}

}  // namespace kelvaro
