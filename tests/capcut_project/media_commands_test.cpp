// Previews, thumbnails, original reference clips and the files handed to the user, on assets
// imported through the store, with the confinement of every path the page sends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "capcut/project/media_previews.h"
#include "capcut/project/media_probe.h"
#include "capcut/project/reference_clips.h"
#include "capcut_project/media_fixture.h"
#include "util/base64.h"

namespace kelvaro::capcut {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using test::MediaApp;

// An imported asset: its id and record.
json import(const MediaApp& media, const stdfs::path& source, const char* command = "capcut_import_visual") {
    // Runs the import through media.ok, which fails the test and answers an empty JSON on an
    // error. The default command is the visual import, which takes silent and audio-only clips;
    // the store tests show the recording upload refusing silent ones.
    return media.ok(command, {{"sourcePath", source.string()}})["asset"];
}

// Keeps the text before the first ';', so "data:audio/mpeg;base64,..." gives "data:audio/mpeg". A
// URL with no ';' comes back whole, because find answers npos and substr then keeps everything.
std::string data_url_type(const json& answer) {
    std::string url = answer["data_url"];
    return url.substr(0, url.find(';'));
}

// A one-second video with sound, so its import already runs ffmpeg once for the reference frame
// before any preview is asked for.
TEST(AudioPreview, is_made_once_and_served_from_the_asset_folder) {
    MediaApp media;
    auto clip = test::make_temp_dir("pick") / "talk.mp4";
    test::make_clip(clip, {.seconds = 1});
    auto asset = import(media, clip);
    std::string id = asset["asset_uuid"];
    auto first = media.ok("capcut_audio_preview", {{"assetUuid", id}});
    EXPECT_EQ(data_url_type(first), "data:audio/mpeg");
    auto folder = media.capcut_local() / "assets" / id;
    auto runs = media.runs("ffmpeg");
    // The run count doubles as a check that the preview is made from the stored copy, with one
    // extra ffmpeg run and nothing else.
    ASSERT_EQ(runs.size(), 2u);  // the reference frame, then the preview
    // The last argument of the preview run is its output file. It is a "preview-" temporary inside
    // the asset folder, and audio-preview.mp3 is what the folder holds afterwards.
    auto temporary = stdfs::path(runs[1].back());
    // Compared with audio_preview_arguments itself, so the test follows whatever arguments that
    // builder produces, with the source always the stored source.mp4.
    EXPECT_EQ(runs[1], audio_preview_arguments(folder / "source.mp4", temporary));
    EXPECT_EQ(temporary.parent_path(), folder);
    EXPECT_EQ(temporary.filename().string().rfind("preview-", 0), 0u);
    // A second request gives the identical answer, and the unchanged ffmpeg count shows it was
    // read from audio-preview.mp3, not made again.
    EXPECT_EQ(media.ok("capcut_audio_preview", {{"assetUuid", id}}), first);
    EXPECT_EQ(media.runs("ffmpeg").size(), 2u);
    std::string url = first["data_url"];
    // The base64 payload after the comma decodes to exactly the bytes of the stored preview file.
    EXPECT_EQ(*base64::decode(url.substr(url.find(',') + 1)), test::read_file(folder / "audio-preview.mp3"));
    // A stored preview is served as it is, up to 40 MiB.
    for (auto [size, ok] : {std::pair{41'943'040, true}, std::pair{41'943'041, false}}) {
        // The stored preview is overwritten with filler of the given size. Since a preview already
        // exists, the command serves it or refuses it without running ffmpeg.
        test::write_file(folder / "audio-preview.mp3", std::string(size, 'm'));
        auto outcome = media.run("capcut_audio_preview", {{"assetUuid", id}});
        EXPECT_EQ(outcome.ok, ok) << size;
        if (!ok) {
            EXPECT_EQ(outcome.text, "This preview is too large.");
        }
    }
    // Even the refused oversize preview is not made again; the count stays at the import frame
    // plus the first preview.
    EXPECT_EQ(media.runs("ffmpeg").size(), 2u);
}

TEST(AudioPreview, refuses_assets_without_sound_or_with_a_path_outside_their_folder) {
    MediaApp media;
    auto picks = test::make_temp_dir("pick");
    test::make_clip(picks / "silent.mp4", {.seconds = 1, .audio = false});
    test::make_clip(picks / "other.wav", {.seconds = 1, .video = false});
    test::make_clip(picks / "voice.wav", {.seconds = 2, .video = false});
    // Silent is video without sound, other is sound without video, and voice is the asset whose
    // record gets tampered with.
    std::string silent = import(media, picks / "silent.mp4")["asset_uuid"];
    std::string other = import(media, picks / "other.wav")["asset_uuid"];
    std::string voice = import(media, picks / "voice.wav")["asset_uuid"];
    auto record_file = media.capcut_local() / "assets" / voice / "asset.json";
    auto record = json::parse(test::read_file(record_file));
    EXPECT_EQ(media.run("capcut_audio_preview", {{"assetUuid", silent}}).text, "This recording has no audio.");
    // Points voice's record at a real audio file that lives in another asset's folder. Refusing it
    // shows the path must sit in the asset's own folder, not merely somewhere in the store.
    record["path"] = (media.capcut_local() / "assets" / other / "source.wav").string();
    test::write_file(record_file, record.dump());
    EXPECT_EQ(media.run("capcut_audio_preview", {{"assetUuid", voice}}).text,
              "Recording is outside this account's media.");
    // A non-string path is treated as no path at all.
    record["path"] = 7;
    test::write_file(record_file, record.dump());
    EXPECT_EQ(media.run("capcut_audio_preview", {{"assetUuid", voice}}).text, "Recording missing");
}

TEST(MediaPreview, serves_four_types_inside_capcut_local_only) {
    MediaApp media;
    auto local = media.capcut_local();
    // The root's videos folder lies outside capcut_local, so the symlink and the ".." case below
    // both lead there.
    auto outside = media.root() / "videos";
    // The upper-case .MP4 extension is still served, so the extension is matched without regard to
    // case.
    test::write_file(local / "jobs" / "j" / "Media" / "clip.MP4", "mp4 bytes");
    test::write_file(local / "a.wav", "w");
    test::write_file(local / "a.m4a", "m");
    test::write_file(local / "a.mp3", "3");
    test::write_file(local / "a.mov", "v");
    test::write_file(local / "noext", "n");
    test::write_file(outside / "v.mp4", "o");
    // A sibling folder whose name begins with the same text as the local folder. Its refusal shows
    // containment is judged by path components, not by string prefix.
    test::write_file(media.root() / "capcut-local-old" / "v.mp4", "o");
    // A link inside the local folder that points outside it. Its refusal shows the path is
    // resolved before the containment check.
    stdfs::create_symlink(outside / "v.mp4", local / "link.mp4");
    // Exactly at the limit, and one byte over (sparse files: nothing is read before the check).
    for (auto [name, size] : {std::pair{"limit.mp4", 52'428'800}, std::pair{"over.mp4", 52'428'801}}) {
        // 52'428'800 is 50 MiB. Truncate makes a sparse file of that length, so the size limit is
        // tested without writing 50 MiB of data.
        test::write_file(local / name, "");
        ASSERT_EQ(truncate((local / name).c_str(), size), 0);
    }
    // Each case holds a path, the expected data-URL type or error text, and whether the command
    // should succeed.
    struct {
        stdfs::path path;
        const char* expected;  // a data URL type, or the error text
        bool ok;
    } cases[] = {
        {local / "jobs" / "j" / "Media" / "clip.MP4", "data:video/mp4", true},
        {local / "a.wav", "data:audio/wav", true},
        {local / "a.m4a", "data:audio/mp4", true},
        {local / "a.mp3", "data:audio/mpeg", true},
        {local / "limit.mp4", "data:video/mp4", true},
        {local / "over.mp4", "This recording is too large for the in-app preview.", false},
        {local / "a.mov", "Use Open video to play this file in your default player.", false},
        {local / "noext", "Use Open video to play this file in your default player.", false},
        {outside / "v.mp4", "Preview is outside this account's prepared media.", false},
        {local / ".." / "videos" / "v.mp4", "Preview is outside this account's prepared media.", false},
        {local / "link.mp4", "Preview is outside this account's prepared media.", false},
        {media.root() / "capcut-local-old" / "v.mp4", "Preview is outside this account's prepared media.", false},
        {local / "gone.mp4", "No such file or directory (os error 2)", false},
    };
    // ASSERT stops at the first wrong outcome, so a failure is not followed by a misleading JSON
    // parse. Successful answers are parsed and reduced to their data-URL type; failures are
    // compared as text.
    for (const auto& c : cases) {
        auto outcome = media.run("capcut_media_preview", {{"sourcePath", c.path.string()}});
        ASSERT_EQ(outcome.ok, c.ok) << c.path << ": " << outcome;
        EXPECT_EQ(c.ok ? data_url_type(json::parse(outcome.text)) : outcome.text, c.expected) << c.path;
    }
}

TEST(SceneThumbnail, answers_a_frame_before_the_end_of_a_video_asset) {
    MediaApp media;
    auto picks = test::make_temp_dir("pick");
    test::make_clip(picks / "scene.mp4", {.seconds = 2});
    test::make_clip(picks / "voice.wav", {.seconds = 1, .video = false});
    std::string video = import(media, picks / "scene.mp4")["asset_uuid"];
    std::string audio = import(media, picks / "voice.wav")["asset_uuid"];
    // The probed duration is read back from asset.json so the boundary cases use the exact stored
    // value.
    double duration = json::parse(test::read_file(media.capcut_local() / "assets" / video / "asset.json"))["duration_seconds"];
    struct {
        std::string id;
        double time;
        bool ok;
    } cases[] = {{video, 0, true},        {video, -0.0, true},     {video, 1.5, true},  {video, duration, false},
                 {video, duration + 1, false}, {video, -1, false}, {audio, 0, false}};
    for (const auto& c : cases) {
        auto outcome = media.run("capcut_scene_thumbnail", {{"assetUuid", c.id}, {"sourceTime", c.time}});
        ASSERT_EQ(outcome.ok, c.ok) << c.time << ": " << outcome;
        if (c.ok) {
            auto answer = json::parse(outcome.text);
            EXPECT_EQ(data_url_type(answer), "data:image/jpeg");
        } else {
            EXPECT_EQ(outcome.text, "Scene preview position is unavailable.");
        }
    }
    // The refused cases come after 1.5 in the array, yet the last ffmpeg run is still the 1.5 one.
    // So no refused position reaches ffmpeg.
    auto last = media.runs("ffmpeg").back();
    EXPECT_EQ(last, thumbnail_arguments(1.5, media.capcut_local() / "assets" / video / "source.mp4"));
}

TEST(ReferenceClips, cuts_a_checked_clip_from_the_accounts_original_video) {
    MediaApp media;
    auto original = media.root() / "videos" / "original.mp4";
    // The original is 320x240. The clip's status below reports 720x540, the same 4:3 shape, so the
    // cut clip comes out rescaled.
    test::make_clip(original, {.seconds = 3, .size = "320x240"});
    double duration = probe_media_file(media.app(), original)->duration_seconds;
    // Ending 0.05 s past the probed duration is accepted, and the answer clamps source_end to the
    // duration; an overshoot of 0.2 s is refused below.
    auto answer = media.ok("capcut_create_reference_clip",
                           {{"sourcePath", original.string()}, {"startSeconds", 1}, {"endSeconds", duration + 0.05}});
    stdfs::path clip = answer["path"].get<std::string>();
    EXPECT_EQ(clip.parent_path(), media.capcut_local() / "reference-clips");
    // The clip's file name is always 40 characters long, whatever the source was called.
    EXPECT_EQ(clip.filename().string().size(), 40u);
    EXPECT_EQ(answer["source_end"], duration);
    EXPECT_EQ(answer["source_start"], 1);
    // The cut is given as a start and a length: start 1, and length duration − 1 after the clamp,
    // read from the canonical source path.
    EXPECT_EQ(media.runs("ffmpeg").back(), clip_arguments(1, stdfs::canonical(original), duration - 1, clip));
    auto status = media.ok("capcut_reference_clip_status", {{"sourcePath", clip.string()}});
    EXPECT_EQ(status["valid"], true);
    EXPECT_EQ(status["width"], 720);
    EXPECT_EQ(status["height"], 540);
    // A valid clip's status carries its dimensions and no reason field.
    EXPECT_FALSE(status.contains("reason"));

    struct {
        double start, end;
        const char* expected;
    } refused[] = {
        {1, duration + 0.2, "The source shot is outside the original video."},
        {duration, duration + 0.05, "The source shot is outside the original video."},
    };
    // Starting exactly at the duration leaves no video to cut, so it is refused even with a small
    // overshoot on the end.
    for (const auto& c : refused)
        EXPECT_EQ(media.run("capcut_create_reference_clip",
                            {{"sourcePath", original.string()}, {"startSeconds", c.start}, {"endSeconds", c.end}})
                      .text,
                  c.expected)
            << c.start << " " << c.end;
    // After the refusals the folder still holds only the one accepted clip, so refused requests
    // leave no file behind.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(media.capcut_local() / "reference-clips"),
                            stdfs::directory_iterator()),
              1);
}

