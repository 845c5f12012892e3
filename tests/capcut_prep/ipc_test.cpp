// The preparation through kelvaro-ipc, each command its own process as a person would run it:
// real Deno and ffmpeg, a lavfi recording seeded into the media store, the loopback double and
// a private Secret Service. Covers the whole road, polls from a second process while a job runs,
// and a run stopped by SIGTERM or SIGINT.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "capcut/prep/json_file.h"
#include "capcut/prep/local_asset.h"
#include "platform/process/child_process.h"
#include "prep_world.h"
#include "support/run_ipc.h"
#include "util/crypto/uuid.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// Length in seconds of the seeded recording and of the fixture script. The quote below expects
// exactly 12.0 from it.
constexpr int kSeconds = 12;

// code stays -1 when the process could not be run or reported no exit code.
struct IpcResult {
    int code = -1;
    std::string out;
    std::vector<std::string> events;  // "event NAME JSON" lines of standard error
};

// One kelvaro-ipc run with both outputs captured.
IpcResult ipc(const std::string& base, const std::string& command, const json& args) {
    // The arguments go as one JSON text after the command name. Standard output loses a single
    // trailing newline, so it can be parsed or compared directly.
    auto run = platform::run_process(KELVARO_IPC, {"--api-base", base, command, args.dump()});
    IpcResult result;
    if (!run) return result;
    result.code = run->code.value_or(-1);
    result.out = run->out;
    if (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    std::size_t start = 0;
    // Only newline-ended lines are scanned, so a last standard-error line with no newline is never
    // collected.
    for (std::size_t end; (end = run->err.find('\n', start)) != std::string::npos; start = end + 1) {
        auto line = run->err.substr(start, end - start);
        if (line.starts_with("event ")) result.events.push_back(line);
    }
    return result;
}

// Builds one account ready for preparation. It logs in and bootstraps through kelvaro-ipc, runs
// the Deno fixture for a transcript and blueprint, and seeds a recording into the asset store
// under its SHA-256. It saves a production guide that carries the fixture blueprint. It then
// clears the double's requests and notes which job folders already exist, so that job_folder()
// finds only the new run's folder.
struct Road {
    Road() : service(ServiceDouble::start()), base(service->base_url()) {
        // Login and bootstrap come first: the later commands act for the account these two calls
        // set up.
        EXPECT_EQ(ipc(base, "verify_login_code", {{"email", "me@example.com"}, {"code", "123456"}}).code, 0);
        EXPECT_EQ(ipc(base, "desktop_bootstrap", json::object()).code, 0);
        // The same folders kelvaro-ipc uses: the harness's XDG_DATA_HOME lies at <root>/data.
        files.emplace(std::filesystem::path(std::getenv("KELVARO_TEST_ROOT")));
        // A short, small recording takes the same road as a full-size one, as in the engine's
        // own end-to-end runs: twelve one-second scenes with the full script's words.
        auto fixture_run = platform::run_process(KELVARO_DENO, {"run", "--no-config", "--no-lock", "--allow-read", "--allow-env",
                                                                KELVARO_FIXTURE, "12", "150", std::to_string(kSeconds)});
        EXPECT_TRUE(fixture_run && fixture_run->code == 0);
        auto fixture = json::parse(fixture_run->out);
        transcript = fixture["transcript"];

        auto clip = make_temp_dir("clip") / "recording.mp4";
        make_clip(clip, kSeconds, true, true, 180, 320);
        // The asset folder is named by the file's SHA-256, the same value later sent as
        // asset_sha256 in the quote and the upload.
        id = *crypto::sha256_file_hex(clip);
        auto folder = local() / "assets" / id;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(clip, folder / "source.mp4", std::filesystem::copy_options::overwrite_existing);
        capcut::LocalMediaAsset asset{id, std::nullopt, double(kSeconds), "recording.mp4", true, false, true,
                                      (folder / "source.mp4").string(), id};
        EXPECT_TRUE(capcut::write_json_atomically(folder / "asset.json", capcut::local_media_asset_json(asset)));

        LocalProductionGuide guide;
        guide.production_guide_id = kGuideId;
        guide.blueprint_id = "bp-1";
        guide.created_at = "2026-12-01T10:00:00+00:00";
        guide.guide = {{"scene_plan", json::array()}};
        guide.extra_fields["_blueprint_record"] = {{"blueprint", fixture["blueprint"]}};
        EXPECT_TRUE(save_local_production_guide(files->app, guide).has_value());
        // The setup calls are dropped here so that each test counts only the requests its own run
        // makes.
        service->clear_requests();
        std::error_code none;
        // The error_code form leaves the set empty when the jobs folder does not exist yet.
        for (const auto& entry : std::filesystem::directory_iterator(local() / "jobs", none))
            earlier_jobs.insert(entry.path());
    }

    std::filesystem::path root() const { return *account_storage_root(files->app); }
    std::filesystem::path local() const { return root() / "capcut-local"; }
    // A null request UUID with quoteOnly true asks only for a price. The real run passes the UUID
    // that the authorisation returned.
    json prep_args(json request_uuid, bool quote_only) const {
        return {{"productionGuideId", kGuideId}, {"assetUuids", {id}}, {"requestUuid", request_uuid}, {"quoteOnly", quote_only}};
    }
    // Scripts the double's transcription reply to carry the fixture's words, which match the
    // seeded recording's scenes.
    void script_transcription() {
        service->script("POST", "/video-prep/audio.php",
                        ScriptedReply::json(200, {{"transcription", {{"text", "fixture"}, {"words", transcript}}}}));
    }
    // Requests are recorded with the /api prefix, so callers pass the path without it.
    std::vector<RecordedRequest> to(const std::string& path) const {
        std::vector<RecordedRequest> found;
        for (auto& request : service->requests())
            if (request.path == "/api" + path) found.push_back(request);
        return found;
    }
    // The job folder this road's run made, once it exists.
    std::optional<std::filesystem::path> job_folder() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(local() / "jobs", error))
            if (!earlier_jobs.count(entry.path())) return entry.path();
        return std::nullopt;
    }

    std::unique_ptr<ServiceDouble> service;
    std::string base;
    std::optional<FakeApp> files;
    json transcript;
    std::string id;
    std::set<std::filesystem::path> earlier_jobs;
};

