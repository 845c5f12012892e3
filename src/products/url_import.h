// The product import from the web: a product page or picture captured on this computer through
// the guarded capture and posted to the service, and the page's save, attach and quote requests
// for such an import relayed to the same endpoint. The command passes the shipped capture hooks;
// tests pass their own to reach servers on this machine.
//
// Blocking (capture and service call): run it from a task. Thread-safe.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "products/capture/capture_hooks.h"
#include "util/result.h"

namespace kelvaro::products {

Result<std::string> import_product_url(const App& app, const nlohmann::json& payload, const CaptureHooks& hooks);

}  // namespace kelvaro::products