TEST(ReferenceClips, a_clip_that_comes_out_too_short_is_refused_and_removed) {
    MediaApp media;
    auto original = media.root() / "videos" / "original.mp4";
    test::make_clip(original, {.seconds = 3});
    // An ffmpeg that cuts a quarter of a second less than it is asked for.
    test::write_file(media.fake.paths.tool_dir() / "ffmpeg",
                     "#!/bin/sh\nprev=\nfor a do\n  shift\n  b=$a\n  if [ \"$prev\" = -t ]; then b=$(awk \"BEGIN{print $a-0.25}\"); fi\n"
                     "  set -- \"$@\" \"$b\"\n  prev=$a\ndone\nexec /usr/bin/ffmpeg \"$@\"\n");
    // Asked for 0.5–2.5 s, a 2 s cut, the wrapper produces 1.75 s. The check after cutting refuses
    // that clip and deletes it, leaving the folder empty.
    auto outcome = media.run("capcut_create_reference_clip",
                             {{"sourcePath", original.string()}, {"startSeconds", 0.5}, {"endSeconds", 2.5}});
    EXPECT_EQ(outcome.text, "The original reference clip could not be validated.");
    EXPECT_TRUE(stdfs::is_empty(media.capcut_local() / "reference-clips"));
}

TEST(ReferenceClips, judges_the_shot_and_the_source_before_cutting) {
    MediaApp media;
    auto missing = (media.root() / "videos" / "missing.mp4").string();
    // A sibling of the root whose name only extends the root's name; it must not count as part of
    // the account.
    auto beside = media.root().string() + "-old/v.mp4";
    test::make_clip(beside, {.seconds = 1});
    auto elsewhere = test::make_temp_dir("desktop") / "v.mp4";
    test::make_clip(elsewhere, {.seconds = 1});
    auto audio_only = media.root() / "videos" / "voice.m4a";
    test::make_clip(audio_only, {.seconds = 1, .video = false});
    // A directory named like a video. It is refused as foreign rather than reported as
    // unavailable.
    stdfs::create_directories(media.root() / "videos" / "folder.mp4");
    const char* interval = "The original reference needs a valid shot interval of up to 30 minutes.";
    const char* foreign = "The original video must belong to this account.";
    struct {
        std::string path;
        double start, end;
        const char* expected;
    } cases[] = {
        {missing, 0, 1800, "The original video is unavailable on this device."},
        {missing, 0, 1800.001, interval},
        {missing, 2, 2, interval},
        {missing, -0.5, 1, interval},
        {missing, 0, std::numeric_limits<double>::infinity(), interval},
        {elsewhere.string(), 0, 1, foreign},
        {beside, 0, 1, foreign},
        {(media.root() / "videos" / "folder.mp4").string(), 0, 1, foreign},
        {audio_only.string(), 0, 0.5, "The source shot is outside the original video."},
    };
    for (const auto& c : cases) {
        json payload = {{"sourcePath", c.path}, {"startSeconds", c.start}, {"endSeconds", c.end}};
        EXPECT_EQ(media.run("capcut_create_reference_clip", payload).text, c.expected) << c.path << " " << c.end;
    }
}

