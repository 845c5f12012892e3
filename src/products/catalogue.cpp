#include "products/catalogue.h"

#include <string_view>

#include "account/relay.h"

namespace kelvaro::products {

namespace {

struct ProductAction {
    std::string_view action;
    std::string_view path;
};

// Every action posts; two paths differ from their action's name on the service's side.
constexpr ProductAction kProductActions[] = {
    {"create", "/products/create.php"},
    {"update", "/products/update.php"},
    {"archive", "/products/archive.php"},
    {"set_default", "/products/set-default.php"},
    {"delete_image", "/products/delete-asset.php"},
};

}  // namespace

Result<std::string> desktop_products(const App& app) { return relay_get(app, "/desktop/products.php"); }

Result<std::string> desktop_product_mutation(const App& app, const std::string& action,
                                             const nlohmann::json& payload) {
    for (const auto& row : kProductActions)
        if (row.action == action) return relay_post(app, std::string(row.path), payload);
    // Checked before the session, so an unknown action is refused even when signed out.
    return fail("Unsupported product action.");
}

}  // namespace kelvaro::products
