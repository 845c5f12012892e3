// The program's start: the application context is built on a thread of its own (8 MiB
// stack), then the window "main" runs the main loop until it closes. run() never returns:
// the process exits with the loop's exit code, or with 101 after a diagnostic on standard
// error when start-up fails. Call it once, from the main thread.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "config/file_table.h"
#include "platform/shell/seams.h"

namespace kelvaro {

namespace shell {
class MainWindow;
}

struct StartOptions {
    // The page's files and the window icon: the embedded build in the program.
    config::FileTable frontend;
    std::span<const unsigned char> icon_png;
    // Called on the main thread once the window exists. The shipped program never sets it;
    // only the test and benchmark drivers do, to watch or drive the window.
    std::function<void(shell::MainWindow&)> on_window;
    // The service's API base URL; empty: the build constant. The shipped program never sets it;
    // only the test and benchmark drivers do, to point the window at the loopback double.
    std::string api_base_url = {};
    // The window's test seams; the shipped program leaves them empty.
    shell::ShellSeams seams = {};
};

// The program's own start: the embedded page and icon, no hooks.
[[noreturn]] void app_main();

[[noreturn]] void run(const StartOptions& options);

}  // namespace kelvaro
