// Drives a real window "main" inside the test process: the shell with the embedded page, an
// App over real folders (companion tools from the build's bin folder) with a recording opener,
// and test commands in front of the real command table. Scripts run in the page through
// WebKit and their results come back as JSON. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/call.h"
#include "platform/shell/shell.h"
#include "support/fake_platform.h"

namespace kelvaro::test {

// Runs the main loop until pred() holds; false when the deadline passes first.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The test commands: echo, echo_async, fail, throws, drops, twice, big, emit; anything else
// goes to the real dispatcher.
bool test_commands(const App& app, CommandCall& call);

class WindowHarness {
public:
    // `seams`: the window's test seams, as the test build's window program sets them.
    explicit WindowHarness(shell::ShellSeams seams = {});
    ~WindowHarness();

    // Runs `body` as the body of an async function in the page; returns
    // {"ok": true, "value": ...} or {"ok": false, "error": "<String(thrown)>"}.
    nlohmann::json run(const std::string& body);
    // The value of run(), failing the test when the script threw.
    nlohmann::json value(const std::string& body);

    GtkWindow* window() const { return window_->window(); }
    WebKitWebView* view() const { return window_->web_view(); }
    std::string uri() const;
    RecordingOpener& opener() { return opener_; }
    platform::EventSink& events() { return events_; }
    bool closed() const { return closed_; }
    // The addresses the view asked the shell about ("decide-policy"), in order, whatever the
    // shell decided: seen through an emission hook, which runs before any handler.
    const std::vector<std::string>& policy_requests() const { return *policy_requests_; }

private:
    std::filesystem::path root_;
    std::unique_ptr<platform::Paths> paths_;
    RecordingOpener opener_;
    MemorySecretStore secrets_;
    shell::PageEvents events_;
    TaskPool tasks_{"test-tasks", 8};
    TaskPool blocking_{"test-blocking", 8};
    std::unique_ptr<App> app_;
    config::AppContext context_;
    std::unique_ptr<shell::MainWindow> window_;
    bool closed_ = false;
    std::shared_ptr<std::vector<std::string>> policy_requests_ = std::make_shared<std::vector<std::string>>();
    gulong policy_hook_ = 0;
};

}  // namespace kelvaro::test
