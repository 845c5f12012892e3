/*
 * Checks that the video library text reads and writes back byte for byte. parse_video_list reads
 * the list and videos_to_pretty writes it, and the fixture is that exact output, so any change in
 * key order, number form or escaping breaks the comparison. The compact answer, read one element
 * at a time through video_from_value, must rebuild the same library. Single-record text is read by
 * video_from_text, which accepts white space around the record but refuses trailing characters.
 */
#include "records/local_video.h"

#include <gtest/gtest.h>

#include "util/json/reader.h"

namespace kelvaro {
namespace {

// library.json as the store writes it: every key in declaration order, free-form objects in
// ascending key order, floats with a fraction, two-space indent, no final line break.
const char* const full_library = R"([
  {
    "video_id": "6f1c2d3e-0000-4000-8000-000000000001",
    "original_filename": "Clip \"One\".MP4",
    "stored_filename": "vid_6f1c2d3e000040008000000000000001.mp4",
    "display_name": "Clip é\tone",
    "stored_path": "/home/u/.local/share/ai.kelvaro.desktop/accounts/x/videos/2026-01-01/vid.mp4",
    "source_url": "https://example.com/v?id=1&t=2",
    "imported_at": "2026-01-01T10:00:00.123+00:00",
    "status": "tessary_ready",
    "duration_seconds": 31.5,
    "width": 1080,
    "height": 1920,
    "codec": "h264",
    "fps": 29.97,
    "file_size_bytes": 18446744073709551615,
    "content_sha256": "ab12",
    "frames": [
      {
        "path": "/e/frame_01.jpg",
        "time_seconds": 0.0
      },
      {
        "path": "/e/frame_02.jpg",
        "time_seconds": 1.5
      }
    ],
    "thumbnail_path": "/e/frame_01.jpg",
    "prepared_at": "2026-01-01T10:00:05.000Z",
    "shot_boundaries": [
      0.0,
      2.5,
      1e+16
    ],
    "analysis_request_uuid": "r",
    "analysis_job_uuid": "web:7",
    "analysis_pricing_duration_seconds": 0.00001,
    "analysis_payment_source": "free_allowance",
    "analysis_error": null,
    "analyzed_at": "2026-01-01T10:01:00+00:00",
    "tessary": {
      "Beta": [],
      "alpha": {
        "n": -5,
        "x": 1e-6
      },
      "alphabet": [
        1,
        1.0,
        "a\\b\u0001/"
      ]
    }
  },
  {
    "video_id": "v2",
    "original_filename": "b.mov",
    "stored_filename": "vid_2.mov",
    "display_name": "B",
    "stored_path": "/p/vid_2.mov",
    "source_url": null,
    "imported_at": "2026-01-02T00:00:00+00:00",
    "status": "preparing",
    "duration_seconds": null,
    "width": null,
    "height": null,
    "codec": null,
    "fps": null,
    "file_size_bytes": null,
    "content_sha256": "cd34",
    "frames": [],
    "thumbnail_path": null,
    "prepared_at": null,
    "shot_boundaries": [],
    "analysis_request_uuid": null,
    "analysis_job_uuid": null,
    "analysis_pricing_duration_seconds": null,
    "analysis_payment_source": null,
    "analysis_error": null,
    "analyzed_at": null,
    "tessary": null
  }
])";

TEST(LocalVideoRecord, library_text_round_trips_byte_for_byte) {
    auto videos = parse_video_list(full_library);
    ASSERT_TRUE(videos.has_value()) << videos.error();
    ASSERT_EQ(videos->size(), 2u);
    const LocalVideo& first = (*videos)[0];
    // The é in the raw text arrives as its two UTF-8 bytes, and the \t escape becomes a real tab.
    EXPECT_EQ(first.display_name, "Clip \xC3\xA9\tone");
    // The largest u64 file size survives reading with no loss of precision.
    EXPECT_EQ(first.file_size_bytes, 18446744073709551615u);
    EXPECT_EQ(first.shot_boundaries, (std::vector<double>{0.0, 2.5, 1e16}));
    EXPECT_FALSE(first.analysis_error.has_value());
    // A null tessary reads as an empty optional and is written back as null.
    EXPECT_FALSE((*videos)[1].tessary.has_value());
    EXPECT_EQ(videos_to_pretty(*videos), full_library);
    std::string alone = video_to_pretty(first);
    // A lone record is written with its own indent from column 0: 16 characters open it, and 6
    // close it, with its last nested object shut at two spaces.
    EXPECT_EQ(alone.substr(0, 16), "{\n  \"video_id\": ");
    EXPECT_EQ(alone.substr(alone.size() - 6), "\n  }\n}");
}

TEST(LocalVideoRecord, compact_answer_saved_back_is_stored_unchanged) {
    auto videos = *parse_video_list(full_library);
    std::string answer = videos_to_json(videos);
    // The compact form has no line breaks and no ": " separator.
    EXPECT_EQ(answer.find('\n'), std::string::npos);
    EXPECT_EQ(answer.find(": "), std::string::npos);
    // The page sends each element back as the argument `video`.
    auto list = *json::parse_strict(answer);
    std::vector<LocalVideo> saved;
    // Each element is read on its own, the way a single record is sent back.
    for (const auto& element : list) {
        auto video = video_from_value(element);
        ASSERT_TRUE(video.has_value()) << video.error();
        saved.push_back(*video);
    }
    EXPECT_EQ(videos_to_pretty(saved), full_library);
    // Locates the second record inside the compact list by its opening, skipping the comma before
    // it; the record's own compact text must equal that slice.
    EXPECT_EQ(video_to_compact(saved[1]), answer.substr(answer.find(",{\"video_id\":\"v2\"") + 1, video_to_compact(saved[1]).size()));
}

TEST(LocalVideoRecord, empty_list_is_written_as_brackets) {
    // An empty list is written as bare brackets in both forms, with no line break inside.
    EXPECT_EQ(videos_to_json({}), "[]");
    EXPECT_EQ(videos_to_pretty({}), "[]");
}

TEST(LocalVideoRecord, single_record_text_reads_with_white_space_only_around_it) {
    // Line breaks before and after the record are accepted.
    auto video = video_from_text("\n" + video_to_pretty((*parse_video_list(full_library))[1]) + "\n");
    ASSERT_TRUE(video.has_value()) << video.error();
    EXPECT_EQ(video->video_id, "v2");
    // The stray x sits at column 583, so the compact text of v2 is 582 characters long.
    EXPECT_EQ(video_from_text(video_to_compact(*video) + "x").error(), "trailing characters at line 1 column 583");
}

}  // namespace
}  // namespace kelvaro
