// kelvaro-page-driver: the program's real start-up (kelvaro's run() with the embedded page, the
// real command table, folders and Secret Service) pointed at a loopback service, driven like a
// person would: real pointer clicks and key presses go to the window through the X server, and
// scripts in the page only look. Built with the tests only.
//
//   kelvaro-page-driver --api-base URL STEPS_JSON
//       Runs the steps in order, prints {"results": [...]} (one entry per step; a failed step
//       ends the run with "error" and "step" beside them) and closes the window.
//   kelvaro-page-driver --api-base URL --paint SELECTOR
//       Prints the wall-clock time (epoch ms) of the page's first animation frame after an
//       element matching SELECTOR exists, and closes the window.
//   --font-family STACK (either form): a user style sheet sets that font stack on every
//       element, for the benchmark's what-if figure (what the page's own stack costs).
//
// Steps (each waits on its condition with a deadline of 20 s):
//   {"wait": SEL}      until an element matching SEL is rendered (has a layout box)
//   {"wait_js": EXPR}  until the expression is truthy
//   {"click": SEL}     a left click at the centre of the rendered element
//   {"type": TEXT}     key presses and releases, one character after the other
//   {"eval": BODY}     the body of an async function; its JSON value is the step's result
//   {"shot": FILE}     a PNG of the window as the X server shows it
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "config/embedded_frontend.h"
#include "page_smoke/paint_watch.h"
#include "platform/shell/shell.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr auto kStepDeadline = std::chrono::seconds(20);
constexpr guint kPollMs = 25;

struct Driver {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    json steps = json::array();
    json results = json::array();
    std::size_t next = 0;
    Clock::time_point deadline;
    bool loaded = false;
};

Driver driver;

void run_step();

void finish(json out) {
    out["results"] = driver.results;
    std::printf("%s\n", out.dump().c_str());
    std::fflush(stdout);
    gtk_widget_destroy(GTK_WIDGET(driver.window));
}

void fail(const std::string& error) { finish({{"error", error}, {"step", driver.next}}); }

void step_done(json result = nullptr) {
    driver.results.push_back(std::move(result));
    ++driver.next;
    driver.deadline = Clock::now() + kStepDeadline;
    run_step();
}

// Runs `body` as an async function in the page; `done` gets {"ok": true, "value": ...} or
// {"ok": false, "error": ...}.
void page_eval(const std::string& body, void (*done)(const json&)) {
    std::string wrapped = "try { return JSON.stringify({ok: true, value: await (async () => { " + body +
                          " })() ?? null}); } catch (e) { return JSON.stringify({ok: false, error: String(e)}); }";
    webkit_web_view_call_async_javascript_function(
        driver.view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            json answer = {{"ok", false}, {"error", "script failed"}};
            if (value) {
                char* text = jsc_value_to_string(value);
                answer = json::parse(text, nullptr, false);
                g_free(text);
                g_object_unref(value);
            } else {
                answer["error"] = std::string("script failed: ") + error->message;
                g_error_free(error);
            }
            reinterpret_cast<void (*)(const json&)>(data)(answer);
        },
        reinterpret_cast<gpointer>(done));
}

// Re-evaluates the current step's condition until it holds or the deadline passes.
void poll_later() {
    if (Clock::now() > driver.deadline) return fail("deadline passed");
    g_timeout_add(kPollMs, [](gpointer) -> gboolean { run_step(); return G_SOURCE_REMOVE; }, nullptr);
}

std::string rendered(const std::string& selector) {
    return "const el = document.querySelector(" + json(selector).dump() +
           "); return !!el && el.getClientRects().length > 0;";
}

GdkWindow* toplevel() { return gtk_widget_get_window(GTK_WIDGET(driver.window)); }

// Input goes through the X server's test extension, so it takes the road a person's does:
// the server routes it by pointer position and focus, GTK and WebKit see ordinary events.
Display* x_display() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

void click_at(const json& point) {
    int x = 0, y = 0, origin_x = 0, origin_y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(driver.view), GTK_WIDGET(driver.window), point.at("x").get<int>(),
                                     point.at("y").get<int>(), &x, &y);
    gdk_window_get_origin(toplevel(), &origin_x, &origin_y);
    Display* display = x_display();
    XTestFakeMotionEvent(display, -1, origin_x + x, origin_y + y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

void type_text(const std::string& text) {
    Display* display = x_display();
    KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    gunichar* chars = g_utf8_to_ucs4_fast(text.c_str(), -1, nullptr);
    for (gunichar* c = chars; *c; ++c) {
        KeySym symbol = gdk_unicode_to_keyval(*c);
        KeyCode code = XKeysymToKeycode(display, symbol);
        // Upper-case letters and the like sit on the shifted level of their key.
        bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
        if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
    }
    XFlush(display);
    g_free(chars);
}

bool save_shot(const std::string& file) {
    GdkWindow* window = toplevel();
    GdkPixbuf* pixbuf =
        gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window));
    if (!pixbuf) return false;
    bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
    return saved;
}

