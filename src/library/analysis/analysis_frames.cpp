/*
 * Checks the two things analysis needs of a stored video record: a usable duration, and its
 * prepared frames read back as JPEG data URLs, each frame resolved inside the canonical account
 * storage root.
 */
#include "library/analysis/analysis_frames.h"

#include <cmath>

#include "account/storage_root.h"
#include "library/evidence/frame_images.h"
#include "util/fs/containment.h"
#include "util/image/data_url.h"

namespace kelvaro {

Result<double> validated_video_duration(const LocalVideo& video) {
    if (!video.duration_seconds) return fail("Video duration is unavailable. Retry preparation before analyzing.");
    double duration = *video.duration_seconds;
    // NaN, infinity, zero and negative durations all end here; a missing duration was refused just
    // above.
    if (!std::isfinite(duration) || duration <= 0)
        return fail("Video duration is invalid. Retry preparation before analyzing.");
    return duration;
}

Result<nlohmann::json> collect_analysis_frames(const App& app, const LocalVideo& video) {
    // An empty frame list is refused before the storage root is even resolved.
    if (video.frames.empty()) return fail("This video has no prepared analysis frames. Re-import it.");
    auto root = TRY(account_storage_root(app));
    auto canonical_root = TRY(fs::make_canonical(root));

    auto frames = nlohmann::json::array();
    for (const auto& frame : video.frames) {
        const std::string* path = frame_path(frame);
        if (!path) return fail("Prepared frame path is missing.");
        // The three texts are the messages for a missing file, a path outside the root and an
        // oversized file; any failure ends the loop, so no partial list is returned.
        auto bytes = TRY(read_stored_image(*path, canonical_root, kAnalysisFrameMaxBytes,
                                           {"Prepared frame is missing: ", "Invalid prepared frame path.",
                                            "A prepared frame exceeds the allowed size."}));
        frames.push_back(
            {{"image_data_url", image::data_url("image/jpeg", bytes)}, {"time_seconds", frame_time(frame)}});
    }
    return frames;
}

}  // namespace kelvaro
