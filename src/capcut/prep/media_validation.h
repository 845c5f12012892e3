// The check of a finished ("ready") engine result: every media file it names under the job's
// Payload/Media is probed with ffprobe for a usable stream of the expected kind and, where the
// result states one, a length within 0.15 s. A name is probed only when its canonical path lies
// inside that folder, so a link planted there is never followed. Blocking; thread-safe.
#pragma once

#include <atomic>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// Success, or the first failing file's message. Results of any other status pass unprobed.
Result<void> validate_prepared_media(const App& app, const std::filesystem::path& job_folder,
                                     const nlohmann::json& result, const std::atomic<bool>* cancel = nullptr);

}  // namespace kelvaro::capcut
