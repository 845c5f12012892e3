// The Blueprint document: the Blueprint JSON the page holds, as one HTML text (header, up to 14
// section cards, the scenes card), and its export as a PDF at a path the user chose. Building the
// HTML is pure; the export blocks on the renderer (call it on the blocking pool).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::documents {

std::string blueprint_html(const nlohmann::json& blueprint);

// One scene article per element: "Scene N" by position, then the element as nested HTML.
std::string render_blueprint_scene(const nlohmann::json& scenes);

// {"ok":true,"path":...} or the failure text.
Result<std::string> export_blueprint_pdf_worker(const App& app, const std::string& target_path,
                                                const nlohmann::json& blueprint);
// The whole command: the worker above, on the blocking pool.
Result<std::string> export_blueprint_pdf_to_downloads(const App& app, const std::string& target_path,
                                                      nlohmann::json blueprint);

}  // namespace kelvaro::documents
