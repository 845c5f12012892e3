// The media store through its import commands: real ffprobe and ffmpeg on clips made at test
// time, asset.json byte for byte, reuse, the speech rule, refusals, and the scratch folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "capcut/project/media_import.h"
#include "capcut/project/media_probe.h"
#include "capcut/project/media_store.h"
#include "capcut_project/media_fixture.h"
#include "util/crypto/sha256.h"
#include "util/decimal_text.h"

namespace kelvaro::capcut {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using test::MediaApp;

// The SHA-256 hex of the file's bytes, which the store uses as the asset id.
std::string digest_of(const stdfs::path& file) { return *crypto::sha256_file_hex(file); }

TEST(MediaStore, imports_a_recording_whole_and_reuses_the_same_bytes) {
    MediaApp media;
    auto source = test::make_temp_dir("pick") / "Take One.MP4";
    test::make_clip(source, {.seconds = 3});
    auto answer = media.ok("capcut_upload_recording", {{"sourcePath", source.string()}});
    // The asset id is the digest of the picked file's bytes. The stored copy is renamed source.mp4
    // with a lower-case extension, while filename keeps "Take One.MP4".
    auto id = digest_of(source);
    auto folder = media.capcut_local() / "assets" / id;
    const auto& asset = answer["asset"];
    EXPECT_EQ(answer["ok"], true);
    EXPECT_EQ(answer["reused"], false);
    EXPECT_EQ(asset["path"], (folder / "source.mp4").string());
    EXPECT_EQ(test::read_file(folder / "source.mp4"), test::read_file(source));
    EXPECT_TRUE(stdfs::is_regular_file(folder / "creator-reference.jpg"));
    double duration = asset["duration_seconds"];
    EXPECT_NEAR(duration, 3, 0.2);
    // asset.json is expected byte for byte: two-space indent, keys in alphabetical order, and the
    // duration written exactly as the answer's JSON writes it.
    const std::string expected = "{\n  \"asset_uuid\": \"" + id + "\",\n  \"creator_reference\": {\n    \"path\": \"" +
                                 (folder / "creator-reference.jpg").string() + "\"\n  },\n  \"duration_seconds\": " +
                                 asset["duration_seconds"].dump() + ",\n  \"filename\": \"Take One.MP4\",\n" +
                                 "  \"has_audio\": true,\n  \"has_image\": false,\n  \"has_video\": true,\n" +
                                 "  \"path\": \"" + (folder / "source.mp4").string() + "\",\n  \"sha256\": \"" + id +
                                 "\",\n  \"storage_mode\": \"local\"\n}";
    EXPECT_EQ(test::read_file(folder / "asset.json"), expected);
    // The frame is taken in the middle of the first two seconds.
    auto frames = media.runs("ffmpeg");
    ASSERT_EQ(frames.size(), 1u);
    // For this 3-second clip the frame is taken at 1 s. Positions 7 and 12 hold the input and
    // output paths, which are read back from the log and checked separately.
    std::vector<std::string> expected_args = {"-v", "error", "-nostdin", "-y", "-ss", "1", "-i", frames[0][7],
                                              "-frames:v", "1", "-vf", "scale=768:-2", frames[0][12]};
    EXPECT_EQ(frames[0], expected_args);
    // ffmpeg reads a scratch copy kept in a subfolder of imports, not the user's picked file.
    EXPECT_EQ(stdfs::path(frames[0][7]).parent_path().parent_path(), media.capcut_local() / "imports");
    EXPECT_EQ(stdfs::path(frames[0][12]).filename(), "creator-reference.jpg");
    // ffprobe runs once, on the same scratch copy.
    EXPECT_EQ(media.runs("ffprobe"), std::vector<std::vector<std::string>>{probe_arguments(frames[0][7])});

    auto again = test::make_temp_dir("pick") / "renamed.mov";
    stdfs::copy_file(source, again);
    // The same bytes under another name and extension are matched by digest. The first asset's
    // record comes back unchanged, without probing again, and the scratch folder is emptied.
    auto reused = media.ok("capcut_import_visual", {{"sourcePath", again.string()}});
    EXPECT_EQ(reused["reused"], true);
    EXPECT_EQ(reused["asset"], asset);
    EXPECT_EQ(media.runs("ffprobe").size(), 1u);
    EXPECT_TRUE(stdfs::is_empty(media.capcut_local() / "imports"));
}

TEST(MediaStore, refuses_paths_and_extensions_before_touching_the_store) {
    MediaApp media;
    auto folder = test::make_temp_dir("pick");
    stdfs::create_directories(folder / "folder.mp4");
    // An extension hidden behind another, no extension, a bare extension and a trailing dot are
    // all refused.
    for (auto name : {"clip.mp4.txt", "clip", ".mp4", "clip."}) test::write_file(folder / name, "x");
    struct {
        std::string path;
        const char* expected;
    } cases[] = {
        {(folder / "missing.mp4").string(), "The selected recording does not exist."},
        {(folder / "folder.mp4").string(), "The selected recording does not exist."},
        {(folder / "clip.mp4.txt").string(), "Choose a supported video or audio recording."},
        {(folder / "clip").string(), "Choose a supported video or audio recording."},
        {(folder / ".mp4").string(), "Choose a supported video or audio recording."},
        {(folder / "clip.").string(), "Choose a supported video or audio recording."},
    };
    // Both import commands give the same refusal for each path.
    for (const auto& c : cases) {
        for (auto command : {"capcut_upload_recording", "capcut_import_visual"}) {
            auto outcome = media.run(command, {{"sourcePath", c.path}});
            EXPECT_FALSE(outcome.ok) << c.path;
            EXPECT_EQ(outcome.text, c.expected) << command << " " << c.path;
        }
    }
    // The local store folder was never created, so every refusal happened before the store was
    // touched.
    EXPECT_FALSE(stdfs::exists(media.root() / "capcut-local"));
}

TEST(MediaStore, takes_images_without_probing_and_holds_recordings_to_the_speech_rule) {
    MediaApp media;
    auto folder = test::make_temp_dir("pick");
    auto image = folder / "still.png";
    // Made with /usr/bin/ffmpeg directly, so making the image leaves no entry in the logged runs.
    auto made = platform::run_process("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48",
                                                          "-frames:v", "1", image.string()});
    ASSERT_TRUE(made && made->code == 0);
    auto refused = media.run("capcut_upload_recording", {{"sourcePath", image.string()}});
    EXPECT_EQ(refused.text, kSpeechNeededText);
    auto answer = media.ok("capcut_import_visual", {{"sourcePath", image.string()}});
    EXPECT_EQ(answer["asset"]["has_image"], true);
    // An image is stored with duration 0 and no creator reference, and the empty ffprobe log shows
    // images are never probed.
    EXPECT_EQ(answer["asset"]["duration_seconds"].dump(), "0");
    EXPECT_EQ(answer["asset"]["creator_reference"], nullptr);
    EXPECT_TRUE(media.runs("ffprobe").empty());

