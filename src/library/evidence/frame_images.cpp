/*
 * Reads stored JPEG files of a video record and turns them into data URLs or a digest. Each public
 * call looks the record up by id, canonicalizes the account storage root, and checks each stored
 * path it reads against that root. read_stored_image is the shared reader for single images: it
 * checks the size from metadata first and bounds the read again, so a file that grows in between
 * is still refused. frame_time and frame_path accept malformed frame entries and give 0 or null.
 */
#include "library/evidence/frame_images.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

#include "account/storage_root.h"
#include "library/store.h"
#include "util/crypto/sha256.h"
#include "util/fs/containment.h"
#include "util/fs/read_file.h"
#include "util/image/data_url.h"
#include "util/os_error.h"

namespace kelvaro {

namespace {

constexpr const char* kJpegMime = "image/jpeg";

// Canonical so that it compares directly with the canonical file paths built in read_stored_image
// and in the digest loop.
Result<std::filesystem::path> canonical_root(const App& app) {
    auto root = TRY(account_storage_root(app));
    return fs::make_canonical(root);
}

}  // namespace

Result<std::string> read_stored_image(const std::string& path, const std::filesystem::path& root,
                                      std::size_t max_bytes, const StoredImageTexts& texts) {
    auto canonical = fs::make_canonical(path);
    // The not_found text is followed by the canonicalization's own error text.
    if (!canonical) return fail(texts.not_found + canonical.error());
    if (!fs::is_within(*canonical, root)) return fail(texts.outside);
    struct stat info {};
    if (::stat(canonical->c_str(), &info) != 0) return fail(os_error_text(errno));
    // A cheap refusal from metadata before any byte is read; a file of exactly max_bytes passes.
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return fail(texts.too_large);
    auto bytes = TRY(fs::read_file_within(*canonical, max_bytes));
    if (!bytes) return fail(texts.too_large);  // it grew while being read
    return std::move(*bytes);
}

double frame_time(const nlohmann::json& frame) {
    if (!frame.is_object()) return 0;
    auto it = frame.find("time_seconds");
    return it != frame.end() && it->is_number() ? it->get<double>() : 0;
}

const std::string* frame_path(const nlohmann::json& frame) {
    if (!frame.is_object()) return nullptr;
    auto it = frame.find("path");
    return it != frame.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

Result<std::optional<std::string>> thumbnail_data_url(const App& app, const std::string& video_id) {
    auto video = TRY(find_local_video(app, video_id));
    // No thumbnail is not an error: the answer is an empty optional, and the storage root is never
    // looked up.
    if (!video.thumbnail_path) return std::optional<std::string>();
    auto root = TRY(canonical_root(app));
    auto bytes = TRY(read_stored_image(*video.thumbnail_path, root, kEvidenceImageMaxBytes,
                                       {"Thumbnail not found: ", "Invalid thumbnail path.", "Thumbnail is too large."}));
    return std::optional<std::string>(image::data_url(kJpegMime, bytes));
}

Result<nlohmann::json> nearest_frame_data_url(const App& app, const std::string& video_id, double time_seconds) {
    auto video = TRY(find_local_video(app, video_id));
    // No frames gives JSON null, decided before the storage root is needed.
    if (video.frames.empty()) return nlohmann::json(nullptr);

    // Example: frames at 1.0 and 3.0 with time 2.0 both lie 1.0 away, so index 0 is chosen.
    std::size_t chosen = 0;
    // Any finite distance beats this start; when time_seconds is NaN no comparison succeeds and
    // frame 0 is kept.
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < video.frames.size(); ++i) {
        double distance = std::fabs(frame_time(video.frames[i]) - time_seconds);
        if (distance < best) {  // strictly: on equal distances the earliest frame stays
            best = distance;
            chosen = i;
        }
    }
    const auto& frame = video.frames[chosen];
    const std::string* path = frame_path(frame);
    // Only the chosen frame is checked; a missing path fails rather than falling back to another
    // frame.
    if (!path) return fail("Evidence frame path missing");
    auto root = TRY(canonical_root(app));
    auto bytes = TRY(read_stored_image(
        *path, root, kEvidenceImageMaxBytes,
        {"Evidence frame not found: ", "Invalid evidence frame path.", "Evidence frame is too large."}));
    return nlohmann::json{{"data_url", image::data_url(kJpegMime, bytes)},
                          {"frame_index", chosen},
                          {"time_seconds", frame_time(frame)}};
}

Result<nlohmann::json> video_visual_evidence_digest(const App& app, const std::string& video_id) {
    auto video = TRY(find_local_video(app, video_id));
    auto root = TRY(canonical_root(app));
    std::size_t count = video.frames.size();
    if (count == 0) return fail("No prepared evidence frames are available.");

    std::vector<std::size_t> positions;
    if (count == 1) positions = {0};
    else if (count == 2) positions = {0, 1};
    else positions = {0, count / 2, count - 1};

    crypto::Sha256 digest;
    std::uint64_t used = 0;
    for (auto position : positions) {
        // A frame that cannot be used is skipped, not replaced by another.
        const std::string* path = frame_path(video.frames[position]);
        if (!path) continue;
        auto canonical = fs::make_canonical(*path);
        if (!canonical || !fs::is_within(*canonical, root)) continue;
        // Unlike read_stored_image, no size limit is applied here; the whole file is read.
        auto bytes = fs::read_whole_file(*canonical);
        if (!bytes) continue;
        // Each frame's byte length goes in first as 8 bytes, least significant first, so the
        // digest depends on where one frame ends and the next begins, not only on the joined
        // bytes.
        unsigned char length[8];
        std::uint64_t size = bytes->size();
        for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(size >> (8 * i));
        digest.update(length, sizeof length);
        digest.update(*bytes);
        ++used;
    }
    // At least one picked frame must have been read; frames_used tells how many went into the
    // digest.
    if (used == 0) return fail("Prepared evidence frames could not be read.");
    return nlohmann::json{{"digest", digest.finish_hex()}, {"frames_used", used}, {"method", kEvidenceDigestMethod}};
}

}  // namespace kelvaro
