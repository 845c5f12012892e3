#include "capcut/prep/tools.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/process/child_process.h"
#include "util/os_error.h"
#include "util/text/ascii.h"
#include "util/text/utf8.h"

namespace kelvaro::capcut {

namespace {

constexpr std::size_t kErrorCharacters = 1200;

bool is_valid_utf8(std::string_view text) { return text::utf8_repair(text) == text; }

bool is_file(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The first entry of `folder`, in listing order, that is a file named for `tool`. None when the
// listing ends without one; the system's text when the folder or an entry cannot be read.
Result<std::optional<std::filesystem::path>> find_tool(const std::filesystem::path& folder, std::string_view tool) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return fail(os_error_text(errno));
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return fail(os_error_text(errno));
            return std::optional<std::filesystem::path>();
        }
        if (!is_tool_file_name(entry->d_name, tool)) continue;
        auto path = folder / entry->d_name;
        if (is_file(path)) return std::optional<std::filesystem::path>(path);
    }
}

}  // namespace

bool is_tool_file_name(std::string_view name, std::string_view tool) {
    if (!is_valid_utf8(name) || !text::ascii_starts_with_ignoring_case(name, tool)) return false;
    return name.size() == tool.size() || name[tool.size()] == '-';
}

Result<std::filesystem::path> bundled_deno_path(const App& app) {
    // A folder that cannot be listed only means the runtime is not there.
    auto found = find_tool(app.paths.tool_dir(), "deno");
    if (!found || !*found) return fail(kDenoMissingText);
    return **found;
}

Result<std::filesystem::path> runtime_tool_path(const App& app, std::string_view tool) {
    auto deno = TRY(bundled_deno_path(app));
    if (!deno.has_parent_path()) return fail("Runtime folder missing");
    auto found = TRY(find_tool(deno.parent_path(), tool));
    if (!found) return fail("Bundled " + std::string(tool) + " was not found. Reinstall Kelvaro.");
    return *found;
}

Result<std::string> run_hidden_tool(const std::filesystem::path& program, const std::vector<std::string>& args,
                                    const std::atomic<bool>* cancel) {
    platform::RunOptions options;
    options.cancel = cancel;
    auto outcome = TRY(platform::run_process(program, args, options));
    if (outcome.code == 0) return std::move(outcome.out);
    std::string text = text::utf8_repair(outcome.err);
    // Count scalar values: every byte that does not continue a sequence starts one.
    std::size_t characters = 0, end = 0;
    for (; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
        if (characters == kErrorCharacters) break;
        ++characters;
    }
    return fail("Local media processing failed: " + text.substr(0, end));
}

std::string error_output_text(std::string bytes) { return is_valid_utf8(bytes) ? std::move(bytes) : std::string(); }

}  // namespace kelvaro::capcut
