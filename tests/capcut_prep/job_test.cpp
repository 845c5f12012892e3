// The preparation request in-process against the double: media selection, the quote, reuse,
// hostile records, the outcome and settlement, and the status poll's interrupted refund.
// Engine runs here use a fake deno written into the tool folder; the real engine runs in the
// kelvaro-ipc suite.
#include <gtest/gtest.h>

#include "capcut/prep/commands.h"
#include "capcut/prep/job_lock.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/prep_inputs.h"
#include "capcut/prep/prep_job.h"
#include "capcut/prep/settlement.h"
#include "capcut/prep/transcript.h"
#include "config/build_constants.h"
#include "prep_world.h"

namespace kelvaro::test {
namespace {

using namespace capcut;
using nlohmann::json;

// Runs the capcut preparation commands in-process against a PrepWorld that seeds asset records,
// caches transcripts, saves a production guide and scripts replies from a service double. Each
// test builds its own world. Calls go through run_command exactly as a caller would issue them.
// Assertions read three things back: the outcome text, the requests the double recorded, and files
// under the local store. Scripted replies must be queued before the command that meets them, and
// the settlement test relies on each queued reply answering one request in order. kSpokenBlueprint
// holds one scene with spoken text, which makes the selection checks demand a recording.
const json kSpokenBlueprint = {{"scenes", {{{"scene_number", 1}, {"spoken_text", "Hello there."}}}}};

// Dispatches capcut_prep_request through the full command table against the world's app, so tests
// exercise command lookup and argument handling rather than calling job code directly.
Outcome request(PrepWorld& world, const json& args) {
    return run_command(capcut_prep_commands(), world.app(), "capcut_prep_request", args);
}

// assetUuids keeps the given order and any duplicates, which the selection checks and the reuse
// key both depend on. A null requestUuid means no authorization, and a full request then refuses
// new transcription.
json request_args(const std::vector<std::string>& ids, bool quote_only, json request_uuid = nullptr) {
    return {{"productionGuideId", kGuideId}, {"assetUuids", ids}, {"quoteOnly", quote_only}, {"requestUuid", request_uuid}};
}

// A fake engine that writes a result with the given status and exits 0.
void fake_engine(PrepWorld& world, const std::string& status) {
    // The script prints one progress event to stdout, then writes result.json into the directory
    // it receives as its twelfth argument. The status is spliced into the printf text unescaped,
    // so it must not contain quotes.
    write_script(world.bin() / "deno",
                 "printf '{\"event\":\"progress\",\"message\":\"Working\"}\\n'\n"
                 "printf '{\"status\":\"" + status + "\",\"scenes\":[]}' > \"${12}/result.json\"\n");
}

// Sixty-four copies of one character, the length of a hex sha256: id_of('a') is "aaaa…a". Ids '9'
// and '0' are valid in form, but only '0' is ever seeded.
std::string id_of(char c) { return std::string(64, c); }

// Each case asks only for a quote, so a passing selection stops before any engine run. The
// expected text shows which check fires first. For example, four copies of one id give the count
// error rather than "Choose distinct recordings", so the count is checked before duplicates.
TEST(CapcutPrepJob, checks_the_media_selection_in_order) {
    // An active workspace whose narrator's full asset is 'a', with audio turned off. With this
    // plan, an empty selection passes and a silent picture is accepted beside a recording.
    const json plan_workspace = {{"active", true},
                                 {"speakers", {{"narrator", {{"full_asset", id_of('a')}}}}},
                                 {"audio_config", {{"mode", "none"}}},
                                 {"ui", {{"tab", 1}}}};
    // One selection scenario. extra becomes guide extra fields, platform and preferences are saved
    // only when set, guide_body is the guide's body, and ids are sent in order.
    struct Case {
        const char* name;
        std::map<std::string, json> extra;
        std::optional<std::string> platform;
        std::optional<json> preferences;
        json guide_body;
        std::vector<std::string> ids;
        std::string expected;  // "" when the request passes the checks
    } cases[] = {
        {"three recordings", {}, {}, {}, {{"x", 1}}, {id_of('a'), id_of('b'), id_of('c')}, ""},
        {"four recordings", {}, {}, {}, {{"x", 1}}, {id_of('a'), id_of('b'), id_of('c'), id_of('d')}, "Invalid local media selection"},
        {"four identical ids count first", {}, {}, {}, {{"x", 1}}, {id_of('a'), id_of('a'), id_of('a'), id_of('a')}, "Invalid local media selection"},
        {"two ids all_ai", {}, "heygen", {}, {{"x", 1}}, {id_of('a'), id_of('b')}, "Invalid local media selection"},
        {"HeyGen is not heygen", {}, "HeyGen", {}, {{"x", 1}}, {id_of('a'), id_of('b')}, ""},
        {"a number hides the guide's mode", {}, {}, json{{"footage_mode", 5}}, {{"footage_mode", "all_ai"}}, {id_of('a'), id_of('b')}, ""},
        {"unknown mode", {}, {}, json{{"footage_mode", "ALL_AI"}}, {{"x", 1}}, {id_of('a')}, "Invalid local media selection"},
        {"repeated id with a plan", {{"scene_workspace", plan_workspace}}, {}, {}, {{"x", 1}}, {id_of('a'), id_of('a')}, "Choose distinct recordings"},
        {"no asset with spoken text", {}, {}, {}, {{"x", 1}}, {}, "Select your finished recording or narration."},
        {"no asset with a plan", {{"scene_workspace", plan_workspace}}, {}, {}, {{"x", 1}}, {}, ""},
        {"an id that is no sha256", {}, {}, {}, {{"x", 1}}, {"ABC"}, kAssetIdText},
        {"a missing asset", {}, {}, {}, {{"x", 1}}, {id_of('9')}, "No such file or directory (os error 2)"},
        {"no video for record_myself", {}, {}, {}, {{"x", 1}}, {id_of('e')}, "A selected speech recording has no audio. Choose a speech recording or an explicit placeholder."},
        {"no video is fine for all_ai", {}, "heygen", {}, {{"x", 1}}, {id_of('e')}, ""},
        {"no duration", {}, {}, {}, {{"x", 1}}, {id_of('f')}, "Duration missing"},
        {"a silent picture outside speech with audio off", {{"scene_workspace", plan_workspace}}, {}, {}, {{"x", 1}}, {id_of('a'), id_of('0')}, ""},
    };
    // Every case gets a fresh world, so records, guides and recorded requests never leak between
    // cases.
    for (const auto& c : cases) {
        PrepWorld world(false);
        // Ids 'a' to 'd' are 2-second recordings with cached transcripts, so quoting them needs no
        // call to the service.
        for (char k : {'a', 'b', 'c', 'd'}) {
            world.seed_record(id_of(k), 2);
            world.cache_transcript(id_of(k), two_words());
        }
        // 'e' has audio but no video. It fails the record_myself check, yet passes when the
        // guide's platform is exactly "heygen".
        world.seed_record(id_of('e'), 2, {{"has_video", false}});
        world.cache_transcript(id_of('e'), two_words());
        // 'f' stores its duration as the string "2" rather than a number, which the checks report
        // as "Duration missing".
        world.seed_record(id_of('f'), 2, {{"duration_seconds", "2"}});
        // '0' is a zero-second image with neither audio nor video; the last case shows it is
        // accepted beside a plan whose audio is off.
        world.seed_record(id_of('0'), 0, {{"has_audio", false}, {"has_video", false}, {"has_image", true}});
        world.save_guide(kSpokenBlueprint, c.guide_body, c.extra, c.platform, c.preferences);
        auto outcome = request(world, request_args(c.ids, true));
        // An empty expected text means the selection must pass. Otherwise both the ok flag and the
        // exact message must match.
        if (c.expected.empty()) {
            EXPECT_TRUE(outcome.ok) << c.name << ": " << outcome;
        } else {
            EXPECT_EQ(outcome, (Outcome{false, c.expected})) << c.name;
        }
        // No case reaches quote.php. Failures stop before pricing, and passing selections hold
        // only recordings with cached transcripts, recordings without audio, or nothing.
        EXPECT_TRUE(world.requests_to("/video-prep/quote.php").empty()) << c.name;
    }
}

// media_plan normalises the scene workspace, and reuse_key hashes a request's inputs, so that two
// requests producing the same result share one job.
TEST(CapcutPrepJob, the_reuse_key_ignores_what_does_not_change_the_result) {
    LocalProductionGuide guide;
    // Fields the result does not depend on, such as ui, are set so the test can show they are
    // dropped from the plan.
    guide.extra_fields["scene_workspace"] = {{"active", true}, {"motion_prompts", {{"1", "pan"}}}, {"ui", 1}, {"assets", {1}}};
    auto plan = media_plan(guide);
    ASSERT_TRUE(plan.is_object());
    // The plan is rebuilt as an eleven-member object stamped version 1, and the workspace's ui
    // member does not survive.
    EXPECT_EQ(plan.size(), 11u);
    EXPECT_EQ(plan["version"], 1);
    EXPECT_FALSE(plan.contains("ui"));
    // reuse_key takes the guide id, the ordered asset ids, two JSON values and the plan, and
    // returns 64 characters, the length of a hex sha256.
    auto key = reuse_key("g", {"a", "b"}, json{{"x", 1}}, json{{"y", 1.50}}, plan);
    EXPECT_EQ(key.size(), 64u);
    auto other_prompts = plan;
    other_prompts["motion_prompts"] = {{"1", "zoom"}};
    // Changing motion prompts leaves the key unchanged. Writing 1.5 instead of 1.50 gives the same
    // JSON number, so it cannot change the key either.
    EXPECT_EQ(reuse_key("g", {"a", "b"}, json{{"x", 1}}, json{{"y", 1.5}}, other_prompts), key);
    // Swapping the asset order changes the key, so reuse requires the same order as well as the
    // same set.
    EXPECT_NE(reuse_key("g", {"b", "a"}, json{{"x", 1}}, json{{"y", 1.5}}, plan), key);

    // The string "true" is not the boolean true, so the workspace no longer counts as active and
    // no plan is produced.
    guide.extra_fields["scene_workspace"]["active"] = "true";
    EXPECT_TRUE(media_plan(guide).is_null());
}

TEST(CapcutPrepJob, quotes_only_uncached_recordings_and_keeps_transcripts_the_service_holds) {
    PrepWorld world(false);
    // 'a' has a local transcript, 'b' has none, and 'c' has none locally but the scripted quote
    // reply returns one for it.
    auto cached = world.seed_record(id_of('a'), 12);
    world.cache_transcript(cached, two_words());
    auto fresh = world.seed_record(id_of('b'), 12);
    auto known = world.seed_record(id_of('c'), 30);
    world.save_guide(kSpokenBlueprint);

    // The reply's cached list also names an id outside the selection with a null transcription;
    // the request must tolerate that entry.
    world.service->script("POST", "/video-prep/quote.php",
                          ScriptedReply::json(200, {{"quote", {{"required_credits", 1}}},
                                                    {"duration_seconds", 42.0},
                                                    {"assets", {1}},
                                                    {"new_asset_count", 1},
                                                    {"cached", {{{"asset_sha256", known}, {"transcription", {{"words", two_words()}}}},
                                                                {{"asset_sha256", id_of('9')}, {"transcription", nullptr}}}}}));
    auto quote = request(world, request_args({cached, fresh, known}, true));
    ASSERT_TRUE(quote.ok) << quote;
    // The service's members pass through, with billing_version 2, storage_mode and
    // cached_asset_count added. The count is 2: 'a' cached locally plus 'c' handed back by the
    // service. Keys come out sorted.
    EXPECT_EQ(quote.text,
              R"({"assets":[1],"billing_version":2,"cached_asset_count":2,"duration_seconds":42.0,"new_asset_count":1,)"
              R"("ok":true,"quote":{"required_credits":1},"storage_mode":"local"})");
    auto sent = world.requests_to("/video-prep/quote.php");
    ASSERT_EQ(sent.size(), 1u);
    // Only recordings without a local transcript are priced, each with its duration as a float.
    // 'a' is left out, but 'c' is still sent because its transcript only arrives in the reply.
    EXPECT_EQ(sent[0].body, R"({"assets":[{"asset_sha256":")" + fresh + R"(","duration_seconds":12.0},{"asset_sha256":")" +
                                known + R"(","duration_seconds":30.0}]})");
    // The session token is sent as a bearer credential on the quote call.
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer token-1");
    // The transcript the service returned for 'c' is saved under the asset's folder, so later
    // requests find it cached.
    EXPECT_TRUE(std::filesystem::exists(world.asset_dir(known) / "words-whisper-1.json"));

    // Without a request uuid, priced transcription is refused; a bad one is refused after the quote.
    EXPECT_EQ(request(world, request_args({fresh}, false)),
              (Outcome{false, "New transcription requires Video Prep authorization."}));
    // The request uuid's form is checked only after pricing, which is why this refusal differs
    // from the missing-uuid one.
    EXPECT_EQ(request(world, request_args({fresh}, false, "not-a-uuid")), (Outcome{false, "Invalid authorization"}));

    // Everything cached: no request and no session needed.
    clear_session_token(world.app());
    world.service->clear_requests();
    auto free = request(world, request_args({cached, known}, true));
    // The all-cached quote is built locally with zero quantity, zero credits and an integer zero
    // duration, and no assets are listed.
    EXPECT_EQ(free.text,
              R"({"assets":[],"billing_version":2,"cached_asset_count":2,"duration_seconds":0,"new_asset_count":0,)"
              R"("ok":true,"quote":{"quantity":0,"required_credits":0},"storage_mode":"local"})");
    EXPECT_TRUE(world.service->requests().empty());
}