TEST(ReferenceClips, reports_the_state_of_a_clip_without_failing_on_its_content) {
    MediaApp media;
    auto clips = media.capcut_local() / "reference-clips";
    test::make_clip(clips / "upper.MP4", {.seconds = 1});
    test::make_clip(clips / "voice.mp4", {.seconds = 1, .video = false});
    test::make_clip(clips / "clip.mov", {.seconds = 1});
    test::write_file(clips / "empty.mp4", "");
    test::write_file(clips / "corrupt.mp4", "not a movie");
    test::write_file(media.root() / "videos" / "v.mp4", "x");
    struct {
        stdfs::path path;
        const char* expected;
    } cases[] = {
        {clips / "gone.mp4", R"({"reason":"missing","valid":false})"},
        {"", R"({"reason":"missing","valid":false})"},
        {clips / "clip.mov", R"({"reason":"empty_or_unsupported","valid":false})"},
        {clips / "empty.mp4", R"({"reason":"empty_or_unsupported","valid":false})"},
        {clips, R"({"reason":"empty_or_unsupported","valid":false})"},
        {clips / "corrupt.mp4", R"({"reason":"invalid_media","valid":false})"},
    };
    for (const auto& c : cases) {
        auto outcome = media.run("capcut_reference_clip_status", {{"sourcePath", c.path.string()}});
        EXPECT_EQ(outcome.text, c.expected) << c.path;
    }
    auto upper = media.ok("capcut_reference_clip_status", {{"sourcePath", (clips / "upper.MP4").string()}});
    EXPECT_EQ(upper["valid"], true);
    // An audio-only .mp4 reads as media but has no picture, so it is reported not valid, with
    // width 0 and no reason.
    auto voice = media.ok("capcut_reference_clip_status", {{"sourcePath", (clips / "voice.mp4").string()}});
    EXPECT_EQ(voice["valid"], false);
    EXPECT_EQ(voice["width"], 0);
    EXPECT_FALSE(voice.contains("reason"));
    // Only a path outside the local media makes the status command fail instead of answering with
    // a state.
    EXPECT_EQ(media.run("capcut_reference_clip_status", {{"sourcePath", (media.root() / "videos" / "v.mp4").string()}}).text,
              "The reference clip is outside this account's local media.");
}

