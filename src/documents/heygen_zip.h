// The HeyGen assets package of a Production Guide: the guide PDF, the prompts text, three text
// files per planned scene and the selected reference files, in Downloads or at a chosen path
// (an existing file is replaced only by a complete package). Blocking (prints the guide).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "documents/export_files.h"
#include "util/result.h"

namespace kelvaro::documents {

struct HeygenExport {
    std::string preferred_filename;
    std::optional<std::string> target_path;
    nlohmann::json guide;
    std::vector<nlohmann::json> selected;
};

// The prompts.txt text of a guide.
std::string guide_prompts_text(const nlohmann::json& guide);

// The package's root folder: the file name without its trailing ".zip"s, then ".ZIP"s.
std::string package_root(std::string filename);

// {"filename","ok","path"} or the failure text.
Result<std::string> export_production_guide_assets_worker(const App& app, const HeygenExport& request,
                                                           const fs::FileCalls& calls = fs::FileCalls::system());

// The whole command: the worker above, on the blocking pool.
Result<std::string> export_production_guide_assets_to_downloads(const App& app, HeygenExport request);

// The package itself, from a rendered PDF (the worker's last step).
Result<void> write_production_guide_zip(zip::Writer& writer, const std::string& filename, std::string_view pdf,
                                        const HeygenExport& request, const std::filesystem::path& root);

}  // namespace kelvaro::documents
