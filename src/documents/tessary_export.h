// The Tessary exports of a library video: the assets ZIP (the Tessary PDF and JSON, the local shot
// evidence and the source frames and thumbnail, all from inside the account storage) and the
// Tessary JSON a text the page hands in. Thread-safe; the ZIP worker blocks (prints).
#pragma once

#include <string>
#include <vector>

#include "command/app.h"
#include "documents/export_files.h"
#include "documents/tessary_document.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro::documents {

// "source-frame-NN-MMmSSsLLL.ext" for the frame counted `number` at `time_seconds`.
std::string source_frame_name(std::size_t number, const nlohmann::json* time_seconds, std::string_view extension);

// The local-shot-evidence.json text of a record.
std::string shot_evidence_json(const LocalVideo& video);

// {"image_count","ok","path"} or the failure text.
Result<std::string> export_tessary_assets_worker(const App& app, const std::string& video_id,
                                                 const std::string& target_path, const fs::FileCalls& calls = fs::FileCalls::system());

// The whole command: the worker above, on the blocking pool.
Result<std::string> export_tessary_assets(const App& app, const std::string& video_id, const std::string& target_path);

// {"ok":true,"path":...} or the failure text.
Result<std::string> save_tessary_json_export(const std::string& target_path, const std::string& json_text);

}  // namespace kelvaro::documents
