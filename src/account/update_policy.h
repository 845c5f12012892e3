// desktop_update_policy: the service's word on which versions of the desktop program are current
// and still supported, with this installation's version and platform set in it for the page's
// update notice. Blocks on the service: never on the GTK main thread.
#pragma once

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

Result<nlohmann::json> desktop_update_policy(const App& app);

}  // namespace kelvaro
