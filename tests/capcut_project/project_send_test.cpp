// Sending a prepared job to CapCut: a hand-made Payload in the shape the engine writes, a guide
// with images, a recording and an original clip, installed into the projects folder. Every
// failure leaves that folder unchanged and no staging folder; the job is only read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "capcut/project/final_move.h"
#include "capcut/project/project_install.h"
#include "capcut/project/project_tree.h"
#include "capcut/project/scene_instructions.h"
#include "capcut_project/media_fixture.h"
#include "production/guide_store.h"
#include "util/crypto/sha256.h"
#include "util/crypto/uuid.h"

namespace kelvaro::capcut {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using test::MediaApp;

// kTimeline appears both as an id and as the "script" text, so one send tests renewal and the
// free-text rule together. kJob is the job folder name.
const std::string kTimeline = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const std::string kMaterial = "11111111-2222-4333-8444-555555555555";
const std::string kJob = "6f1c2d3e-4b5a-4978-8a6b-5c4d3e2f1a0b";

void write_json(const stdfs::path& path, const json& value) { test::write_file(path, value.dump(2)); }

// Every file below `folder` with its bytes, to show that a send only reads the job.
std::map<std::string, std::string> tree_of(const stdfs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(folder).string()] = test::read_file(entry.path());
    return files;
}

void make_image(const stdfs::path& path, const std::string& pixel_format) {
    // ffmpeg's built-in test pattern gives one 40x30 frame. The pixel format decides whether the
    // image keeps an alpha channel ("rgba") or not.
    stdfs::create_directories(path.parent_path());
    auto made = platform::run_process("/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=40x30",
                                                          "-frames:v", "1", "-pix_fmt", pixel_format, path.string()});
    ASSERT_TRUE(made && made->code == 0);
}

// Builds a job that is ready to send. It has a completed job.json for guide "g1", an uploaded
// recording, an imported graphic, guide images, an original clip and a Payload. The Payload still
// holds placeholders and the old timeline id.
struct SendFixture {
    MediaApp media;
    stdfs::path payload;
    stdfs::path projects;
    std::string recording_id;