void run_step() {
    if (driver.next >= driver.steps.size()) return finish(json::object());
    const json& step = driver.steps[driver.next];
    if (step.contains("wait") || step.contains("wait_js")) {
        std::string body = step.contains("wait") ? rendered(step["wait"].get<std::string>())
                                                 : "return !!(" + step["wait_js"].get<std::string>() + ");";
        page_eval(body, [](const json& answer) {
            if (answer.value("ok", false) && answer["value"] == true) return step_done();
            poll_later();
        });
    } else if (step.contains("click")) {
        std::string selector = json(step["click"].get<std::string>()).dump();
        page_eval("const el = document.querySelector(" + selector + "); if (!el || !el.getClientRects().length) return null;"
                  " el.scrollIntoView({block: 'center'}); const r = el.getBoundingClientRect();"
                  " return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2)};",
                  [](const json& answer) {
                      if (!answer.value("ok", false) || answer["value"].is_null()) return poll_later();
                      click_at(answer["value"]);
                      step_done();
                  });
    } else if (step.contains("type")) {
        type_text(step["type"].get<std::string>());
        step_done();
    } else if (step.contains("eval")) {
        page_eval(step["eval"].get<std::string>(), [](const json& answer) {
            if (!answer.value("ok", false)) return fail(answer.value("error", "script failed"));
            step_done(answer["value"]);
        });
    } else if (step.contains("shot")) {
        // A few frames first, so the picture shows what the last step changed.
        page_eval("for (let i = 0; i < 5; i++) await new Promise((r) => requestAnimationFrame(r));",
                  [](const json&) {
                      std::string file = driver.steps[driver.next]["shot"];
                      if (!save_shot(file)) return fail("could not save " + file);
                      step_done(file);
                  });
    } else {
        fail("unknown step " + step.dump());
    }
}

void mark_load(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    static const char* const names[] = {"started", "redirected", "committed", "finished"};
    std::fprintf(stderr, "mark %s %.3f\n", names[event], kelvaro::test::epoch_ms());
}

void start_steps() {
    driver.deadline = Clock::now() + kStepDeadline;
    run_step();
}

}  // namespace

int main(int argc, char** argv) {
    const double started = kelvaro::test::epoch_ms();
    std::string api_base;
    std::string paint_selector;
    static std::string font_family;
    std::string steps_text = "[]";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--api-base" && i + 1 < argc) api_base = argv[++i];
        else if (arg == "--paint" && i + 1 < argc) paint_selector = argv[++i];
        else if (arg == "--font-family" && i + 1 < argc) font_family = argv[++i];
        else steps_text = arg;
    }
    driver.steps = json::parse(steps_text, nullptr, false);
    if (api_base.empty() || !driver.steps.is_array()) {
        std::fputs("usage: kelvaro-page-driver --api-base URL (STEPS_JSON | --paint SELECTOR)\n", stderr);
        return 2;
    }

    kelvaro::StartOptions options{kelvaro::config::embedded_frontend(), kelvaro::config::window_icon_png(), {}};
    options.api_base_url = api_base;
    static std::string selector = paint_selector;
    if (!selector.empty()) std::fprintf(stderr, "mark main %.3f\n", started);
    options.on_window = [](kelvaro::shell::MainWindow& window) {
        driver.window = window.window();
        driver.view = window.web_view();
        if (!font_family.empty()) {
            std::string css = "* { font-family: " + font_family + " !important; }";
            WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                      WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
            webkit_user_content_manager_add_style_sheet(webkit_web_view_get_user_content_manager(driver.view), sheet);
            webkit_user_style_sheet_unref(sheet);
        }
        if (!selector.empty()) {
            // Where the time went, for a person reading the benchmark: on standard error.
            std::fprintf(stderr, "mark window %.3f\n", kelvaro::test::epoch_ms());
            g_signal_connect(driver.view, "load-changed", G_CALLBACK(mark_load), nullptr);
            kelvaro::test::watch_first_paint(driver.view, selector, [](double at, const kelvaro::test::PageMarks& marks) {
                kelvaro::test::print_marks(marks);
                std::printf("%.3f\n", at);
                std::fflush(stdout);
                gtk_widget_destroy(GTK_WIDGET(driver.window));
            });
            return;
        }
        g_signal_connect(driver.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                             if (event != WEBKIT_LOAD_FINISHED || driver.loaded) return;
                             driver.loaded = true;
                             start_steps();
                         }),
                         nullptr);
    };
    kelvaro::run(options);
}
