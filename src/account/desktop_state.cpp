#include "account/desktop_state.h"

#include "records/store_file.h"
#include "util/fs/create_dirs.h"
#include "util/fs/read_file.h"

namespace kelvaro {

namespace {

constexpr const char* kFileName = "desktop-state.json";

}  // namespace

DesktopState read_desktop_state(const App& app) {
    auto data = app.paths.app_data_dir();
    if (!data) return {};
    auto text = fs::read_whole_file(*data / kFileName);
    if (!text) return {};
    // A damaged file is not repaired here; the next write replaces it whole.
    auto state = desktop_state_from_text(*text);
    if (!state) return {};
    return std::move(*state);
}

Result<void> write_desktop_state(const App& app, const DesktopState& state) {
    auto data = TRY(app.paths.app_data_dir());
    TRY(fs::create_dir_all(data));
    // Through a temporary sibling: a crash mid-write must not sign the user out of their account
    // folder by leaving a half-written state.
    return write_file_atomically(data / kFileName, desktop_state_to_pretty(state));
}

}  // namespace kelvaro
