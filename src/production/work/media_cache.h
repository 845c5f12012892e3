// The local copies of production media: production_media_cache keeps an asset's image in the
// account's production-media folder (reused while its SHA-256 matches the service's record,
// downloaded otherwise), and production_media_archive archives or restores an asset on the
// service and then keeps a copy of a local file in production-media/archive. Each answers
// compact JSON text. Blocking (files and service calls): run from a task.
#pragma once

#include <optional>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

// {"asset": the service's record, "path": the local copy}.
Result<std::string> production_media_cache(const App& app, const std::string& asset_uuid);

// The service's reply; a regular file of the account's storage at `local_path` is copied to the
// archive folder after it.
Result<std::string> production_media_archive(const App& app, const std::string& asset_uuid,
                                             const std::optional<std::string>& local_path, bool restore);

}  // namespace kelvaro::production_work
