// Start-up timing shared by the page driver and the bare-window benchmark: reports the page's
// first animation frame after an element matching a selector exists, as the wall-clock time in
// milliseconds (microsecond digits) at which the native side heard of it. Must be installed
// before the page's document is created. Main thread only.
#pragma once

#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace kelvaro::test {

// The page's own clock for the same start (epoch ms, from performance.timeOrigin): when its
// document began, when the element was inserted, when the frame ran.
struct PageMarks {
    double navigation = 0;
    double inserted = 0;
    double frame = 0;
};

// Calls `painted(epoch_ms, marks)` once, on the main loop.
void watch_first_paint(WebKitWebView* view, const std::string& selector,
                       std::function<void(double, const PageMarks&)> painted);

// Wall-clock milliseconds since the epoch (what a shell's `date +%s%N` compares with).
double epoch_ms();

}  // namespace kelvaro::test
