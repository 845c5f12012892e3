// The handlers of the product commands, one per command; products_commands() (commands.h)
// lists them. Each reads its arguments through Args and answers compact JSON text or one error
// text. All are asynchronous: they block on the service or the capture and run on a task.
#pragma once

#include <string>

#include "command/app.h"
#include "command/args.h"
#include "util/result.h"

namespace kelvaro::products {

// The catalogue.
Result<std::string> desktop_products(const App& app, const Args& args);
Result<std::string> desktop_product_mutation(const App& app, const Args& args);

// Import from a product page or picture on the web.
Result<std::string> product_url_import(const App& app, const Args& args);

// Product images: preparation, upload and fetch.
Result<std::string> prepare_product_upload_image(const App& app, const Args& args);
Result<std::string> desktop_product_asset_upload(const App& app, const Args& args);
Result<std::string> product_asset_data_url(const App& app, const Args& args);

// The image analysis.
Result<std::string> product_image_analysis_quote(const App& app, const Args& args);
Result<std::string> product_image_analysis_create(const App& app, const Args& args);
Result<std::string> product_image_analysis_status(const App& app, const Args& args);
Result<std::string> product_image_recommendations_current(const App& app, const Args& args);
Result<std::string> product_upload_analysis(const App& app, const Args& args);

}  // namespace kelvaro::products
