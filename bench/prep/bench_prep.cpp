// The local preparation benchmark, run by bench/prep/run under private folders and a Secret
// Service (never as a timed test): the engine benchmark's case (a lavfi recording of 60 s at
// 1080 x 1920 with sound, a 12-scene script of about 150 words) through kelvaro-ipc against the
// loopback double.
//
//   bench-prep KELVARO_IPC DENO FIXTURE_MJS ROUNDS
//
// kelvaro-ipc runs as a copy in a folder of its own, beside wrapper tools (deno, ffmpeg, ffprobe)
// that log each run's start and end, so the host's own time is the wall time less the time some
// tool was running. Each round: a first preparation (word and reuse caches emptied), the
// identical request again, and a changed script on the same recording. One line per run:
//   first|again|changed WALL_S OWN_S REQUESTS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "account/storage_root.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_asset.h"
#include "platform/process/child_process.h"
#include "production/guide_store.h"
#include "service/service_double.h"
#include "support/fake_platform.h"
#include "util/crypto/sha256.h"

namespace {

namespace fsys = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using kelvaro::test::ScriptedReply;

constexpr const char* kGuideId = "guide-1";

[[noreturn]] void die(const std::string& text) {
    std::fprintf(stderr, "bench-prep: %s\n", text.c_str());
    std::exit(1);
}

std::string read_all(const fsys::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A tool that logs "START END" in nanoseconds of the monotonic clock around the real one.
void write_wrapper(const fsys::path& path, const std::string& real, const fsys::path& log) {
    std::ofstream(path) << "#!/bin/sh\nstart=$(date +%s%N)\n'" << real << "' \"$@\"\nrc=$?\necho $start $(date +%s%N) >> '"
                        << log.string() << "'\nexit $rc\n";
    ::chmod(path.c_str(), 0755);
}

// Seconds covered by at least one logged tool run that lies inside [from, to] (epoch ns).
double tool_seconds(const fsys::path& log, long long from, long long to) {
    std::vector<std::pair<long long, long long>> runs;
    std::istringstream lines(read_all(log));
    long long start = 0, end = 0;
    while (lines >> start >> end)
        if (start >= from && end <= to) runs.emplace_back(start, end);
    std::sort(runs.begin(), runs.end());
    long long covered = 0, open_start = -1, open_end = -1;
    for (auto [s, e] : runs) {
        if (s > open_end) {
            if (open_end > open_start) covered += open_end - open_start;
            open_start = s;
            open_end = e;
        } else {
            open_end = std::max(open_end, e);
        }
    }
    if (open_end > open_start) covered += open_end - open_start;
    return covered / 1e9;
}

long long epoch_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Bench {
    std::unique_ptr<kelvaro::test::ServiceDouble> service = kelvaro::test::ServiceDouble::start();
    fsys::path bin;
    fsys::path ipc;
    fsys::path tool_log;
    std::optional<kelvaro::test::FakeApp> files;
    json blueprint;
    json transcript;
    std::string asset_id;

    kelvaro::platform::ProcessOutcome run(const std::string& command, const json& args) {
        auto result = kelvaro::platform::run_process(ipc.string(), {"--api-base", service->base_url(), command, args.dump()});
        if (!result) die(command + ": " + result.error());
        return std::move(result).value();
    }
    json answer(const std::string& command, const json& args) {
        auto result = run(command, args);
        if (result.code != 0) die(command + " failed: " + result.out);
        return json::parse(result.out);
    }
    fsys::path local() const { return *kelvaro::account_storage_root(files->app) / "capcut-local"; }

    void save_guide(const json& content) {
        kelvaro::LocalProductionGuide guide;
        guide.production_guide_id = kGuideId;
        guide.blueprint_id = "bp-1";
        guide.created_at = "2026-12-01T10:00:00+00:00";
        guide.guide = {{"scene_plan", json::array()}};
        guide.extra_fields["_blueprint_record"] = {{"blueprint", content}};
        if (!kelvaro::save_local_production_guide(files->app, guide)) die("could not save the guide");
    }
    json prep_args(json request_uuid) const {
        return {{"productionGuideId", kGuideId}, {"assetUuids", {asset_id}}, {"requestUuid", request_uuid}, {"quoteOnly", false}};
    }

    // One timed preparation request: wall and own seconds, and the requests the double received.
    void timed(const char* label, const json& args, const char* expected_status) {
        service->clear_requests();
        long long from = epoch_ns();
        auto start = Clock::now();
        auto result = run("capcut_prep_request", args);
        double wall = std::chrono::duration<double>(Clock::now() - start).count();
        long long to = epoch_ns();
        if (result.code != 0) die(std::string(label) + ": " + result.out);
        auto job = json::parse(result.out)["job"];
        if (job["status"] != expected_status) die(std::string(label) + " ended " + job.dump());
        std::printf("%s %.3f %.3f %zu\n", label, wall, wall - tool_seconds(tool_log, from, to), service->requests().size());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) die("usage: bench-prep KELVARO_IPC DENO FIXTURE_MJS ROUNDS");
    const char* root = std::getenv("KELVARO_TEST_ROOT");
    if (!root) die("run under tests/harness/run-isolated");
    Bench bench;
    bench.files.emplace(fsys::path(root));
    bench.bin = fsys::path(root) / "kelvaro-bin";
    fsys::create_directories(bench.bin);
    bench.ipc = bench.bin / "kelvaro-ipc";
    fsys::copy_file(argv[1], bench.ipc);
    bench.tool_log = fsys::path(root) / "tool-runs";
    write_wrapper(bench.bin / "deno", argv[2], bench.tool_log);
    write_wrapper(bench.bin / "ffmpeg", "/usr/bin/ffmpeg", bench.tool_log);
    write_wrapper(bench.bin / "ffprobe", "/usr/bin/ffprobe", bench.tool_log);
    const int rounds = std::atoi(argv[4]);

    bench.answer("verify_login_code", {{"email", "me@example.com"}, {"code", "123456"}});
    bench.answer("desktop_bootstrap", json::object());
    auto fixture_run = kelvaro::platform::run_process(
        argv[2], {"run", "--no-config", "--no-lock", "--allow-read", "--allow-env", argv[3], "12", "150", "60"});
    if (!fixture_run || fixture_run->code != 0) die("the script fixture did not run");
    auto fixture = json::parse(fixture_run->out);
    bench.blueprint = fixture["blueprint"];
    bench.transcript = fixture["transcript"];

    auto clip = fsys::path(root) / "recording.mp4";
    auto made = kelvaro::platform::run_process(
        "/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1080x1920:r=30:d=60", "-f", "lavfi", "-i",
                            "sine=f=330:sample_rate=48000:d=60", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                            "yuv420p", "-g", "30", "-c:a", "aac", clip.string()});
    if (!made || made->code != 0) die("the recording could not be made");
    bench.asset_id = *kelvaro::crypto::sha256_file_hex(clip);
    auto folder = bench.local() / "assets" / bench.asset_id;
    fsys::create_directories(folder);
    fsys::rename(clip, folder / "source.mp4");
    kelvaro::capcut::LocalMediaAsset asset{bench.asset_id, std::nullopt, 60.0, "recording.mp4", true, false, true,
                                           (folder / "source.mp4").string(), bench.asset_id};
    if (!kelvaro::capcut::write_json_atomically(folder / "asset.json", kelvaro::capcut::local_media_asset_json(asset)))
        die("could not write the asset record");

    for (int round = 0; round < rounds; ++round) {
        // A first preparation: no cached transcript, no earlier job to reuse.
        fsys::remove(folder / "words-whisper-1.json");
        fsys::remove_all(bench.local() / "cache");
        bench.save_guide(bench.blueprint);
        json quote = bench.answer("capcut_prep_request",
                                  {{"productionGuideId", kGuideId}, {"assetUuids", {bench.asset_id}}, {"quoteOnly", true}});
        json authorised = bench.answer("capcut_authorize_prep", {{"durationSeconds", quote["duration_seconds"]}, {"assets", quote["assets"]}});
        bench.service->script("POST", "/video-prep/audio.php",
                              ScriptedReply::json(200, {{"transcription", {{"text", "fixture"}, {"words", bench.transcript}}}}));
        bench.timed("first", bench.prep_args(authorised["request_uuid"]), "completed");
        bench.timed("again", bench.prep_args(nullptr), "completed");
        // The same recording under a changed script: its on-screen text differs each round.
        json changed = bench.blueprint;
        changed["scenes"][0]["on_screen_text"] = "Headline for scene 1, take " + std::to_string(round + 2);
        bench.save_guide(changed);
        bench.timed("changed", bench.prep_args(nullptr), "completed");
    }
    return 0;
}
