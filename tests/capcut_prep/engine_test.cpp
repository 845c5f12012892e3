// The transcript rules, the engine host's command line and line handling (with fake deno
// programs), and the prepared-media check on lavfi clips.
#include <gtest/gtest.h>

#include "capcut/engine/engine_files.h"
#include "capcut/prep/engine_host.h"
#include "capcut/prep/media_validation.h"
#include "capcut/prep/transcript.h"
#include "prep_world.h"

namespace kelvaro::test {
namespace {

using namespace capcut;
using nlohmann::json;

// Takes json rather than typed values so that cases can put a number where the word text goes or a
// string where the end time goes.
json word(json text, json start, json end) { return {{"word", text}, {"start", start}, {"end", end}}; }

// Each case runs two checks. The first is transcript_timing_valid with a plain number, as used for
// a cached transcript. The second is check_fresh_transcript with the raw JSON duration, which
// gives an error text or success. The table shows the rules: starts never go back, and an end may
// exceed the duration by at most 0.5, so with a duration of 2 an end of 2.5 passes and 2.51 fails.
// An empty word list fails the cached check but passes the fresh one.
TEST(CapcutTranscript, keeps_the_timing_rules) {
    struct {
        const char* name;
        json transcript;
        json duration;
        bool cached_valid;
        std::string fresh;  // "" when a fresh reply passes
    } cases[] = {
        {"two words", {{"words", {word("a", 0, 0.5), word("b", 1, 2)}}}, 2, true, ""},
        {"integer times", {{"words", {word("a", 1, 2)}}}, 2, true, ""},
        {"same start twice", {{"words", {word("a", 1, 1.2), word("b", 1, 1.5)}}}, 2, true, ""},
        {"end at duration + 0.5", {{"words", {word("a", 1, 2.5)}}}, 2, true, ""},
        {"end past duration + 0.5", {{"words", {word("a", 1, 2.51)}}}, 2, false, "Invalid narration timestamps. Retry transcription."},
        {"start going back", {{"words", {word("a", 1, 1.2), word("b", 0.9, 1.5)}}}, 2, false, "Invalid narration timestamps. Retry transcription."},
        {"negative first start", {{"words", {word("a", -0.1, 1)}}}, 2, false, "Invalid narration timestamps. Retry transcription."},
        {"end before start", {{"words", {word("a", 1, 0.5)}}}, 2, false, "Invalid narration timestamps. Retry transcription."},
        {"no start", {{"words", {{{"word", "a"}, {"end", 1}}}}}, 2, false, "Word start missing"},
        {"text end", {{"words", {word("a", 0, "1")}}}, 2, false, "Word end missing"},
        {"number word", {{"words", {word(5, 0, 1)}}}, 2, false, "Invalid narration timestamps. Retry transcription."},
        {"empty list", {{"words", json::array()}}, 2, false, ""},
        {"no list", {{"text", "hi"}}, 2, false, "Transcription word timestamps missing"},
        {"null reply", nullptr, 2, false, "Transcription word timestamps missing"},
        {"no duration", {{"words", {word("a", 0, 0.4)}}}, nullptr, true, "Recording duration missing"},
    };
    for (const auto& c : cases) {
        // A null duration becomes 0 for the cached check. In the "no duration" case that still
        // passes, since the end of 0.4 is within 0 + 0.5, while the fresh check sees the null and
        // reports the missing duration.
        double duration = c.duration.is_number() ? c.duration.get<double>() : 0;
        EXPECT_EQ(transcript_timing_valid(c.transcript, duration), c.cached_valid) << c.name;
        auto fresh = check_fresh_transcript(c.transcript, c.duration);
        // Success becomes the empty string so it can be compared with the table's "" for a passing
        // reply.
        EXPECT_EQ(fresh ? std::string() : fresh.error(), c.fresh) << c.name;
    }
}

// Gives each engine-host test a job folder under the local store, named like a UUID, and removes
// any deno from bin() so each test writes its own fake program.
struct HostWorld : PrepWorld {
    HostWorld() : PrepWorld(true) {
        job = local() / "jobs" / "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
        std::filesystem::create_directories(job);
        std::filesystem::remove(bin() / "deno");
    }
    // Collects, in recorded order, the parsed payloads of the fake event sink's
    // capcut-local-progress events.
    std::vector<json> progress() const {
        std::vector<json> found;
        for (const auto& [name, payload] : account.fake.events.events())
            if (name == "capcut-local-progress") found.push_back(json::parse(payload));
        return found;
    }
    std::filesystem::path job;
};

// The fake deno writes its working folder, the DENO_NO_UPDATE_CHECK value and each argument one
// per line into call.txt. It then prints a CRLF-ended progress line, a line whose message is a
// number, a JSON array and a non-JSON line. A final message with no newline follows, and it writes
// result.json in its working folder. Only the two string messages come through, tagged with the
// guide id, and the host adds its own validation message after them.
TEST(CapcutEngineHost, runs_deno_with_the_sandbox_command_line_and_turns_lines_into_events) {
    HostWorld world;
    auto record = world.job / "call.txt";
    write_script(world.bin() / "deno",
                 "{ pwd; echo \"$DENO_NO_UPDATE_CHECK\"; for a in \"$@\"; do echo \"$a\"; done; } > '" + record.string() + "'\n"
                 "cat > /dev/null\n"  // standard input is empty: this returns at once
                 "printf '{\"event\":\"progress\",\"message\":\"Step one\"}\\r\\n{\"message\":5}\\n[]\\nnot json\\n'\n"
                 "printf '{\"message\":\"Step two\"}'\n"
                 "printf '{\"status\":\"needs_recording\"}' > result.json\n");
    auto result = run_local_engine(world.app(), world.job, kGuideId);
    ASSERT_TRUE(result.has_value()) << result.error();
    // result.json is written by a relative path, so this match also shows that the engine ran
    // inside the job folder.
    EXPECT_EQ(*result, (json{{"status", "needs_recording"}}));
    std::string local = world.local().string(), job = world.job.string();
    std::string bin = world.bin().string();
    // The first line is the working folder and the second shows the update check is set to 1.
    // Reads are limited to the local store, writes to the job folder and runs to the two ffmpeg
    // tools. Then come the engine script, its input file and the job folder.
    EXPECT_EQ(read_file(record), job + "\n1\nrun\n--no-config\n--no-lock\n--no-prompt\n--deny-net\n--allow-env\n--allow-read=" + local +
                                     "\n--allow-write=" + job + "\n--allow-run=" + bin + "/ffmpeg," + bin + "/ffprobe\n" + job +
                                     "/engine.mjs\n" + job + "/input.json\n" + job + "\n");
    std::vector<json> expected{{{"message", "Step one"}, {"production_guide_id", kGuideId}},
                               {{"message", "Step two"}, {"production_guide_id", kGuideId}},
                               {{"message", "Validating prepared audio and video files…"}, {"production_guide_id", kGuideId}}};
    EXPECT_EQ(world.progress(), expected);
}

// Standard error follows the fixed prefix on a non-zero exit, but a run with a non-UTF-8 byte
// yields the prefix alone. A clean exit without result.json reports the file-open error, and a
// truncated result.json reports the parser's message.
TEST(CapcutEngineHost, reports_a_failed_engine_with_its_error_output) {
    struct {
        const char* script;
        std::string expected;
    } cases[] = {
        {"echo 'it broke' >&2\nexit 1\n", "Local project preparation failed: it broke\n"},
        {"printf 'bad \\377' >&2\nexit 2\n", "Local project preparation failed: "},
        {"exit 0\n", "No such file or directory (os error 2)"},
        {"printf '{' > result.json\n", "EOF while parsing an object at line 1 column 1"},
    };
    for (const auto& c : cases) {
        // A new world per case keeps one case's result.json or script from reaching the next.
        HostWorld world;
        write_script(world.bin() / "deno", c.script);
        auto result = run_local_engine(world.app(), world.job, kGuideId);
        ASSERT_FALSE(result.has_value()) << c.script;
        EXPECT_EQ(result.error(), c.expected) << c.script;
    }
}

// The fake deno starts a background sleep, records its pid in the job folder and exits 1. The test
// then waits up to 20 seconds for that child to end.
TEST(CapcutEngineHost, a_deno_that_starts_a_child_and_fails_leaves_nothing_behind) {
    HostWorld world;
    auto pid_file = world.job / "child.pid";
    write_script(world.bin() / "deno", "sleep 300 >/dev/null 2>&1 &\necho $! > child.pid\nexit 1\n");
    auto result = run_local_engine(world.app(), world.job, kGuideId);
    ASSERT_FALSE(result.has_value());
    pid_t child = std::stoi(read_file(pid_file));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // process_state gives 0 once the pid is gone. A zombie ('Z') also counts as ended, since it no
    // longer runs and may be waiting for a parent outside this test to reap it.
    while (process_state(child) != 0 && process_state(child) != 'Z' && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    char state = process_state(child);
    EXPECT_TRUE(state == 0 || state == 'Z') << state;
}

// An existing engine.mjs holding "old" must be overwritten with the embedded bytes. The font named
// by KELVARO_PLACEHOLDER_FONT is copied as placeholder-font.ttf, an empty value copies nothing,
// and an unset variable leaves placeholder_font to look one up.
TEST(CapcutEngineHost, writes_every_engine_file_byte_for_byte_and_the_chosen_font) {
    auto job = make_temp_dir("job");
    auto font = make_temp_dir("font") / "font.ttf";
    write_file(font, "font bytes");
    ::setenv("KELVARO_PLACEHOLDER_FONT", font.c_str(), 1);
    write_file(job / "engine.mjs", "old");
    ASSERT_TRUE(write_engine_files(job).has_value());
    for (const auto& file : capcut::engine_files()) EXPECT_EQ(read_file(job / file.name), file.bytes) << file.name;
    EXPECT_EQ(read_file(job / "placeholder-font.ttf"), "font bytes");
    ::setenv("KELVARO_PLACEHOLDER_FONT", "", 1);
    auto bare = make_temp_dir("job");
    ASSERT_TRUE(write_engine_files(bare).has_value());
    EXPECT_FALSE(std::filesystem::exists(bare / "placeholder-font.ttf"));
    ::unsetenv("KELVARO_PLACEHOLDER_FONT");
    EXPECT_TRUE(placeholder_font().has_value());  // fontconfig finds Arial's stand-in or DejaVu Sans
}

// Clips: video-only files of 5.1 s and 5.2 s, an audio-only voice.mp4, an 8 s audio-only music
// bed, and a raw H.264 stream with no container. A symlink inside Media points to a clip outside
// the job folder.
TEST(CapcutMediaValidation, probes_each_named_file_for_its_kind_and_length) {
    PrepWorld world;
    auto job = make_temp_dir("job");
    auto media = job / "Payload" / "Media";
    make_clip(media / "clip_5_1.mp4", 5.1, true, false);
    make_clip(media / "clip_5_2.mp4", 5.2, true, false);
    make_clip(media / "voice.mp4", 2, false, true);
    make_clip(media / "music-bed.m4a", 8, false, true);
    write_file(media / "raw.h264", "");
    // The empty file written just before is replaced by ffmpeg (-y), giving a bare elementary
    // stream that the validator reports as having no usable media.
    auto raw = platform::run_process("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=64x64:d=1",
                                                         "-c:v", "libx264", "-f", "h264", (media / "raw.h264").string()});
    ASSERT_TRUE(raw && raw->code == 0);
    auto outside = make_temp_dir("outside") / "x.mp4";
    make_clip(outside, 5, true, false);
    std::filesystem::create_symlink(outside, media / "planted.mp4");

    // Builds a scene naming a visual file and the duration it is expected to have.
    auto scene = [](json file, json expected) { return json{{"visual_filename", file}, {"visual_file_duration", expected}}; };
    struct {
        const char* name;
        json result;
        std::string expected;  // "" when it passes
    } cases[] = {
        {"not ready", {{"status", "needs_recording"}, {"scenes", {scene("missing.mp4", 1)}}}, ""},
        {"nothing named", {{"status", "ready"}}, ""},
        {"5.1 against 5.0", {{"status", "ready"}, {"scenes", {scene("clip_5_1.mp4", 5.0)}}}, ""},
        {"5.2 against 5.0", {{"status", "ready"}, {"scenes", {scene("clip_5_2.mp4", 5.0)}}},
         "clip_5_2.mp4 has an incomplete video track. Prepare the project again."},
        {"first mention decides", {{"status", "ready"}, {"scenes", {scene("clip_5_2.mp4", 5.2), scene("clip_5_2.mp4", 1)}}}, ""},
        {"scene duration when no file duration",
         {{"status", "ready"}, {"scenes", {{{"visual_filename", "clip_5_1.mp4"}, {"duration", 9}}}}},
         "clip_5_1.mp4 has an incomplete video track. Prepare the project again."},
        {"audio-only file as video", {{"status", "ready"}, {"scenes", {scene("voice.mp4", nullptr)}}},
         "voice.mp4 has an incomplete video track. Prepare the project again."},
        {"scene audio by kind only", {{"status", "ready"}, {"scenes", {{{"audio_files", {{{"filename", "voice.mp4"}}}}}}}}, ""},
        {"music against the whole length", {{"status", "ready"}, {"music_file", "music-bed.m4a"}, {"duration", 9}},
         "music-bed.m4a has an incomplete audio track. Prepare the project again."},
        {"layer length", {{"status", "ready"}, {"recording_layers", {{{"filename", "clip_5_1.mp4"}, {"duration", 5.1}}}}}, ""},
        {"no duration", {{"status", "ready"}, {"scenes", {scene("raw.h264", nullptr)}}},
         "raw.h264 contains no usable media. Prepare the project again."},
        {"a space", {{"status", "ready"}, {"scenes", {scene("a b.mp4", nullptr)}}}, "Prepared media filename is invalid."},
        {"a slash", {{"status", "ready"}, {"scenes", {scene("../x.mp4", nullptr)}}}, "Prepared media filename is invalid."},
        {"dot dot", {{"status", "ready"}, {"scenes", {scene("..", nullptr)}}}, "Prepared media filename is invalid."},
        {"accented", {{"status", "ready"}, {"scenes", {scene("é.mp4", nullptr)}}}, "Prepared media filename is invalid."},
        {"a planted link", {{"status", "ready"}, {"scenes", {scene("planted.mp4", nullptr)}}}, "Prepared media filename is invalid."},
    };
    for (const auto& c : cases) {
        auto checked = validate_prepared_media(world.app(), job, c.result);
        EXPECT_EQ(checked ? std::string() : checked.error(), c.expected) << c.name;
    }
    // gone.mp4 passes the name rules but does not exist. The message ends with the process error
    // text, so only its prefix is fixed.
    auto missing = validate_prepared_media(world.app(), job, {{"status", "ready"}, {"scenes", {scene("gone.mp4", nullptr)}}});
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().starts_with("gone.mp4 could not be validated. Prepare the project again. Local media processing failed: "))
        << missing.error();
    // Unlike "..", a single dot passes the name rules and fails later, at the probe.
    auto single_dot = validate_prepared_media(world.app(), job, {{"status", "ready"}, {"scenes", {scene(".", nullptr)}}});
    EXPECT_TRUE(single_dot.error().starts_with(". could not be validated.")) << single_dot.error();
}

}  // namespace
}  // namespace kelvaro::test
