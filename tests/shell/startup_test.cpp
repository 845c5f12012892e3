// The program's start and end as processes: the real executable without a display, and the
// start-up driven by the test probe (the embedded page, storage that survives a restart, the
// exit code when the window closes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process/child_process.h"
#include "platform/shell/cpu_drawing.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// With neither DISPLAY nor WAYLAND_DISPLAY set, the real executable must exit with 101. Its
// diagnostic must go to standard error on a new line, with nothing on standard output.
TEST(Startup, without_a_display_exits_101_with_the_diagnostic) {
    // DISPLAY is saved first because unsetenv changes the environment of this whole test process
    // and of every child it starts later; only DISPLAY is put back after the run.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto outcome = platform::run_process(KELVARO_BIN_DIR "/kelvaro", {});
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(outcome->code, 101);
    EXPECT_NE(outcome->err.find("\nerror while running Kelvaro: cannot open a display"), std::string::npos) << outcome->err;
    EXPECT_EQ(outcome->out, "");
}

// Passes the script, and "allow" or "deny" when given, as the probe's arguments, then parses only
// the first line of its standard output. A failure to start or unparsable output is recorded as a
// test failure and gives an empty JSON value, so the caller's checks fail rather than throw.
json probe(const std::string& script, const std::string& capture = "") {
    std::vector<std::string> args{script};
    if (!capture.empty()) args.push_back(capture);
    auto outcome = platform::run_process(KELVARO_PROBE, args);
    if (!outcome) {
        ADD_FAILURE() << outcome.error();
        return {};
    }
    EXPECT_EQ(outcome->code, 0) << outcome->err;
    auto line = outcome->out.substr(0, outcome->out.find('\n'));
    try {
        return json::parse(line);
    } catch (const std::exception&) {
        ADD_FAILURE() << "probe printed: " << outcome->out << "\n" << outcome->err;
        return {};
    }
}

// After a 50 ms pause the page reports its URL and whether a module script comes from the assets
// folder. It also reports the type of an asset fetched by relative path and the bridge's answers
// to a known and an unknown command. Exit code 0 on close is checked inside probe.
TEST(Startup, opens_main_with_the_embedded_page_and_exits_0_when_it_closes) {
    auto out = probe(R"(
        await new Promise((resolve) => setTimeout(resolve, 50));
        return {
          href: location.href,
          title: document.title,
          module: [...document.scripts].some((s) => s.type === 'module' && s.src.startsWith('kelvaro://app/assets/index-')),
          logo: (await fetch('/assets/kv-logo-F748mXG5.png')).headers.get('content-type'),
          name: await window.__kelvaro.invoke('plugin:app|name'),
          unknown: await window.__kelvaro.invoke('no_such_command').catch((e) => e),
        };)");
    EXPECT_EQ(out["title"], "Kelvaro");
    auto result = out["result"]["value"];
    EXPECT_EQ(result["href"], "kelvaro://app/index.html") << out.dump();
    EXPECT_EQ(result["module"], true) << out.dump();
    EXPECT_EQ(result["logo"], "image/png");
    EXPECT_EQ(result["name"], "Kelvaro");
    EXPECT_EQ(result["unknown"], "Command no_such_command not found");
}

// Two separate processes: a value written in the first run must be readable in the second, so
// local storage has to outlive the process that wrote it.
TEST(Startup, local_storage_survives_a_restart) {
    auto first = probe("localStorage.setItem('kelvaro-test', 'kept'); return localStorage.getItem('kelvaro-test');");
    EXPECT_EQ(first["result"]["value"], "kept") << first.dump();
    auto second = probe("return localStorage.getItem('kelvaro-test');");
    EXPECT_EQ(second["result"]["value"], "kept") << second.dump();
}

// Two capture requests in a row, then the devices' labels, as the page sees them.
constexpr const char* kTwoCaptures = R"(
    const outcomes = [];
    for (const constraints of [{audio: true, video: true}, {audio: true}]) {
      try {
        const stream = await navigator.mediaDevices.getUserMedia(constraints);
        outcomes.push(stream.getTracks().map((track) => track.kind + ' ' + track.readyState).sort().join(', '));
        stream.getTracks().forEach((track) => track.stop());
      } catch (error) {
        outcomes.push(error.name);
      }
    }
    const devices = await navigator.mediaDevices.enumerateDevices();
    return {outcomes, labelled: devices.some((device) => device.label !== '')};)";

// With allow, the first request (audio and video) prompts once and the audio-only one is covered
// by that grant, so prompts stays at 1.
TEST(Startup, a_capture_grant_lasts_for_the_run_and_brings_device_labels) {
    auto out = probe(kTwoCaptures, "allow");
    EXPECT_EQ(out["result"]["value"]["outcomes"], json({"audio live, video live", "audio live"})) << out.dump();
    EXPECT_EQ(out["result"]["value"]["labelled"], true) << out.dump();
    EXPECT_EQ(out["prompts"], 1) << out.dump();
}

