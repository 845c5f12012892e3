// The account's Blueprints kept on the service and the video formats a new Blueprint may follow.
// The page uploads local Blueprints and takes over the service's; nothing local is touched here.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "production/work/handlers.h"
#include "account/relay.h"

namespace kelvaro::production_work {

namespace {

// Absent or null gives none; any other value must be a signed 64-bit integer.
Result<std::optional<std::int64_t>> optional_i64(const Args& args, std::string_view key) {
    const nlohmann::json* value = args.find(key);
    if (!value || value->is_null()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(TRY(args.i64(key)));
}

}  // namespace

Result<std::string> desktop_cloud_blueprints(const App& app, const Args&) {
    return relay_get(app, "/desktop/blueprints/");
}

Result<std::string> desktop_formats(const App& app, const Args&) { return relay_get(app, "/desktop/formats.php"); }

Result<std::string> sync_cloud_blueprint(const App& app, const Args& args) {
    std::string blueprint_uuid = TRY(args.text("blueprintUuid"));
    std::string name = TRY(args.text("name"));
    nlohmann::json blueprint = TRY(args.json("blueprint"));
    std::optional<std::string> tessary_uuid = TRY(args.optional_text("tessaryUuid"));
    std::optional<std::int64_t> product_service_id = TRY(optional_i64(args, "productServiceId"));

    nlohmann::json body = {
        {"blueprint_uuid", blueprint_uuid},
        {"name", name},
        {"blueprint", std::move(blueprint)},
        {"tessary_uuid", or_null(tessary_uuid)},
        {"product_service_id", or_null(product_service_id)},
    };
    return relay_post(app, "/desktop/blueprints/sync.php", body);
}

}  // namespace kelvaro::production_work
