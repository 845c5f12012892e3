// Evidence folders, frames and thumbnails: the folders are made and emptied only below
// <root>/evidence, ids that are not one plain name are refused, stored images are handed out
// only from inside the account, and the frame digest follows its fixed recipe.
#include <gtest/gtest.h>

#include <unistd.h>

#include "account/storage_root.h"
#include "library/evidence/frame_images.h"
#include "util/base64.h"
#include "util/crypto/sha256.h"
#include "video/media.h"
#include "video/video_fixture.h"

namespace kelvaro {
namespace {

using test::Outcome;
using test::read_file;
using test::run;
using test::SignedInApp;
using test::write_file;

// Wraps text as a JSON string literal, with quotes and escapes, because commands answer string
// results in JSON form and the tests compare that exact text.
std::string json_text(const std::string& text) { return nlohmann::json(text).dump(); }

// Builds one entry of a video's frames list. The time is taken as JSON so the cases can store
// either an integer such as 0 or a double such as 4.0.
nlohmann::json frame(const std::filesystem::path& path, nlohmann::json time) {
    return {{"path", path.string()}, {"time_seconds", std::move(time)}};
}

TEST(VideoEvidence, ensure_and_reset_make_the_folder_below_evidence) {
    SignedInApp account;
    auto folder = account.root() / "evidence" / "v1";

    // Reset on a folder that does not exist yet must create it and answer its full path as a JSON
    // string.
    auto reset = run(account.app(), "reset_evidence_directory", {{"videoId", "v1"}});
    ASSERT_TRUE(reset.ok) << reset.text;
    EXPECT_EQ(reset.text, json_text(folder.string()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    write_file(folder / "frame_001.jpg", "jpeg");
    // Ensure, unlike reset, must keep what is already in the folder, so the frame written just
    // before it has to survive.
    auto ensured = run(account.app(), "ensure_evidence_directory", {{"videoId", "v1"}});
    ASSERT_TRUE(ensured.ok) << ensured.text;
    EXPECT_EQ(ensured.text, json_text(folder.string()));
    EXPECT_TRUE(std::filesystem::exists(folder / "frame_001.jpg"));

    // A link in the folder's place is removed, never what it points at.
    auto outside = test::make_temp_dir("outside");
    write_file(outside / "keep.txt", "mine");
    // The link sits where the v2 folder belongs and points outside the root. Reset must remove the
    // link itself, leave keep.txt in the target untouched, and put a real folder in its place.
    std::filesystem::create_directory_symlink(outside, account.root() / "evidence" / "v2");
    ASSERT_TRUE(run(account.app(), "reset_evidence_directory", {{"videoId", "v2"}}).ok);
    EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(account.root() / "evidence" / "v2"));

    // A second reset of v1 must remove frame_001.jpg, which the earlier ensure kept, while the
    // folder itself stays.
    reset = run(account.app(), "reset_evidence_directory", {{"videoId", "v1"}});
    ASSERT_TRUE(reset.ok);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    SignedInApp signed_out(false);
    // An app built from SignedInApp(false) must answer kStorageNotInitializedText rather than
    // touch any folder.
    EXPECT_EQ(run(signed_out.app(), "ensure_evidence_directory", {{"videoId", "v1"}}).text, kStorageNotInitializedText);
}

TEST(VideoEvidence, ids_that_are_not_one_plain_name_are_refused) {
    SignedInApp account;
    // These files sit where ".." or "../keep" would reach. The checks at the end show that no
    // refused id removed them.
    write_file(account.root() / "evidence" / "keep" / "frame.jpg", "x");
    write_file(account.root() / "library.json", "[]");
    // Every id must be refused by both commands with the same text. The list covers empty, dot,
    // dot-dot, both slash kinds and an absolute path.
    for (const char* id : {"", ".", "..", "../keep", "a/b", "a\\b", "/tmp"}) {
        for (const char* command : {"ensure_evidence_directory", "reset_evidence_directory"}) {
            auto outcome = run(account.app(), command, {{"videoId", id}});
            EXPECT_FALSE(outcome.ok) << command << " " << id;
            EXPECT_EQ(outcome.text, "Invalid video ID.") << command << " " << id;
        }
    }
    // The length argument keeps the NUL inside the id. A plain const char* in the loop above would
    // end at 'a', which is why this case is separate.
    auto nul = run(account.app(), "reset_evidence_directory", {{"videoId", std::string("a\0b", 3)}});
    EXPECT_EQ(nul.text, "Invalid video ID.");
    EXPECT_TRUE(std::filesystem::exists(account.root() / "evidence" / "keep" / "frame.jpg"));
    EXPECT_TRUE(std::filesystem::exists(account.root() / "library.json"));
}

TEST(VideoEvidence, thumbnail_and_nearest_frame_come_from_inside_the_account) {
    SignedInApp account;
    auto evidence = account.root() / "evidence" / "v1";
    test::make_jpeg(evidence / "f0.jpg", "red");
    test::make_jpeg(evidence / "f2.jpg", "green");
    test::make_jpeg(evidence / "f4.jpg", "blue");
    // Expected answers are rebuilt from the stored bytes: the jpeg data-URL prefix followed by
    // their base64.
    auto data_url = [](const std::filesystem::path& path) {
        return "data:image/jpeg;base64," + base64::encode(read_file(path));
    };

    LocalVideo video = test::sample_video("v1");
    video.thumbnail_path = (evidence / "f0.jpg").string();
    video.frames = {frame(evidence / "f0.jpg", 0), frame(evidence / "f2.jpg", 2), frame(evidence / "f4.jpg", 4.0)};
    test::save(account.app(), video);

    auto thumbnail = run(account.app(), "thumbnail_data_url", {{"videoId", "v1"}});
    ASSERT_TRUE(thumbnail.ok) << thumbnail.text;
    EXPECT_EQ(thumbnail.text, json_text(data_url(evidence / "f0.jpg")));

    // Each case gives the time asked, the file and index expected, and the time_seconds text in
    // the answer. That text reads "0.0" even for a frame stored as integer 0.
    struct Case {
        nlohmann::json time;
        std::filesystem::path file;
        int index;
        const char* time_text;
    } cases[] = {
        {1, evidence / "f0.jpg", 0, "0.0"},    // a tie goes to the earlier frame
        {3, evidence / "f2.jpg", 1, "2.0"},
        {10.5, evidence / "f4.jpg", 2, "4.0"},
        {-7, evidence / "f0.jpg", 0, "0.0"},
    };
    // Time 1 lies 1 from f0 and 1 from f2, and time 3 lies 1 from f2 and 1 from f4. Both ties
    // resolve to the earlier frame. Times beyond either end clamp to the last frame (10.5 gives
    // f4) or the first (-7 gives f0).
    for (const auto& c : cases) {
        auto nearest = run(account.app(), "nearest_frame_data_url", {{"videoId", "v1"}, {"timeSeconds", c.time}});
        ASSERT_TRUE(nearest.ok) << nearest.text;
        // The whole answer is compared as text, so key order and number formatting must match
        // exactly.
        EXPECT_EQ(nearest.text, R"({"data_url":)" + json_text(data_url(c.file)) + R"(,"frame_index":)" +
                                    std::to_string(c.index) + R"(,"time_seconds":)" + c.time_text + "}")
            << c.time;
    }
    // A time sent as the string "3" is refused rather than converted.
    EXPECT_FALSE(run(account.app(), "nearest_frame_data_url", {{"videoId", "v1"}, {"timeSeconds", "3"}}).ok);

    // No thumbnail and no frames answer null; an unknown video is not found.
    test::save(account.app(), test::sample_video("bare"));
    EXPECT_EQ(run(account.app(), "thumbnail_data_url", {{"videoId", "bare"}}).text, "null");
    EXPECT_EQ(run(account.app(), "nearest_frame_data_url", {{"videoId", "bare"}, {"timeSeconds", 1}}).text, "null");
    EXPECT_EQ(run(account.app(), "thumbnail_data_url", {{"videoId", "nope"}}).text, "Video not found");
}

TEST(VideoEvidence, stored_images_outside_missing_or_too_large_are_refused) {
    SignedInApp account;
    auto evidence = account.root() / "evidence" / "v1";
    auto outside = test::make_temp_dir("outside");
    write_file(outside / "secret.jpg", "secret");
    // A file of exactly kEvidenceImageMaxBytes is accepted and one more byte is refused, so the
    // limit is inclusive.
    write_file(evidence / "exact.jpg", std::string(kEvidenceImageMaxBytes, 'x'));
    write_file(evidence / "large.jpg", std::string(kEvidenceImageMaxBytes + 1, 'x'));
    // The link's own path is inside the evidence folder, yet it must be refused because it leads
    // outside.
    std::filesystem::create_symlink(outside / "secret.jpg", evidence / "link.jpg");
    // A sibling whose name merely begins with the root's name is outside.
    auto sibling = account.root().string() + "-sibling/f.jpg";
    write_file(sibling, "x");

    struct Case {
        std::string path;
        std::string thumbnail_error;  // empty: accepted
        std::string frame_error;
    } cases[] = {
        {(evidence / "exact.jpg").string(), "", ""},
        {(evidence / "large.jpg").string(), "Thumbnail is too large.", "Evidence frame is too large."},
        {(outside / "secret.jpg").string(), "Invalid thumbnail path.", "Invalid evidence frame path."},
        {(evidence / "link.jpg").string(), "Invalid thumbnail path.", "Invalid evidence frame path."},
        {sibling, "Invalid thumbnail path.", "Invalid evidence frame path."},
        {(evidence / "missing.jpg").string(), "Thumbnail not found: No such file or directory (os error 2)",
         "Evidence frame not found: No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        // Each case saves v1 again, with the thumbnail and the single frame on the same path, so
        // both commands judge the same file.
        LocalVideo video = test::sample_video("v1");
        video.thumbnail_path = c.path;
        video.frames = {frame(c.path, 1)};
        test::save(account.app(), video);
        auto thumbnail = run(account.app(), "thumbnail_data_url", {{"videoId", "v1"}});
        auto nearest = run(account.app(), "nearest_frame_data_url", {{"videoId", "v1"}, {"timeSeconds", 0}});
        // An ok answer is mapped to "" so that one comparison covers both accepted and refused
        // cases.
        EXPECT_EQ(thumbnail.ok ? "" : thumbnail.text, c.thumbnail_error) << c.path;
        EXPECT_EQ(nearest.ok ? "" : nearest.text, c.frame_error) << c.path;
    }
    LocalVideo pathless = test::sample_video("v1");
    // The nearest frame to time 0 is the one whose path is the number 5. It must give "Evidence
    // frame path missing" instead of falling through to exact.jpg at time 9.
    pathless.frames = {nlohmann::json{{"time_seconds", 0}, {"path", 5}}, frame(evidence / "exact.jpg", 9)};
    test::save(account.app(), pathless);
    EXPECT_EQ(run(account.app(), "nearest_frame_data_url", {{"videoId", "v1"}, {"timeSeconds", 0}}).text,
              "Evidence frame path missing");
}

TEST(VideoEvidence, digest_hashes_first_middle_and_last_frames_with_their_lengths) {
    SignedInApp account;
    auto evidence = account.root() / "evidence" / "v1";
    std::vector<std::filesystem::path> files;
    // File fi holds i+1 copies of the letter 'a'+i, so f0 is "a", f1 is "bb" and f4 is "eeeee".
    for (int i = 0; i < 5; ++i) {
        files.push_back(evidence / ("f" + std::to_string(i) + ".jpg"));
        write_file(files.back(), std::string(i + 1, static_cast<char>('a' + i)));
    }
    write_file(evidence / "abc.jpg", "abc");
    auto outside = test::make_temp_dir("outside");
    write_file(outside / "f.jpg", "zz");

    // Recomputes the recipe. Each content is preceded by its length as 8 little-endian bytes, the
    // pieces are joined, and the result is hashed with SHA-256 hex. For example, "a" contributes
    // 01 00 00 00 00 00 00 00 61.
    auto framed = [](std::initializer_list<std::string> contents) {
        std::string bytes;
        for (const auto& content : contents) {
            std::uint64_t size = content.size();
            // Shifting by 8*i takes byte i starting from the least significant, which gives the
            // little-endian order.
            for (int i = 0; i < 8; ++i) bytes += static_cast<char>(size >> (8 * i));
            bytes += content;
        }
        return crypto::sha256_hex(bytes);
    };
    struct Case {
        const char* name;
        std::vector<nlohmann::json> frames;
        std::string digest;
        int used;
    } cases[] = {
        {"one frame of abc", {frame(evidence / "abc.jpg", 0)},
         "ce91dc5eec0139adf091900d225971d6ad246a845bad791b5693a9d0d55dd391", 1},
        {"two frames", {frame(files[0], 0), frame(files[1], 1)}, framed({"a", "bb"}), 2},
        {"four frames: 0, 2, 3", {frame(files[0], 0), frame(files[1], 1), frame(files[2], 2), frame(files[3], 3)},
         framed({"a", "ccc", "dddd"}), 3},
        {"a missing, a pathless and an outside frame are skipped, not replaced",
         {frame(evidence / "gone.jpg", 0), nlohmann::json{{"path", nullptr}}, frame(files[4], 2),
          frame(outside / "f.jpg", 3), frame(files[1], 4)},
         framed({"eeeee", "bb"}), 2},
    };
    for (const auto& c : cases) {
        LocalVideo video = test::sample_video("v1");
        video.frames = c.frames;
        test::save(account.app(), video);
        auto digest = run(account.app(), "video_visual_evidence_digest", {{"videoId", "v1"}});
        ASSERT_TRUE(digest.ok) << c.name << ": " << digest.text;
        // The answer carries the digest, the count of frames actually hashed and a fixed method
        // name.
        EXPECT_EQ(digest.text, R"({"digest":")" + c.digest + R"(","frames_used":)" + std::to_string(c.used) +
                                   R"(,"method":"sha256-first-middle-last-prepared-jpeg-v1"})")
            << c.name;
    }
    LocalVideo none = test::sample_video("v1");
    // A video with no frames gives one error, while frames that exist but cannot be read give the
    // other.
    test::save(account.app(), none);
    EXPECT_EQ(run(account.app(), "video_visual_evidence_digest", {{"videoId", "v1"}}).text,
              "No prepared evidence frames are available.");
    none.frames = {frame(evidence / "gone.jpg", 0)};
    test::save(account.app(), none);
    EXPECT_EQ(run(account.app(), "video_visual_evidence_digest", {{"videoId", "v1"}}).text,
              "Prepared evidence frames could not be read.");
}

TEST(VideoEvidence, analysis_audio_is_removed_only_from_inside_evidence) {
    SignedInApp account;
    auto evidence = account.root() / "evidence";
    // With no evidence folder yet, the answer is the OS not-found error rather than the
    // path-refusal text.
    EXPECT_EQ(run(account.app(), "remove_analysis_audio", {{"audioPath", (evidence / "v1/a.wav").string()}}).text,
              "No such file or directory (os error 2)");  // no evidence folder yet

    test::make_wav(evidence / "v1" / "analysis_audio.wav");
    write_file(account.root() / "elsewhere.wav", "x");
    std::filesystem::create_directories(evidence / "v1" / "folder.wav");
    struct Case {
        std::filesystem::path path;
        std::string answer;  // or the error text
        bool gone;
    } cases[] = {
        {evidence / "v1" / "analysis_audio.wav", R"({"ok":true,"removed":true})", true},
        {evidence / "v1" / "analysis_audio.wav", R"({"ok":true,"removed":false})", true},
        {account.root() / "elsewhere.wav", "Invalid analysis-audio path.", false},
        {evidence / "v1" / "folder.wav", "Is a directory (os error 21)", false},
    };
    for (const auto& c : cases) {
        auto outcome = run(account.app(), "remove_analysis_audio", {{"audioPath", c.path.string()}});
        EXPECT_EQ(outcome.text, c.answer) << c.path;
        // Compares whether the path is gone after the call with what the case expects, so a
        // refused path must still exist.
        EXPECT_EQ(!std::filesystem::exists(c.path), c.gone) << c.path;
    }
}

}  // namespace
}  // namespace kelvaro
