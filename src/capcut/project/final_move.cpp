/*
 * Installs a finished staging project into CapCut's projects folder. move_project_into_capcut
 * checks that CapCut is closed and the destination is free, then tries a rename that never
 * replaces. Only EXDEV leads to install_by_copy, which copies into a hidden sibling, checks CapCut
 * again and renames that, removing the sibling on failure. renamed_or_text maps rename errors to
 * the collision text or the install prefix.
 */
#include "capcut/project/final_move.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "capcut/project/path_text.h"
#include "capcut/project/project_tree.h"
#include "platform/process/process_names.h"
#include "util/crypto/uuid.h"
#include "util/json/write.h"
#include "util/os_error.h"
#include "util/fs/rename_no_replace.h"

namespace kelvaro::capcut {

namespace {

constexpr const char* kInstallFailedPrefix = "Could not install the new project: ";

Result<void> renamed_or_text(int error) {
    if (error == 0) return {};
    // EEXIST and ENOTEMPTY both mean something reached the destination first, so both give the
    // collision text.
    if (error == EEXIST || error == ENOTEMPTY) return fail(kDestinationCollisionText);
    return fail(kInstallFailedPrefix + os_error_text(error));
}

// The project is on another file system than CapCut's folder: copy it next to its destination
// under a hidden name, so the project still appears there by one rename, whole.
Result<void> install_by_copy(const std::filesystem::path& staging_project, const std::filesystem::path& destination) {
    // For destination ".../Foo" the sibling is ".../.Foo.<uuid>.tmp". It sits in the same parent,
    // so the final rename stays within one file system.
    auto sibling = destination.parent_path() / ("." + destination.filename().string() + "." +
                                                crypto::new_uuid_v4() + ".tmp");
    if (mkdir(sibling.c_str(), 0755) != 0) return fail(kInstallFailedPrefix + os_error_text(errno));
    auto result = [&]() -> Result<void> {
        auto copied = copy_project_tree(staging_project, sibling);
        if (!copied) return fail(kInstallFailedPrefix + copied.error());
        // CapCut is checked again because the copy can take long enough for it to be started.
        TRY(ensure_capcut_closed());
        return renamed_or_text(fs::rename_no_replace(sibling, destination));
    }();
    // Only the sibling is removed; the staging project is left in place on every path.
    if (!result) {
        std::error_code ignored;
        std::filesystem::remove_all(sibling, ignored);
    }
    return result;
}

}  // namespace

Result<void> ensure_capcut_closed() {
    auto running = platform::any_process_name_contains("capcut");
    if (!running) return fail("Could not check whether CapCut is closed: " + running.error());
    if (*running) return fail(kCloseCapCutText);
    return {};
}

Result<std::string> move_project_into_capcut(const std::filesystem::path& staging_project,
                                             const std::filesystem::path& destination,
                                             const std::string& project_name) {
    TRY(ensure_capcut_closed());
    struct stat info {};
    // The early stat gives the collision text before any work. The no-replace rename still refuses
    // if the destination appears afterwards.
    if (stat(destination.c_str(), &info) == 0) return fail(kDestinationCollisionText);
    int error = fs::rename_no_replace(staging_project, destination);
    // Only EXDEV falls back to copying; every other rename error goes through renamed_or_text.
    if (error == EXDEV)
        TRY(install_by_copy(staging_project, destination));
    else
        TRY(renamed_or_text(error));
    nlohmann::json answer = {{"path", path_text(destination)}, {"project_name", project_name}};
    return json::to_compact(answer);
}

}  // namespace kelvaro::capcut
