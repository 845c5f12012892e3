#include "products/commands.h"

#include "products/handlers.h"

namespace kelvaro {

namespace {

using namespace products;

constexpr CommandSpec kCommands[] = {
    {"desktop_product_asset_upload", Mode::async, desktop_product_asset_upload},
    {"desktop_product_mutation", Mode::async, desktop_product_mutation},
    {"desktop_products", Mode::async, desktop_products},
    {"prepare_product_upload_image", Mode::async, prepare_product_upload_image},
    {"product_asset_data_url", Mode::async, product_asset_data_url},
    {"product_image_analysis_create", Mode::async, product_image_analysis_create},
    {"product_image_analysis_quote", Mode::async, product_image_analysis_quote},
    {"product_image_analysis_status", Mode::async, product_image_analysis_status},
    {"product_image_recommendations_current", Mode::async, product_image_recommendations_current},
    {"product_upload_analysis", Mode::async, product_upload_analysis},
    {"product_url_import", Mode::async, product_url_import},
};

}  // namespace

std::span<const CommandSpec> products_commands() { return kCommands; }

}  // namespace kelvaro