    test::write_file(folder / "fake.png", "not a png at all");
    auto broken = media.run("capcut_import_visual", {{"sourcePath", (folder / "fake.png").string()}});
    // A file with an image extension that cannot be decoded fails with the decoder's message after
    // a fixed prefix.
    EXPECT_EQ(broken.text.rfind("The image could not be opened: ", 0), 0u) << broken;

    auto silent = folder / "silent.mp4";
    test::make_clip(silent, {.seconds = 1, .video = true, .audio = false});
    EXPECT_EQ(media.run("capcut_upload_recording", {{"sourcePath", silent.string()}}).text, kSpeechNeededText);
    media.ok("capcut_import_visual", {{"sourcePath", silent.string()}});
    // Once the silent clip is stored, uploading the same bytes finds the existing asset and
    // refuses it with the reuse message instead of the first refusal.
    EXPECT_EQ(media.run("capcut_upload_recording", {{"sourcePath", silent.string()}}).text, kReusedWithoutSpeechText);
    EXPECT_TRUE(stdfs::is_empty(media.capcut_local() / "imports"));
}

TEST(MediaStore, a_one_second_video_gets_its_frame_at_half_a_second) {
    MediaApp media;
    auto clip = test::make_temp_dir("pick") / "short.mkv";
    test::make_clip(clip, {.seconds = 1});
    double duration = media.ok("capcut_upload_recording", {{"sourcePath", clip.string()}})["asset"]["duration_seconds"];
    // The half-duration rule is only checked below 2 s; longer clips use the 1 s position seen in
    // the first test.
    ASSERT_LT(duration, 2);
    auto frames = media.runs("ffmpeg");
    ASSERT_EQ(frames.size(), 1u);
    // Half the probed duration (containers add a few milliseconds to the second asked for).
    EXPECT_EQ(frames[0][5], plain_decimal_text(duration * 0.5));
}

TEST(MediaStore, an_empty_folder_squatting_at_the_asset_is_neither_replaced_nor_entered) {
    MediaApp media;
    auto source = test::make_temp_dir("pick") / "voice.wav";
    test::make_clip(source, {.seconds = 1, .video = false});
    // An empty directory already sits where this asset's folder would go.
    auto squat = media.capcut_local() / "assets" / digest_of(source);
    stdfs::create_directories(squat);
    auto outcome = media.run("capcut_upload_recording", {{"sourcePath", source.string()}});
    // The import fails with the OS "file exists" error instead of reusing or overwriting the
    // directory, and it leaves both the directory and the scratch folder empty.
    EXPECT_EQ(outcome.text, "File exists (os error 17)");
    EXPECT_TRUE(stdfs::is_empty(squat));
    EXPECT_TRUE(stdfs::is_empty(media.capcut_local() / "imports"));
}

