/*
 * Measures when a page first shows an element. watch_first_paint injects a document-start script
 * that waits for the selector, asks for an animation frame and posts the page's timing marks to
 * the "kvpaint" message handler. on_painted takes the native time, reads the marks into PageMarks
 * and calls the caller's callback. A heap Watch holds that callback and its flags for every
 * message, and is deleted when the signal connection is destroyed. epoch_ms gives native time in
 * the same epoch-millisecond units as performance.timeOrigin.
 */
#include "paint_watch.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

namespace kelvaro::test {

namespace {

// done ends reporting after the first message unless every_document is set.
struct Watch {
    std::function<void(double, const PageMarks&)> painted;
    bool every_document = false;
    bool done = false;
};

// A missing or non-number property reads as 0, the same value the page gives for an absent
// performance mark.
double number(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    double result = jsc_value_is_number(value) ? jsc_value_to_double(value) : 0;
    g_object_unref(value);
    return result;
}

// The 4.1 API hands the message over as a JavaScript result.
void on_painted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    // The native time is taken before any parsing, so it records when the message arrived.
    double now = epoch_ms();
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    auto* watch = static_cast<Watch*>(data);
    if (watch->done) return;
    // With every_document false, the first message sets done and later ones return above; with it
    // true, done stays false.
    watch->done = !watch->every_document;
    PageMarks marks{number(message, "navigation"), number(message, "script"), number(message, "answered"),
                    number(message, "inserted"), number(message, "frame"), {}};
    JSCValue* markup = jsc_value_object_get_property(message, "markup");
    if (jsc_value_is_string(markup)) {
        char* text = jsc_value_to_string(markup);
        marks.markup = text;
        g_free(text);
    }
    g_object_unref(markup);
    watch->painted(now, marks);
}

}  // namespace

double epoch_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    // Counting microseconds and dividing by 1000 keeps three decimals: 5,123,456 µs gives 5123.456
    // ms.
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(since).count()) / 1000.0;
}

void print_marks(const PageMarks& marks) {
    std::fprintf(stderr,
                 "mark page-navigation %.3f\nmark page-script %.3f\nmark page-answered %.3f\n"
                 "mark page-inserted %.3f\nmark page-frame %.3f\n",
                 marks.navigation, marks.script, marks.answered, marks.inserted, marks.frame);
}

void watch_first_paint(WebKitWebView* view, const std::string& selector,
                       std::function<void(double, const PageMarks&)> painted, bool markup, bool after_paint,
                       bool every_document) {
    // A mutation observer notices the element in the microtask after it is inserted; the frame
    // callback then runs just before the frame that shows it.
    std::string source = "(() => { const selector = " + nlohmann::json(selector).dump() +
                         "; const withMarkup = " + (markup ? "true" : "false") +
                         "; const afterPaint = " + (after_paint ? "true" : "false") + R"(;
  const at = () => performance.timeOrigin + performance.now();
  const mark = (name) => {
    const entry = performance.getEntriesByName(name, 'mark')[0];
    return entry ? performance.timeOrigin + entry.startTime : 0;
  };
  const marks = {navigation: performance.timeOrigin};
  const report = () => {
    marks.frame = at();
    marks.script = mark('kelvaro:script');
    marks.answered = mark('kelvaro:restore_session');
    if (withMarkup) marks.markup = '<!doctype html>' + document.documentElement.outerHTML;
    window.webkit.messageHandlers.kvpaint.postMessage(marks);
  };
  const fire = () => {
    marks.inserted = at();
    requestAnimationFrame(() => {
      if (!afterPaint) { report(); return; }
      // A message posted from the frame callback is handled after that rendering update ends.
      const channel = new MessageChannel();
      channel.port1.onmessage = report;
      channel.port2.postMessage(null);
    });
  };
  if (document.querySelector(selector)) { fire(); return; }
  const observer = new MutationObserver(() => {
    if (!document.querySelector(selector)) return;
    observer.disconnect();
    fire();
  });
  observer.observe(document, {childList: true, subtree: true});
})();)";
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    // Injected at document start in the top frame, so the observer is in place before the element
    // can appear, once for each document the view loads.
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // The name must match window.webkit.messageHandlers.kvpaint in the script, or postMessage has
    // no receiver.
    webkit_user_content_manager_register_script_message_handler(content, "kvpaint");
    // Lives as long as the view's content manager: the process ends with the window.
    auto* watch = new Watch{std::move(painted), every_document};
    // The destroy notifier deletes the Watch when this connection goes away.
    g_signal_connect_data(content, "script-message-received::kvpaint", G_CALLBACK(on_painted), watch,
                          [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags(0));
}

}  // namespace kelvaro::test
