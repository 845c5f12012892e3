// The library commands through kelvaro-ipc, the program's own command table and argument
// readers in a separate process: answers on stdout with exit 0, error texts with exit 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "support/temp_home.h"
#include "video/media.h"

namespace kelvaro {
namespace {

struct Run {
    int status;
    std::string out;
};

// Starts kelvaro-ipc with the arguments on standard input (no shell, no quoting of paths); its
// standard output goes to a pipe.
struct Started {
    pid_t pid;
    int out;
};

Started start_ipc(const std::string& command, const nlohmann::json& args) {
    auto input = test::make_temp_dir("ipc") / "args.json";
    test::write_file(input, args.dump());
    int pipe_fds[2];
    EXPECT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    std::string program = KELVARO_IPC;
    std::vector<char*> argv = {program.data(), const_cast<char*>(command.c_str()), const_cast<char*>("-"), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    return {pid, pipe_fds[0]};
}

Run finish(Started started) {
    Run run{-1, {}};
    char buffer[4096];
    for (ssize_t got; (got = ::read(started.out, buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<std::size_t>(got));
    ::close(started.out);
    int status = 0;
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    return run;
}

Run ipc(const std::string& command, const nlohmann::json& args) { return finish(start_ipc(command, args)); }

void sign_in(const std::string& scope) {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data_home, nullptr);
    test::write_file(std::filesystem::path(data_home) / "ai.kelvaro.desktop" / "desktop-state.json",
                     R"({"email":null,"device_uuid":null,"local_account_scope":")" + scope + R"("})");
}

TEST(VideoIpc, imports_identifies_and_refuses_through_the_command_table) {
    const std::string scope(64, 'c');
    sign_in(scope);
    auto app_data = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "ai.kelvaro.desktop";
    auto clip = test::make_temp_dir("sources") / "Clip Ü.mp4";
    test::make_clip(clip);

    auto imported = ipc("import_local_video", {{"sourcePath", clip.string()}, {"sourceTitle", nullptr}});
    ASSERT_EQ(imported.status, 0) << imported.out;
    auto record = nlohmann::json::parse(imported.out);
    EXPECT_EQ(record["display_name"], "Clip Ü");
    EXPECT_EQ(std::filesystem::path(record["stored_path"].get<std::string>()).parent_path().parent_path(),
              app_data / "accounts" / scope / "videos");

    auto found = ipc("find_local_video_by_sha256", {{"sourcePath", clip.string()}});
    ASSERT_EQ(found.status, 0) << found.out;
    EXPECT_EQ(nlohmann::json::parse(found.out)["existing"]["video_id"], record["video_id"]);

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
        EXPECT_EQ(run.status, 1) << c.command;
        EXPECT_EQ(run.out, c.out) << c.command;
    }
    auto deleted = ipc("delete_local_video", {{"videoId", record["video_id"]}});
    EXPECT_EQ(deleted.out, R"({"ok":true})");
    EXPECT_EQ(ipc("list_local_videos", nlohmann::json::object()).out, "[]");
}

// Every command of the library runs where the program's catalogue puts it: the file work on the
// calling thread, the service calls as tasks.
TEST(VideoIpc, the_command_table_holds_each_command_with_its_mode) {
    struct Case {
        const char* name;
        Mode mode;
    } cases[] = {
        {"import_local_video", Mode::sync},          {"find_local_video_by_sha256", Mode::sync},
        {"delete_local_video", Mode::sync},          {"ensure_evidence_directory", Mode::sync},
        {"reset_evidence_directory", Mode::sync},    {"thumbnail_data_url", Mode::sync},
        {"nearest_frame_data_url", Mode::sync},      {"video_visual_evidence_digest", Mode::sync},
        {"remove_analysis_audio", Mode::sync},       {"quote_video_analysis", Mode::async},
        {"authorize_video_analysis", Mode::async},   {"transcribe_video_audio", Mode::async},
        {"create_video_analysis", Mode::async},      {"sync_video_analysis", Mode::async},
        {"desktop_video_inbox", Mode::async},        {"desktop_video_inbox_status", Mode::async},
        {"desktop_web_tessarys", Mode::async},       {"import_web_tessary", Mode::async},
    };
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
    std::vector<Started> started;
    for (int i = 0; i < kProcesses; ++i) {
        auto clip = sources / ("clip" + std::to_string(i) + ".mp4");
        test::write_file(clip, std::string(200000 + i, static_cast<char>('a' + i)));
        started.push_back(start_ipc("import_local_video", {{"sourcePath", clip.string()}}));
    }
    std::set<std::string> ids;
    for (auto& one : started) {
        auto run = finish(one);
        ASSERT_EQ(run.status, 0) << run.out;
        ids.insert(nlohmann::json::parse(run.out)["video_id"].get<std::string>());
    }
    auto listed = nlohmann::json::parse(ipc("list_local_videos", nlohmann::json::object()).out);
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kProcesses));
    for (const auto& record : listed) EXPECT_EQ(ids.count(record["video_id"].get<std::string>()), 1u);
}

}  // namespace
}  // namespace kelvaro
