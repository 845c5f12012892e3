// The account's product catalogue lives on the service only; these relay it and answer the
// service's reply as compact JSON text. Blocking (a service call): run from a task.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::products {

Result<std::string> desktop_products(const App& app);

// `action` is one of create, update, archive, set_default, delete_image; the payload goes as
// the request's body.
Result<std::string> desktop_product_mutation(const App& app, const std::string& action,
                                             const nlohmann::json& payload);

}  // namespace kelvaro::products
