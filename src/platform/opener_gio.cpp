// The desktop's open action through GIO: the default application registered for a URI's
// scheme or a file's content type (mimeapps.list), started from its argument vector by GLib,
// never through a shell. GIO launches without waiting for the application.
#include "platform/opener.h"

#include <gio/gio.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/glib/owned.h"
#include "util/os_error.h"

namespace kelvaro::platform {

namespace {

Result<void> launch_default_for_uri(const char* uri) {
    glib::Error error;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, glib::out(error)))
        return fail(glib::message(error, "The system could not open it."));
    return {};
}

Result<void> launch_path(const std::filesystem::path& path) {
    glib::Object<GFile> file(g_file_new_for_path(path.c_str()));
    glib::Text uri(g_file_get_uri(file.get()));
    return launch_default_for_uri(uri.get());
}

std::string trim_c0_and_space(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    return text.substr(begin, end - begin);
}

class GioOpener final : public Opener {
public:
    Result<void> open(const std::string& target) override {
        std::error_code error;
        std::filesystem::path path(target);
        // A folder that exists goes to the file manager (the default for inode/directory),
        // by its canonical path.
        if (!target.empty() && std::filesystem::is_directory(path, error)) {
            auto canonical = std::filesystem::canonical(path, error);
            if (error) return fail(os_error_text(error));
            return launch_path(canonical);
        }
        // A text with a URI scheme ("https:", "mailto:") goes to that scheme's handler. Spaces
        // and controls around it are dropped, as URL parsers drop them; GIO would not see the
        // scheme behind them.
        std::string uri = trim_c0_and_space(target);
        if (glib::Text scheme(g_uri_parse_scheme(uri.c_str())); scheme)
            return launch_default_for_uri(uri.c_str());
        // Anything else is a file to open with its default application; a missing one gives
        // the system's file-not-found message.
        if (target.empty() || !std::filesystem::exists(path, error))
            return fail(os_error_text(error ? error.value() : ENOENT));
        return launch_path(std::filesystem::absolute(path, error));
    }
};

}  // namespace

std::unique_ptr<Opener> make_gio_opener() { return std::make_unique<GioOpener>(); }

}  // namespace kelvaro::platform
