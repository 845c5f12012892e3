/*
 * Relays the account's cloud Blueprints and the video formats with GET, and sends one Blueprint to
 * the service with POST. Each answers the relay's result unchanged.
 */
#include "production/work/cloud_blueprints.h"

#include "account/relay.h"

namespace kelvaro::production_work {

Result<std::string> desktop_cloud_blueprints(const App& app) {
    return relay_get(app, "/desktop/blueprints/");
}

Result<std::string> desktop_formats(const App& app) { return relay_get(app, "/desktop/formats.php"); }

// The body always carries all five members, so each sync sends both optional fields.
Result<std::string> sync_cloud_blueprint(const App& app, const CloudBlueprint& cloud) {
    nlohmann::json body = {
        {"blueprint_uuid", cloud.blueprint_uuid},
        {"name", cloud.name},
        {"blueprint", cloud.blueprint},
        {"tessary_uuid", or_null(cloud.tessary_uuid)},
        {"product_service_id", or_null(cloud.product_service_id)},
    };
    return relay_post(app, "/desktop/blueprints/sync.php", body);
}

}  // namespace kelvaro::production_work
