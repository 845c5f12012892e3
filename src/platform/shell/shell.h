// The application shell on GTK 3 and WebKitGTK 4.1: the window "main" hosting the page from
// the app's own origin (kelvaro://app/), the bridge that carries the page's calls to the
// call handler, the window's side of the plugin commands, and events back to the page.
// Main thread only (the GTK thread), except PageEvents::emit, which any thread may call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>


#include "config/app_context.h"
#include "platform/event_sink.h"
#include "platform/opener.h"
#include "platform/page_window.h"
#include "platform/paths.h"
#include "platform/shell/seams.h"
#include "util/result.h"

// Opaque here; only the shell's .cpp files (and tests that drive the window) see GTK.
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace kelvaro::shell {

// One call from the app's own page that the bridge accepted (own page, this start's key).
struct PageCall {
    // The label of the window that asked ("main").
    std::string window_label;
    std::string name;
    // The arguments' JSON text as the page sent it; none when it sent none.
    std::string args_json;
    bool has_args = false;
    // Answers the call: ok with the answer's JSON text, or the error text. Any thread.
    std::function<void(bool ok, std::string text)> answer;
};

// Takes every accepted call over: checks it against the permission set, runs it and answers it
// exactly once, also when it names nothing.
using CallHandler = std::function<void(PageCall)>;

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
    const platform::Paths* paths = nullptr;
    platform::Opener* opener = nullptr;
    CallHandler handler;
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
    // The window's side of the plugin commands (title, event subscriptions, file dialogs).
    platform::PageWindow& page_window() const;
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
