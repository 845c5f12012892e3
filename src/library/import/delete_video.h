// delete_local_video: removes a video's record from the library (under library_lock), then,
// without the lock, its copied file when that lies inside the account storage root and its
// evidence folder when that lies strictly inside <root>/evidence. Failures of those deletions
// are ignored: the record is what the user asked to remove.
// Blocking (removes a folder tree); thread-safe.
#pragma once

#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// Fails with "Video not found", "Local library lock is unavailable.", the account storage text
// or the library write's text; in each case nothing is deleted.
Result<void> delete_local_video(const App& app, const std::string& video_id);

}  // namespace kelvaro
