// import_local_video: copies a video file the user picked into the account's videos folder
// (<root>/videos/<local date>/vid_<id hex>.<ext>), hashing it on the way, and appends a new
// LocalVideo in status "preparing" to the library. It never looks for an existing copy of the
// same content (two imports give two records); that is find_local_video_by_sha256's job.
//
// A failed import leaves neither a copy nor a record: the partial or complete copy is removed
// when the copy or the library write fails.
// Blocking (copies the whole file); thread-safe: the library write holds library_lock.
#pragma once

#include <optional>
#include <string>

#include "command/app.h"
#include "util/fs/copy_and_hash.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro {

// The title kept at most, in characters.
inline constexpr std::size_t kDisplayNameMaxCharacters = 200;

Result<LocalVideo> import_local_video(const App& app, const std::string& source_path,
                                      const std::optional<std::string>& source_url,
                                      const std::optional<std::string>& source_title,
                                      const fs::FileCalls& calls = fs::FileCalls::system());

}  // namespace kelvaro
