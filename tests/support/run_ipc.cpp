/*
 * Runs a program as a child process through posix_spawn, with its standard input read from a file
 * in a fresh temporary folder and its standard output sent into a pipe whose read end goes back to
 * the caller. finish_ipc reads that pipe to its end and then reaps the child, and run_ipc chains
 * the two calls. Each IpcProcess from start_ipc is meant to be passed to finish_ipc, which closes
 * the read end and waits for the child. A failed start records a test failure and returns the
 * default IpcProcess with pid -1, and finish_ipc turns that into exit code -1 without reading.
 */
#include "support/run_ipc.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "support/temp_home.h"

// Declared here so posix_spawn can hand the child the test's own environment unchanged.
extern char** environ;

namespace kelvaro::test {

IpcProcess start_ipc(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input) {
    // Each call writes its input to a file in a new folder, so an empty string gives an empty file
    // and the child sees end of input at once.
    auto input_file = make_temp_dir("ipc") / "input";
    write_file(input_file, input);
    int from_child[2];
    // Both ends are close-on-exec, so the child keeps no stray copy of the pipe; the dup2 action
    // below gives it descriptor 1, and dup2 does not carry the flag over.
    if (::pipe2(from_child, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe for kelvaro-ipc: " << std::strerror(errno);
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before exec: descriptor 0 becomes the input file and
    // descriptor 1 the pipe, while descriptor 2 is left alone, so standard error stays the test's.
    posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    std::vector<std::string> text{program};
    text.insert(text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `text`, which are not touched again, so the pointers stay
    // valid through the spawn.
    for (auto& part : text) argv.push_back(part.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn takes the path as given, with no PATH search, and returns its error number
    // rather than setting errno.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent closes its own write end next, so that finish_ipc's reads reach end of file once
    // the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(from_child[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << program << ": " << std::strerror(spawned);
        ::close(from_child[0]);
        return {};
    }
    return {pid, from_child[0]};
}

IpcRun finish_ipc(IpcProcess process) {
    // A start that failed gives exit code -1, the message in place of output, and signal 0.
    if (process.pid < 0) return {-1, "kelvaro-ipc did not start"};
    std::string out;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(process.out, buffer, sizeof buffer);
        // An interrupted read is retried; end of file or any other error ends the loop with what
        // was read so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(process.out);
    int status = 0;
    // The pipe is drained before waiting, so a child with more output than the pipe holds does not
    // block while the parent waits.
    while (::waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Only one final newline is removed: "a\n\n" becomes "a\n".
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // A child ended by a signal reports exit code -1 and that signal's number; a normal exit
    // reports its status and signal 0.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

IpcRun run_ipc(const std::string& program, const std::vector<std::string>& arguments, const std::string& input) {
    return finish_ipc(start_ipc(program, arguments, input));
}

}  // namespace kelvaro::test
