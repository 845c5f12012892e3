// The CapCut check from process names and the final move: one rename that never replaces, the
// cross-file-system road through a private tmpfs, and the projects folder's rule.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "capcut/project/final_move.h"
#include "platform/paths.h"
#include "support/temp_home.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace kelvaro::capcut {
namespace {

namespace stdfs = std::filesystem;

// A child started from `program` with `argv`, killed and reaped when the test ends.
class Child {
public:
    // args points into the strings of argv, which lives until the constructor returns, after the
    // spawn. argv[0] sets only the first argument; the process name comes from the executable
    // file.
    Child(const stdfs::path& program, std::vector<std::string> argv) {
        std::vector<char*> args;
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        // posix_spawn returns once the program is executed, so its name is already in /proc.
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, args.data(), environ), 0);
    }
    // Only a spawned child is killed; waitpid reaps it so that no zombie with the name stays in
    // /proc.
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

// A sleep whose first argument is "capcut" passes the check, while copies of sleep named
// CapCut.exe or my-CAPCUT-helper fail it. The match is therefore on the executable's name, ignores
// case and may be anywhere within the name.
TEST(CapCutCheck, counts_process_names_never_arguments) {
    ASSERT_TRUE(ensure_capcut_closed()) << "a process named like the editor runs on this machine";
    {
        Child disguised("/bin/sleep", {"capcut", "600"});
        EXPECT_TRUE(ensure_capcut_closed());
    }
    auto folder = test::make_temp_dir("proc");
    for (auto name : {"CapCut.exe", "my-CAPCUT-helper"}) {
        auto copy = folder / name;
        stdfs::copy_file("/bin/sleep", copy);
        Child running(copy, {"sleep", "600"});
        auto checked = ensure_capcut_closed();
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(checked.error(), kCloseCapCutText) << name;
    }
    // Each Child is killed and reaped at the end of its loop pass, so the check passes again here.
    EXPECT_TRUE(ensure_capcut_closed());
}

struct Staged {
    stdfs::path projects;
    stdfs::path staging;
    stdfs::path destination;
};

// The staging folder lives under its own temporary folder, apart from projects, and the
// destination is a name inside projects that does not exist yet.
Staged staged_project(const stdfs::path& projects) {
    auto base = test::make_temp_dir("move");
    Staged staged{projects, base / "capcut-staging" / "s1" / "Project", projects / "Kelvaro ABC"};
    test::write_file(staged.staging / "draft_meta_info.json", "{}");
    test::write_file(staged.staging / "Media" / "a.mp4", "media");
    stdfs::create_directories(projects);
    return staged;
}

// On success the answer is compact JSON with path and project_name, and the staging folder no
// longer exists.
TEST(FinalMove, renames_the_staging_folder_and_answers_the_destination) {
    auto staged = staged_project(test::make_temp_dir("projects") / "com.lveditor.draft");
    auto moved = move_project_into_capcut(staged.staging, staged.destination, "Kelvaro ABC");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, R"({"path":")" + staged.destination.string() + R"(","project_name":"Kelvaro ABC"})");
    EXPECT_EQ(test::read_file(staged.destination / "Media" / "a.mp4"), "media");
    EXPECT_FALSE(stdfs::exists(staged.staging));
}

// Whether an empty folder or a file sits at the destination, the move fails with
// kDestinationCollisionText and keeps the staged media. An existing folder stays empty, so nothing
// was merged into it.
TEST(FinalMove, never_replaces_what_appeared_at_the_destination) {
    for (bool as_file : {false, true}) {
        auto staged = staged_project(test::make_temp_dir("projects") / "com.lveditor.draft");
        if (as_file)
            test::write_file(staged.destination, "user");
        else
            stdfs::create_directories(staged.destination);
        auto moved = move_project_into_capcut(staged.staging, staged.destination, "Kelvaro ABC");
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), kDestinationCollisionText);
        EXPECT_TRUE(stdfs::exists(staged.staging / "Media" / "a.mp4"));
        if (!as_file) {
            EXPECT_TRUE(stdfs::is_empty(staged.destination));
        }
    }
}

// The CapCut check comes before any write: with a process named CapCut running, the projects
// folder stays empty.
TEST(FinalMove, refuses_while_capcut_runs_and_leaves_the_projects_folder_alone) {
    auto staged = staged_project(test::make_temp_dir("projects") / "com.lveditor.draft");
    auto copy = test::make_temp_dir("proc") / "CapCut";
    stdfs::copy_file("/bin/sleep", copy);
    Child running(copy, {"CapCut", "600"});
    auto moved = move_project_into_capcut(staged.staging, staged.destination, "Kelvaro ABC");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), kCloseCapCutText);
    EXPECT_TRUE(stdfs::is_empty(staged.projects));
}

// The tmpfs puts projects on a different file system from the staging folder, so a plain rename
// between them cannot work. The content must therefore be copied before it arrives by a rename.
TEST(FinalMove, copies_across_file_systems_and_still_arrives_by_one_rename) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    // A private mount namespace keeps the tmpfs invisible to the rest of the machine.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    // Making the whole tree private and recursive keeps the following mount from reaching the
    // host's namespace.
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    auto projects = test::make_temp_dir("tmpfs");
    ASSERT_EQ(mount("tmpfs", projects.c_str(), "tmpfs", 0, "size=64m"), 0);
    auto staged = staged_project(projects / "com.lveditor.draft");
    auto moved = move_project_into_capcut(staged.staging, staged.destination, "Kelvaro ABC");
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(test::read_file(staged.destination / "Media" / "a.mp4"), "media");
    EXPECT_EQ(test::read_file(staged.destination / "draft_meta_info.json"), "{}");
    // Only the project itself is left in CapCut's folder: the hidden copy was renamed.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(staged.projects), stdfs::directory_iterator()), 1);
}

// A non-empty LOCALAPPDATA wins even without a data home, while an unset or empty one falls back
// to the data home. Either base gets CapCut/User Data/Projects/com.lveditor.draft appended. A
// relative or non-UTF-8 value is refused even when a data home exists, and having neither source
// is refused too.
TEST(ProjectsFolder, follows_localappdata_else_the_data_home) {
    Result<stdfs::path> home = stdfs::path("/home/u/.local/share");
    Result<stdfs::path> no_home = fail("no home");
    struct {
        const char* local_app_data;
        const Result<stdfs::path>* data_home;
        const char* expected;  // null: refused
    } cases[] = {
        {"/wine/drive_c/users/u/AppData/Local", &no_home,
         "/wine/drive_c/users/u/AppData/Local/CapCut/User Data/Projects/com.lveditor.draft"},
        {nullptr, &home, "/home/u/.local/share/CapCut/User Data/Projects/com.lveditor.draft"},
        {"", &home, "/home/u/.local/share/CapCut/User Data/Projects/com.lveditor.draft"},
        {nullptr, &no_home, nullptr},
        {"relative/AppData", &home, nullptr},
        {"/bad/\xff\xfe", &home, nullptr},
    };
    for (const auto& c : cases) {
        auto folder = platform::capcut_projects_dir_from(c.local_app_data, *c.data_home);
        auto label = c.local_app_data ? c.local_app_data : "(unset)";
        if (!c.expected) {
            ASSERT_FALSE(folder) << label;
            EXPECT_EQ(folder.error(), platform::kLocalAppDataUnavailableText) << label;
        } else {
            ASSERT_TRUE(folder) << label;
            EXPECT_EQ(folder->string(), c.expected) << label;
        }
    }
}

}  // namespace
}  // namespace kelvaro::capcut