TEST(CapcutPrepJob, refuses_quotes_it_cannot_use) {
    PrepWorld world(false);
    auto a = world.seed_record(id_of('a'), 2);
    auto b = world.seed_record(id_of('b'), 2);
    world.save_guide(kSpokenBlueprint);
    // A JSON array is valid JSON but not an object, so the quote is refused outright.
    world.service->script("POST", "/video-prep/quote.php", ScriptedReply::json(200, json::array({1})));
    EXPECT_EQ(request(world, request_args({a}, true)), (Outcome{false, "The service's quote is not a JSON object."}));
    // The first transcript handed back is stored; the one with an end past the recording fails.
    json late = two_words();
    // The second word now ends at 2.6 s, past the end of the 2-second recording.
    late[1]["end"] = 2.6;
    world.service->script("POST", "/video-prep/quote.php",
                          ScriptedReply::json(200, {{"cached", {{{"asset_sha256", a}, {"transcription", {{"words", two_words()}}}},
                                                                {{"asset_sha256", b}, {"transcription", {{"words", late}}}}}}}));
    // One bad transcript fails the whole request, even though the other transcript was valid.
    EXPECT_EQ(request(world, request_args({a, b}, true)),
              (Outcome{false, "The saved transcript has invalid timing. Contact support before processing this recording again."}));
    // The transcript stored for 'a' before 'b' was rejected is not rolled back.
    EXPECT_TRUE(std::filesystem::exists(world.asset_dir(a) / "words-whisper-1.json"));
    EXPECT_FALSE(std::filesystem::exists(world.asset_dir(b) / "words-whisper-1.json"));
}

