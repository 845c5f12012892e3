#include "platform/process/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

ChildGuard::~ChildGuard() {
    if (pid_ <= 0) return;
    kill();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

void ChildGuard::kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
}

Result<int> ChildGuard::wait() {
    int status = 0;
    for (;;) {
        if (::waitpid(pid_, &status, 0) >= 0) break;
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    pid_ = -1;
    return status;
}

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
    posix_spawnattr_setflags(&spawn.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    std::string program_text = program.string();
    argv.push_back(program_text.data());
    std::vector<std::string> arg_copies(args);
    for (auto& arg : arg_copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    int spawn_error = ::posix_spawn(&pid, program_text.c_str(), &spawn.actions, &spawn.attr, argv.data(), environ);
    if (spawn_error != 0) return fail(os_error_text(spawn_error));
    ChildGuard child(pid);
    out.write.close();
    err.write.close();

    ProcessOutcome outcome;
    pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (options.cancel && options.cancel->load()) return fail(kCancelledText);  // guard kills and reaps
        int ready = ::poll(fds, 2, options.cancel ? 100 : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                fds[i].fd = -1;
                --open_count;
            } else if (errno != EINTR && errno != EAGAIN) {
                return fail(os_error_text(errno));
            }
        }
    }

    int status = TRY(child.wait());
    if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

}  // namespace kelvaro::platform
