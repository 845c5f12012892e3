// Reference images of a Blueprint, in <root>/blueprints/<blueprint id>/references: an image the
// page holds as Base64 (stored as it is), and a scene image the user picked (checked to be a
// vertical 9:16 PNG, JPEG or WebP and copied unchanged under a new name). Each answers compact
// JSON text. Blocking (files).
#pragma once

#include <cstdint>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

Result<std::string> save_blueprint_reference_image(const App& app, const std::string& blueprint_id,
                                                   const std::string& filename, const std::string& b64);
Result<std::string> import_blueprint_scene_reference(const App& app, const std::string& blueprint_id,
                                                     std::uint64_t scene_number, const std::string& source_path);

}  // namespace kelvaro::production_work