// Passes the quote's duration and asset list to capcut_authorize_prep and returns the request UUID
// that the preparation call must carry.
std::string authorise(Road& road, const json& quote) {
    auto authorised = ipc(road.base, "capcut_authorize_prep",
                          {{"durationSeconds", quote["duration_seconds"]}, {"assets", quote["assets"]}});
    EXPECT_EQ(authorised.code, 0) << authorised.out;
    return json::parse(authorised.out)["request_uuid"].get<std::string>();
}

// Polls every 20 ms and gives up once the limit has passed, five minutes by default.
bool wait_until(const std::function<bool()>& ready, std::chrono::seconds limit = std::chrono::seconds(300)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(CapcutPrepIpc, quotes_authorises_and_prepares_a_recording_that_ends_completed) {
    Road road;
    auto quoted = ipc(road.base, "capcut_prep_request", road.prep_args(nullptr, true));
    ASSERT_EQ(quoted.code, 0) << quoted.out;
    auto quote = json::parse(quoted.out);
    EXPECT_EQ(quote["duration_seconds"], 12.0);
    // No transcript is cached for the new asset yet, so nothing in the quote is counted as cached.
    EXPECT_EQ(quote["cached_asset_count"], 0);
    std::string request_uuid = authorise(road, quote);
    road.script_transcription();

    auto prepared = ipc(road.base, "capcut_prep_request", road.prep_args(request_uuid, false));
    ASSERT_EQ(prepared.code, 0) << prepared.out;
    auto job = json::parse(prepared.out)["job"];
    EXPECT_EQ(job["status"], "completed") << job.dump();
    EXPECT_EQ(job["result"]["status"], "ready");
    auto folder = road.local() / "jobs" / job["job_uuid"].get<std::string>();
    for (const auto& scene : job["result"]["scenes"]) {
        if (!scene["visual_filename"].is_string()) continue;
        EXPECT_TRUE(std::filesystem::exists(folder / "Payload" / "Media" / scene["visual_filename"].get<std::string>()));
    }

    // The quote-only call and the preparation each price the transcription still needed;
    // then one authorisation, one upload and one settlement.
    EXPECT_EQ(road.to("/video-prep/quote.php").size(), 2u);
    // The quote body is compared as exact text, so key order and the 12.0 spelling of the duration
    // are part of the check.
    EXPECT_EQ(road.to("/video-prep/quote.php")[0].body,
              R"({"assets":[{"asset_sha256":")" + road.id + R"(","duration_seconds":12.0}]})");
    EXPECT_EQ(road.to("/usage/authorize.php").size(), 1u);
    auto uploads = road.to("/video-prep/audio.php");
    ASSERT_EQ(uploads.size(), 1u);
    // The upload form has three parts in this order: asset hash, the MP3 file, then the request
    // UUID.
    ASSERT_EQ(uploads[0].form_parts.size(), 3u);
    EXPECT_EQ(uploads[0].form_parts[0].name, "asset_sha256");
    EXPECT_EQ(uploads[0].form_parts[0].content, road.id);
    EXPECT_EQ(uploads[0].form_parts[1].name, "file");
    EXPECT_EQ(uploads[0].form_parts[1].filename, "extracted-audio.mp3");
    EXPECT_EQ(uploads[0].form_parts[1].content_type, "audio/mpeg");
    // More than 1000 bytes shows the extracted MP3 has real content, not just a header.
    EXPECT_GT(uploads[0].form_parts[1].content.size(), 1000u);
    EXPECT_EQ(uploads[0].form_parts[2].name, "request_uuid");
    EXPECT_EQ(uploads[0].form_parts[2].content, request_uuid);
    auto settled = road.to("/usage/settle-local.php");
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].body, R"({"error_code":null,"request_uuid":")" + request_uuid + R"(","success":true})");
    // The transcript is cached and no MP3 is left.
    EXPECT_TRUE(std::filesystem::exists(road.local() / "assets" / road.id / "words-whisper-1.json"));
    EXPECT_TRUE(names_beginning(road.local() / "assets" / road.id, "transcription-").empty());

    // Events in order: extraction, upload, the engine's steps, the host's validation last.
    ASSERT_GE(prepared.events.size(), 4u);
    // Strips the event prefix, checks the guide id and returns the message, so that order can be
    // checked by index.
    auto message = [&](std::size_t i) {
        auto line = prepared.events[i];
        EXPECT_TRUE(line.starts_with("event capcut-local-progress ")) << line;
        auto payload = json::parse(line.substr(std::string("event capcut-local-progress ").size()));
        EXPECT_EQ(payload["production_guide_id"], kGuideId);
        return payload["message"].get<std::string>();
    };
    EXPECT_EQ(message(0), "Extracting audio locally for transcription…");
    EXPECT_EQ(message(1), "Transcribing extracted audio. Your video stays on this laptop…");
    EXPECT_EQ(message(prepared.events.size() - 1), "Validating prepared audio and video files…");

    // Status in every spelling answers the same final job; nothing more is sent.
    road.service->clear_requests();
    // The status command must accept lower case, upper case, braces, the urn:uuid: form and the
    // form without hyphens, and answer each with the same job.
    std::string lower = job["job_uuid"];
    std::string upper = crypto::ascii_upper(lower);
    std::string plain = lower;
    std::erase(plain, '-');
    for (const std::string& spelling : {lower, upper, "{" + lower + "}", "urn:uuid:" + lower, plain}) {
        auto status = ipc(road.base, "capcut_prep_status", {{"jobUuid", spelling}});
        ASSERT_EQ(status.code, 0) << status.out;
        EXPECT_EQ(json::parse(status.out)["job"], job) << spelling;
    }
    // The identical request is answered from the earlier job, with no request at all.
    auto again = ipc(road.base, "capcut_prep_request", road.prep_args(nullptr, false));
    EXPECT_EQ(json::parse(again.out)["reused"], true);
    EXPECT_TRUE(road.service->requests().empty());
}

