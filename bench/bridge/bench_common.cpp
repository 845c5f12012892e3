/*
 * Gives the benchmark programs a main-loop stall meter, a native-side round-trip timer, and a step
 * that, once the page loads, runs the page's work and exits with its output. State lives in
 * file-scope globals touched from main-loop callbacks and message handlers. A 2 ms timeout keeps
 * stamping last_tick, stall_meter_start and stall_meter_stop arm the meter and read the longest
 * gap, and the ping_* calls collect and summarize arrival times. finish_when_loaded must be called
 * before the load begins so its handler sees the finished event.
 */
#include "bench_common.h"

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point last_tick;
bool armed = false;
double max_gap_ms = 0;

// Runs about every 2 ms from the main loop. While armed, the largest delay between consecutive
// ticks is kept, so a main loop blocked for 50 ms shows a gap near 50. The timestamp is updated
// even when unarmed.
gboolean tick(gpointer) {
    auto now = Clock::now();
    if (armed) max_gap_ms = std::max(max_gap_ms, std::chrono::duration<double, std::milli>(now - last_tick).count());
    last_tick = now;
    return G_SOURCE_CONTINUE;
}

std::string mode_of_run;
std::vector<Clock::time_point> arrivals;
bool pinging = false;

// Flushes stdout explicitly because std::_Exit ends the process without flushing stdio buffers or
// running exit handlers.
void print_and_exit(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

// The script polls every 5 ms until window.runBench exists. It then either returns __firstScript
// as a string or runs the benchmark with 10000 calls and the listed sizes, and the returned
// promise is awaited. On success the result is printed and the process exits 0; on failure the
// error is printed and it exits 1.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // The page's module may still be on its way when the load is reported.
    std::string body = "while (!window.runBench) await new Promise((resolve) => setTimeout(resolve, 5));";
    body += mode_of_run == "startup" ? "return String(window.__firstScript);"
                                     : "return await window.runBench({calls: 10000, sizes: [[1, 9], [16, 9], [128, 3]]});";
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!value) {
                std::fprintf(stderr, "bench failed: %s\n", error->message);
                std::_Exit(1);
            }
            char* text = jsc_value_to_string(value);
            print_and_exit(text);
        },
        nullptr);
}

}  // namespace

void stall_meter_install() {
    last_tick = Clock::now();
    g_timeout_add(2, tick, nullptr);
}

// Resetting last_tick here keeps the first armed gap from including time spent before arming.
void stall_meter_start() {
    max_gap_ms = 0;
    last_tick = Clock::now();
    armed = true;
}

double stall_meter_stop() {
    armed = false;
    return max_gap_ms;
}

void ping_start() {
    arrivals.clear();
    // Reserving up front keeps vector growth out of the timed arrival path for runs of up to 20000
    // pings.
    arrivals.reserve(20000);
    pinging = true;
}

void ping_arrived() {
    if (pinging) arrivals.push_back(Clock::now());
}

// Stops collection and turns n arrivals into n-1 gaps, reporting the median, 99th percentile and
// mean. A percentile takes the sorted gap at index floor(q*count), clamped to the last: with 9999
// gaps the median is gaps[4999] and p99 is gaps[9899]. Zero or one arrival gives "null", and
// "calls" is the gap count, not the arrival count.
std::string ping_stats() {
    pinging = false;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    if (gaps.empty()) return "null";
    double total = 0;
    for (double gap : gaps) total += gap;
    std::sort(gaps.begin(), gaps.end());
    auto at = [&](double q) { return gaps[std::min(gaps.size() - 1, static_cast<std::size_t>(q * gaps.size()))]; };
    char out[200];
    std::snprintf(out, sizeof out, "{\"calls\":%zu,\"median_ms\":%.4f,\"p99_ms\":%.4f,\"mean_ms\":%.4f}", gaps.size(),
                  at(0.5), at(0.99), total / gaps.size());
    return out;
}

// The mode is stored globally and read by on_load_changed, so a later call replaces it for every
// connected view.
void finish_when_loaded(WebKitWebView* view, const std::string& mode) {
    mode_of_run = mode;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace bench
