/*
 * Ties the signed-in account to its local storage. It derives an identity from the bootstrap
 * document, hashes it into a scope and records that scope in the desktop state. It then creates
 * the account's storage folder and moves older data in once per application data folder.
 * desktop_bootstrap chains the stored token, the service request and this work, and returns the
 * document unchanged.
 */
#include "desktop/bootstrap/bootstrap.h"

#include "account/api_request.h"
#include "desktop/bootstrap/legacy_move.h"
#include "account/desktop_state.h"
#include "account/storage_root.h"
#include "util/text/unicode_text.h"
#include "util/fs/create_dirs.h"
#include "util/text/ascii.h"

namespace kelvaro {

namespace {

using text::ascii_lower;

}  // namespace

std::optional<std::string> account_identity(const nlohmann::json& account) {
    if (!account.is_object()) return std::nullopt;
    if (auto id = account.find("id"); id != account.end()) {
        // An id of 42 gives "id:42", and a text id of "  42 " gives the same after trimming, so
        // both forms lead to one scope.
        if (id->is_number_unsigned()) return "id:" + std::to_string(id->get<std::uint64_t>());
        if (id->is_number_integer() && id->get<std::int64_t>() >= 0)
            return "id:" + std::to_string(id->get<std::int64_t>());
        if (id->is_string()) {
            auto trimmed = trim_white_space(id->get_ref<const std::string&>());
            if (!trimmed.empty()) return "id:" + std::string(trimmed);
        }
    }
    // This is reached also when an id is present but unusable: negative, fractional, an empty or
    // blank text, or another type.
    if (auto email = account.find("email"); email != account.end() && email->is_string()) {
        auto trimmed = trim_white_space(email->get_ref<const std::string&>());
        if (!trimmed.empty()) return "email:" + ascii_lower(trimmed);
    }
    return std::nullopt;
}

Result<void> apply_desktop_bootstrap(const App& app, const nlohmann::json& reply) {
    if (!reply.is_object() || !reply.contains("account"))
        return fail("Account information is missing from desktop bootstrap.");
    auto identity = account_identity(reply["account"]);
    if (!identity) return fail("Account identity is unavailable. Sign in again.");
    std::string scope = account_scope(*identity);

    // Stored before any folder is touched: the account's storage works even if the move fails.
    TRY(modify_desktop_state(app, [&](DesktopState& state) { state.local_account_scope = scope; }));

    // Both folders are created before the marker is checked, so they exist even where the older
    // data was already moved.
    auto root = TRY(account_storage_dir(app, scope));
    TRY(fs::create_dir_all(root));
    auto app_data = TRY(app.paths.app_data_dir());
    TRY(fs::create_dir_all(app_data));
    if (legacy_move_done(app_data)) return {};
    return move_legacy_data(app_data, root, scope);
}

Result<nlohmann::json> desktop_bootstrap(const App& app) {
    auto token = TRY(require_session_token(app));
    auto reply = TRY(api_request(app, "GET", "/desktop/bootstrap.php", token, std::nullopt));
    TRY(apply_desktop_bootstrap(app, reply));
    return reply;
}

}  // namespace kelvaro
