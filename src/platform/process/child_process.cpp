/*
 * Starts a program with posix_spawn, reads both of its pipes until each reaches end of file, then
 * waits for it. run_process makes the pipes and sets up the spawn: standard input from /dev/null,
 * the pipes on descriptors 1 and 2, every higher descriptor closed, default SIGPIPE and SIGCHLD,
 * an empty signal mask and, if asked, a new process group. The pid goes to a ChildGuard at once,
 * so any return after the spawn kills and reaps the child. A poll loop sends standard output to a
 * LineSplitter or to the outcome, and standard error to the outcome up to its limit; the exit
 * status is taken only after both pipes have closed.
 */
#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/fs/fd.h"
#include "util/os_error.h"

extern char** environ;

namespace kelvaro::platform {

namespace {

struct Pipe {
    fs::Fd read;
    fs::Fd write;
};

Result<Pipe> make_pipe() {
    int fds[2];
    // Close-on-exec, so the other end never leaks into this or any other child.
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error_text(errno));
    return Pipe{fs::Fd(fds[0]), fs::Fd(fds[1])};
}

// Owns the spawn file actions and attributes, so both are destroyed on every return path of
// run_process.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnActions() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnActions() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

}  // namespace

// Acts only while a pid is held: a successful wait sets pid_ to -1. The waitpid is retried on
// EINTR so that the killed child is always reaped.
ChildGuard::~ChildGuard() {
    if (pid_ <= 0) return;
    kill();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

void ChildGuard::kill() {
    if (pid_ <= 0) return;
    // A negative pid sends the signal to every member of the group whose id is pid_.
    if (group_) ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
}

Result<int> ChildGuard::wait() {
    if (group_) {
        // Wait without reaping, so the group's id stays the leader's while the rest is killed.
        siginfo_t info{};
        for (;;) {
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0) break;
            if (errno != EINTR) return fail(os_error_text(errno));
        }
        ::kill(-pid_, SIGKILL);
    }
    // If this fails with anything but EINTR, pid_ stays set, so the destructor still kills and
    // reaps the child.
    int status = 0;
    for (;;) {
        if (::waitpid(pid_, &status, 0) >= 0) break;
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    pid_ = -1;
    return status;
}

namespace {

// The program's environment with `extra` added or replaced, as NAME=value texts.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> entries;
    // With extra {"PATH", "/x"}, "PATH=/usr/bin" is dropped because the character after the name
    // is '=', while "PATHEXT=1" is kept. The size check keeps text[name.size()] in range, and
    // every extra pair is then appended at the end.
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        bool replaced = false;
        for (const auto& [name, value] : extra)
            if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=') replaced = true;
        if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return entries;
}

// Hands complete lines of standard output to the caller as they arrive.
class LineSplitter {
public:
    explicit LineSplitter(const std::function<void(std::string_view)>& sink) : sink_(sink) {}
    void add(const char* data, std::size_t size) {
        pending_.append(data, size);
        std::size_t start = 0;
        // Each line feed ends one line and start moves past it; the tail stays pending. For
        // example, pending "ab\ncd" delivers "ab" and keeps "cd".
        for (std::size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
            deliver(std::string_view(pending_).substr(start, end - start));
        pending_.erase(0, start);
    }
    void finish() {
        if (!pending_.empty()) deliver(pending_);
        pending_.clear();
    }

private:
    void deliver(std::string_view line) {
        if (line.ends_with('\r')) line.remove_suffix(1);
        sink_(line);
    }
    // A reference: the sink must outlive the splitter. In run_process it is
    // options.on_stdout_line, which lives for the whole call.
    const std::function<void(std::string_view)>& sink_;
    std::string pending_;
};

}  // namespace

Result<ProcessOutcome> run_process(const std::filesystem::path& program, const std::vector<std::string>& args,
                                   const RunOptions& options) {
    Pipe out = TRY(make_pipe());
    Pipe err = TRY(make_pipe());

    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, out.write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, err.write.get(), STDERR_FILENO);
    // Descriptors the program holds without close-on-exec (GTK, WebKit) stay out of the child.
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, STDERR_FILENO + 1);
    if (options.cwd) posix_spawn_file_actions_addchdir_np(&spawn.actions, options.cwd->c_str());
    // The child starts with default signal handling and nothing blocked, whatever this
    // process has set up for itself (an ignored SIGPIPE would otherwise be inherited).
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&spawn.attr, &defaults);
    posix_spawnattr_setsigmask(&spawn.attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.own_process_group) {
        posix_spawnattr_setpgroup(&spawn.attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&spawn.attr, flags);

    std::vector<char*> argv;
    // posix_spawn takes mutable char*, so the program path and the arguments are copied and kept
    // alive until the spawn returns.
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    std::vector<std::string> arg_copies(args);
    for (auto& arg : arg_copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_entries;
    std::vector<char*> envp;
    // Without extra variables, envp stays empty and the program's own environ is passed.
    if (!options.extra_env.empty()) {
        env_entries = environment_with(options.extra_env);
        for (auto& entry : env_entries) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }

    pid_t pid = -1;
    int spawn_error = ::posix_spawn(&pid, program_text.c_str(), &spawn.actions, &spawn.attr, argv.data(),
                                    envp.empty() ? environ : envp.data());
    // posix_spawn returns the error number itself rather than setting errno.
    if (spawn_error != 0) return fail(os_error_text(spawn_error));
    ChildGuard child(pid, options.own_process_group);
    // The parent must drop its write ends. Otherwise read would never return 0 while this process
    // still held a writer, and the loop would never end.
    out.write.close();
    err.write.close();

    ProcessOutcome outcome;
    std::optional<LineSplitter> lines;
    if (options.on_stdout_line) lines.emplace(options.on_stdout_line);
    pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        // Checked on every turn. The 100 ms poll timeout bounds how late a cancel is seen; without
        // a cancel flag, poll blocks until a pipe is ready.
        if (options.cancel && options.cancel->load()) return fail(kCancelledText);  // guard kills and reaps
        int ready = ::poll(fds, 2, options.cancel ? 100 : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        for (int i = 0; i < 2; ++i) {
            // Finished pipes get fd -1, which poll ignores. A hang-up shows in revents, and the
            // read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                auto size = static_cast<std::size_t>(n);
                if (i == 0 && lines) {
                    lines->add(buffer, size);
                } else if (i == 0) {
                    outcome.out.append(buffer, size);
                } else if (options.stderr_limit == 0) {
                    outcome.err.append(buffer, size);
                } else if (outcome.err.size() < options.stderr_limit) {
                    // With a limit of 100, 90 bytes already kept and 40 bytes read, 10 are
                    // appended; later chunks are read and dropped.
                    outcome.err.append(buffer, std::min(size, options.stderr_limit - outcome.err.size()));
                }
            } else if (n == 0) {
                fds[i].fd = -1;
                --open_count;
            } else if (errno != EINTR && errno != EAGAIN) {
                return fail(os_error_text(errno));
            }
        }
    }
    // Delivers text that followed the last line feed.
    if (lines) lines->finish();

    int status = TRY(child.wait());
    if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

}  // namespace kelvaro::platform
