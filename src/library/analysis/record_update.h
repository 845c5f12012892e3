// How the analysis commands store what they learned: after the service has answered, the
// record is read afresh under library_lock and only the fields the step changes are written,
// so a change another command made meanwhile (a save by the page, an overlapping sync) survives.
// A record deleted meanwhile stays deleted: the update then fails with "Video not found".
// Thread-safe; blocks while another read-modify-write of the library runs.
#pragma once

#include <functional>
#include <string>

#include "command/app.h"
#include "records/local_video.h"
#include "util/result.h"

namespace kelvaro {

// Applies `change` to the first record with the id and writes the library; answers the record
// as stored. Fails with the account storage text, "Local library lock is unavailable.",
// "Video not found" or the library write's text, each leaving library.json as it was.
Result<LocalVideo> update_local_video(const App& app, const std::string& video_id,
                                      const std::function<void(LocalVideo&)>& change);

}  // namespace kelvaro