    // The recording and the graphic go through the app's own commands, so their asset ids and
    // files exist the way a send expects.
    SendFixture() {
        auto local = media.capcut_local();
        auto job_folder = local / "jobs" / kJob;
        payload = job_folder / "Payload";
        projects = *media.fake.paths.capcut_projects_dir();
        stdfs::create_directories(projects);
        write_json(job_folder / "job.json", {{"job_uuid", kJob}, {"status", "completed"}, {"production_guide_id", "g1"}});

        auto voice = test::make_temp_dir("pick") / "voice.wav";
        test::make_clip(voice, {.seconds = 1, .video = false});
        recording_id = media.ok("capcut_upload_recording", {{"sourcePath", voice.string()}})["asset"]["asset_uuid"];
        auto graphic = test::make_temp_dir("pick") / "graphic.png";
        make_image(graphic, "rgba");
        std::string graphic_id = media.ok("capcut_import_visual", {{"sourcePath", graphic.string()}})["asset"]["asset_uuid"];
        auto root = media.root();
        make_image(root / "production-guides" / "s1.png", "rgba");
        make_image(root / "production-guides" / "master.jpg", "yuvj420p");
        make_image(root / "production-guides" / "avatar.webp", "yuv420p");
        test::make_clip(local / "reference-clips" / "c1.mp4", {.seconds = 1});

        json material = {{"id", kMaterial}, {"path", "__PROJECT_FOLDER__/Media/clip.mp4"}};
        write_json(payload / "draft_meta_info.json",
                   {{"draft_id", "OLD"},
                    {"draft_fold_path", "__PROJECT_FOLDER__"},
                    {"draft_root_path", "__PROJECTS_ROOT__"},
                    {"draft_materials", json::array({{{"type", 0}, {"value", json::array({material})}},
                                                     {{"type", 1}, {"value", json::array()}}})}});
        // Scene 2 has no placeholder and is marked "skip" in the guide, so the send must clear its
        // reference and explain that in Instructions.txt.
        json draft = {{"id", kTimeline}, {"materials", {{"videos", json::array({material})}}}, {"script", kTimeline}};
        write_json(payload / "draft_content.json", draft);
        write_json(payload / "Timelines" / kTimeline / "draft_content.json", draft);
        write_json(payload / "Timelines" / "project.json", {{"main_timeline_id", kTimeline}});
        test::write_file(payload / "Media" / "clip.mp4", "rendered clip");
        // A file in a subfolder of Media, which the materials size must leave out.
        test::write_file(payload / "Media" / "nested" / "inside.bin", "not counted");
        write_json(payload / "Scene-Instructions.json",
                   {{"review_source_ids", json::array({recording_id})},
                    {"scenes", json::array({{{"scene_number", 1},
                                             {"reference_filename", "S001_REFERENCE.jpg"},
                                             {"placeholder", "S001_PLACEHOLDER.mp4"},
                                             {"motion_prompt", "Pan across the desk."}},
                                            {{"scene_number", 2},
                                             {"reference_filename", "S002_REFERENCE.jpg"},
                                             {"placeholder", nullptr},
                                             {"motion_prompt", "Zoom in."}}})}});
        test::write_file(payload / "Instructions.txt",
                         "Reference: S001_REFERENCE.jpg\nPan across the desk.\nReference: S002_REFERENCE.jpg\n");

        LocalProductionGuide guide;
        guide.production_guide_id = "g1";
        // Only avatar "b" is in "kelvaro_avatar" mode, so "a" with its bare "x" path is never
        // read. Visual "x" is not a scene number and is ignored.
        guide.references = json{
            {"scene_images", json::array({{{"scene_number", 1}, {"path", (root / "production-guides" / "s1.png").string()}},
                                          {{"scene_number", 2}, {"path", (root / "production-guides" / "s1.png").string()}}})},
            {"scene_choices", {{"2", "skip"}}},
            {"master_visual", {{"path", (root / "production-guides" / "master.jpg").string()}}},
            {"cast_avatars",
             {{"a", {{"mode", "other"}, {"selected", {{"path", "x"}}}}},
              {"b", {{"mode", "kelvaro_avatar"}, {"selected", {{"path", (root / "production-guides" / "avatar.webp").string()}}}}}}}};
        guide.extra_fields["scene_workspace"] = {
            {"visuals", {{"3", {{"asset_uuid", graphic_id}}}, {"x", {{"asset_uuid", "ignored"}}}}},
            {"original_references", {{"1", {{"path", (local / "reference-clips" / "c1.mp4").string()}}}}}};
        save_guide(guide);
    }

    void save_guide(const LocalProductionGuide& guide) {
        auto saved = write_local_production_guides(media.app(), {guide});
        ASSERT_TRUE(saved) << saved.error();
    }

    // The job id and guide id default to the fixture's own, so each failure case changes only one
    // thing.
    test::Outcome send(const std::string& job = kJob, const std::string& guide = "g1") {
        return media.run("capcut_send_project", {{"jobUuid", job}, {"productionGuideId", guide}});
    }

    // After a failed send: nothing in CapCut's folder, nothing left in staging.
    void expect_untouched(const std::string& label) {
        EXPECT_TRUE(stdfs::is_empty(projects)) << label;
        auto staging = media.root() / "capcut-staging";
        // Staging may never have been made if the send failed early, so a missing folder also
        // counts as untouched.
        EXPECT_TRUE(!stdfs::exists(staging) || stdfs::is_empty(staging)) << label;
    }
};

// Every text in the value that names a place inside `folder`.
void paths_inside(const json& value, const std::string& folder, std::vector<std::string>& found) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.rfind(folder + "/", 0) == 0) found.push_back(text);
    } else if (value.is_structured()) {
        for (const auto& member : value) paths_inside(member, folder, found);
    }
}

