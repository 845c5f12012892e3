#include "app/startup.h"

#include <pthread.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/page_calls.h"
#include "config/app_context.h"
#include "capcut/prep/running_jobs.h"
#include "config/build_constants.h"
#include "config/embedded_frontend.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/secret_store.h"
#include "platform/shell/cpu_drawing.h"
#include "platform/shell/shell.h"
#include "util/os_error.h"
#include "util/task_pool.h"

namespace kelvaro {

namespace {

constexpr std::size_t kContextStack = 8u << 20;

// `note`, when given, is one more line after the message.
[[noreturn]] void fatal(const char* thread, int line, const std::string& message, const char* note = nullptr) {
    std::fprintf(stderr, "thread '%s' stopped at app/startup.cpp:%d\n%s\n", thread, line, message.c_str());
    if (note) std::fprintf(stderr, "%s\n", note);
    std::fflush(stderr);
    // Running command tasks end with the process; nothing waits for them.
    std::_Exit(101);
}

struct ContextJob {
    const StartOptions* options;
    std::optional<config::AppContext> context;
};

void* build_context(void* data) {
    pthread_setname_np(pthread_self(), "app-context");
    auto* job = static_cast<ContextJob*>(data);
    auto context = config::build_app_context(job->options->frontend, job->options->icon_png);
    // At once, without unwinding the main thread.
    if (!context)
        fatal("app-context", __LINE__, context.error(),
              "the generated application context failed fatally during creation");
    job->context = std::move(context).value();
    return nullptr;
}

}  // namespace

void app_main() {
    run(StartOptions{config::embedded_frontend(), config::window_icon_png(), {}});
}

void run(const StartOptions& options) {
    std::setlocale(LC_ALL, "");
    // First, while this is the only thread: it may set WebKit's drawing in the environment.
    shell::draw_pages_on_cpu_without_gpu();
    // The page's first call (restore_session) needs the secret store; opening it (session bus,
    // Secret Service, key exchange) runs meanwhile, beside the window and its web process.
    auto secrets = platform::make_libsecret_store();
    secrets->warm_up();

    ContextJob job{&options, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    int created = pthread_create(&thread, &attr, build_context, &job);
    pthread_attr_destroy(&attr);
    if (created != 0) fatal("main", __LINE__, "unable to create thread with 8MiB stack: " + os_error_text(created));
    pthread_join(thread, nullptr);
    const config::AppContext& context = *job.context;

    if (auto display = shell::init_display(); !display)
        fatal("main", __LINE__, "error while running Kelvaro: " + display.error());

    // The companion tools lie beside the executable.
    auto paths = platform::make_linux_paths(platform::executable_dir());
    auto opener = platform::make_gio_opener();
    shell::PageEvents events;
    TaskPool tasks("kelvaro-tasks", 64);
    TaskPool blocking("kelvaro-blocking", 64);
    std::string api_base_url = options.api_base_url.empty() ? config::kApiBaseUrl : options.api_base_url;
    App app{*paths, *opener, *secrets, events, api_base_url, tasks, blocking};

    shell::ShellSetup setup{&context, paths.get(), opener.get(), page_call_handler(app), &events, options.seams};
    auto window = shell::MainWindow::create(setup);
    if (!window) fatal("main", __LINE__, "error while running Kelvaro: " + window.error());
    app.window = &(*window)->page_window();
    (*window)->on_closed([] { shell::quit_main_loop(0); });
    if (options.on_window) options.on_window(**window);
    int code = shell::run_main_loop();
    // A preparation cut short leaves no child behind; its job is reconciled by the next poll.
    capcut::stop_local_preparations();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace kelvaro
