/*
 * Moves the older top-level folders and store files from the application data folder into an
 * account's storage root, one entry at a time, using renames that never overwrite. It then
 * rewrites the paths stored in the moved library and Blueprint stores from the old folder prefix
 * to the new one. The marker is written last, so any failure leaves the move to be retried. On
 * that retry, entries already moved or already present at the target are skipped.
 */
#include "desktop/bootstrap/legacy_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "library/library_file.h"
#include "production/blueprint_store.h"
#include "util/fs/atomic_replace.h"
#include "util/json/write.h"
#include "util/os_error.h"
#include "util/time/rfc3339.h"

namespace kelvaro {

namespace {

// folder only chooses the wording of the failure text.
struct LegacyEntry {
    const char* name;
    bool folder;
};

// Folders first, then the store files, in the order they are moved.
constexpr LegacyEntry kLegacyLayout[] = {
    {"videos", true},
    {"evidence", true},
    {"blueprints", true},
    {"library.json", false},
    {"library.json.bak", false},
    {"blueprints.json", false},
    {"production-guides.json", false},
    {"production-guide-preferences.json", false},
    {"comparison-history.json", false},
};

// lstat does not follow links, so a dangling symbolic link counts as present, and a link is
// renamed as itself.
bool present(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Renames without ever replacing what is at the target. 0 on success, EEXIST when the target
// appeared, else the error number.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL is how renameat2 reports a flag the file system does not support. Every other error,
    // EEXIST included, is returned as is.
    if (errno != EINVAL) return errno;
    // A file system without RENAME_NOREPLACE: a plain rename after checking once more.
    if (present(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// With the prefix "/d/app", both "/d/app" and "/d/app/x" match, but "/d/apps" does not.
bool begins_folder(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && (text.size() == prefix.size() || text[prefix.size()] == '/');
}

// A lone "/" is kept, so the root still works as a prefix; "/d/app//" becomes "/d/app".
std::string without_trailing_slash(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

Result<void> rewrite_library(const std::filesystem::path& root, const std::string& old_prefix,
                             const std::string& new_prefix) {
    auto library = root / "library.json";
    // Nothing is rewritten when neither the library nor its backup exists. With only the backup
    // present, the library is still opened.
    if (!present(library) && !present(library_backup_path(library))) return {};
    return modify_library(library, [&](LibraryRead& read) -> Result<bool> {
        // Nothing readable: leave the files as they are rather than replace them by [].
        if (!read.found) return false;
        for (auto& video : read.videos) {
            // Each video's stored path, its thumbnail path and every string inside its frames go
            // through the prefix rule. Texts outside the old folder stay as they are.
            if (auto moved = rewrite_path_text(video.stored_path, old_prefix, new_prefix)) video.stored_path = *moved;
            if (video.thumbnail_path)
                if (auto moved = rewrite_path_text(*video.thumbnail_path, old_prefix, new_prefix))
                    video.thumbnail_path = *moved;
            for (auto& frame : video.frames) rewrite_path_prefix(frame, old_prefix, new_prefix);
        }
        return true;
    });
}

Result<void> rewrite_blueprints(const std::filesystem::path& root, const std::string& old_prefix,
                                const std::string& new_prefix) {
    auto file = root / "blueprints.json";
    if (!present(file)) return {};
    // unreadable marks a file that did not read; as with the library, returning false leaves it
    // untouched.
    return modify_blueprint_file(file, [&](std::vector<LocalBlueprint>& blueprints, bool unreadable) -> Result<bool> {
        if (unreadable) return false;
        for (auto& blueprint : blueprints)
            if (blueprint.references) rewrite_path_prefix(*blueprint.references, old_prefix, new_prefix);
        return true;
    });
}

// Only the marker's presence is ever checked. Its content records the UTC time of the move and the
// scope that received the data.
Result<void> write_marker(const std::filesystem::path& app_data_dir, std::string_view scope) {
    json::Writer writer(json::Style::pretty);
    writer.begin_object();
    writer.key("migrated_at").string(time::now_rfc3339_utc());
    writer.key("scope").string(scope);
    writer.end_object();
    return fs::write_file_atomically(app_data_dir / kLegacyMarkerFileName, writer.text());
}

}  // namespace

// Example with old "/d/app" and new "/d/app/accounts/s": "/d/app/videos/1.mp4" becomes
// "/d/app/accounts/s/videos/1.mp4". Applied again, that result begins with the new prefix and
// yields none.
std::optional<std::string> rewrite_path_text(std::string_view text, std::string_view old_prefix,
                                             std::string_view new_prefix) {
    if (!begins_folder(text, old_prefix)) return std::nullopt;
    // Already in the account's folder (the new prefix lies under the old one), or in another
    // account's: the older layout had no accounts folder, so such a text was never an old path.
    if (begins_folder(text, new_prefix)) return std::nullopt;
    std::string accounts = std::string(old_prefix) + "/accounts";
    if (begins_folder(text, accounts)) return std::nullopt;
    return std::string(new_prefix) + std::string(text.substr(old_prefix.size()));
}

// Numbers, booleans and null are left alone. Nesting is followed to any depth through arrays and
// objects.
void rewrite_path_prefix(nlohmann::json& value, std::string_view old_prefix, std::string_view new_prefix) {
    if (value.is_string()) {
        if (auto moved = rewrite_path_text(value.get_ref<const std::string&>(), old_prefix, new_prefix))
            value = *moved;
    } else if (value.is_array() || value.is_object()) {
        for (auto& member : value) rewrite_path_prefix(member, old_prefix, new_prefix);
    }
}

bool legacy_move_done(const std::filesystem::path& app_data_dir) {
    return present(app_data_dir / kLegacyMarkerFileName);
}

Result<void> move_legacy_data(const std::filesystem::path& app_data_dir, const std::filesystem::path& storage_root,
                              std::string_view scope) {
    // Trailing slashes are dropped so that begins_folder's "/" boundary lines up with the stored
    // texts.
    std::string old_prefix = without_trailing_slash(app_data_dir.string());
    std::string new_prefix = without_trailing_slash(storage_root.string());

    for (const auto& entry : kLegacyLayout) {
        auto source = app_data_dir / entry.name;
        auto target = storage_root / entry.name;
        // A missing source or an occupied target skips the entry. A rerun after a partial failure
        // therefore continues where it stopped and never overwrites the account's own data.
        if (!present(source) || present(target)) continue;
        int errnum = rename_no_replace(source, target);
        // EEXIST and ENOENT mean the target appeared or the source vanished between the checks and
        // the rename. Both are treated as nothing to do.
        if (errnum == 0 || errnum == EEXIST || errnum == ENOENT) continue;
        if (entry.folder)
            return fail("Could not migrate local " + std::string(entry.name) + " data: " + os_error_text(errnum));
        return fail("Could not migrate " + std::string(entry.name) + ": " + os_error_text(errnum));
    }

    // The rewrites run even when nothing moved this time, so a run that failed after its renames
    // still fixes the paths on retry. Texts already rewritten are skipped by the prefix rule.
    TRY(rewrite_library(storage_root, old_prefix, new_prefix));
    TRY(rewrite_blueprints(storage_root, old_prefix, new_prefix));
    return write_marker(app_data_dir, scope);
}

}  // namespace kelvaro