// The job id is sent braced and uppercase and must still be found. The answer's project folder is
// "Kelvaro " plus the new draft id.
TEST(ProjectSend, installs_a_complete_project_in_one_piece) {
    SendFixture fixture;
    auto job_before = tree_of(fixture.media.capcut_local() / "jobs");
    auto outcome = fixture.send("{" + crypto::ascii_upper(kJob) + "}");
    ASSERT_TRUE(outcome.ok) << outcome;
    auto answer = json::parse(outcome.text);
    std::string name = answer["project_name"];
    ASSERT_EQ(name.rfind("Kelvaro ", 0), 0u);
    // Eight characters is the length of "Kelvaro ", so what remains is the draft id that meta's
    // draft_id must equal.
    auto id = name.substr(8);
    auto project = fixture.projects / name;
    // The whole answer is fixed: exactly "path" and "project_name", in sorted key order.
    EXPECT_EQ(outcome.text, json({{"path", project.string()}, {"project_name", name}}).dump());
    EXPECT_EQ(std::distance(stdfs::directory_iterator(fixture.projects), stdfs::directory_iterator()), 1);
    EXPECT_TRUE(stdfs::is_empty(fixture.media.root() / "capcut-staging"));
    // The job's files are compared byte for byte with their state before the send, because a send
    // only reads the job.
    EXPECT_EQ(tree_of(fixture.media.capcut_local() / "jobs"), job_before);

    auto meta = json::parse(test::read_file(project / "draft_meta_info.json"));
    EXPECT_EQ(meta["draft_id"], id);
    EXPECT_EQ(meta["draft_name"], name);
    EXPECT_EQ(meta["draft_fold_path"], project.string());
    EXPECT_EQ(meta["draft_root_path"], fixture.projects.string());
    auto content = json::parse(test::read_file(project / "draft_content.json"));
    std::string timeline = content["id"];
    // The timeline id is renewed but "script" keeps the old id as text. The timeline's subfolder
    // is renamed to the new id.
    EXPECT_NE(timeline, kTimeline);
    EXPECT_EQ(content["script"], kTimeline);
    EXPECT_TRUE(stdfs::is_regular_file(project / "Timelines" / timeline / "draft_content.json"));
    EXPECT_EQ(json::parse(test::read_file(project / "Timelines" / "project.json"))["main_timeline_id"], timeline);
    const auto& entries = meta["draft_materials"][0]["value"];
    // Entry 0 is the Payload's own material; its renewed id must be the same one the draft content
    // uses.
    EXPECT_EQ(entries[0]["id"], content["materials"]["videos"][0]["id"]);
    std::vector<std::pair<std::string, std::string>> added;
    // Added entries follow scene reference, master visual, avatar, graphic, recording, original
    // clip, which sets the indexes used below. Entry 5 is the recording and entry 6 the original
    // clip.
    for (std::size_t i = 1; i < entries.size(); ++i) added.emplace_back(entries[i]["extra_info"], entries[i]["metetype"]);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"S001_REFERENCE.jpg", "photo"},
        {"MASTER_VISUAL.jpg", "photo"},
        {"SELECTED_AVATAR_002.jpg", "photo"},
        {"S003_GRAPHIC_SOURCE.png", "photo"},
        {"FULL_RECORDING_" + fixture.recording_id.substr(0, 12) + ".wav", "music"},
        {"S001_ORIGINAL_REFERENCE.mp4", "video"},
    };
    EXPECT_EQ(added, expected);
    EXPECT_EQ(entries[1]["width"], 40);
    // Entry 1 is the scene image: its width comes from the 40x30 picture and its duration must
    // equal 10800000000.
    EXPECT_EQ(entries[1]["duration"], 10800000000u);
    EXPECT_EQ(entries[5]["height"], nullptr);
    EXPECT_FALSE(entries[5].contains("roughcut_time_range"));
    // The recording has no height and no rough-cut range. The clip's rough-cut range spans its
    // whole duration.
    EXPECT_EQ(entries[6]["roughcut_time_range"]["duration"], entries[6]["duration"]);
    std::uint64_t media_size = 0;
    for (const auto& entry : stdfs::directory_iterator(project / "Media"))
        if (entry.is_regular_file()) media_size += entry.file_size();
    // Only regular files directly in Media are summed, so Media/nested/inside.bin is left out of
    // the size written to meta.
    EXPECT_EQ(meta["draft_timeline_materials_size_"], media_size);
    // s1.png is a PNG, yet the copy named .jpg must begin with the JPEG start marker, so the send
    // re-encodes it rather than copying its bytes.
    EXPECT_EQ(test::read_file(project / "Media" / "S001_REFERENCE.jpg").substr(0, 2), "\xff\xd8");
    // A graphic source keeps its alpha channel: PNG colour type 6.
    EXPECT_EQ(test::read_file(project / "Media" / "S003_GRAPHIC_SOURCE.png")[25], 6);

    auto scenes = json::parse(test::read_file(project / "Scene-Instructions.json"))["scenes"];
    EXPECT_EQ(scenes[0]["original_reference_filename"], "S001_ORIGINAL_REFERENCE.mp4");
    // Scene 2 was skipped in the guide, so its reference filename becomes null and the text tells
    // the user to generate it in CapCut.
    EXPECT_EQ(scenes[1]["reference_filename"], nullptr);
    auto text = test::read_file(project / "Instructions.txt");
    EXPECT_NE(text.find("Reference: No image supplied; generate in CapCut from the motion prompt."), std::string::npos);
    EXPECT_NE(text.find("Original video reference in Media: S001_ORIGINAL_REFERENCE.mp4"), std::string::npos);

    // Every path the installed draft files name is a file of the project.
    for (const auto& entry : stdfs::recursive_directory_iterator(project)) {
        if (entry.path().extension() != ".json") continue;
        std::vector<std::string> paths;
        paths_inside(json::parse(test::read_file(entry.path())), project.string(), paths);
        for (const auto& path : paths)
            if (path != project.string()) {
                EXPECT_TRUE(stdfs::exists(path)) << path << " in " << entry.path();
            }
    }

    // A second send of the same job succeeds and installs under a new name, as each send draws a
    // new draft id.
    auto second = fixture.send();
    ASSERT_TRUE(second.ok) << second;
    EXPECT_NE(json::parse(second.text)["project_name"], name);
}

