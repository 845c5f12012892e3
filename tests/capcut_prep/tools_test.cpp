// The companion-tool search in the program's folder, the hidden tool run and the runner's
// process-group, line and limit options, with real files and real children.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "capcut/prep/commands.h"
#include "capcut/prep/tools.h"
#include "platform/process/child_process.h"
#include "prep_world.h"
#include "support/signed_in_app.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

using namespace capcut;

// Writes a minimal shell script and makes it executable, so the tool search sees a runnable
// regular file.
void make_file(const std::filesystem::path& path) {
    write_file(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
}

// The names of a folder in the order the file system lists them.
std::vector<std::string> listing(const std::filesystem::path& folder) {
    // The result includes "." and "..". It is used only to predict which of several matching names
    // the search meets first, because readdir order depends on the file system.
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

// A name matches when, ignoring ASCII case, it equals the tool name or continues with a hyphen;
// "Deno-2.1.4" and "deno-" therefore match deno. A dot suffix such as .exe or .bak, extra letters,
// a shorter stem, and invalid UTF-8 after the hyphen are all refused.
TEST(CapcutTools, tool_names_drop_the_extension_and_ignore_ascii_case) {
    struct {
        const char* name;
        const char* tool;
        bool matches;
    } cases[] = {
        {"deno", "deno", true},       {"DENO", "deno", true},         {"Deno-2.1.4", "deno", true},
        {"deno-", "deno", true},      {"deno.exe", "deno", false},    {"deno.bak", "deno", false},
        {"denox", "deno", false},     {"den", "deno", false},         {"xdeno", "deno", false},
        {"ffprobe-7.1", "ffprobe", true}, {"FFPROBE", "ffprobe", true}, {"ffprobe", "ffmpeg", false},
        {"deno-\xff", "deno", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_tool_file_name(c.name, c.tool), c.matches) << c.name << " / " << c.tool;
}

// Only the app's tool folder is searched: a folder named deno and a file deno.bak still leave deno
// missing, and a deno under binaries in the working folder is ignored.
TEST(CapcutTools, finds_deno_only_as_a_file_in_the_program_folder) {
    SignedInApp signed_in;
    auto bin = signed_in.fake.paths.tool_dir();
    std::filesystem::create_directories(bin / "deno");  // a folder never matches
    make_file(bin / "deno.bak");
    EXPECT_EQ(bundled_deno_path(signed_in.app()).error(), kDenoMissingText);
    // A runtime in the working folder's binaries is never taken.
    auto cwd = std::filesystem::current_path();
    auto work = make_temp_dir("work");
    make_file(work / "binaries" / "deno");
    std::filesystem::current_path(work);
    EXPECT_EQ(bundled_deno_path(signed_in.app()).error(), kDenoMissingText);
    // The working folder is restored so that the tests after this one run where they started.
    std::filesystem::current_path(cwd);

    // A link to a file counts; with several names the first in listing order wins.
    make_file(bin / "real-deno");
    // There are two candidates, a link DENO-2 to a real file and a plain deno-1. The expected
    // winner is whichever the listing meets first, so the test holds on any file system.
    std::filesystem::create_symlink(bin / "real-deno", bin / "DENO-2");
    make_file(bin / "deno-1");
    std::string first;
    for (const auto& name : listing(bin))
        if (first.empty() && (name == "DENO-2" || name == "deno-1")) first = name;
    auto found = bundled_deno_path(signed_in.app());
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(*found, bin / first);

    // The command registry runs the same search, and its answer text is the path as a JSON string.
    auto answer = run_command(capcut_prep_commands(), signed_in.app(), "bundled_deno_path", nlohmann::json::object());
    EXPECT_EQ(answer.text, nlohmann::json((bin / first).string()).dump());
}

TEST(CapcutTools, finds_ffmpeg_and_ffprobe_beside_deno) {
    SignedInApp signed_in;
    auto bin = signed_in.fake.paths.tool_dir();
    // Deno is looked for first: without it, asking for ffprobe reports the deno error. With deno
    // present but no ffprobe, the message names the missing tool. The same name rule then finds
    // ffprobe-7.1 and FFMPEG.
    EXPECT_EQ(runtime_tool_path(signed_in.app(), "ffprobe").error(), kDenoMissingText);
    make_file(bin / "deno");
    EXPECT_EQ(runtime_tool_path(signed_in.app(), "ffprobe").error(), "Bundled ffprobe was not found. Reinstall Kelvaro.");
    make_file(bin / "ffprobe-7.1");
    make_file(bin / "FFMPEG");
    EXPECT_EQ(*runtime_tool_path(signed_in.app(), "ffprobe"), bin / "ffprobe-7.1");
    EXPECT_EQ(*runtime_tool_path(signed_in.app(), "ffmpeg"), bin / "FFMPEG");
}

// On success the answer is standard output alone, and the error output is ignored. On failure the
// answer is a fixed prefix plus the error output, capped at 1,200 characters: 5,000 two-byte é
// come back as 1,200 é (2,400 bytes). An invalid byte is replaced rather than causing a failure.
TEST(CapcutTools, hidden_runs_answer_standard_output_or_the_start_of_the_error_output) {
    struct {
        const char* script;
        bool ok;
        std::string expected;
    } cases[] = {
        {"printf out; printf warning >&2", true, "out"},
        {"exit 1", false, "Local media processing failed: "},
        // 5,000 two-byte characters: the text keeps 1,200 characters, not bytes.
        {"i=0; while [ $i -lt 5000 ]; do printf '\\303\\251'; i=$((i+1)); done >&2; printf out; exit 1", false,
         [] {
             std::string text = "Local media processing failed: ";
             for (int i = 0; i < 1200; ++i) text += "é";
             return text;
         }()},
        {"printf 'bad \\377 byte' >&2; exit 3", false, "Local media processing failed: bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) {
        auto result = run_hidden_tool("/bin/sh", {"-c", c.script});
        ASSERT_EQ(result.has_value(), c.ok) << c.script;
        EXPECT_EQ(c.ok ? *result : result.error(), c.expected) << c.script;
    }
    // A program that cannot be started gives the system error, without the processing prefix.
    EXPECT_EQ(run_hidden_tool("/no/such/tool", {}).error(), "No such file or directory (os error 2)");
}

// With kStderrLimit set, 100,000 bytes of 'e' come back as exactly 65,536. error_output_text
// answers "" for any invalid UTF-8 rather than replacing bytes, unlike the hidden run above.
TEST(CapcutTools, error_output_keeps_its_first_64_kib_as_utf8_or_nothing) {
    platform::RunOptions options;
    options.stderr_limit = kStderrLimit;
    auto long_output = platform::run_process("/bin/sh", {"-c", "head -c 100000 /dev/zero | tr '\\0' e >&2"}, options);
    ASSERT_TRUE(long_output.has_value()) << long_output.error();
    EXPECT_EQ(error_output_text(long_output->err), std::string(65536, 'e'));

    auto invalid = platform::run_process("/bin/sh", {"-c", "printf 'a\\377b' >&2"}, options);
    ASSERT_TRUE(invalid.has_value());
    EXPECT_EQ(error_output_text(invalid->err), "");
    // A limit that cuts a character in two leaves no valid text either.
    EXPECT_EQ(error_output_text(std::string(65535, 'e') + "\xC3"), "");
}

// Each line reaches on_stdout_line with CR LF or LF removed, an empty line is kept, and the final
// piece without a newline is delivered too. With the callback set, out stays empty. extra_env
// reaches the child, which "set last" shows.
TEST(CapcutTools, standard_output_lines_arrive_one_by_one) {
    std::vector<std::string> lines;
    platform::RunOptions options;
    options.on_stdout_line = [&](std::string_view line) { lines.emplace_back(line); };
    options.extra_env = {{"KELVARO_LINE_TEST", "set"}};
    auto outcome = platform::run_process(
        "/bin/sh", {"-c", "printf 'one\\r\\ntwo\\n\\n'; printf \"$KELVARO_LINE_TEST\"; printf ' last'"}, options);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "set last"}));
    EXPECT_EQ(outcome->out, "");
}

// A killed process that its parent has not reaped yet shows state 'Z', so a zombie counts as
// ended.
bool gone_or_zombie(pid_t pid) {
    char state = process_state(pid);
    return state == 0 || state == 'Z';
}

// The sleeper drops the pipes, so run_process returns as soon as sh exits. The sleeper must then
// end within the 20 s poll, far short of its own 300 s.
TEST(CapcutTools, a_process_group_leaves_nothing_running_behind_its_leader) {
    auto folder = make_temp_dir("group");
    auto pid_file = folder / "pid";
    platform::RunOptions options;
    options.own_process_group = true;
    // The child starts a long sleeper that keeps none of its pipes, then fails.
    auto outcome = platform::run_process(
        "/bin/sh", {"-c", "sleep 300 >/dev/null 2>&1 & echo $! > '" + pid_file.string() + "'; exit 4"}, options);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->code, 4);
    pid_t sleeper = std::stoi(read_file(pid_file));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!gone_or_zombie(sleeper) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone_or_zombie(sleeper));
}

TEST(CapcutTools, cancelling_a_process_group_kills_every_member) {
    auto folder = make_temp_dir("group");
    auto pid_file = folder / "pid";
    std::atomic<bool> cancel{false};
    platform::RunOptions options;
    options.own_process_group = true;
    options.cancel = &cancel;
    std::thread canceller([&] {
        while (!std::filesystem::exists(pid_file)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    // The pid goes to a .tmp file that is then moved into place, so once the canceller sees the
    // file its contents are complete.
    auto outcome = platform::run_process(
        "/bin/sh", {"-c", "sleep 300 & echo $! > '" + pid_file.string() + ".tmp'; mv '" + pid_file.string() +
                              ".tmp' '" + pid_file.string() + "'; wait"},
        options);
    canceller.join();
    // Cancelling makes run_process fail with kCancelledText, and the background sleep that sh was
    // waiting for must end too.
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), platform::kCancelledText);
    pid_t sleeper = std::stoi(read_file(pid_file));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!gone_or_zombie(sleeper) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone_or_zombie(sleeper));
}

}  // namespace
}  // namespace kelvaro::test
