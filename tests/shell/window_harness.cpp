/*
 * Builds a real GTK window with the embedded page for in-process tests, plus a helper that turns
 * the GLib main loop while it waits. The constructor gives an App over real folders and two task
 * pools to the shell. Its call handler tries the test commands first and only then the program's
 * own route. It then waits for the page to load and hooks "decide-policy" to record each address
 * the view asks about. run() wraps a script in an async function, sends it through WebKit and
 * waits on the main loop for a JSON envelope, which value() unwraps. The destructor drains both
 * pools before the members their jobs use are destroyed.
 */
#include "shell/window_harness.h"

#include <gtest/gtest.h>

#include <thread>

#include "command/answer.h"
#include "app/page_calls.h"
#include "config/embedded_frontend.h"
#include "support/temp_home.h"
#include "util/json/write.h"

namespace kelvaro::test {

bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds deadline) {
    // The deadline is taken on the steady clock, so changes to the wall clock cannot shorten or
    // stretch the wait.
    auto end = std::chrono::steady_clock::now() + deadline;
    // A periodic wake-up, so the loop re-checks the condition even when nothing happens.
    guint tick = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool met = false;
    while (!(met = pred()) && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, TRUE);
    // Removes the tick, so repeated waits do not leave 10 ms sources behind.
    g_source_remove(tick);
    return met;
}

// True means the name is one of the test commands and the call was answered, or moved away to be
// answered or dropped. False leaves `call` untouched for the real dispatcher.
bool test_commands(const App& app, CommandCall& call) {
    const std::string& name = call.name;
    if (name == "echo") {
        call.reply.resolve(json::to_compact(call.args));
    } else if (name == "echo_async") {
        // The posted job must own the call after this function returns, so it is moved into a
        // shared_ptr. The caller's `call` is left moved-from.
        auto task = std::make_shared<CommandCall>(std::move(call));
        app.tasks.post([task]() noexcept { task->reply.resolve(json::to_compact(task->args)); });
    } else if (name == "fail") {
        // The rejection text is the "text" argument, or "failed" when that key is absent.
        call.reply.reject(call.args.value("text", std::string("failed")));
    } else if (name == "throws") {
        // Escapes to the handler built by test_call_handler, which turns it into an "Unexpected
        // error: boom" rejection.
        throw std::runtime_error("boom");
    } else if (name == "drops") {
        // The local is destroyed at the end of this block without a resolve or reject, so the
        // reply dies unanswered on the main thread.
        CommandCall dropped = std::move(call);  // its reply dies unanswered
    } else if (name == "drops_async") {
        auto task = std::make_shared<CommandCall>(std::move(call));
        // Like "drops", but the reply dies with the last shared_ptr copy, which is held by the job
        // on the pool rather than on the main thread.
        app.tasks.post([task]() noexcept {});
    } else if (name == "twice") {
        // Three answers on one reply; the tests expect only the first, "1", to reach the page.
        call.reply.resolve("1");
        call.reply.resolve("2");
        call.reply.reject("3");
    } else if (name == "big") {
        // A data URL answer of `size` bytes, made on a worker like a real media command's.
        auto task = std::make_shared<CommandCall>(std::move(call));
        app.tasks.post([task]() noexcept {
            // The loop appends whole `fill` strings, so the text can pass `size` by less than one
            // fill. For example, with size 40 and fill "ab€" (5 bytes), the 37-byte prefix gets
            // one fill and ends at 42 bytes. A size of 0, or no size, gives the prefix alone.
            std::size_t size = task->args.value("size", std::size_t{0});
            std::string fill = task->args.value("fill", std::string("A"));
            std::string text = "data:application/octet-stream;base64,";
            while (text.size() < size) text += fill;
            task->reply.resolve(answer_text(text));
        });
    } else if (name == "emit") {
        auto task = std::make_shared<CommandCall>(std::move(call));
        // `app` is captured by reference, so the App must outlive this job; this is why the
        // harness destructor waits for the pools.
        app.tasks.post([task, &app]() noexcept {
            // An absent "event" gives an empty name. The payload is sent as compact JSON text, and
            // the call resolves with a null answer only after the emit has returned.
            app.events.emit(task->args.value("event", std::string()), json::to_compact(task->args["payload"]));
            task->reply.resolve(answer_null());
        });
    } else {
        return false;
    }
    return true;
}

// The test commands first, then the program's own route (permission set, table, dispatcher).
shell::CallHandler test_call_handler(const App& app) {
    // The handler keeps a reference to `app`, so the App must outlive the window that holds the
    // handler.
    return [&app](shell::PageCall page) {
        // The label is kept aside because only run_page_call needs it; the test commands get the
        // CommandCall alone.
        std::string label = page.window_label;
        auto call = command_call(page);
        if (!call) return;
        // Only test_commands runs inside the try; exceptions from run_page_call are not caught
        // here.
        try {
            if (test_commands(app, *call)) return;
        } catch (const std::exception& error) {
            return call->reply.reject(std::string("Unexpected error: ") + error.what());
        }
        // Reached only when test_commands returned false, so `call` has not been moved from.
        run_page_call(app, label, *call);
    };
}

