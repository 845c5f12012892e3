// The account's production media library (scene, avatar and master images) lives on the
// service; these relay uploads, pages, single images and the hand-over of a reference-image
// job's output. Nothing is stored on this computer. Each answers compact JSON text. Blocking (a
// service call): run from a task.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

// An image the page holds as a data URL; its Base64 part goes to the service unexamined.
Result<std::string> production_media_upload_data(const App& app, const std::string& kind,
                                                 const std::string& data_url, const std::string& filename);
// An image file the user picked.
Result<std::string> production_media_upload(const App& app, const std::string& kind, const std::string& source_path);
Result<std::string> production_media_list(const App& app, const std::string& kind, std::uint32_t offset,
                                          bool archived);
Result<nlohmann::json> production_media_file(const App& app, const std::string& asset_uuid, bool thumbnail);
Result<std::string> production_media_resolve(const App& app, const std::string& job_uuid, std::uint64_t index);

}  // namespace kelvaro::production_work
