/*
 * Binds each products command name to a handler that reads its arguments from Args. The handler
 * then calls the catalogue, URL import, image preparation, transfer or analysis code and returns
 * its JSON text. The table is exposed as a span and every entry is asynchronous. Handlers hold no
 * state, and a failed argument read returns its error through TRY before any service call.
 */
#include "products/commands.h"

#include "command/answer.h"
#include "products/capture/capture_hooks.h"
#include "products/catalogue.h"
#include "products/image_analysis.h"
#include "products/image_preparation.h"
#include "products/image_transfer.h"
#include "products/url_import.h"

namespace kelvaro {

namespace {

using namespace products;

// Arguments are read in parameter order before anything else runs, so a refused argument wins
// over every check of the operation, the missing session included. All block on the service or
// the capture and run on a task.

Result<std::string> desktop_products_command(const App& app, const Args&) { return desktop_products(app); }

// The action name is passed on unchecked here; desktop_product_mutation refuses names outside its
// own table.
Result<std::string> desktop_product_mutation_command(const App& app, const Args& args) {
    auto action = TRY(args.text("action"));
    auto payload = TRY(args.json("payload"));
    return desktop_product_mutation(app, action, payload);
}

Result<std::string> product_url_import_command(const App& app, const Args& args) {
    auto payload = TRY(args.json("payload"));
    // The hooks are fixed to the shipped ones, so no command argument can change the resolver, the
    // address rule or the roots.
    return import_product_url(app, payload, shipped_capture_hooks());
}

Result<std::string> prepare_product_upload_image_command(const App& app, const Args& args) {
    auto source_path = TRY(args.text("sourcePath"));
    auto image = TRY(prepare_product_upload_image(app, source_path));
    // The flag converted tells the page whether path is the cache's PNG or the picked file itself.
    return answer_json(
        {{"converted", image.converted}, {"data_url", image.data_url}, {"name", image.name}, {"path", image.path}});
}

Result<std::string> desktop_product_asset_upload_command(const App& app, const Args& args) {
    // The product id is read as an unsigned 64-bit number before the two texts, so a bad id wins
    // over a bad asset type.
    auto product_service_id = TRY(args.u64("productServiceId"));
    auto asset_type = TRY(args.text("assetType"));
    auto source_path = TRY(args.text("sourcePath"));
    return desktop_product_asset_upload(app, product_service_id, asset_type, source_path);
}

Result<std::string> product_asset_data_url_command(const App& app, const Args& args) {
    auto asset_uuid = TRY(args.text("assetUuid"));
    // The helper's plain text goes through answer_text before it is returned.
    return answer_text(TRY(product_asset_data_url(app, asset_uuid)));
}

Result<std::string> product_image_analysis_quote_command(const App& app, const Args& args) {
    auto blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    return product_image_analysis_quote(app, blueprint_job_uuid);
}

Result<std::string> product_image_analysis_create_command(const App& app, const Args& args) {
    ImageAnalysisOrder order;
    order.blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    order.request_uuid = TRY(args.text("requestUuid"));
    order.inventory_fingerprint = TRY(args.text("inventoryFingerprint"));
    // Each count is read at the width the order stores: u64 for the pricing version and u32 for
    // the image count.
    order.pricing_version = TRY(args.u64("pricingVersion"));
    order.new_image_count = TRY(args.u32("newImageCount"));
    return product_image_analysis_create(app, order);
}

Result<std::string> product_image_analysis_status_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    return product_image_analysis_status(app, job_uuid);
}

Result<std::string> product_image_recommendations_current_command(const App& app, const Args& args) {
    auto blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    return product_image_recommendations_current(app, blueprint_job_uuid);
}

Result<std::string> product_upload_analysis_command(const App& app, const Args& args) {
    // Both are read as optional, and which of them is present picks the service request.
    auto asset_uuid = TRY(args.optional_text("assetUuid"));
    auto asset_type = TRY(args.optional_text("assetType"));
    return product_upload_analysis(app, asset_uuid, asset_type);
}

// Entries are sorted by command name and each is Mode::async; a new command needs both a handler
// above and a row here.
constexpr CommandSpec kCommands[] = {
    {"desktop_product_asset_upload", Mode::async, desktop_product_asset_upload_command},
    {"desktop_product_mutation", Mode::async, desktop_product_mutation_command},
    {"desktop_products", Mode::async, desktop_products_command},
    {"prepare_product_upload_image", Mode::async, prepare_product_upload_image_command},
    {"product_asset_data_url", Mode::async, product_asset_data_url_command},
    {"product_image_analysis_create", Mode::async, product_image_analysis_create_command},
    {"product_image_analysis_quote", Mode::async, product_image_analysis_quote_command},
    {"product_image_analysis_status", Mode::async, product_image_analysis_status_command},
    {"product_image_recommendations_current", Mode::async, product_image_recommendations_current_command},
    {"product_upload_analysis", Mode::async, product_upload_analysis_command},
    {"product_url_import", Mode::async, product_url_import_command},
};

}  // namespace

// The span views the constant table, which lives for the whole program.
std::span<const CommandSpec> products_commands() { return kCommands; }

}  // namespace kelvaro
