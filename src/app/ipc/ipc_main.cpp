// kelvaro-ipc: runs one of the program's commands through the same table and argument readers
// as the window, for tests and for trying commands by hand. Built with the tests, never shipped.
//   kelvaro-ipc [--api-base URL] COMMAND [ARGS_JSON | -]
// Prints the compact answer and exits 0, or prints the error text and exits 1. "-" reads the
// arguments from standard input, for payloads beyond the command-line limit.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "command/call_args.h"
#include "app/dispatcher.h"
#include "app/ipc/stderr_events.h"
#include "capcut/prep/running_jobs.h"
#include "config/build_constants.h"
#include "platform/pdf/document_window.h"

namespace {

constexpr const char* kUsage = "usage: kelvaro-ipc [--api-base URL] COMMAND [ARGS_JSON | -]\n";

int finish(bool ok, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// SIGINT and SIGTERM stop the running preparation's child processes before the program ends
// with the signal's usual status. Blocked here, before any thread starts, so only the waiting
// thread receives them.
void stop_on_signals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::thread([stop] {
        int received = 0;
        if (sigwait(&stop, &received) != 0) return;
        kelvaro::capcut::stop_local_preparations();
        std::signal(received, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, received);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        std::raise(received);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    stop_on_signals();
    std::setlocale(LC_ALL, "");
    std::string api_base = kelvaro::config::kApiBaseUrl;
    int index = 1;
    if (index + 1 < argc && std::string(argv[index]) == "--api-base") {
        api_base = argv[index + 1];
        index += 2;
    }
    if (index >= argc || argc - index > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string command = argv[index];
    std::string args_text = index + 1 < argc ? argv[index + 1] : "{}";
    if (args_text == "-") args_text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

    // Any JSON value is taken, as the command's own readers decide what they need.
    auto args = kelvaro::parse_call_args(command, args_text, "The arguments are not valid JSON: ", false);
    args_text = std::string();  // the text can be large; the value is what the call keeps
    if (!args) return finish(false, args.error());

    auto paths = kelvaro::platform::make_linux_paths(kelvaro::platform::executable_dir());
    auto opener = kelvaro::platform::make_gio_opener();
    auto secrets = kelvaro::platform::make_libsecret_store();
    kelvaro::StderrEventSink events;
    kelvaro::TaskPool tasks("tasks", 64);
    kelvaro::TaskPool blocking("blocking", 64);
    kelvaro::App app{*paths, *opener, *secrets, events, api_base, tasks, blocking};

    std::mutex mutex;
    std::condition_variable answered;
    std::optional<kelvaro::Answer> answer;
    kelvaro::CommandCall call{command, std::move(args->value), kelvaro::Reply([&](kelvaro::Answer a) {
                                  std::lock_guard lock(mutex);
                                  answer = std::move(a);
                                  answered.notify_all();
                              }),
                              std::move(args->deep)};
    if (!kelvaro::dispatch_command(app, call)) return finish(false, kelvaro::command_not_found_text(command));

    // The PDF commands make hidden document windows, which need the GTK main loop on this thread.
    kelvaro::platform::run_ui_loop_until([&] {
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return answer.has_value(); });
    });
    int code = finish(answer->ok, answer->text);
    // Detached workers may still hold the pools; leave without running their destructors.
    std::_Exit(code);
}
