// Start-up timing shared by the test window and the bare-window benchmark: reports the page's
// first animation frame after an element matching a selector exists, as the wall-clock time in
// milliseconds (microsecond digits) at which the native side heard of it. Must be installed
// before the page's document is created. Main thread only.
#pragma once

#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace kelvaro::test {

// The page's own clock for the same start (epoch ms, from performance.timeOrigin): when its
// document began, when its script started and when restore_session was answered (the page's
// own performance marks; 0 on a page without them), when the element was inserted, when the
// frame ran.
struct PageMarks {
    double navigation = 0;
    double script = 0;
    double answered = 0;
    double inserted = 0;
    double frame = 0;
    // The document's markup at the frame, when asked for.
    std::string markup;
};

// Calls `painted(epoch_ms, marks)` once, on the main loop. With `markup`, the marks carry the
// document's markup as it was at the frame. With `after_paint`, the report (and the frame mark)
// waits for the first task after that frame's rendering update, so the frame's style, layout
// and paint are inside the time. With `every_document`, `painted` is called for the first
// frame of each document the view loads, not only the first.
void watch_first_paint(WebKitWebView* view, const std::string& selector,
                       std::function<void(double, const PageMarks&)> painted, bool markup = false,
                       bool after_paint = false, bool every_document = false);

// The marks on standard error as "mark page-NAME EPOCH_MS" lines, the form the benchmark reads.
void print_marks(const PageMarks& marks);

// Wall-clock milliseconds since the epoch (what a shell's `date +%s%N` compares with).
double epoch_ms();

}  // namespace kelvaro::test
