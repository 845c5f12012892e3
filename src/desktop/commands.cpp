/*
 * Declares the desktop-integration commands, all of them sync rows. Each thin handler reads its
 * named keys, calls the matching operation for links, folders or local images, and answers null or
 * a JSON string holding the data URL. Any failure from reading an argument or from the operation
 * passes through TRY as the command's error text.
 */
#include "desktop/commands.h"

#include <array>

#include "command/answer.h"
#include "desktop/folders.h"
#include "desktop/links.h"
#include "desktop/local_images.h"

namespace kelvaro {

namespace {

// Each handler reads its keys in parameter order, runs the operation and answers: null for
// the open commands, the data URL as a JSON string for the image commands.

Result<std::string> open_source_url_command(const App& app, const Args& args) {
    // A failure of args.text ends the handler before any link is opened.
    auto url = TRY(args.text("url"));
    TRY(open_source_url(app, url));
    return answer_null();
}

Result<std::string> open_external_url_command(const App& app, const Args& args) {
    auto url = TRY(args.text("url"));
    TRY(open_external_url(app, url));
    return answer_null();
}

Result<std::string> open_video_folder_command(const App& app, const Args& args) {
    // videoId is the page's key name; open_video_folder looks the video up in the library and
    // opens its parent folder.
    auto video_id = TRY(args.text("videoId"));
    TRY(open_video_folder(app, video_id));
    return answer_null();
}

// The three without arguments never look at the payload, so any payload runs them.
Result<std::string> open_video_library_command(const App& app, const Args&) {
    TRY(open_video_library(app));
    return answer_null();
}

Result<std::string> open_app_data_folder_command(const App& app, const Args&) {
    TRY(open_app_data_folder(app));
    return answer_null();
}

Result<std::string> open_downloads_folder_command(const App& app, const Args&) {
    TRY(open_downloads_folder(app));
    return answer_null();
}

Result<std::string> local_image_data_url_command(const App& app, const Args& args) {
    auto path = TRY(args.text("path"));
    // answer_text wraps the operation's text as a JSON string, so the page receives the data URL
    // as a string value.
    return answer_text(TRY(local_image_data_url(app, path)));
}

// No App is taken here: the preview works from the source path alone, unlike local_image_data_url.
Result<std::string> preview_upload_image_command(const App&, const Args& args) {
    auto source_path = TRY(args.text("sourcePath"));
    return answer_text(TRY(preview_upload_image(source_path)));
}

// The rows are listed in name order. None sets a permission or a later handler, so each keeps
// own_page and nullptr.
constexpr std::array commands = {
    CommandSpec{"local_image_data_url", Mode::sync, local_image_data_url_command},
    CommandSpec{"open_app_data_folder", Mode::sync, open_app_data_folder_command},
    CommandSpec{"open_downloads_folder", Mode::sync, open_downloads_folder_command},
    CommandSpec{"open_external_url", Mode::sync, open_external_url_command},
    CommandSpec{"open_source_url", Mode::sync, open_source_url_command},
    CommandSpec{"open_video_folder", Mode::sync, open_video_folder_command},
    CommandSpec{"open_video_library", Mode::sync, open_video_library_command},
    CommandSpec{"preview_upload_image", Mode::sync, preview_upload_image_command},
};

}  // namespace

// The span views a namespace-scope constexpr array, so it stays valid for the whole run of the
// program.
std::span<const CommandSpec> desktop_commands() { return commands; }

}  // namespace kelvaro
