/*
 * Writes text to a picked path, opens a stored video in the default player through app.opener, and
 * copies a stored original scene clip to a picked path. Both stored-media functions first make the
 * capcut_local_dir folder and the source canonical. They then test containment, regular-file
 * status and extension before doing anything else. Targets are used as picked, with no containment
 * test. Every failure comes back as a Result error whose text is meant for the user.
 */
#include "capcut/project/saved_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "capcut/prep/local_store.h"
#include "capcut/project/media_import.h"
#include "capcut/project/path_text.h"
#include "util/fs/containment.h"
#include "util/fs/copy_bytes.h"
#include "util/fs/fd.h"
#include "util/fs/file_calls.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"
#include "util/text/unicode_text.h"

namespace kelvaro::capcut {

namespace {

// The text's bytes, replacing the whole file (created when missing); no folder is made.
Result<void> write_text(const std::string& target, const std::string& text) {
    // The path text is checked before open(), so a refused name fails with that check's own
    // message rather than an errno text.
    TRY(fs::check_path_text(target));
    // O_TRUNC drops the old content, so a shorter text leaves no tail. Mode 0644 applies only when
    // the file is created, and O_CLOEXEC keeps the descriptor from being inherited across exec.
    fs::Fd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid()) return fail(os_error_text(errno));
    // write_all reports its failure as a returned errno-style code rather than through errno, so
    // that code is the one turned into text.
    if (int error = fs::write_all(file.get(), text.data(), text.size()); error != 0) return fail(os_error_text(error));
    // The close result is checked, so an error reported only at close still fails the save.
    if (file.close() != 0) return fail(os_error_text(errno));
    return {};
}

}  // namespace

Result<void> capcut_save_text(const std::string& target, const std::string& text) { return write_text(target, text); }

Result<void> capcut_open_video(const App& app, const std::string& source_path) {
    // Both TRY calls pass a failure to find or canonicalize the local folder through unchanged.
    auto capcut_local = TRY(fs::make_canonical(TRY(capcut_local_dir(app))));
    // A source that cannot be made canonical gets the select-again message instead of a low-level
    // error.
    auto source = fs::make_canonical(source_path);
    if (!source) return fail("The saved video is no longer available on this PC. Select the recording again.");
    std::error_code error;
    // Containment is judged on canonical forms, so a path written as local/../elsewhere/x.mp4 is
    // judged by where it lands. A directory inside the folder is refused too. The error_code
    // overload does not throw, and an error reads as false.
    if (!fs::is_within(*source, capcut_local) || !std::filesystem::is_regular_file(*source, error))
        return fail("Choose a saved video from this account.");
    // The extension is compared, without its dot, against a fixed list of five container types.
    auto extension = lower_extension(*source);
    if (extension != "mp4" && extension != "mov" && extension != "m4v" && extension != "mkv" && extension != "webm")
        return fail("Choose a supported video file.");
    // The opener is given the canonical path, not the caller's text, and its error text is
    // appended to the hint.
    auto opened = app.opener.open(path_text(*source));
    if (!opened)
        return fail("Windows could not open this video. Check that a default video player is installed. " +
                    opened.error());
    return {};
}

Result<std::string> capcut_save_original_reference(const App& app, const std::string& source_path,
                                                   const std::string& target_path) {
    // The sources accepted here are narrower than in capcut_open_video: they must lie in the
    // reference-clips subfolder.
    auto capcut_local = TRY(fs::make_canonical(TRY(capcut_local_dir(app))));
    auto canonical_source = fs::make_canonical(source_path);
    if (!canonical_source) return fail("The original scene clip is unavailable.");
    const std::filesystem::path& source = *canonical_source;
    std::error_code error;
    // Unlike capcut_open_video, this extension test is an exact, case-sensitive path comparison,
    // so a source ending in .MP4 is refused.
    if (!fs::is_within(source, capcut_local / "reference-clips") || !std::filesystem::is_regular_file(source, error) ||
        source.extension() != ".mp4")
        return fail("Choose a saved original scene clip from this account.");
    auto trimmed = trim_white_space(target_path);
    // A pick of only whitespace counts as no choice at all.
    if (trimmed.empty()) return fail("Choose where to save the video.");
    std::filesystem::path target(trimmed);
    // The extension is forced: a pick of out/clip or out/clip.mov becomes out/clip.mp4, and the
    // check, the copy and the answer all use this changed path.
    target.replace_extension("mp4");
    if (auto usable = fs::check_path_text(target.native()); !usable)
        return fail("Could not save original scene clip: " + usable.error());
    // Only an existing target is compared with the source. If an existing target cannot be made
    // canonical, the call ends with that error.
    if (std::filesystem::exists(target, error)) {
        auto canonical_target = TRY(fs::make_canonical(target));
        // Saving a clip onto itself: the file is already where the user wants it.
        if (canonical_target == source) return path_text(target);
    }
    // CopyMode::replace lets the copy overwrite an existing target that is not the source itself.
    auto copied = fs::copy_file_bytes(source, target, fs::CopyMode::replace);
    if (!copied) return fail("Could not save original scene clip: " + copied.error());
    // The answer is the extension-adjusted target as picked, not its canonical form.
    return path_text(target);
}

}  // namespace kelvaro::capcut
