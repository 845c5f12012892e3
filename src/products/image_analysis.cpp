/*
 * Maps each image-analysis request onto one service call through relay_post or relay_get. Post
 * bodies are JSON objects built from the arguments, and each get appends one identifier to the
 * path's query through with_encoded.
 */
#include "products/image_analysis.h"

#include "account/relay.h"

namespace kelvaro::products {

Result<std::string> product_image_analysis_quote(const App& app, const std::string& blueprint_job_uuid) {
    return relay_post(app, "/product-image-analysis/quote.php", {{"blueprint_job_uuid", blueprint_job_uuid}});
}

Result<std::string> product_image_analysis_create(const App& app, const ImageAnalysisOrder& order) {
    // The order's fields are copied as given; nothing here checks the counts or the identifiers
    // before the service sees them.
    return relay_post(app, "/product-image-analysis/create.php",
                      {{"blueprint_job_uuid", order.blueprint_job_uuid},
                       {"inventory_fingerprint", order.inventory_fingerprint},
                       {"new_image_count", order.new_image_count},
                       {"pricing_version", order.pricing_version},
                       {"request_uuid", order.request_uuid}});
}

Result<std::string> product_image_analysis_status(const App& app, const std::string& job_uuid) {
    return relay_get(app, with_encoded("/product-image-analysis/status.php?job_uuid=", job_uuid));
}

Result<std::string> product_image_recommendations_current(const App& app, const std::string& blueprint_job_uuid) {
    return relay_get(app, with_encoded("/product-image-analysis/current.php?blueprint_job_uuid=", blueprint_job_uuid));
}

Result<std::string> product_upload_analysis(const App& app, const std::optional<std::string>& asset_uuid,
                                            const std::optional<std::string>& asset_type) {
    // asset_type wins: when it is present the request is a post even if asset_uuid is also given,
    // and an absent asset_uuid goes through or_null.
    if (asset_type)
        return relay_post(app, "/products/image-analysis.php", {{"asset_type", *asset_type}, {"asset_uuid", or_null(asset_uuid)}});
    if (asset_uuid) return relay_get(app, with_encoded("/products/image-analysis.php?asset_uuid=", *asset_uuid));
    return relay_get(app, "/products/image-analysis.php");
}

}  // namespace kelvaro::products
