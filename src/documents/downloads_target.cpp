/*
 * Names packages and places them in the user's Downloads folder, creating the folder when it is
 * missing. When a name is taken, a random 8-character suffix is added once.
 */
#include "documents/downloads_target.h"

#include <sys/stat.h>

#include "documents/export_names.h"
#include "util/crypto/uuid.h"
#include "util/fs/create_dirs.h"
#include "util/text/ascii.h"

namespace kelvaro::documents {

// For example, "plan" becomes "plan.zip", while "Plan.ZIP" is kept unchanged.
std::string zip_file_name(std::string_view preferred, std::string_view fallback) {
    std::string name = sanitize_export_filename(preferred, fallback);
    if (!text::ascii_lower(name).ends_with(".zip")) name += ".zip";
    return name;
}

Result<std::filesystem::path> open_downloads_folder(const App& app) {
    auto downloads = app.paths.downloads_dir();
    if (!downloads) return fail("Downloads folder is unavailable: " + downloads.error());
    if (auto made = fs::create_dir_all(*downloads); !made) return fail("Could not open Downloads folder: " + made.error());
    return std::move(downloads).value();
}

DownloadsTarget unique_downloads_target(const std::filesystem::path& downloads, std::string filename,
                                        std::string_view fallback_stem) {
    std::filesystem::path path = downloads / filename;
    struct stat info {};
    // lstat counts any entry as taken, a dangling link included. The suffixed name is not checked
    // again.
    if (::lstat(path.c_str(), &info) == 0) {
        // For example, a taken "plan.zip" becomes "plan-" plus 8 UUID characters plus ".zip". A
        // taken "Plan.ZIP" uses fallback_stem instead.
        std::string stem = filename.ends_with(".zip") ? filename.substr(0, filename.size() - 4) : std::string(fallback_stem);
        filename = stem + "-" + crypto::new_uuid_v4().substr(0, 8) + ".zip";
        path = downloads / filename;
    }
    return {std::move(filename), std::move(path)};
}

}  // namespace kelvaro::documents
