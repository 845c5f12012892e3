// find_local_video_by_sha256: which library video, if any, has the same content as a file the
// user picked. On the way it gives a digest to older records that have none (hashing their
// copied files once) and rewrites library.json for them.
// Blocking (hashes whole files); thread-safe: the backfill holds library_lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro {

// The digest of a file; fails with "Could not read video for identification: " or
// "Could not identify video: " followed by the system's error text.
Result<std::string> hash_video_file(const std::filesystem::path& path);

// The record whose content_sha256 equals the digest and whose (tessary present, analyzed_at
// present, imported_at) is the greatest; on equal keys the later one in the library.
std::optional<LocalVideo> best_content_match(const std::vector<LocalVideo>& videos, const std::string& digest);

// {"duplicate": bool, "existing": summary or null, "sha256": digest}.
Result<nlohmann::json> find_local_video_by_sha256(const App& app, const std::string& source_path);

}  // namespace kelvaro