// Polls from separate processes while the run is going must see the job as processing and must not
// trigger a settlement. Only the running process settles, once.
TEST(CapcutPrepIpc, a_second_process_never_refunds_a_running_job) {
    Road road;
    std::string request_uuid = authorise(road, json::parse(ipc(road.base, "capcut_prep_request", road.prep_args(nullptr, true)).out));
    road.script_transcription();
    road.service->clear_requests();
    // "-" makes kelvaro-ipc read its JSON arguments from standard input, which start_ipc fills
    // with the preparation request.
    auto running = start_ipc(KELVARO_IPC, {"--api-base", road.base, "capcut_prep_request", "-"},
                             road.prep_args(request_uuid, false).dump());
    ASSERT_TRUE(wait_until([&] { return road.job_folder() && std::filesystem::exists(*road.job_folder() / "job.json"); }));
    std::string lower = road.job_folder()->filename().string();
    std::string upper = crypto::ascii_upper(lower);
    int polls = 0;
    // Polls continue until result.json appears or 200 polls have run. Each round tries four
    // spellings of the job UUID.
    while (!std::filesystem::exists(*road.job_folder() / "result.json") && polls < 200) {
        for (const std::string& spelling : {lower, upper, "{" + upper + "}", "urn:uuid:" + lower}) {
            auto status = ipc(road.base, "capcut_prep_status", {{"jobUuid", spelling}});
            ASSERT_EQ(status.code, 0) << status.out;
            auto state = json::parse(status.out)["job"]["status"];
            // Once the outcome is written the job may already be settled by its own process.
            if (std::filesystem::exists(*road.job_folder() / "result.json")) break;
            EXPECT_EQ(state, "processing") << spelling;
            EXPECT_TRUE(road.to("/usage/settle-local.php").empty());
            ++polls;
        }
        // A round of polls is four processes: back to back they would starve the run they
        // watch on a small machine.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // At least one poll must have run while the job was still running, or the test would show
    // nothing.
    EXPECT_GT(polls, 0);
    auto finished = finish_ipc(running);
    ASSERT_EQ(finished.exit_code, 0) << finished.out;
    EXPECT_EQ(json::parse(finished.out)["job"]["status"], "completed");
    EXPECT_EQ(road.to("/usage/settle-local.php").size(), 1u);
}

// Every process that has the folder as its working folder or names it in its arguments.
std::vector<std::string> processes_using(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
        std::ifstream cmdline(entry.path() / "cmdline");
        std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if ((!error && cwd == folder) || args.find(folder.string()) != std::string::npos) found.push_back(name + " " + args);
    }
    return found;
}