TEST(MediaStore, two_concurrent_imports_of_the_same_bytes_leave_one_whole_asset) {
    MediaApp media;
    auto source = test::make_temp_dir("pick") / "voice.wav";
    test::make_clip(source, {.seconds = 1, .video = false});
    // Both imports wait inside ffprobe until the other has got there too, so both have passed
    // the reuse test before either moves its asset into place.
    auto gate = media.fake.paths.root() / "gate";
    stdfs::create_directories(gate);
    // Each probe drops a file named by its process id, then waits until two exist or 600 × 0.05 s
    // = 30 s have passed, so both imports are past the reuse check together.
    test::write_file(media.fake.paths.tool_dir() / "ffprobe",
                     "#!/bin/sh\ntouch '" + gate.string() + "'/$$\ni=0\nwhile [ $(ls '" + gate.string() +
                         "' | wc -l) -lt 2 ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                         "exec /usr/bin/ffprobe \"$@\"\n");
    // Both results start as failures so the later checks see real outcomes from both imports.
    Result<std::string> first = fail(""), second = fail("");
    std::thread other([&] { first = import_local_asset(media.app(), source.string(), true); });
    second = import_local_asset(media.app(), source.string(), true);
    other.join();
    // Exactly one import wins, and the loser fails with the "file exists" error.
    EXPECT_NE(first.has_value(), second.has_value());
    EXPECT_EQ((first ? second : first).error(), "File exists (os error 17)");
    auto folder = media.capcut_local() / "assets" / digest_of(source);
    // The winner's asset is whole: a record plus a byte-identical source, with nothing left in
    // imports.
    EXPECT_TRUE(stdfs::is_regular_file(folder / "asset.json"));
    EXPECT_EQ(test::read_file(folder / "source.wav"), test::read_file(source));
    EXPECT_TRUE(stdfs::is_empty(media.capcut_local() / "imports"));
}

TEST(MediaProbe, reads_duration_and_streams_from_the_probe_output) {
    struct {
        const char* output;
        const char* error;  // null: accepted
        double duration;
        bool audio, video;
        std::uint64_t width, height;
    } cases[] = {
        {R"({"format":{"duration":"1800.000000"},"streams":[{"codec_type":"audio"}]})", nullptr, 1800, true, false, 0, 0},
        {R"({"format":{"duration":"2.5e0"},"streams":[{"codec_type":"video","width":-4,"height":90},{"codec_type":"video","width":10,"height":10}]})",
         nullptr, 2.5, false, true, 0, 90},
        {R"({"format":{"duration":"1800.001"},"streams":[]})", "Use recordings up to 30 minutes each.", 0, false, false, 0, 0},
        {R"({"format":{"duration":"0"},"streams":[]})", "Use recordings up to 30 minutes each.", 0, false, false, 0, 0},
        {R"({"format":{"duration":"-3"},"streams":[]})", "Use recordings up to 30 minutes each.", 0, false, false, 0, 0},
        {R"({"format":{"duration":"N/A"},"streams":[]})", "Recording duration missing", 0, false, false, 0, 0},
        {R"({"format":{"duration":3},"streams":[]})", "Recording duration missing", 0, false, false, 0, 0},
        {R"({"format":{},"streams":[]})", "Recording duration missing", 0, false, false, 0, 0},
        {R"({"format":{"duration":"3"}})", "Media streams missing", 0, false, false, 0, 0},
        {R"({"format":{"duration":"3"},"streams":{}})", "Media streams missing", 0, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto probe = read_probe_output(c.output);
        if (c.error) {
            EXPECT_FALSE(probe) << c.output;
            if (!probe) {
                EXPECT_EQ(probe.error(), c.error) << c.output;
            }
            continue;
        }
        ASSERT_TRUE(probe) << c.output << ": " << probe.error();
        EXPECT_EQ(probe->duration_seconds, c.duration) << c.output;
        EXPECT_EQ(probe->has_audio, c.audio) << c.output;
        EXPECT_EQ(probe->has_video, c.video) << c.output;
        EXPECT_EQ(probe->width, c.width) << c.output;
        EXPECT_EQ(probe->height, c.height) << c.output;
    }
    // Text that is not JSON fails outright.
    EXPECT_FALSE(read_probe_output("not json"));
}

}  // namespace
}  // namespace kelvaro::capcut
