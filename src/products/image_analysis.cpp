// The product image analysis runs on the service; these commands relay the page's requests.
// Text values go out exactly as they came, numbers as JSON integers.
#include "account/relay.h"
#include "products/handlers.h"

namespace kelvaro::products {

Result<std::string> product_image_analysis_quote(const App& app, const Args& args) {
    std::string blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    return relay_post(app, "/product-image-analysis/quote.php", {{"blueprint_job_uuid", blueprint_job_uuid}});
}

Result<std::string> product_image_analysis_create(const App& app, const Args& args) {
    std::string blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    std::string request_uuid = TRY(args.text("requestUuid"));
    std::string inventory_fingerprint = TRY(args.text("inventoryFingerprint"));
    std::uint64_t pricing_version = TRY(args.u64("pricingVersion"));
    std::uint32_t new_image_count = TRY(args.u32("newImageCount"));
    return relay_post(app, "/product-image-analysis/create.php",
                      {{"blueprint_job_uuid", blueprint_job_uuid},
                       {"inventory_fingerprint", inventory_fingerprint},
                       {"new_image_count", new_image_count},
                       {"pricing_version", pricing_version},
                       {"request_uuid", request_uuid}});
}

Result<std::string> product_image_analysis_status(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return relay_get(app, with_encoded("/product-image-analysis/status.php?job_uuid=", job_uuid));
}

Result<std::string> product_image_recommendations_current(const App& app, const Args& args) {
    std::string blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    return relay_get(app, with_encoded("/product-image-analysis/current.php?blueprint_job_uuid=", blueprint_job_uuid));
}

// The request is chosen by which arguments are present: a category to save, one image's
// analysis to read, or the pricing.
Result<std::string> product_upload_analysis(const App& app, const Args& args) {
    auto asset_uuid = TRY(args.optional_text("assetUuid"));
    auto asset_type = TRY(args.optional_text("assetType"));
    if (asset_type)
        return relay_post(app, "/products/image-analysis.php", {{"asset_type", *asset_type}, {"asset_uuid", or_null(asset_uuid)}});
    if (asset_uuid) return relay_get(app, with_encoded("/products/image-analysis.php?asset_uuid=", *asset_uuid));
    return relay_get(app, "/products/image-analysis.php");
}

}  // namespace kelvaro::products
