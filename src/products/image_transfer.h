// Product images between this computer and the service: one picked file uploaded to a product,
// and one stored image fetched back as a data URL for the page. Blocking (file and service):
// run from a task.
#pragma once

#include <cstdint>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::products {

// Answers the service's reply as compact JSON text.
Result<std::string> desktop_product_asset_upload(const App& app, std::uint64_t product_service_id,
                                                 const std::string& asset_type, const std::string& source_path);

// The stored image as a data URL.
Result<std::string> product_asset_data_url(const App& app, const std::string& asset_uuid);

}  // namespace kelvaro::products
