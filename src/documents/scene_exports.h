// Three small exports from the account storage: the selected scene images as one ZIP, one
// reference image saved as a JPEG, and a fresh empty download workspace. Synchronous commands;
// thread-safe, no state.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "documents/export_files.h"
#include "util/result.h"

namespace kelvaro::documents {

inline constexpr std::uint64_t kMaxStoredImageBytes = 25'000'000;

Result<std::string> export_scene_images_zip(const App& app, const std::string& target_path,
                                            const std::vector<nlohmann::json>& selected, const fs::FileCalls& calls = fs::FileCalls::system());

Result<std::string> download_reference_image(const App& app, const std::string& source_path,
                                             const std::string& target_path);

// The new folder's path as a JSON text.
Result<std::string> create_download_workspace(const App& app);

}  // namespace kelvaro::documents
