// The Blueprint package in Downloads: blueprint.json, the approved media the page holds inline
// and the reference files selected from the account storage. Synchronous command; thread-safe.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "documents/export_files.h"
#include "util/result.h"

namespace kelvaro::documents {

// {"filename","ok","path"} or the failure text.
Result<std::string> export_blueprint_to_downloads(const App& app, const std::string& preferred_filename,
                                                  const nlohmann::json& blueprint,
                                                  const std::vector<nlohmann::json>& selected,
                                                  const fs::FileCalls& calls = fs::FileCalls::system());

// {"filename":..., "ok":true, "path":...}
std::string answer_named_file(const std::string& filename, const std::filesystem::path& path);

}  // namespace kelvaro::documents
