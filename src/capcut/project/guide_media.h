// The media the engine cannot reach, added to a staged project's Media folder with a material
// entry each: the guide's chosen images (decoded and written anew), the intact recordings the
// timeline names for review (copied whole) and the original scene clips (checked and copied
// whole). Guide images and clips must lie inside the account's storage; recordings come from the
// program's own asset records. Blocking; thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capcut/project/scene_instructions.h"
#include "command/app.h"
#include "records/local_production_guide.h"
#include "util/result.h"

namespace kelvaro::capcut {

// Where one build puts its media: the staged project and the texts naming its final place.
struct MediaTarget {
    std::filesystem::path staging_project;
    std::string project_folder;          // final folder text, "/" separated
    std::filesystem::path storage_root;  // canonical
};

struct GuideImage {
    std::string file_name;  // in Media
    nlohmann::json source;  // the object that carries the image's "path"
};

Result<std::vector<GuideImage>> collect_guide_images(const LocalProductionGuide& guide, const App& app);

Result<void> add_guide_images(const LocalProductionGuide& guide, const App& app, const MediaTarget& target,
                              nlohmann::json& meta);

Result<void> add_full_recordings(const nlohmann::json& scene_instructions, const App& app, const MediaTarget& target,
                                 nlohmann::json& meta);

Result<OriginalReferenceMap> add_original_references(const LocalProductionGuide& guide, const App& app,
                                                     const MediaTarget& target, nlohmann::json& meta);

}  // namespace kelvaro::capcut
