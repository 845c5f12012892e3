/*
 * Opens the folder read-only as a directory through the fault seam and fsyncs it; the Fd closes it
 * on return.
 */
#include "util/fs/flush_folder.h"

#include <fcntl.h>

#include <cerrno>

#include "util/fs/fd.h"

namespace kelvaro::fs {

int flush_folder(const std::filesystem::path& folder, const FileCalls& calls) {
    Fd fd(calls.open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (!fd.valid()) return errno;
    if (calls.fsync(fd.get()) != 0) return errno;
    return 0;
}

}  // namespace kelvaro::fs
