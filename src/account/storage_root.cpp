#include "account/storage_root.h"

#include "account/desktop_state.h"
#include "util/crypto/sha256.h"
#include "util/fs/create_dirs.h"
#include "util/fs/plain_component.h"

namespace kelvaro {

std::string account_scope(std::string_view identity) { return crypto::sha256_hex(identity); }

Result<std::filesystem::path> account_storage_dir(const App& app, std::string_view scope) {
    auto data = TRY(app.paths.app_data_dir());
    return data / "accounts" / std::filesystem::path(std::string(scope));
}

Result<std::filesystem::path> account_storage_root(const App& app) {
    DesktopState state = read_desktop_state(app);
    // The scope becomes one folder name; anything that would name another place (an absolute
    // path, "..", a nested path) from a damaged or tampered file counts as no scope at all.
    if (!state.local_account_scope || !fs::is_plain_component(*state.local_account_scope))
        return fail(kStorageNotInitializedText);
    auto root = TRY(account_storage_dir(app, *state.local_account_scope));
    TRY(fs::create_dir_all(root));
    return root;
}

}  // namespace kelvaro
