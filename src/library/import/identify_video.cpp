#include "library/import/identify_video.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <tuple>

#include "account/storage_root.h"
#include "util/fs/copy_and_hash.h"
#include "util/text/utf8_text.h"
#include "library/library_file.h"
#include "library/store.h"
#include "util/fs/fd.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro {

namespace {

bool is_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool lacks_digest(const LocalVideo& video) {
    return !video.content_sha256 || trim_unicode_white_space(*video.content_sha256).empty();
}

// Gives every record without a digest the digest of its copied file, when that file is there;
// a file that cannot be hashed leaves its record as it is. Answers whether any record changed.
bool backfill_digests(std::vector<LocalVideo>& videos) {
    bool changed = false;
    for (auto& video : videos) {
        if (!lacks_digest(video) || trim_unicode_white_space(video.stored_path).empty()) continue;
        if (!is_regular_file(video.stored_path)) continue;
        auto digest = hash_video_file(video.stored_path);
        if (!digest) continue;
        video.content_sha256 = std::move(*digest);
        changed = true;
    }
    return changed;
}

nlohmann::json summary_of(const LocalVideo& video) {
    return {{"display_name", video.display_name},
            {"has_tessary", video.tessary.has_value()},
            {"original_filename", video.original_filename},
            {"status", video.status},
            {"video_id", video.video_id}};
}

}  // namespace

Result<std::string> hash_video_file(const std::filesystem::path& path) {
    fs::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return fail("Could not read video for identification: " + os_error_text(errno));
    return hash_stream(fd.get(), "Could not identify video: ");
}

std::optional<LocalVideo> best_content_match(const std::vector<LocalVideo>& videos, const std::string& digest) {
    const LocalVideo* best = nullptr;
    auto key = [](const LocalVideo& video) {
        // std::string compares byte by byte, a beginning of the other text being the smaller.
        return std::make_tuple(video.tessary.has_value(), video.analyzed_at.has_value(),
                               std::string_view(video.imported_at));
    };
    for (const auto& video : videos) {
        if (!video.content_sha256 || *video.content_sha256 != digest) continue;
        if (!best || !(key(video) < key(*best))) best = &video;  // later wins on equal keys
    }
    if (!best) return std::nullopt;
    return *best;
}

Result<nlohmann::json> find_local_video_by_sha256(const App& app, const std::string& source_path) {
    if (!fs::check_path_text(source_path) || !is_regular_file(source_path))
        return fail("Selected video file was not found.");
    auto digest = TRY(hash_video_file(source_path));

    // Without an account the library reads as empty: nothing to backfill, nothing matches.
    std::vector<LocalVideo> videos;
    if (auto root = account_storage_root(app)) {
        TRY(modify_library(*root / kLibraryFileName, [&](LibraryRead& read) -> Result<bool> {
            bool changed = backfill_digests(read.videos);
            videos = read.videos;
            return changed;
        }));
    }

    auto match = best_content_match(videos, digest);
    return nlohmann::json{{"duplicate", match.has_value()},
                          {"existing", match ? summary_of(*match) : nlohmann::json(nullptr)},
                          {"sha256", digest}};
}

}  // namespace kelvaro