// With deny nothing is remembered, so each of the two requests prompts again and fails with
// NotAllowedError.
TEST(Startup, a_refused_capture_is_not_remembered_and_reaches_the_page_as_not_allowed) {
    auto out = probe(kTwoCaptures, "deny");
    EXPECT_EQ(out["result"]["value"]["outcomes"], json({"NotAllowedError", "NotAllowedError"})) << out.dump();
    EXPECT_EQ(out["result"]["value"]["labelled"], false) << out.dump();
    EXPECT_EQ(out["prompts"], 2) << out.dump();
}

// The environment of the web process whose environment holds `marker`, as NAME=value entries;
// nullopt until that process runs.
std::optional<std::vector<std::string>> web_process_environment(const std::string& marker) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string comm;
        std::getline(std::ifstream(entry.path() / "comm"), comm);
        // comm holds at most 15 characters, hence the cut-off prefix; a process that ended before
        // it was read yields an empty comm and is skipped.
        if (comm.rfind("WebKitWebProces", 0) != 0) continue;
        std::ifstream file(entry.path() / "environ", std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(file), {}};
        std::vector<std::string> environment;
        // environ entries each end in a NUL byte: "A=1\0B=2\0" gives "A=1" and "B=2", and a last
        // entry without a NUL runs to the end.
        for (std::size_t at = 0, end; at < bytes.size(); at = end + 1) {
            end = bytes.find('\0', at);
            if (end == std::string::npos) end = bytes.size();
            environment.push_back(bytes.substr(at, end - at));
        }
        if (std::find(environment.begin(), environment.end(), marker) != environment.end()) return environment;
    }
    return std::nullopt;
}

// The value WEBKIT_SKIA_ENABLE_CPU_RENDERING has in the web process of a program started with
// the given value of it (nullopt: unset); the outer nullopt when no web process was seen.
std::optional<std::optional<std::string>> cpu_drawing_in_web_process(const char* value) {
    static int runs = 0;
    // The pid plus a per-process counter makes each run's marker unique, e.g. "4242-1" then
    // "4242-2". This keeps web processes of other runs from matching.
    std::string run = std::to_string(::getpid()) + "-" + std::to_string(++runs);
    std::string marker = "KELVARO_TEST_RUN=" + run;
    const char* kName = shell::kCpuDrawingVariable;
    // The environment changes only here, before the watching thread starts.
    ::setenv("KELVARO_TEST_RUN", run.c_str(), 1);
    if (value) ::setenv(kName, value, 1);
    else ::unsetenv(kName);
    std::atomic<bool> done = false;
    std::optional<std::vector<std::string>> seen;
    // Polls /proc every 20 ms on its own thread because probe blocks until the program has exited.
    // Polling ends at the first match or once done is set after probe returns.
    std::thread watch([&] {
        while (!done && !seen) {
            seen = web_process_environment(marker);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // The web process runs before the script does; the script keeps it alive while it is read.
    probe("await new Promise((resolve) => setTimeout(resolve, 1500)); return null;");
    done = true;
    watch.join();
    ::unsetenv(kName);
    ::unsetenv("KELVARO_TEST_RUN");
    // No match means no marked web process was seen. Otherwise the variable's entry gives its
    // value, and its absence gives an engaged optional holding nullopt, meaning unset.
    if (!seen) return std::nullopt;
    std::string prefix = std::string(kName) + "=";
    for (const auto& entry : *seen)
        if (entry.rfind(prefix, 0) == 0) return std::optional<std::string>(entry.substr(prefix.size()));
    return std::optional<std::string>();
}

TEST(Startup, web_pages_are_drawn_on_the_cpu_only_without_a_gpu_and_a_users_choice_stands) {
    auto devices = shell::egl_device_extensions();
    // The machine counts as without a GPU only when the EGL device extensions can be read and
    // every device is software. In every other case the program must leave the variable unset.
    bool no_gpu = devices && shell::only_software_devices(*devices);
    auto chosen = cpu_drawing_in_web_process(nullptr);
    ASSERT_TRUE(chosen.has_value()) << "no web process was seen";
    EXPECT_EQ(*chosen, no_gpu ? std::optional<std::string>("1") : std::nullopt);
    // A value the user already set, "0" or "1", must reach the web process unchanged whatever the
    // hardware.
    for (const char* value : {"0", "1"}) {
        auto kept = cpu_drawing_in_web_process(value);
        ASSERT_TRUE(kept.has_value()) << "no web process was seen";
        EXPECT_EQ(*kept, std::optional<std::string>(value));
    }
}

}  // namespace
}  // namespace kelvaro::test