TEST(ProjectSend, refuses_jobs_that_are_not_ready_for_this_guide) {
    SendFixture fixture;
    // A malformed job id is refused before the job folder is read. A guide other than the job's
    // own gets the same "Prepare" message as a job that is not ready.
    EXPECT_EQ(fixture.send("not-a-uuid").text, "Invalid local job id");
    EXPECT_EQ(fixture.send(kJob, "g2").text, "Prepare this guide locally before sending it.");
    auto job_file = fixture.media.capcut_local() / "jobs" / kJob / "job.json";
    for (json job : {json{{"status", "processing"}, {"production_guide_id", "g1"}},
                     json{{"status", "completed"}, {"production_guide_id", 1}}, json{{"status", "completed"}}}) {
        write_json(job_file, job);
        EXPECT_EQ(fixture.send().text, "Prepare this guide locally before sending it.") << job;
    }
    fixture.expect_untouched("jobs");
}

// Any failure leaves CapCut's folder unchanged and no staging folder; one entry per case, since
// every case builds a whole fixture with ffmpeg.
struct SpoiltSend {
    const char* label;
    void (*spoil)(SendFixture&);
    // Each case builds a fresh fixture, then changes one thing before sending.
    std::string expected;  // empty: only that it failed
};

const std::vector<SpoiltSend> kSpoiltSends = {
    {"no projects folder", [](SendFixture& f) { stdfs::remove(f.projects); },
     "CapCut's standard project folder was not found. Open CapCut once to create it."},
    {"no payload", [](SendFixture& f) { stdfs::remove_all(f.payload); }, "No such file or directory (os error 2)"},
    {"link", [](SendFixture& f) { stdfs::create_symlink("/etc/hostname", f.payload / "Media" / "x.jpg"); },
     kProjectLinksText},
    {"fifo", [](SendFixture& f) { mkfifo((f.payload / "Media" / "pipe.mp4").c_str(), 0600); }, kProjectLinksText},
    {"shared meta", [](SendFixture& f) { test::write_file(f.payload / "Timelines" / "root_meta_info.json", "{}"); },
     kSharedMetadataText},
    {"meta null", [](SendFixture& f) { test::write_file(f.payload / "draft_meta_info.json", "null"); },
     kMetaNotObjectText},
    {"meta not json", [](SendFixture& f) { test::write_file(f.payload / "draft_meta_info.json", "{"); }, ""},
    {"scene not object",
     [](SendFixture& f) { write_json(f.payload / "Scene-Instructions.json", {{"scenes", json::array({1})}}); },
     kSceneNotObjectText},
    {"guide gone", [](SendFixture& f) { stdfs::remove(f.media.root() / "production-guides.json"); }, "Guide not found"},
    {"image outside",
     [](SendFixture& f) {
         auto outside = test::make_temp_dir("elsewhere") / "x.png";
         make_image(outside, "rgb24");
         LocalProductionGuide guide;
         guide.production_guide_id = "g1";
         guide.references = json{{"master_visual", {{"path", outside.string()}}}};
         // Saving replaces the fixture's guide with one whose master visual lies outside the
         // account's root, so the send must refuse to read it.
         f.save_guide(guide);
     },
     "Reference image is outside this account's files."},
    {"clip deleted", [](SendFixture& f) { stdfs::remove(f.media.capcut_local() / "reference-clips" / "c1.mp4"); },
     "Scene 1: original reference is missing. Remove or recreate it before sending."},
};