// Runs once for each signal, with a new Road each time, so that each signal gets its own job
// folder and request UUID.
TEST(CapcutPrepIpc, a_stopped_run_leaves_no_process_and_is_refunded_by_the_next_poll) {
    for (int signal_number : {SIGTERM, SIGINT}) {
        Road road;
        std::string request_uuid = authorise(road, json::parse(ipc(road.base, "capcut_prep_request", road.prep_args(nullptr, true)).out));
        road.script_transcription();
        auto running = start_ipc(KELVARO_IPC, {"--api-base", road.base, "capcut_prep_request", "-"},
                                 road.prep_args(request_uuid, false).dump());
        // Mid-engine: the engine has started writing its log.
        ASSERT_TRUE(wait_until([&] { return road.job_folder() && std::filesystem::exists(*road.job_folder() / "input.json"); }));
        auto folder = *road.job_folder();
        ASSERT_TRUE(wait_until([&] { return !processes_using(folder).empty(); }));
        ::kill(running.pid, signal_number);
        auto stopped = finish_ipc(running);
        EXPECT_NE(stopped.exit_code, 0);
        // After the stop, every process tied to the job folder, deno included, must be gone within
        // 30 seconds.
        EXPECT_TRUE(wait_until([&] { return processes_using(folder).empty(); }, std::chrono::seconds(30)))
            << ::testing::PrintToString(processes_using(folder));
        // The stopped process leaves the job marked processing. Only the next status poll turns it
        // into a failure with the resume message.
        EXPECT_EQ(capcut::read_json_file(folder / "job.json")->at("status"), "processing");

        road.service->clear_requests();
        auto poll = ipc(road.base, "capcut_prep_status", {{"jobUuid", folder.filename().string()}});
        ASSERT_EQ(poll.code, 0) << poll.out;
        auto job = json::parse(poll.out)["job"];
        EXPECT_EQ(job["status"], "failed");
        EXPECT_EQ(job["error_message"], "Local preparation was interrupted. Select Prepare again to resume using saved transcripts.");
        ASSERT_EQ(road.to("/usage/settle-local.php").size(), 1u);
        // That poll settles the usage once with success false.
        EXPECT_EQ(road.to("/usage/settle-local.php")[0].json_body()["success"], false);
    }
}

}  // namespace
}  // namespace kelvaro::test
