/*
 * Turns a file the user picked into a local media asset. The two command entry points run
 * import_local_asset on the blocking pool, which checks the path and its extension, makes a fresh
 * scratch folder and hands both to build_local_asset. The scratch folder is removed once the build
 * returns, whether it succeeded or not.
 */
#include "capcut/project/media_import.h"

#include <array>
#include <system_error>

#include "capcut/prep/local_store.h"
#include "capcut/project/media_store.h"
#include "command/blocking.h"
#include "util/crypto/uuid.h"
#include "util/fs/create_dirs.h"
#include "util/fs/path_text.h"
#include "util/text/ascii.h"
#include "util/text/utf8.h"

namespace kelvaro::capcut {

namespace {

constexpr std::array<std::string_view, 15> kAcceptedExtensions = {
    "mp4", "mov", "m4v", "mkv", "webm", "mp3", "wav", "m4a", "aac", "flac", "ogg", "jpg", "jpeg", "png", "webp"};

}  // namespace

Result<std::string> capcut_upload_recording(const App& app, const std::string& source) {
    // The source text is captured by copy, so the pooled task holds its own string.
    return run_blocking(app, [&app, source] { return import_local_asset(app, source, true); });
}

Result<std::string> capcut_import_visual(const App& app, const std::string& source) {
    return run_blocking(app, [&app, source] { return import_local_asset(app, source, false); });
}

std::optional<std::string> lower_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().native();
    auto dot = name.rfind('.');
    // ".bashrc" (dot first), "clip." (dot last) and "notes" (no dot) give none, while "a.tar.GZ"
    // gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    std::string extension = name.substr(dot + 1);
    if (text::utf8_repair(extension) != extension) return std::nullopt;
    return text::ascii_lower(extension);
}

Result<std::string> import_local_asset(const App& app, const std::string& source, bool require_speech) {
    std::filesystem::path path(source);
    std::error_code error;
    if (!fs::check_path_text(source) || !std::filesystem::is_regular_file(path, error))
        return fail("The selected recording does not exist.");
    auto extension = lower_extension(path);
    bool accepted = false;
    // The file is accepted only when the lower-cased extension equals one of the fifteen listed; a
    // missing extension never matches.
    for (auto known : kAcceptedExtensions) accepted = accepted || (extension && *extension == known);
    if (!accepted) return fail("Choose a supported video or audio recording.");

    auto capcut_local = TRY(capcut_local_dir(app));
    // A new random folder for each import keeps concurrent imports from sharing files.
    auto scratch = capcut_local / "imports" / crypto::new_uuid_v4();
    TRY(fs::create_dir_all(scratch));
    auto answer = build_local_asset(app, {scratch, *extension, path, capcut_local, require_speech});
    // After a new asset the folder has already moved to assets/<id>; otherwise it goes now.
    std::filesystem::remove_all(scratch, error);
    return answer;
}

}  // namespace kelvaro::capcut
