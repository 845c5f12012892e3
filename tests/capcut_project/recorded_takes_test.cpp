// Takes recorded in the page: limits checked in order, the ffmpeg normalisation of camera takes
// and voice-overs, and the import with the speech rule; the scratch folder never stays.
#include <gtest/gtest.h>

#include <filesystem>

#include "capcut/project/media_probe.h"
#include "capcut/project/recorded_takes.h"
#include "capcut_project/media_fixture.h"
#include "util/base64.h"

namespace kelvaro::capcut {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using test::MediaApp;

// Makes a real clip with ffmpeg and returns it base64-encoded, as the page sends a recorded take.
std::string take_base64(const std::string& name, const test::ClipSpec& spec) {
    auto file = test::make_temp_dir("take") / name;
    test::make_clip(file, spec);
    return base64::encode(test::read_file(file));
}

TEST(RecordedTakes, normalises_camera_takes_and_voice_overs_into_assets) {
    MediaApp media;
    // One 320x240 camera take with sound is used for every case. A voice-over from it keeps only
    // the sound.
    auto camera = take_base64("camera.webm", {.seconds = 1, .size = "320x240"});
    struct {
        json aspect;
        bool video;
        const char* mime;
        std::uint64_t width, height;
        const char* filename;
    } cases[] = {
        {"9:16", true, "video/webm;codecs=vp8,opus", 720, 1280, "Kelvaro-scene-recording.mp4"},
        {"16:9", true, "video/webm", 1280, 720, "Kelvaro-scene-recording.mp4"},
        {nullptr, true, "video/webm", 320, 240, "Kelvaro-scene-recording.mp4"},
        {"1:1", false, "audio/webm;codecs=opus", 0, 0, "Kelvaro-voiceover.wav"},
    };
    for (const auto& c : cases) {
        json payload = {{"dataBase64", camera}, {"video", c.video}, {"mimeType", c.mime}, {"aspectRatio", c.aspect}};
        auto answer = media.ok("capcut_save_recorded_media", payload);
        const auto& asset = answer["asset"];
        EXPECT_EQ(asset["filename"], c.filename) << c.aspect;
        EXPECT_EQ(asset["has_audio"], true);
        EXPECT_EQ(asset["has_video"], c.video) << c.aspect;
        auto probe = probe_media_file(media.app(), asset["path"].get<std::string>());
        ASSERT_TRUE(probe) << probe.error();
        EXPECT_EQ(probe->width, c.width) << c.aspect;
        EXPECT_EQ(probe->height, c.height) << c.aspect;
    }
    // Each take is normalised in recording-takes and its scratch files are removed, so the folder
    // is empty after all four imports.
    EXPECT_TRUE(stdfs::is_empty(media.capcut_local() / "recording-takes"));
}

TEST(RecordedTakes, builds_the_exact_normalisation_arguments) {
    // A voice-over drops video and writes 16-bit PCM at 48 kHz. Every take is cut at 301 seconds.
    auto args = take_arguments("/t/take.webm", "/t/out.wav", false, "1:1");
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{"-v", "error", "-nostdin", "-y", "-i", "/t/take.webm", "-t", "301", "-vn",
                                               "-c:a", "pcm_s16le", "-ar", "48000", "/t/out.wav"}));
    // A camera take is scaled to cover the frame, then cropped to it. It maps the first video and
    // the first sound stream, so a take without sound fails.
    auto portrait = take_arguments("/t/take.mp4", "/t/out.mp4", true, "9:16");
    ASSERT_TRUE(portrait);
    EXPECT_EQ(*portrait,
              (std::vector<std::string>{"-v", "error", "-nostdin", "-y", "-i", "/t/take.mp4", "-t", "301", "-vf",
                                        "scale=720:1280:force_original_aspect_ratio=increase,crop=720:1280,setsar=1",
                                        "-map", "0:v:0", "-map", "0:a:0", "-c:v", "libx264", "-preset", "veryfast",
                                        "-threads", "2", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags",
                                        "+faststart", "/t/out.mp4"}));
    // Aspect ratios are matched exactly: 1:1 is refused for video, as is a ratio with a leading
    // space.
    for (auto ratio : {"1:1", " 9:16"}) EXPECT_EQ(take_arguments("a", "b", true, ratio).error(), "Unsupported recording aspect ratio");
}

TEST(RecordedTakes, refuses_in_the_order_of_its_checks_and_leaves_no_scratch_folder) {
    MediaApp media;
    auto silent = take_base64("silent.webm", {.seconds = 1, .audio = false});
    const char* shorter = "Record a shorter take (up to 50 MB).";
    const char* format = "This recording format is not supported. Upload an audio or video file instead.";
    // 52,428,800 bytes is exactly 50 MiB, the largest decoded take allowed.
    const std::string at_limit(52'428'800, 'x');
    struct {
        std::string data;
        const char* mime;
        json aspect;
        const char* expected;
    } cases[] = {
        {std::string(73'400'321, 'A'), "audio/ogg", nullptr, shorter},
        {std::string(73'400'320, 'A'), "audio/ogg", nullptr, format},
        {"", "video/webm", nullptr, shorter},
        {"", "audio/wav", nullptr, format},
        {"AAAA", "Video/webm", nullptr, format},
        {"AAAA", "", nullptr, format},
        {"QUJD", "audio/ogg", nullptr, format},
        {"QUI", "video/mp4", nullptr, "Recording data is invalid"},
        {"QUJD\nREVG", "video/mp4", nullptr, "Recording data is invalid"},
        {"data:video/webm;base64,QUJD", "video/webm", nullptr, "Recording data is invalid"},
        {base64::encode(at_limit + "y"), "video/webm", nullptr, shorter},
        {silent, "video/webm", "1:1", "Unsupported recording aspect ratio"},
    };
    for (const auto& c : cases) {
        json payload = {{"dataBase64", c.data}, {"video", true}, {"mimeType", c.mime}, {"aspectRatio", c.aspect}};
        EXPECT_EQ(media.run("capcut_save_recorded_media", payload).text, c.expected)
            << c.data.substr(0, 30) << " " << c.mime;
    }
    // A camera take without sound fails in ffmpeg (its sound stream is mapped); no asset is made.
    auto failed = media.run("capcut_save_recorded_media", {{"dataBase64", silent}, {"video", true}, {"mimeType", "video/webm"}});
    EXPECT_EQ(failed.text.rfind("Local media processing failed: ", 0), 0u) << failed;
    // A take of exactly 50 MiB passes the size check and reaches ffmpeg, which refuses its bytes.
    auto big = media.run("capcut_save_recorded_media",
                         {{"dataBase64", base64::encode(at_limit)}, {"video", false}, {"mimeType", "audio/mp4"}});
    EXPECT_EQ(big.text.rfind("Local media processing failed: ", 0), 0u) << big;
    // Failed takes also leave no scratch files, and no asset folder is ever created.
    EXPECT_TRUE(stdfs::is_empty(media.capcut_local() / "recording-takes"));
    EXPECT_FALSE(stdfs::exists(media.capcut_local() / "assets"));
}

}  // namespace
}  // namespace kelvaro::capcut
