// The application shell on GTK 3 and WebKitGTK 4.1: the window "main" hosting the page from
// the app's own origin (kelvaro://app/), the bridge that carries the page's calls to the
// command handler and the permitted plugin commands, and events back to the page.
// Main thread only (the GTK thread), except PageEvents::emit, which any thread may call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "command/app.h"
#include "command/call.h"
#include "config/app_context.h"
#include "platform/event_sink.h"
#include "platform/shell/seams.h"
#include "util/result.h"

// Opaque here; only the shell's .cpp files (and tests that drive the window) see GTK.
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace kelvaro::shell {

// The program's own commands: true when the handler took the call over (and will answer it),
// false when the name matches no command (the call is then still unanswered).
using CommandHandler = std::function<bool(const App&, CommandCall&)>;

class Bridge;

// Events to the page: delivered to window.__kelvaroDeliver(name, payload) on the main loop,
// only while the window shows the app's own page and the page listens for the name.
class PageEvents final : public platform::EventSink {
public:
    void emit(std::string_view name, std::string payload_json) override;
    // Main thread: the bridge that delivers, or nullptr while there is no window.
    void attach(Bridge* bridge) { bridge_ = bridge; }

private:
    Bridge* bridge_ = nullptr;  // read on the main thread only
};

struct ShellSetup {
    const config::AppContext* context = nullptr;
    const App* app = nullptr;
    CommandHandler handler;
    PageEvents* events = nullptr;
    ShellSeams seams = {};  // empty in the shipped program
};

// Opens the display. Fails with the reason when there is none.
Result<void> init_display();

class MainWindow {
public:
    // Creates and shows the window and starts loading the page. The setup's members must
    // outlive the window.
    static Result<std::unique_ptr<MainWindow>> create(const ShellSetup& setup);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    GtkWindow* window() const;
    WebKitWebView* web_view() const;
    // Called once when the user closes the window (after it is gone from the screen).
    void on_closed(std::function<void()> callback);

    struct State;

private:
    explicit MainWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Runs the GTK main loop until quit_main_loop(); returns the code given there.
int run_main_loop();
void quit_main_loop(int code = 0);

// The app's own origin as a URL prefix ("kelvaro://app/"); what a page must start with to
// count as the app's own.
std::string app_origin_prefix();

}  // namespace kelvaro::shell
