// The library commands through kelvaro-ipc, the program's own command table and argument
// readers in a separate process: answers on stdout with exit 0, error texts with exit 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "support/run_ipc.h"
#include "support/temp_home.h"
#include "video/media.h"

namespace kelvaro {
namespace {

// kelvaro-ipc with the arguments on standard input (no shell, no quoting of paths).
test::IpcProcess start_ipc(const std::string& command, const nlohmann::json& args) {
    // Only starts the process with the JSON arguments as text and does not wait for it, so several
    // imports can be running at the same time, as the concurrent test needs.
    return test::start_ipc(KELVARO_IPC, {command, "-"}, args.dump());
}

// One full round trip: start, then wait in finish_ipc for the exit code and the captured output.
test::IpcRun ipc(const std::string& command, const nlohmann::json& args) {
    return test::finish_ipc(start_ipc(command, args));
}

void sign_in(const std::string& scope) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // A failed ASSERT here returns from sign_in only, not from the calling test.
    ASSERT_NE(data_home, nullptr);
    // The scope written here becomes a directory name under accounts, which the stored-path check
    // below relies on.
    test::write_file(std::filesystem::path(data_home) / "ai.kelvaro.desktop" / "desktop-state.json",
                     R"({"email":null,"device_uuid":null,"local_account_scope":")" + scope + R"("})");
}

TEST(VideoIpc, imports_identifies_and_refuses_through_the_command_table) {
    const std::string scope(64, 'c');
    sign_in(scope);
    auto app_data = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "ai.kelvaro.desktop";
    // The space and the non-ASCII letter in the name cross over inside the JSON on standard input.
    auto clip = test::make_temp_dir("sources") / "Clip Ü.mp4";
    test::make_clip(clip);

    // With a null sourceTitle, display_name comes from the file name without its extension: "Clip
    // Ü.mp4" gives "Clip Ü".
    auto imported = ipc("import_local_video", {{"sourcePath", clip.string()}, {"sourceTitle", nullptr}});
    ASSERT_EQ(imported.exit_code, 0) << imported.out;
    auto record = nlohmann::json::parse(imported.out);
    EXPECT_EQ(record["display_name"], "Clip Ü");
    EXPECT_EQ(std::filesystem::path(record["stored_path"].get<std::string>()).parent_path().parent_path(),
              app_data / "accounts" / scope / "videos");

    // The same file is looked up by content hash, and the answer wraps the earlier record under
    // "existing".
    auto found = ipc("find_local_video_by_sha256", {{"sourcePath", clip.string()}});
    ASSERT_EQ(found.exit_code, 0) << found.out;
    EXPECT_EQ(nlohmann::json::parse(found.out)["existing"]["video_id"], record["video_id"]);

    // Each refusal must exit with 1 and print exactly the given text; the missing timeSeconds case
    // uses a real video ID, so only the missing key is wrong.
    struct Case {
        const char* command;
        nlohmann::json args;
        std::string out;
    } refusals[] = {
        {"ensure_evidence_directory", {{"videoId", "../x"}}, "Invalid video ID."},
        {"import_local_video", {{"sourcePath", "/nonexistent/clip.mp4"}}, "Selected video file does not exist."},
        {"nearest_frame_data_url", {{"videoId", record["video_id"]}}, "command nearest_frame_data_url missing required key timeSeconds"},
        {"delete_local_video", {{"videoId", "nope"}}, "Video not found"},
    };
    for (const auto& c : refusals) {
        auto run = ipc(c.command, c.args);
        EXPECT_EQ(run.exit_code, 1) << c.command;
        EXPECT_EQ(run.out, c.out) << c.command;
    }
    // After the refusals, deleting the one real record answers {"ok":true} and leaves an empty
    // list.
    auto deleted = ipc("delete_local_video", {{"videoId", record["video_id"]}});
    EXPECT_EQ(deleted.out, R"({"ok":true})");
    EXPECT_EQ(ipc("list_local_videos", nlohmann::json::object()).out, "[]");
}

// Every command of the library runs where the program's catalogue puts it: the file work on the
// calling thread (the per-row image reads on the blocking pool), the service calls as tasks.
TEST(VideoIpc, the_command_table_holds_each_command_with_its_mode) {
    struct Case {
        const char* name;
        Mode mode;
    } cases[] = {
        {"import_local_video", Mode::sync},          {"find_local_video_by_sha256", Mode::sync},
        {"delete_local_video", Mode::sync},          {"ensure_evidence_directory", Mode::sync},
        {"reset_evidence_directory", Mode::sync},    {"thumbnail_data_url", Mode::blocking},
        {"nearest_frame_data_url", Mode::blocking}, {"video_visual_evidence_digest", Mode::sync},
        {"remove_analysis_audio", Mode::sync},       {"quote_video_analysis", Mode::async},
        {"authorize_video_analysis", Mode::async},   {"transcribe_video_audio", Mode::async},
        {"create_video_analysis", Mode::async},      {"sync_video_analysis", Mode::async},
        {"desktop_video_inbox", Mode::async},        {"desktop_video_inbox_status", Mode::async},
        {"desktop_web_tessarys", Mode::async},       {"import_web_tessary", Mode::async},
    };
    // find_command gives null for an unknown name, and the ASSERT stops the test before entry is
    // dereferenced.
    for (const auto& c : cases) {
        const CommandSpec* entry = find_command(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->mode, c.mode) << c.name;
    }
}

// Separate processes share the library through the lock file beside it: none of their
// records is lost.
TEST(VideoIpc, imports_from_separate_processes_at_once_leave_every_record) {
    sign_in(std::string(64, 'd'));
    auto sources = test::make_temp_dir("sources");
    constexpr int kProcesses = 12;
    std::vector<test::IpcProcess> started;
    for (int i = 0; i < kProcesses; ++i) {
        auto clip = sources / ("clip" + std::to_string(i) + ".mp4");
        // Each file has its own size and letter (200000+i bytes of 'a'+i), so no two share
        // content.
        test::write_file(clip, std::string(200000 + i, static_cast<char>('a' + i)));
        // All twelve are started before any is finished, so their imports overlap.
        started.push_back(start_ipc("import_local_video", {{"sourcePath", clip.string()}}));
    }
    std::set<std::string> ids;
    for (auto& one : started) {
        auto run = test::finish_ipc(one);
        ASSERT_EQ(run.exit_code, 0) << run.out;
        ids.insert(nlohmann::json::parse(run.out)["video_id"].get<std::string>());
    }
    auto listed = nlohmann::json::parse(ipc("list_local_videos", nlohmann::json::object()).out);
    // The listing must hold exactly twelve records, and each listed ID must be one that an import
    // answered with.
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kProcesses));
    for (const auto& record : listed) EXPECT_EQ(ids.count(record["video_id"].get<std::string>()), 1u);
}

}  // namespace
}  // namespace kelvaro
