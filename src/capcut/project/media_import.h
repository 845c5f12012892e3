// The one import routine of the media store: a file the user chose (used as chosen: the open
// dialog picked it) is checked by existence and extension, then built into an asset in its own
// scratch folder under capcut-local/imports, which is gone afterwards whatever the outcome.
// Blocking; thread-safe.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// The part of a file name after its last dot, ASCII lower-cased; none when the name has no dot,
// only a leading one, ends in a dot, or is not UTF-8.
std::optional<std::string> lower_extension(const std::filesystem::path& path);

// The import answer {"asset", "ok", "reused"} as compact JSON, or an error text.
Result<std::string> import_local_asset(const App& app, const std::string& source, bool require_speech);

// Imports into the local media store on the blocking pool: a recording (which must carry
// speech) and a visual. Each answers the new asset as compact JSON text.
Result<std::string> capcut_upload_recording(const App& app, const std::string& source);
Result<std::string> capcut_import_visual(const App& app, const std::string& source);


}  // namespace kelvaro::capcut
