// What both benchmark programs share: the bench page's table, a main-loop stall meter, and
// running the page's benchmark or reading its first-script time. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "config/file_table.h"

namespace bench {

kelvaro::config::FileTable bench_frontend();

// Longest gap between two turns of the main loop while armed, in milliseconds.
void stall_meter_install();
void stall_meter_start();
double stall_meter_stop();

// Round trips seen from the native side: the time between the arrivals of consecutive calls of
// a sequential loop is one full round trip (answer to the page, page to the next call), measured
// with a monotonic clock instead of the page's coarse performance.now().
void ping_start();
void ping_arrived();
std::string ping_stats();  // {"calls", "median_ms", "p99_ms", "mean_ms"}

// Once the page has loaded: prints the page's first-script time (epoch ms) or the benchmark's
// JSON on standard output, then ends the process.
void finish_when_loaded(WebKitWebView* view, const std::string& mode);

}  // namespace bench