TEST(SavedFiles, save_texts_and_clips_where_the_user_picked_and_open_only_stored_videos) {
    MediaApp media;
    auto picks = test::make_temp_dir("picks");
    test::write_file(picks / "notes.txt", "old content that is longer");
    // The old file is longer than the new text. Reading back exactly "new\r\n" shows the file is
    // fully replaced and the CRLF is kept as given.
    auto saved = media.ok("capcut_save_text", {{"targetPath", (picks / "notes.txt").string()}, {"text", "new\r\n"}});
    EXPECT_EQ(saved["path"], (picks / "notes.txt").string());
    EXPECT_EQ(test::read_file(picks / "notes.txt"), "new\r\n");

    auto local = media.capcut_local();
    auto clip = local / "reference-clips" / "c.mp4";
    test::write_file(clip, "clip bytes");
    test::write_file(local / "assets" / "x" / "source.MP4", "v");
    test::write_file(local / "assets" / "x" / "source.avi", "v");
    test::write_file(local / "a.mp4", "v");
    test::write_file(local / "reference-clips" / "c.MP4", "v");
    test::write_file(media.root() / "videos" / "v.mp4", "v");
    // A link inside the local folder that leads to the root's videos folder.
    stdfs::create_symlink(media.root() / "videos" / "v.mp4", local / "out.mp4");

    struct {
        stdfs::path source;
        const char* expected;  // null: opened
    } opens[] = {
        {local / "assets" / "x" / "source.MP4", nullptr},
        {local / "assets" / "x" / "source.avi", "Choose a supported video file."},
        {local / "out.mp4", "Choose a saved video from this account."},
        {local / ".." / "videos" / "v.mp4", "Choose a saved video from this account."},
        {local / "gone.mp4", "The saved video is no longer available on this PC. Select the recording again."},
    };
    for (const auto& c : opens) {
        auto outcome = media.run("capcut_open_video", {{"sourcePath", c.source.string()}});
        // A successful open answers JSON null, which is the text "null".
        EXPECT_EQ(outcome.text, c.expected ? c.expected : "null") << c.source;
    }
    // Of all the open requests, only the accepted one reached the opener.
    EXPECT_EQ(media.fake.opener.opened(), std::vector<std::string>{(local / "assets" / "x" / "source.MP4").string()});
    media.fake.opener.fail_with("no handler");
    // With the opener failing, its message is appended to the fixed advice text. a.mp4 at the top
    // of the local folder passes the path checks for opening.
    EXPECT_EQ(media.run("capcut_open_video", {{"sourcePath", (local / "a.mp4").string()}}).text,
              "Windows could not open this video. Check that a default video player is installed. no handler");

    struct {
        stdfs::path source;
        std::string target;
        const char* expected;  // the answered path, or the error text
        bool ok;
    } saves[] = {
        {clip, "  " + (picks / "scene.mov").string() + " ", nullptr, true},
        {clip, (picks / "plain").string(), nullptr, true},
        {clip, clip.string(), nullptr, true},
        {clip, " \t ", "Choose where to save the video.", false},
        {local / "reference-clips" / "c.MP4", (picks / "x").string(), "Choose a saved original scene clip from this account.", false},
        {local / "a.mp4", (picks / "x").string(), "Choose a saved original scene clip from this account.", false},
        {local / "reference-clips" / "gone.mp4", (picks / "x").string(), "The original scene clip is unavailable.", false},
    };
    for (const auto& c : saves) {
        auto outcome = media.run("capcut_save_original_reference",
                                 {{"sourcePath", c.source.string()}, {"targetPath", c.target}});
        ASSERT_EQ(outcome.ok, c.ok) << c.target << ": " << outcome;
        if (!c.ok) {
            EXPECT_EQ(outcome.text, c.expected);
            continue;
        }
        // Every accepted save answers the path it actually wrote, which always ends in .mp4 and
        // holds the clip's bytes.
        stdfs::path written = json::parse(outcome.text)["path"].get<std::string>();
        EXPECT_EQ(written.extension(), ".mp4") << c.target;
        EXPECT_EQ(test::read_file(written), "clip bytes") << c.target;
    }
    EXPECT_TRUE(stdfs::exists(picks / "scene.mp4"));
    EXPECT_TRUE(stdfs::exists(picks / "plain.mp4"));
}

}  // namespace
}  // namespace kelvaro::capcut
