// The process runner against real children (the shell's own tools): both pipes at once,
// exit codes, signals, start failures, cancellation, and no child left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "platform/process/child_process.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

using platform::run_process;

TEST(Process, reads_large_output_on_both_pipes_without_deadlock) {
    // 4 MiB to each pipe, interleaved: a reader that drains one pipe at a time would stall.
    auto outcome = run_process("/bin/sh", {"-c", "i=0; while [ $i -lt 64 ]; do head -c 65536 /dev/zero | tr '\\0' o;"
                                                 " head -c 65536 /dev/zero | tr '\\0' e >&2; i=$((i+1)); done"});
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->code, 0);
    EXPECT_EQ(outcome->out.size(), 4u << 20);
    EXPECT_EQ(outcome->err.size(), 4u << 20);
    EXPECT_EQ(outcome->out.find_first_not_of('o'), std::string::npos);
    EXPECT_EQ(outcome->err.find_first_not_of('e'), std::string::npos);
}

TEST(Process, reports_exit_codes_signals_and_arguments_verbatim) {
    auto failed = run_process("/bin/sh", {"-c", "exit 7"});
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->code, 7);
    EXPECT_FALSE(failed->signal.has_value());

    auto killed = run_process("/bin/sh", {"-c", "kill -TERM $$"});
    ASSERT_TRUE(killed.has_value());
    EXPECT_FALSE(killed->code.has_value());
    EXPECT_EQ(killed->signal, SIGTERM);

    // Arguments are never interpreted by a shell.
    auto echoed = run_process("/bin/printf", {"%s|", "a b", "$(id)", "*", ""});
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(echoed->out, "a b|$(id)|*||");

    // Standard input is empty, so a tool that reads it does not hang.
    auto input = run_process("/bin/cat", {});
    ASSERT_TRUE(input.has_value());
    EXPECT_EQ(input->out, "");
}

TEST(Process, fails_with_the_system_message_when_the_program_cannot_start) {
    auto missing = run_process("/no/such/program", {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    auto folder = make_temp_dir("exec");
    auto not_executable = run_process(folder, {});
    ASSERT_FALSE(not_executable.has_value());
    EXPECT_EQ(not_executable.error(), "Permission denied (os error 13)");
}

TEST(Process, cancellation_kills_and_reaps_the_child) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    auto start = std::chrono::steady_clock::now();
    platform::RunOptions options;
    options.cancel = &cancel;
    auto outcome = run_process("/bin/sleep", {"30"}, options);
    canceller.join();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), platform::kCancelledText);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // No child is left: not running, not a zombie.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, guard_kills_and_reaps_a_child_it_still_owns) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    { platform::ChildGuard guard(pid); }
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, runs_in_the_given_folder) {
    auto folder = make_temp_dir("cwd");
    platform::RunOptions options;
    options.cwd = folder;
    auto outcome = run_process("/bin/pwd", {}, options);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->out, std::filesystem::canonical(folder).string() + "\n");
}

}  // namespace
}  // namespace kelvaro::test
