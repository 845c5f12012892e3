// Running kelvaro-ipc as a separate process, as a person would from a shell: its standard output
// is collected, its standard error (events) is left to the test's own. The program's path is the
// suite's KELVARO_IPC (set per test target). Waits for the process; no time-out of its own (the
// suite's CTest time-out ends a hung run).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kelvaro::test {

struct IpcRun {
    int exit_code;    // -1 when it could not run or did not exit normally
    std::string out;  // standard output without its final newline
    int signal = 0;   // the signal that ended it, if one did
};

// A started process and the read end of its standard output.
struct IpcProcess {
    pid_t pid = -1;
    int out = -1;
};

// Starts `program` with `arguments`. `input` is its standard input, through a file (no pipe or
// command-line limit, no quoting); empty input is an empty standard input.
IpcProcess start_ipc(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input = "");

// Reads the process's output to its end and waits for it.
IpcRun finish_ipc(IpcProcess process);

// start_ipc, then finish_ipc.
IpcRun run_ipc(const std::string& program, const std::vector<std::string>& arguments, const std::string& input = "");

}  // namespace kelvaro::test
