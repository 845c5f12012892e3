/*
 * Provides the steps around a store's read-modify-write. read_store_file sorts read errors into
 * missing or unreadable. set_aside_unreadable moves an unusable file to a unique, time-stamped
 * name without overwriting anything. replace_store_file runs replace_file under a held StoreLock
 * and chooses which caller-supplied prefix frames its error.
 */
#include "util/fs/store_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "util/fs/atomic_replace.h"
#include "util/fs/flush_folder.h"
#include "util/fs/read_file.h"
#include "util/os_error.h"

namespace kelvaro::fs {

namespace {

// "20261213T151751.123456789Z": sortable, and free of characters that shells or other systems
// treat specially.
std::string utc_stamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm parts{};
    gmtime_r(&now.tv_sec, &parts);
    char text[64];
    // strftime returns the length it wrote, so the nanosecond fraction goes right after the
    // seconds.
    std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &parts);
    std::snprintf(text + length, sizeof text - length, ".%09ldZ", static_cast<long>(now.tv_nsec));
    return text;
}

}  // namespace

StoreFileText read_store_file(const std::filesystem::path& path) {
    auto file = read_file_bytes(path);
    // ENOTDIR, where a component of the path is not a folder, also counts as missing.
    if (file.error == ENOENT || file.error == ENOTDIR) return {StoreFileState::missing, {}};
    if (file.error != 0) return {StoreFileState::unreadable, {}};
    return {StoreFileState::present, std::move(file.bytes)};
}

Result<void> set_aside_unreadable(const std::filesystem::path& path) {
    std::string base = path.filename().string() + ".unreadable-" + utc_stamp();
    // The first try uses the bare stamp, then suffixes -1 to -100. After 101 taken names, or on
    // any other error, it fails.
    for (int attempt = 0;; ++attempt) {
        std::string name = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        auto target = path.parent_path() / name;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            flush_folder(path.parent_path());
            return {};
        }
        if (errno == EEXIST && attempt < 100) continue;
        return fail(os_error_text(errno));
    }
}

Result<void> replace_store_file(const StoreLock& held, const std::filesystem::path& target, std::string_view bytes,
                                std::string_view temp_prefix, std::string_view rename_prefix, const FileCalls& calls) {
    ReplaceOptions options;
    options.held = &held;
    auto failure = replace_file(target, bytes, options, calls);
    if (!failure) return {};
    // Example: a failure at WriteStep::flush_folder yields rename_prefix plus the system text, and
    // one at any earlier step yields temp_prefix plus it.
    bool replaced_or_later = failure->step == WriteStep::rename || failure->step == WriteStep::flush_folder;
    return fail(std::string(replaced_or_later ? rename_prefix : temp_prefix) + failure->text);
}

}  // namespace kelvaro::fs