class AnyFailure : public ::testing::TestWithParam<SpoiltSend> {};

TEST_P(AnyFailure, leaves_capcut_unchanged_and_no_staging_folder) {
    const auto& c = GetParam();
    SendFixture fixture;
    c.spoil(fixture);
    auto outcome = fixture.send();
    ASSERT_FALSE(outcome.ok) << c.label << ": " << outcome;
    if (!c.expected.empty()) {
        EXPECT_EQ(outcome.text, c.expected) << c.label;
    }
    // When the projects folder itself was removed, the check is skipped, since an empty folder
    // cannot be asserted.
    if (stdfs::exists(fixture.projects)) fixture.expect_untouched(c.label);
}

// Test names may not contain spaces, so each label's spaces become underscores.
INSTANTIATE_TEST_SUITE_P(ProjectSend, AnyFailure, ::testing::ValuesIn(kSpoiltSends), [](const auto& info) {
    std::string name = info.param.label;
    for (auto& ch : name)
        if (ch == ' ') ch = '_';
    return name;
});

TEST(ProjectSend, capcut_started_during_the_build_stops_the_final_move) {
    SendFixture fixture;
    // The original clip's probe starts a program named like the editor, as a user might.
    auto pid_file = fixture.media.fake.paths.root() / "editor.pid";
    // A copy of sleep named CapCut stands in for the running editor.
    auto editor = fixture.media.fake.paths.root() / "CapCut";
    stdfs::copy_file("/bin/sleep", editor);
    // The ffprobe in the tool folder starts that program in the background, saves its pid and then
    // runs the real ffprobe. The editor therefore appears during the build, after any check at the
    // start of the send.
    test::write_file(fixture.media.fake.paths.tool_dir() / "ffprobe",
                     "#!/bin/sh\n'" + editor.string() + "' 600 </dev/null >/dev/null 2>&1 &\necho $! > '" +
                         pid_file.string() + "'\nexec /usr/bin/ffprobe \"$@\"\n");
    auto outcome = fixture.send();
    // The background process sleeps 600 seconds, so it is killed whether the send passed or not.
    if (stdfs::exists(pid_file)) kill(std::stoi(test::read_file(pid_file)), SIGKILL);
    EXPECT_EQ(outcome.text, kCloseCapCutText);
    fixture.expect_untouched("editor started");
}

}  // namespace
}  // namespace kelvaro::capcut