TEST(CapcutPrepJob, an_identical_request_gets_the_earlier_job_and_a_fresh_authorisation_back) {
    // The default world lets the fake engine run, unlike the PrepWorld(false) worlds that only
    // quote.
    PrepWorld world;
    fake_engine(world, "ready");
    auto clip = make_temp_dir("clip") / "take.mp4";
    make_clip(clip, 2);
    auto id = world.seed_asset(clip, 2);
    world.cache_transcript(id, two_words());
    world.save_guide(kSpokenBlueprint);

    // No request uuid is needed here: the transcript is cached, so the job completes without
    // billing.
    auto first = request(world, request_args({id}, false));
    ASSERT_TRUE(first.ok) << first;
    auto job = json::parse(first.text)["job"];
    EXPECT_EQ(job["status"], "completed");
    EXPECT_EQ(job["billing_required"], false);
    EXPECT_TRUE(world.service->requests().empty());  // cached transcript, no billing

    // For each repeat: whether it is quote-only, the request uuid it carries, and how many refund
    // settlements it should trigger.
    struct {
        bool quote_only;
        json request_uuid;
        std::size_t refunds;
    } cases[] = {{true, nullptr, 0}, {false, nullptr, 0}, {false, "", 0}, {true, "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b", 0},
                 {false, "6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B", 1}};
    // Every identical repeat returns the earlier job unchanged, marked reused. Only a full request
    // with a well-formed uuid settles that uuid as a refund, because the earlier job needs no new
    // charge. Upper-case uuids are accepted, while an empty string or a quote-only repeat sends
    // nothing.
    for (const auto& c : cases) {
        world.service->clear_requests();
        auto again = request(world, request_args({id}, c.quote_only, c.request_uuid));
        ASSERT_TRUE(again.ok) << again;
        auto answer = json::parse(again.text);
        EXPECT_EQ(answer["reused"], true);
        EXPECT_EQ(answer["job"], job);
        auto refunds = world.requests_to("/usage/settle-local.php");
        ASSERT_EQ(refunds.size(), c.refunds) << c.request_uuid;
        if (c.refunds) {
            // The refund carries the uuid exactly as sent, upper case included.
            EXPECT_EQ(refunds[0].body, R"({"error_code":"local_video_prep_incomplete","request_uuid":")" +
                                           c.request_uuid.get<std::string>() + R"(","success":false})");
        }
        // The refund, when present, is the only request made, so a repeat never quotes or uploads.
        EXPECT_EQ(world.service->requests().size(), c.refunds);
    }
}

