#include "account/desktop_state.h"

#include <mutex>

#include "util/fs/create_dirs.h"
#include "util/fs/read_file.h"
#include "util/fs/store_io.h"
#include "util/fs/store_lock.h"

namespace kelvaro {

namespace {

constexpr const char* kFileName = "desktop-state.json";

// One lock for desktop-state.json, held by every read-modify-write.
std::mutex desktop_state_mutex;

DesktopState read_from(const std::filesystem::path& file) {
    auto text = fs::read_whole_file(file);
    if (!text) return {};
    // A damaged file is not repaired here; the next write replaces it whole.
    auto state = desktop_state_from_text(*text);
    if (!state) return {};
    return std::move(*state);
}

}  // namespace

DesktopState read_desktop_state(const App& app) {
    auto data = app.paths.app_data_dir();
    if (!data) return {};
    return read_from(*data / kFileName);
}

Result<void> modify_desktop_state(const App& app, const std::function<void(DesktopState&)>& change) {
    auto data = TRY(app.paths.app_data_dir());
    TRY(fs::create_dir_all(data));
    auto file = data / kFileName;
    auto lock = TRY(fs::lock_store(desktop_state_mutex, file));
    DesktopState state = read_from(file);
    change(state);
    // Through a temporary sibling: a crash mid-write must not sign the user out of their account
    // folder by leaving a half-written state.
    return fs::replace_store_file(lock, file, desktop_state_to_pretty(state));
}

Result<void> write_desktop_state(const App& app, const DesktopState& state) {
    return modify_desktop_state(app, [&](DesktopState& stored) { stored = state; });
}

}  // namespace kelvaro