// Each step throws on failure: no display, a bad app context, a window that cannot be made, or a
// page that does not load within 90 s.
WindowHarness::WindowHarness(shell::ShellSeams seams) : root_(make_temp_dir("window")) {
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display for the window tests");
    paths_ = platform::make_linux_paths(KELVARO_BIN_DIR);
    // The App holds the harness's opener, secrets, events and both pools. Those members are
    // declared before app_, so they are destroyed after it.
    app_ = std::make_unique<App>(App{*paths_, opener_, secrets_, events_, "http://127.0.0.1:9", tasks_, blocking_});
    auto context = config::build_app_context(config::embedded_frontend(), config::window_icon_png());
    if (!context) throw std::runtime_error(context.error());
    context_ = std::move(context).value();
    // setup points into context_, paths_ and opener_, so these members must stay in place for the
    // window's whole life.
    shell::ShellSetup setup{&context_, paths_.get(), &opener_, test_call_handler(*app_), &events_, std::move(seams)};
    auto window = shell::MainWindow::create(setup);
    if (!window) throw std::runtime_error(window.error());
    window_ = std::move(window).value();
    // The App learns of the page window only here, once the window it calls into exists.
    app_->window = &window_->page_window();
    // Captures `this`; closed() reports the flag to tests.
    window_->on_closed([this] { closed_ = true; });
    // A hang guard only: a busy machine can take well over 20 s to start WebKit's processes.
    bool loaded = wait_until([&] { return !webkit_web_view_is_loading(view()) && uri().starts_with("kelvaro://app/"); },
                             std::chrono::seconds(90));
    // On timeout the message carries whatever URI the view has, which is empty when it has none.
    if (!loaded) throw std::runtime_error("the page did not load: " + uri());
    // The hook is added after the load, so the decisions of the first load are not recorded in
    // policy_requests_.
    guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
    policy_hook_ = g_signal_add_emission_hook(
        signal, 0,
        [](GSignalInvocationHint*, guint count, const GValue* values, gpointer data) -> gboolean {
            // With fewer than three values there is no decision type to read, so the emission
            // passes through unrecorded.
            if (count < 3) return TRUE;
            auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&values[2]));
            // Response decisions concern what a server sent, not an address asked for, so they are
            // skipped. Only navigation and new-window decisions reach the cast below.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return TRUE;
            auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1]));
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            (*static_cast<std::shared_ptr<std::vector<std::string>>*>(data))->push_back(uri ? uri : "");
            // Returning TRUE keeps the emission hook installed; FALSE would remove it after this
            // emission.
            return TRUE;
        },
        new std::shared_ptr<std::vector<std::string>>(policy_requests_),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::vector<std::string>>*>(data); });
}

WindowHarness::~WindowHarness() {
    // Jobs the page started may still run on the pools and use the App, the secrets and the
    // folders, which go with this harness: let them end first, turning the main loop meanwhile
    // since a job may wait on it. (A job left running crashed the process after its test.)
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Dispatches every pending main-loop source without blocking, so a job that waits on the
        // main thread can go on.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // After 60 s the wait gives up, and teardown goes on even with jobs still running.
        if ((tasks_.idle() && blocking_.idle()) || std::chrono::steady_clock::now() >= end) break;
        // A short sleep keeps the loop from spinning at full speed while the pools work.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Removing the hook runs its destroy notify, which deletes the heap copy of the shared_ptr.
    // The members are then destroyed in reverse order, window_ before app_.
    if (policy_hook_) g_signal_remove_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), policy_hook_);
}

std::string WindowHarness::uri() const {
    const char* text = webkit_web_view_get_uri(window_->web_view());
    // A null URI becomes "", so starts_with and comparisons also work before anything has loaded.
    return text ? text : "";
}

nlohmann::json WindowHarness::run(const std::string& body) {
    // The body runs inside an async arrow so it can use await and return. undefined becomes null
    // because JSON.stringify would drop an undefined member, and a throw becomes {ok:false}. The
    // outer function returns the JSON text, so the callback always receives a string.
    std::string wrapped =
        "try { const value = await (async () => { " + body +
        " })(); return JSON.stringify({ok: true, value: value === undefined ? null : value}); }"
        " catch (error) { return JSON.stringify({ok: false, error: String(error)}); }";
    // The callback writes into this stack object; done tells the wait below that text is ready.
    struct Outcome {
        bool done = false;
        std::string text;
    } outcome;
    webkit_web_view_call_async_javascript_function(
        view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Outcome*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value) {
                // The value is the wrapper's JSON string; jsc_value_to_string copies it and g_free
                // releases the copy.
                char* text = jsc_value_to_string(value);
                out->text = text ? text : "";
                g_free(text);
                g_object_unref(value);
            } else {
                // A failure in WebKit itself, such as a syntax error in the body, is put into the
                // same envelope shape, prefixed with "script failed: ".
                out->text = nlohmann::json({{"ok", false}, {"error", std::string("script failed: ") + error->message}}).dump();
                g_error_free(error);
            }
            out->done = true;
        },
        &outcome);
    // On timeout the test gets a non-fatal failure and a synthetic error envelope, so later checks
    // still run.
    if (!wait_until([&] { return outcome.done; }, std::chrono::seconds(180))) {
        ADD_FAILURE() << "the script did not finish: " << body;
        return nlohmann::json{{"ok", false}, {"error", "timeout"}};
    }
    // parse throws when the text is not valid JSON.
    return nlohmann::json::parse(outcome.text);
}

nlohmann::json WindowHarness::value(const std::string& body) {
    auto result = run(body);
    // A missing "ok" counts as false; the envelope is printed with the body to aid diagnosis.
    EXPECT_TRUE(result.value("ok", false)) << body << "\n -> " << result.dump();
    // A missing "value" gives a null json.
    return result.value("value", nlohmann::json());
}

}  // namespace kelvaro::test
