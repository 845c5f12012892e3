// The Kelvaro side: "startup" runs the program's real start-up with the bench page; "bridge"
// opens the shell's window with bench commands behind the bridge.
// Usage: bench-shell-window startup|bridge
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "command/answer.h"
#include "app/page_calls.h"
#include "app/startup.h"
#include "bench_common.h"
#include "config/app_context.h"
#include "config/embedded_frontend.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/secret_store.h"
#include "platform/shell/shell.h"
#include "util/json/write.h"
#include "util/task_pool.h"

namespace {

// How long the last data answer spent in answer_text (escaping into a JSON string), so the
// report can say which part of the shell's time is the command's own answer text.
std::atomic<double> last_answer_text_ms{0};

bool bench_commands(const kelvaro::App& app, kelvaro::CommandCall& call) {
    if (call.name == "ping") {
        bench::ping_arrived();
        call.reply.resolve(kelvaro::json::to_compact(call.args));
    } else if (call.name == "ping_start") {
        bench::ping_start();
        call.reply.resolve("null");
    } else if (call.name == "ping_stats") {
        call.reply.resolve(bench::ping_stats());
    } else if (call.name == "stall_start") {
        bench::stall_meter_start();
        call.reply.resolve("null");
    } else if (call.name == "stall_stop") {
        call.reply.resolve(std::to_string(bench::stall_meter_stop()));
    } else if (call.name == "answer_text_ms") {
        call.reply.resolve(std::to_string(last_answer_text_ms.load()));
    } else if (call.name == "data") {
        auto task = std::make_shared<kelvaro::CommandCall>(std::move(call));
        app.tasks.post([task]() noexcept {
            std::size_t size = task->args.value("size", std::size_t{0});
            std::string text = "data:application/octet-stream;base64,";
            text.append(size, 'A');
            auto start = std::chrono::steady_clock::now();
            std::string answer = kelvaro::answer_text(text);
            last_answer_text_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            task->reply.resolve(std::move(answer));
        });
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "bridge";
    if (mode == "startup") {
        kelvaro::StartOptions options{bench::bench_frontend(), kelvaro::config::window_icon_png(), {}};
        options.on_window = [](kelvaro::shell::MainWindow& window) { bench::finish_when_loaded(window.web_view(), "startup"); };
        kelvaro::run(options);
    }
    if (!kelvaro::shell::init_display()) return 1;
    bench::stall_meter_install();
    auto paths = kelvaro::platform::make_linux_paths(".");
    auto opener = kelvaro::platform::make_gio_opener();
    auto secrets = kelvaro::platform::make_libsecret_store();
    kelvaro::shell::PageEvents events;
    kelvaro::TaskPool tasks("bench-tasks", 8);
    kelvaro::TaskPool blocking("bench-blocking", 8);
    kelvaro::App app{*paths, *opener, *secrets, events, "http://127.0.0.1:9", tasks, blocking};
    auto context = kelvaro::config::build_app_context(bench::bench_frontend(), kelvaro::config::window_icon_png());
    auto handler = [&app](kelvaro::shell::PageCall page) {
        // A call whose arguments cannot be read is answered by command_call already.
        auto call = kelvaro::command_call(page);
        if (call && !bench_commands(app, *call)) call->reply.reject(kelvaro::command_not_found_text(call->name));
    };
    kelvaro::shell::ShellSetup setup{&*context, paths.get(), opener.get(), handler, &events};
    auto window = kelvaro::shell::MainWindow::create(setup);
    if (!window) return 1;
    bench::finish_when_loaded((*window)->web_view(), mode);
    return kelvaro::shell::run_main_loop();
}
