/*
 * Copies bytes between descriptors, first with copy_file_range and otherwise with a read and write
 * loop through a 1 MiB buffer. copy_file_bytes opens the source, refuses a folder, opens or
 * creates the target as CopyMode asks, then hands both descriptors to copy_fd_bytes, which picks
 * the method; each Fd closes its descriptor on return.
 */
#include "util/fs/copy_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "util/fs/fd.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro::fs {

namespace {

Result<void> copy_by_read_write(int source_fd, int dest_fd) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t got = ::read(source_fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (got == 0) return {};
        // A write may take fewer bytes than asked, so the inner loop resumes at `done` until the
        // whole piece that was read is out.
        for (ssize_t done = 0; done < got;) {
            ssize_t wrote = ::write(dest_fd, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (wrote < 0) {
                if (errno == EINTR) continue;
                return fail(os_error_text(errno));
            }
            done += wrote;
        }
    }
}

}  // namespace

Result<void> copy_fd_bytes(int source_fd, int dest_fd) {
    bool copied_any = false;
    for (;;) {
        // Null offsets make the kernel use and advance each descriptor's own position; each call
        // asks for up to 1 GiB, and the loop repeats until 0 ends it.
        ssize_t moved = ::copy_file_range(source_fd, nullptr, dest_fd, nullptr, std::size_t{1} << 30, 0);
        if (moved > 0) {
            copied_any = true;
            continue;
        }
        if (moved == 0) {
            // Some pseudo file systems report 0 at once although they hold data; read them instead.
            if (!copied_any) return copy_by_read_write(source_fd, dest_fd);
            return {};
        }
        if (errno == EINTR) continue;
        // File systems or kernels that cannot copy between these two files: the plain loop works
        // everywhere (nothing has been copied yet when these are reported).
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            return copy_by_read_write(source_fd, dest_fd);
        return fail(os_error_text(errno));
    }
}

Result<void> copy_file_bytes(const std::filesystem::path& source, const std::filesystem::path& target, CopyMode mode,
                             bool follow_links) {
    TRY(check_path_text(source.native()));
    TRY(check_path_text(target.native()));
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW)));
    if (in.get() < 0) return fail(os_error_text(errno));
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) return fail(os_error_text(errno));
    // Checked on the opened descriptor, so the answer concerns the same file that will be read.
    if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == CopyMode::create_new ? O_EXCL : O_TRUNC);
    Fd out(::open(target.c_str(), flags, 0644));
    if (out.get() < 0) return fail(os_error_text(errno));
    TRY(copy_fd_bytes(in.get(), out.get()));
    // Closed explicitly so that a failure reported only at close becomes an error instead of being
    // lost in the destructor.
    if (out.close() != 0) return fail(os_error_text(errno));
    return {};
}

}  // namespace kelvaro::fs
