// Reference images of a Production Guide, in <root>/production-guides/<guide id>/references: an
// image the page holds as Base64 (avatar, master and scene images cut to a vertical 9:16 JPEG),
// and an image the user picked as master visual, avatar or scene reference (checked, then copied
// unchanged under a new name). Each answers compact JSON text. Blocking (files, decoding).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::production_work {

Result<std::string> save_production_guide_reference_image(const App& app, const std::string& production_guide_id,
                                                          const std::string& filename, const std::string& b64);

// `kind` is scene, master or avatar.
Result<std::string> import_production_guide_reference(const App& app, const std::string& production_guide_id,
                                                      const std::string& kind,
                                                      std::optional<std::uint64_t> scene_number,
                                                      const std::string& source_path);

}  // namespace kelvaro::production_work
