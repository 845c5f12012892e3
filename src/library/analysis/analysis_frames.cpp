#include "library/analysis/analysis_frames.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>

#include "account/storage_root.h"
#include "util/fs/containment.h"
#include "util/fs/read_file.h"
#include "util/image/data_url.h"
#include "util/os_error.h"

namespace kelvaro {

Result<double> validated_video_duration(const LocalVideo& video) {
    if (!video.duration_seconds) return fail("Video duration is unavailable. Retry preparation before analyzing.");
    double duration = *video.duration_seconds;
    if (!std::isfinite(duration) || duration <= 0)
        return fail("Video duration is invalid. Retry preparation before analyzing.");
    return duration;
}

Result<nlohmann::json> collect_analysis_frames(const App& app, const LocalVideo& video) {
    if (video.frames.empty()) return fail("This video has no prepared analysis frames. Re-import it.");
    auto root = TRY(account_storage_root(app));
    auto canonical_root = TRY(fs::make_canonical(root));

    auto frames = nlohmann::json::array();
    for (const auto& frame : video.frames) {
        const nlohmann::json* path = nullptr;
        if (frame.is_object()) {
            auto it = frame.find("path");
            if (it != frame.end() && it->is_string()) path = &*it;
        }
        if (!path) return fail("Prepared frame path is missing.");
        auto canonical = fs::make_canonical(path->get<std::string>());
        if (!canonical) return fail("Prepared frame is missing: " + canonical.error());
        if (!fs::is_within(*canonical, canonical_root)) return fail("Invalid prepared frame path.");
        struct stat info {};
        if (::stat(canonical->c_str(), &info) != 0) return fail(os_error_text(errno));
        if (static_cast<std::uint64_t>(info.st_size) > kAnalysisFrameMaxBytes)
            return fail("A prepared frame exceeds the allowed size.");
        auto bytes = TRY(fs::read_file_within(*canonical, kAnalysisFrameMaxBytes));
        if (!bytes) return fail("A prepared frame exceeds the allowed size.");  // grew while read

        double time = 0;
        auto it = frame.find("time_seconds");
        if (it != frame.end() && it->is_number()) time = it->get<double>();
        frames.push_back({{"image_data_url", image::data_url("image/jpeg", *bytes)}, {"time_seconds", time}});
    }
    return frames;
}

}  // namespace kelvaro
