/*
 * Scans /proc for a process whose short name or executable base name contains a given text after
 * ASCII lower-casing. any_process_name_contains walks /proc through one directory handle and keeps
 * only all-digit entries. It reads each one's comm file and exe link relative to that handle; an
 * entry that cannot be read gives an empty name, and the scan goes on.
 */
#include "platform/process/process_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "util/os_error.h"
#include "util/text/ascii.h"

namespace kelvaro::platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// Rejects empty names and any name with a non-digit, such as "self".
bool all_digits(const char* name) {
    if (!*name) return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

// Only the name is folded, so needle must already be lower case.
bool contains_folded(std::string_view name, std::string_view needle) {
    return text::ascii_lower(name).find(needle) != std::string::npos;
}

// The process's short name, or empty when it cannot be read.
std::string read_comm(int proc_fd, const std::string& pid) {
    int fd = openat(proc_fd, (pid + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    if (got <= 0) return {};
    // got is the byte count; the trailing line feed is stripped.
    std::string name(buffer, static_cast<std::size_t>(got));
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The base name of the process's executable, or empty when the link cannot be read (kernel
// threads have none; other users' processes may refuse it).
std::string read_exe_name(int proc_fd, const std::string& pid) {
    char buffer[4096];
    // readlinkat writes no terminating NUL, so got gives the length; a target of 4096 bytes or
    // more is cut short.
    ssize_t got = readlinkat(proc_fd, (pid + "/exe").c_str(), buffer, sizeof buffer);
    if (got <= 0) return {};
    std::string_view target(buffer, static_cast<std::size_t>(got));
    constexpr std::string_view deleted = " (deleted)";
    // For example, "/opt/tool/run (deleted)" becomes "run".
    if (target.ends_with(deleted)) target.remove_suffix(deleted.size());
    auto slash = target.rfind('/');
    return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

}  // namespace

Result<bool> any_process_name_contains(std::string_view needle) {
    std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc) return fail(os_error_text(errno));
    int proc_fd = dirfd(proc.get());
    for (;;) {
        // Cleared first so that a null readdir result can tell the end of the listing from an
        // error.
        errno = 0;
        dirent* entry = readdir(proc.get());
        if (!entry) {
            if (errno != 0) return fail(os_error_text(errno));
            return false;
        }
        if (!all_digits(entry->d_name)) continue;
        std::string pid = entry->d_name;
        if (contains_folded(read_comm(proc_fd, pid), needle)) return true;
        if (contains_folded(read_exe_name(proc_fd, pid), needle)) return true;
    }
}

}  // namespace kelvaro::platform