TEST(CapcutPrepJob, refuses_hostile_records_before_ffmpeg_or_an_upload_sees_them) {
    PrepWorld world;
    fake_engine(world, "ready");
    // ffmpeg is replaced by a wrapper that appends its arguments to a log and then runs the system
    // ffmpeg. The log appearing would prove some hostile path reached ffmpeg.
    auto ffmpeg_log = world.bin() / "ffmpeg.log";
    std::filesystem::remove(world.bin() / "ffmpeg");
    write_script(world.bin() / "ffmpeg", "echo \"$@\" >> '" + ffmpeg_log.string() + "'\nexec /usr/bin/ffmpeg \"$@\"\n");
    auto clip = make_temp_dir("clip") / "take.mp4";
    make_clip(clip, 2);
    auto good = world.seed_asset(clip, 2);
    auto other = world.seed_record(id_of('b'), 2);
    auto outside = make_temp_dir("outside") / "secret.mp4";
    make_clip(outside, 2);
    // A symlink inside the good asset's folder points at a clip outside the store, to show that
    // path checks follow links.
    std::filesystem::create_symlink(outside, world.asset_dir(good) / "link.mp4");
    world.save_guide(kSpokenBlueprint);

    struct {
        const char* name;
        json record;  // members replacing the good asset's
        std::string expected;
    } cases[] = {
        {"another asset's id", {{"asset_uuid", other}}, "Recording hash missing"},
        {"a relative path", {{"path", "source.mp4"}}, "Local recording path missing"},
        {"a path outside the store", {{"path", outside.string()}}, "Local recording path missing"},
        {"another asset's folder", {{"path", (world.asset_dir(other) / "source.mp4").string()}}, "Local recording path missing"},
        {"a link leading out", {{"path", (world.asset_dir(good) / "link.mp4").string()}}, "Local recording path missing"},
        {"a URL", {{"path", "http://127.0.0.1:9/x.mp4"}}, "Local recording path missing"},
        {"no path", {{"path", 5}}, "Local recording path missing"},
    };
    // Each case starts from the untouched record and overwrites only its listed members, so every
    // case tests exactly one hostile member.
    const auto record_path = world.asset_dir(good) / "asset.json";
    const auto original = *read_json_file(record_path);
    for (const auto& c : cases) {
        auto changed = original;
        for (const auto& [key, value] : c.record.items()) changed[key] = value;
        ASSERT_TRUE(write_json_atomically(record_path, changed).has_value());
        world.service->clear_requests();
        // The good asset has no cached transcript, so without the path checks this full request
        // would extract audio and upload it.
        auto outcome = request(world, request_args({good}, false, "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
        // A record whose asset_uuid differs from its folder's id is refused as a request error
        // before any job exists. Every path problem instead yields a failed job that is refunded.
        if (c.expected == "Recording hash missing") {
            EXPECT_EQ(outcome, (Outcome{false, c.expected})) << c.name;
        } else {
            ASSERT_TRUE(outcome.ok) << c.name << ": " << outcome;
            auto job = json::parse(outcome.text)["job"];
            EXPECT_EQ(job["status"], "failed") << c.name;
            EXPECT_EQ(job["error_message"], c.expected) << c.name;
            // Refunded, nothing uploaded.
            EXPECT_EQ(world.requests_to("/usage/settle-local.php").size(), 1u) << c.name;
        }
        // No case, whether refused or failed, uploads audio or invokes ffmpeg.
        EXPECT_TRUE(world.requests_to("/video-prep/audio.php").empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(ffmpeg_log)) << c.name;
    }

    // A cache entry naming "../../x" ends the request with the id text.
    auto key_files = names_beginning(world.local() / "cache", "");
    ASSERT_FALSE(key_files.empty());
    for (const auto& name : key_files)
        ASSERT_TRUE(write_json_atomically(world.local() / "cache" / name, json{{"job_uuid", "../../x"}}).has_value());
    // The record is restored so that only the cache entry is hostile in this last request.
    ASSERT_TRUE(write_json_atomically(record_path, original).has_value());
    EXPECT_EQ(request(world, request_args({good}, false, "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b")),
              (Outcome{false, kInvalidJobIdText}));
}

TEST(CapcutPrepJob, records_each_outcome_and_settles_it) {
    struct {
        const char* name;
        std::string engine;  // result status, or "" for an engine that fails
        std::optional<ScriptedReply> settle;
        std::string status;
        json error_message;
    } cases[] = {
        {"ready and charged", "ready", std::nullopt, "completed", nullptr},
        {"ready and refunded by the service", "ready", ScriptedReply::json(200, {{"usage", {{"status", "refunded"}}}}), "failed",
         "This authorization was cancelled. Prepare again to obtain a new authorization."},
        {"speech missing", "needs_recording", std::nullopt, "needs_recording", nullptr},
        {"engine failure", "", std::nullopt, "failed", "Local project preparation failed: boom\n"},
        {"service down at settlement", "ready", ScriptedReply::dropped(), "settlement_pending", ""},
    };
    for (const auto& c : cases) {
        PrepWorld world;
        // An empty engine means a script that writes "boom" to stderr and exits 1. The job's
        // message carries that stderr text, trailing newline included.
        if (c.engine.empty())
            write_script(world.bin() / "deno", "echo boom >&2\nexit 1\n");
        else
            fake_engine(world, c.engine);
        auto clip = make_temp_dir("clip") / "take.mp4";
        make_clip(clip, 2);
        auto id = world.seed_asset(clip, 2);
        world.cache_transcript(id, two_words());
        world.save_guide(kSpokenBlueprint);
        // Cases without a scripted settlement get the double's default reply, which the "ready and
        // charged" case shows is accepted as a charge.
        if (c.settle) world.service->script("POST", "/usage/settle-local.php", *c.settle);
        auto outcome = request(world, request_args({id}, false, "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
        ASSERT_TRUE(outcome.ok) << c.name << ": " << outcome;
        auto job = json::parse(outcome.text)["job"];
        EXPECT_EQ(job["status"], c.status) << c.name;
        // An empty-string error marks the pending-settlement case, whose message ends in network
        // detail, so only the fixed prefix is compared.
        if (c.error_message == "") {
            EXPECT_TRUE(job["error_message"].get<std::string>().starts_with(
                "Local processing is saved. Waiting for billing confirmation: "))
                << c.name << job.dump();
        } else {
            EXPECT_EQ(job["error_message"], c.error_message) << c.name;
        }
        auto settled = world.requests_to("/usage/settle-local.php");
        ASSERT_EQ(settled.size(), 1u) << c.name;
        // Only a ready result is charged. Both needs_recording and an engine failure are settled
        // as incomplete, which refunds them.
        bool charge = c.engine == "ready";
        EXPECT_EQ(settled[0].json_body(),
                  (json{{"error_code", charge ? json(nullptr) : json("local_video_prep_incomplete")},
                        {"request_uuid", "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"},
                        {"success", charge}}))
            << c.name;
        // The stored record is the answered one.
        auto stored = read_json_file(*local_job_file(world.app(), job["job_uuid"].get<std::string>()));
        EXPECT_EQ(*stored, job) << c.name;
    }
}

// A recording without a cached transcript, through real ffmpeg extraction to the double's upload.
struct UncachedRun {
    // Each UncachedRun builds its own world with the fake engine installed.
    PrepWorld world;
    std::string id;
    // The clip is seeded without a cached transcript, so every prepare extracts audio with ffmpeg
    // and uploads it to the double.
    UncachedRun() {
        fake_engine(world, "ready");
        auto clip = make_temp_dir("clip") / "take.mp4";
        make_clip(clip, 2);
        id = world.seed_asset(clip, 2);
        world.save_guide(kSpokenBlueprint);
    }
    // Returns a null JSON value when the command fails, after the failure has already been
    // recorded by EXPECT_TRUE.
    json prepare() {
        auto outcome = request(world, request_args({id}, false, "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
        EXPECT_TRUE(outcome.ok) << outcome;
        return outcome.ok ? json::parse(outcome.text)["job"] : json();
    }
    // Polls capcut_prep_status with the job's own uuid; this is the path that retries pending
    // settlements.
    json poll(const json& job) {
        auto answer = run_command(capcut_prep_commands(), world.app(), "capcut_prep_status", {{"jobUuid", job["job_uuid"]}});
        EXPECT_TRUE(answer.ok) << answer;
        return answer.ok ? json::parse(answer.text)["job"] : json();
    }
    // Settlement bodies in the order they were sent, including those whose replies were dropped.
    std::vector<json> settlements() const {
        std::vector<json> bodies;
        for (const auto& sent : world.requests_to("/usage/settle-local.php")) bodies.push_back(sent.json_body());
        return bodies;
    }
};

// The incomplete-settlement body used for refunds, and the matching charge body below, both for
// the uuid every UncachedRun sends.
const json kRefund = {{"error_code", "local_video_prep_incomplete"}, {"request_uuid", "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"}, {"success", false}};
const json kCharge = {{"error_code", nullptr}, {"request_uuid", "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"}, {"success", true}};

TEST(CapcutPrepJob, a_failed_transcription_is_refunded_and_leaves_no_audio_or_transcript) {
    struct {
        const char* name;
        ScriptedReply reply;
        std::string error;  // a trailing '*' matches any rest
    } cases[] = {
        {"a message", ScriptedReply::json(500, {{"error", "busy"}, {"message", "Transcription is busy."}}), "Transcription is busy."},
        {"an error code only", ScriptedReply::json(402, {{"error", "Quota"}}), "Quota"},
        {"a message that is not text", ScriptedReply::json(400, {{"message", 42}, {"error", "Quota"}}), "Audio transcription failed"},
        {"an empty error object", ScriptedReply::json(503, json::object()), "Audio transcription failed"},
        {"an HTML error page", ScriptedReply::text(502, "<html>down</html>"), "HTTP 502 Bad Gateway: <html>down</html>"},
        {"a reply without a transcription", ScriptedReply::json(200, {{"ok", true}}), "Transcription word timestamps missing"},
        {"a word beyond the recording",
         ScriptedReply::json(200, {{"transcription", {{"words", {{{"word", "late"}, {"start", 1.0}, {"end", 2.6}}}}}}}),
         "Invalid narration timestamps. Retry transcription."},
        {"the connection dropped", ScriptedReply::dropped(), "Network error: *"},
    };
    // Each case gets a new run, so no audio, transcript or cache entry carries over from an
    // earlier case.
    for (const auto& c : cases) {
        UncachedRun run;
        run.world.service->script("POST", "/video-prep/audio.php", c.reply);
        auto job = run.prepare();
        EXPECT_EQ(job["status"], "failed") << c.name;
        // A missing or non-string message becomes empty, so the comparison reports a mismatch
        // instead of throwing.
        std::string message = job["error_message"].is_string() ? job["error_message"].get<std::string>() : "";
        // A trailing '*' switches to a prefix match for messages with variable tails, such as
        // network errors.
        if (c.error.ends_with('*'))
            EXPECT_TRUE(message.starts_with(c.error.substr(0, c.error.size() - 1))) << c.name << ": " << message;
        else
            EXPECT_EQ(message, c.error) << c.name;
        // The upload is tried exactly once, with no retry after a failure.
        EXPECT_EQ(run.world.requests_to("/video-prep/audio.php").size(), 1u) << c.name;
        EXPECT_EQ(run.settlements(), std::vector<json>{kRefund}) << c.name;
        // No MP3 is left and nothing was cached, so the next preparation transcribes again.
        EXPECT_TRUE(names_beginning(run.world.asset_dir(run.id), "transcription-").empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(run.world.asset_dir(run.id) / "words-whisper-1.json")) << c.name;
    }
}

TEST(CapcutPrepJob, settlements_missed_while_the_service_is_down_are_made_by_the_next_poll) {
    // The fixed prefix of the pending message; what follows comes from the dropped connection.
    const std::string saved = "Local processing is saved. Waiting for billing confirmation: Network error: ";
    {
        // Down at the settlement only: the prepared project waits, then is charged once.
        UncachedRun run;
        // Only the first settlement call is dropped; later calls get the default accepting reply.
        run.world.service->script("POST", "/usage/settle-local.php", ScriptedReply::dropped());
        auto job = run.prepare();
        EXPECT_EQ(job["status"], "settlement_pending");
        EXPECT_TRUE(job["error_message"].get<std::string>().starts_with(saved)) << job.dump();
        // The poll retries the charge, which is accepted, and the job becomes completed with its
        // message cleared.
        auto back = run.poll(job);
        EXPECT_EQ(back["status"], "completed");
        EXPECT_EQ(back["error_message"], nullptr);
        // A completed job is final, so polling it again sends nothing and returns the same record.
        EXPECT_EQ(run.poll(job), back);
        // Two charges appear: the dropped one from the preparation and the accepted one from the
        // first poll.
        EXPECT_EQ(run.settlements(), (std::vector<json>{kCharge, kCharge}));
    }
    {
        // Down from the upload on: the failed run's refund waits, then is made once.
        UncachedRun run;
        // The upload and two settlement calls are dropped, covering the preparation's refund and
        // the first poll's retry.
        run.world.service->script("POST", "/video-prep/audio.php", ScriptedReply::dropped());
        run.world.service->script("POST", "/usage/settle-local.php", ScriptedReply::dropped());
        run.world.service->script("POST", "/usage/settle-local.php", ScriptedReply::dropped());
        auto job = run.prepare();
        // failure_status keeps the status the job takes once its refund goes through.
        EXPECT_EQ(job["status"], "refund_pending");
        EXPECT_EQ(job["failure_status"], "failed");
        EXPECT_TRUE(job["error_message"].get<std::string>().starts_with(saved)) << job.dump();
        EXPECT_EQ(run.poll(job)["status"], "refund_pending") << "still down";
        auto back = run.poll(job);
        // Once the refund is accepted, the job takes its stored failure status and keeps the
        // earlier message.
        EXPECT_EQ(back["status"], "failed");
        EXPECT_EQ(back["error_message"], job["error_message"]);
        EXPECT_EQ(run.poll(job), back);
        // Three refund bodies appear: two dropped, then one accepted, with none after the job
        // became final.
        EXPECT_EQ(run.settlements(), (std::vector<json>{kRefund, kRefund, kRefund}));
        // The upload is tried again by the next preparation: nothing was cached.
        EXPECT_FALSE(std::filesystem::exists(run.world.asset_dir(run.id) / "words-whisper-1.json"));
    }
}

TEST(CapcutPrepJob, a_missing_ffmpeg_fails_the_job_with_the_tool_text_and_refunds_it) {
    // Whether or not a transcript is cached, the missing tool is reported the same way, so ffmpeg
    // is needed even when no upload would happen.
    for (bool cached : {false, true}) {
        UncachedRun run;
        // Deleting the bundled ffmpeg from the tool folder triggers the missing-tool failure.
        std::filesystem::remove(run.world.bin() / "ffmpeg");
        if (cached) run.world.cache_transcript(run.id, two_words());
        auto job = run.prepare();
        EXPECT_EQ(job["status"], "failed") << cached;
        EXPECT_EQ(job["error_message"], "Bundled ffmpeg was not found. Reinstall Kelvaro.") << cached;
        // The uncached run stops before uploading, so no audio reaches the service.
        EXPECT_TRUE(run.world.requests_to("/video-prep/audio.php").empty()) << cached;
        EXPECT_EQ(run.settlements(), std::vector<json>{kRefund}) << cached;
        // The engine never ran.
        EXPECT_FALSE(std::filesystem::exists(run.world.local() / "jobs" / job["job_uuid"].get<std::string>() / "result.json"));
    }
}

// Calls reconcile_local_job directly on records in each status and counts the settlement calls
// each one sends.
TEST(CapcutPrepJob, reconciles_each_state_once) {
    struct {
        json record;
        std::optional<ScriptedReply> reply;
        json status;
        bool sent;
    } cases[] = {
        {{{"status", "prepared"}, {"billing_required", false}}, {}, "completed", false},
        {{{"status", "refund_pending"}, {"billing_required", false}}, {}, nullptr, false},
        {{{"status", "refund_pending"}, {"billing_required", true}, {"failure_status", "needs_recording"}}, {}, "needs_recording", true},
        {{{"status", "settlement_pending"}, {"billing_required", true}}, ScriptedReply::json(200, json::object()), "completed", true},
        {{{"status", "completed"}, {"billing_required", true}}, {}, "completed", false},
        {{{"status", "processing"}, {"billing_required", true}}, {}, "processing", false},
        {{{"status", "failed"}, {"billing_required", true}}, {}, "failed", false},
    };
    // A fresh world per record, with no session configuration needed beyond the default.
    for (const auto& c : cases) {
        PrepWorld world(false);
        auto record = c.record;
        record["job_uuid"] = "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
        record["request_uuid"] = "r-1";
        // An unrelated member shows that reconciliation keeps fields it does not know.
        record["extra"] = "kept";
        if (c.reply) world.service->script("POST", "/usage/settle-local.php", *c.reply);
        // The cases show which records send a settlement call. A prepared record without billing
        // becomes completed without one. A refund_pending record with billing settles and takes
        // its failure_status. A billed settlement_pending record is charged and completed. Records
        // already completed, processing or failed are left as they are, and no call is sent.
        auto settled = reconcile_local_job(world.app(), record);
        ASSERT_TRUE(settled.has_value()) << record.dump() << settled.error();
        EXPECT_EQ((*settled)["status"], c.status) << record.dump();
        EXPECT_EQ((*settled)["extra"], "kept");
        EXPECT_EQ(world.requests_to("/usage/settle-local.php").size(), c.sent ? 1u : 0u) << record.dump();
    }
    PrepWorld world(false);
    // A non-string request uuid on a prepared record is refused as a missing authorization.
    EXPECT_EQ(reconcile_local_job(world.app(), {{"status", "prepared"}, {"request_uuid", 5}}).error(), "Local authorization missing");
    // Without a job uuid, the record is refused as a missing job.
    EXPECT_EQ(reconcile_local_job(world.app(), {{"status", "prepared"}, {"billing_required", false}}).error(), "Local job missing");
}

TEST(CapcutPrepJob, a_poll_refunds_a_processing_job_only_when_no_one_runs_it) {
    PrepWorld world(false);
    const std::string id = "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
    // Resolves the job's file path from its uuid; the lock below is taken on the folder holding
    // that file.
    auto path = *local_job_file(world.app(), id);
    // A billed job still marked processing, with an unknown member that must survive
    // reconciliation.
    json record{{"job_uuid", id},      {"status", "processing"}, {"billing_required", true},
                {"request_uuid", "r-1"}, {"result", nullptr},     {"error_message", nullptr}, {"unknown", 1}};
    ASSERT_TRUE(write_json_atomically(path, record).has_value());
    auto poll = [&](const std::string& spelling) {
        return run_command(capcut_prep_commands(), world.app(), "capcut_prep_status", {{"jobUuid", spelling}});
    };
    {
        // Held by another job: every spelling leaves it running, and nothing is sent.
        auto lock = JobLock::try_acquire(path.parent_path());
        ASSERT_TRUE(lock && *lock);
        // Lower case, upper case, braces, the urn prefix and the unhyphenated form all resolve to
        // the same job file.
        for (std::string spelling : {id, std::string("6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B"), "{" + id + "}", "urn:uuid:" + id,
                                     std::string("6f1c2a7e3b4d4e5f8a9b0c1d2e3f4a5b")}) {
            auto answer = poll(spelling);
            ASSERT_TRUE(answer.ok) << answer;
            EXPECT_EQ(json::parse(answer.text)["job"]["status"], "processing") << spelling;
        }
        EXPECT_TRUE(world.service->requests().empty());
    }
    // The lock is released at the end of the block above, so this poll finds no runner, fails the
    // job and refunds it.
    auto answer = poll(id);
    ASSERT_TRUE(answer.ok) << answer;
    auto job = json::parse(answer.text)["job"];
    EXPECT_EQ(job["status"], "failed");
    EXPECT_EQ(job["error_message"], "Local preparation was interrupted. Select Prepare again to resume using saved transcripts.");
    // Members the code does not know are carried through into the rewritten record.
    EXPECT_EQ(job["unknown"], 1);
    EXPECT_EQ(world.requests_to("/usage/settle-local.php").size(), 1u);
    // Final: a later poll sends nothing.
    ASSERT_TRUE(poll(id).ok);
    EXPECT_EQ(world.requests_to("/usage/settle-local.php").size(), 1u);
    // Text that is not a uuid in any accepted spelling is refused before the file system is
    // touched.
    EXPECT_EQ(poll("nope"), (Outcome{false, kInvalidJobIdText}));
    // A well-formed uuid with no job file surfaces the operating system's not-found text.
    EXPECT_EQ(poll("7f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"), (Outcome{false, "No such file or directory (os error 2)"}));
}

TEST(CapcutPrepJob, a_record_written_by_the_earlier_writer_is_settled_and_rewritten_byte_for_byte) {
    PrepWorld world(false);
    const std::string id = "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
    auto path = *local_job_file(world.app(), id);
    // A prepared job without an authorisation, as the earlier writer stored it.
    auto stored = [&](const std::string& status) {
        return "{\n  \"billing_required\": false,\n  \"created_at\": \"2026-12-01T10:00:00.5+00:00\",\n"
               "  \"error_message\": null,\n  \"failure_status\": \"needs_recording\",\n"
               "  \"footage_mode\": \"record_myself\",\n  \"job_uuid\": \"" + id + "\",\n"
               "  \"production_guide_id\": \"guide-1\",\n  \"request_uuid\": \"\",\n"
               "  \"result\": {\n    \"duration\": 2,\n    \"status\": \"ready\"\n  },\n"
               "  \"status\": \"" + status + "\",\n  \"storage_mode\": \"local\"\n}";
    };
    std::filesystem::create_directories(path.parent_path());
    write_file(path, stored("prepared"));
    auto answer = run_command(capcut_prep_commands(), world.app(), "capcut_prep_status", {{"jobUuid", id}});
    ASSERT_TRUE(answer.ok) << answer;
    // Only the status changes, from prepared to completed. Every other member, including the
    // timestamp's text, comes back as stored.
    EXPECT_EQ(json::parse(answer.text)["job"], json::parse(stored("completed")));
    // The file is rewritten in the same layout, so the bytes match the expected text exactly.
    EXPECT_EQ(read_file(path), stored("completed"));
    // Without billing, settling the record needs no call to the service.
    EXPECT_TRUE(world.service->requests().empty());
}

TEST(CapcutPrepJob, authorises_and_cancels_with_exact_requests) {
    PrepWorld world(false);
    auto run = [&](const char* name, const json& args) { return run_command(capcut_prep_commands(), world.app(), name, args); };
    // Two authorizations, the second with an assets member, to compare the pricing metadata they
    // produce.
    auto first = run("capcut_authorize_prep", {{"durationSeconds", 12}});
    auto second = run("capcut_authorize_prep", {{"durationSeconds", 12}, {"assets", json::array()}});
    ASSERT_TRUE(first.ok && second.ok) << first << second;
    auto sent = world.requests_to("/usage/authorize.php");
    ASSERT_EQ(sent.size(), 2u);
    auto one = json::parse(first.text), two = json::parse(second.text);
    // The request uuid in the body is generated locally and returned in the answer. Keys are
    // sorted and the duration is sent as a float.
    EXPECT_EQ(sent[0].body, R"({"ai_model":"whisper-1","ai_provider":"openai","app_version":")" + std::string(config::kVersion) +
                                R"(","operation_type":"video_prep","pricing_metadata":{"duration_seconds":12.0},"request_uuid":")" +
                                one["request_uuid"].get<std::string>() + R"("})");
    // Sending assets, even an empty list, adds the assets and billing_version 2 to the pricing
    // metadata.
    EXPECT_NE(sent[1].body.find(R"("pricing_metadata":{"assets":[],"billing_version":2,"duration_seconds":12.0})"), std::string::npos);
    EXPECT_NE(one["request_uuid"], two["request_uuid"]);
    // The nested authorization echoes the uuid generated for this call.
    EXPECT_EQ(one["authorization"]["authorization"]["request_uuid"], one["request_uuid"]);

    // Cancellation does not check that the request uuid is a uuid; any text is sent as an
    // incomplete settlement.
    auto cancelled = run("capcut_cancel_prep", {{"requestUuid", "any text"}});
    EXPECT_EQ(cancelled, (Outcome{true, R"({"ok":true,"settled":true})"}));
    EXPECT_EQ(world.requests_to("/usage/settle-local.php")[0].body,
              R"({"error_code":"local_video_prep_incomplete","request_uuid":"any text","success":false})");
    clear_session_token(world.app());
    // Without a session, the cancellation is refused with the no-session text instead of being
    // sent.
    EXPECT_EQ(run("capcut_cancel_prep", {{"requestUuid", "x"}}), (Outcome{false, kNoSessionText}));
}

}  // namespace
}  // namespace kelvaro::test
