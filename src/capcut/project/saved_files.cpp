#include "capcut/project/handlers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "capcut/prep/local_store.h"
#include "capcut/project/media_import.h"
#include "capcut/project/path_text.h"
#include "command/answer.h"
#include "util/fs/containment.h"
#include "util/fs/copy_bytes.h"
#include "util/fs/fd.h"
#include "util/fs/file_calls.h"
#include "util/os_error.h"
#include "util/text/unicode_text.h"

namespace kelvaro::capcut {

namespace {

std::string path_answer(const std::string& path) { return json::to_compact(nlohmann::json{{"path", path}}); }

// The text's bytes, replacing the whole file (created when missing); no folder is made.
Result<void> write_text(const std::string& target, const std::string& text) {
    fs::Fd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid()) return fail(os_error_text(errno));
    if (int error = fs::write_all(file.get(), text.data(), text.size()); error != 0) return fail(os_error_text(error));
    if (file.close() != 0) return fail(os_error_text(errno));
    return {};
}

}  // namespace

Result<std::string> capcut_save_text(const App&, const Args& args) {
    auto target = TRY(args.text("targetPath"));
    auto text = TRY(args.text("text"));
    TRY(write_text(target, text));
    return path_answer(target);
}

Result<std::string> capcut_open_video(const App& app, const Args& args) {
    auto source_path = TRY(args.text("sourcePath"));
    auto capcut_local = TRY(fs::make_canonical(TRY(capcut_local_dir(app))));
    std::error_code error;
    auto source = std::filesystem::canonical(source_path, error);
    if (error) return fail("The saved video is no longer available on this PC. Select the recording again.");
    if (!fs::is_within(source, capcut_local) || !std::filesystem::is_regular_file(source, error))
        return fail("Choose a saved video from this account.");
    auto extension = lower_extension(source);
    if (extension != "mp4" && extension != "mov" && extension != "m4v" && extension != "mkv" && extension != "webm")
        return fail("Choose a supported video file.");
    auto opened = app.opener.open(path_text(source));
    if (!opened)
        return fail("Windows could not open this video. Check that a default video player is installed. " +
                    opened.error());
    return answer_null();
}

Result<std::string> capcut_save_original_reference(const App& app, const Args& args) {
    auto source_path = TRY(args.text("sourcePath"));
    auto target_path = TRY(args.text("targetPath"));
    auto capcut_local = TRY(fs::make_canonical(TRY(capcut_local_dir(app))));
    std::error_code error;
    auto source = std::filesystem::canonical(source_path, error);
    if (error) return fail("The original scene clip is unavailable.");
    if (!fs::is_within(source, capcut_local / "reference-clips") || !std::filesystem::is_regular_file(source, error) ||
        source.extension() != ".mp4")
        return fail("Choose a saved original scene clip from this account.");
    auto trimmed = trim_white_space(target_path);
    if (trimmed.empty()) return fail("Choose where to save the video.");
    std::filesystem::path target(trimmed);
    target.replace_extension("mp4");
    if (std::filesystem::exists(target, error)) {
        auto canonical_target = TRY(fs::make_canonical(target));
        // Saving a clip onto itself: the file is already where the user wants it.
        if (canonical_target == source) return path_answer(path_text(target));
    }
    auto copied = fs::copy_file_bytes(source, target, fs::CopyMode::replace);
    if (!copied) return fail("Could not save original scene clip: " + copied.error());
    return path_answer(path_text(target));
}

}  // namespace kelvaro::capcut
