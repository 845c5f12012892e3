/*
 * Runs one preparation request end to end. resolve_inputs loads the guide, its Blueprint and the
 * assets and checks the selection. reusable_job then answers from the cache entry named by the
 * reuse key; otherwise transcription_quote prices the transcripts that are not yet cached. Unless
 * the request is quote-only, it takes the job's lock and running-set membership, writes a
 * processing record and the cache entry, runs the local preparation, writes the outcome, releases
 * both and settles.
 */
#include "capcut/prep/prep_job.h"

#include <set>

#include "account/api_request.h"
#include "account/session_token.h"
#include "capcut/prep/job_lock.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_asset.h"
#include "capcut/prep/local_preparation.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/prep_inputs.h"
#include "capcut/prep/running_jobs.h"
#include "capcut/prep/settlement.h"
#include "capcut/prep/transcript.h"
#include "platform/process/child_process.h"
#include "production/blueprint_store.h"
#include "production/guide_store.h"
#include "records/local_prep_job.h"
#include "records/prep_cache_entry.h"
#include "util/crypto/uuid.h"
#include "util/fs/create_dirs.h"
#include "util/json/member.h"
#include "util/time/rfc3339.h"

namespace kelvaro::capcut {

namespace {

constexpr const char* kSelectionText = "Invalid local media selection";

// What the first half works out; the second half and local processing use it.
struct JobInputs {
    nlohmann::json guide;
    nlohmann::json blueprint;
    nlohmann::json plan;
    // True only when the guide has an active scene workspace; it changes the selection limits and
    // which assets count as speech.
    bool plan_in_use = false;
    std::string mode;
    std::set<std::string> speech_assets;
    std::vector<nlohmann::json> assets;
    // Path <capcut-local>/cache/<reuse key>.json of the entry that names the job these inputs last
    // started.
    std::filesystem::path cache_path;
};

Result<nlohmann::json> blueprint_context(const App& app, const LocalProductionGuide& guide) {
    // A stored Blueprint with the guide's id is preferred over the copy kept in the guide's
    // _blueprint_record.
    for (const auto& blueprint : load_local_blueprints(app))
        if (blueprint.blueprint_id == guide.blueprint_id) return blueprint.blueprint;
    auto record = guide.extra_fields.find("_blueprint_record");
    if (record != guide.extra_fields.end() && record->second.is_object() && record->second.contains("blueprint"))
        return record->second["blueprint"];
    return fail("Blueprint context missing");
}

Result<JobInputs> resolve_inputs(const App& app, const PrepRequest& request) {
    std::optional<LocalProductionGuide> guide;
    for (auto& stored : load_local_production_guides(app)) {
        if (stored.production_guide_id == request.production_guide_id) {
            guide = std::move(stored);
            break;
        }
    }
    if (!guide) return fail("Production guide not found");
    JobInputs inputs;
    inputs.guide = guide->guide;
    inputs.blueprint = TRY(blueprint_context(app, *guide));
    inputs.plan = media_plan(*guide);
    inputs.plan_in_use = inputs.plan.is_object();
    inputs.mode = TRY(footage_mode(*guide));

    const auto& ids = request.asset_uuids;
    if (ids.size() > 300) return fail(kSelectionText);
    // Without a plan, at most three recordings are allowed, and at most one in all_ai mode: two
    // ids fail under all_ai but pass under record_myself. With a plan, only the 300 cap applies.
    if (!inputs.plan_in_use && (ids.size() > 3 || (inputs.mode == "all_ai" && ids.size() >= 2))) return fail(kSelectionText);
    // Duplicates show as a smaller set than list: ["a","a"] gives 1 against 2.
    if (std::set<std::string>(ids.begin(), ids.end()).size() != ids.size()) return fail("Choose distinct recordings");
    inputs.speech_assets = speech_asset_set(inputs.plan);

    for (const auto& id : ids) {
        auto asset = TRY(load_local_asset(app, id));
        // Without a plan every selected asset is speech; with one, only the ids the plan names for
        // speech are.
        bool speech = !inputs.plan_in_use || inputs.speech_assets.count(id);
        bool needs_video = !inputs.plan_in_use && inputs.mode == "record_myself";
        if ((speech && !json::member_is(asset, "has_audio", true)) ||
            (needs_video && !json::member_is(asset, "has_video", true)))
            return fail("A selected speech recording has no audio. Choose a speech recording or an explicit placeholder.");
        if (!json::number_member(asset, "duration_seconds")) return fail("Duration missing");
        inputs.assets.push_back(std::move(asset));
    }
    // A Blueprint with speech and no plan needs at least one recording; with a plan, an empty
    // selection is accepted.
    if (has_spoken_text(inputs.blueprint) && !inputs.plan_in_use && inputs.assets.empty())
        return fail("Select your finished recording or narration.");

    auto key = reuse_key(request.production_guide_id, ids, inputs.guide, inputs.blueprint, inputs.plan);
    inputs.cache_path = TRY(capcut_local_dir(app)) / "cache" / (key + ".json");
    return inputs;
}

// Two request ids name the same authorisation when they are the same UUID, or the same text.
bool same_request(const std::string& a, const std::string& b) {
    // Parsed UUIDs compare by value, so upper- and lower-case forms of one id match; if either
    // fails to parse, the texts must be equal.
    auto x = crypto::parse_uuid_text(a), y = crypto::parse_uuid_text(b);
    return x && y ? *x == *y : a == b;
}

// The earlier job with these inputs, when there is one to reuse.
Result<std::optional<nlohmann::json>> reusable_job(const App& app, const std::filesystem::path& cache_path) {
    std::error_code error;
    // Only a path that does not exist means no entry; an unreadable or malformed entry file fails
    // the request through read_json_file.
    if (std::filesystem::symlink_status(cache_path, error).type() == std::filesystem::file_type::not_found)
        return std::optional<nlohmann::json>();
    // An entry without a text job_uuid is no entry.
    auto entry = prep_cache_entry_from_value(TRY(read_json_file(cache_path)));
    if (!entry) return std::optional<nlohmann::json>();
    // The entry's job id passes through local_job_file, so a non-UUID id fails the request rather
    // than reaching a path.
    auto path = TRY(local_job_file(app, entry->job_uuid));
    auto record = read_json_file(path);
    // An entry whose record is gone or unreadable counts as no entry, and a new job is started.
    if (!record) return std::optional<nlohmann::json>();
    auto status = job_status_of(json::member_or_null(*record, "status"));
    // Any status not in this list makes the entry unusable, and a new job runs.
    for (auto reusable : {JobStatus::prepared, JobStatus::completed, JobStatus::processing, JobStatus::refund_pending,
                          JobStatus::needs_recording, JobStatus::settlement_pending}) {
        if (status == reusable) return std::optional<nlohmann::json>(std::move(*record));
    }
    return std::optional<nlohmann::json>();
}

// Counts the cached transcripts and asks the service to price the others; transcripts it
// already holds are stored locally.
Result<nlohmann::json> transcription_quote(const App& app, const JobInputs& inputs) {
    int cached = 0;
    nlohmann::json items = nlohmann::json::array();
    for (const auto& asset : inputs.assets) {
        auto id = json::member_or_null(asset, "asset_uuid");
        // With a plan, assets that carry no speech need no transcript and are neither counted nor
        // priced.
        if (inputs.plan_in_use && !inputs.speech_assets.count(id.get<std::string>())) continue;
        auto path = TRY(transcript_cache_path(app, asset));
        auto duration = json::member_or_null(asset, "duration_seconds");
        auto transcript = read_json_file(path);
        // A cached transcript counts only when its timing fits the asset's duration; otherwise the
        // asset is priced again.
        if (transcript && transcript_timing_valid(*transcript, duration.get<double>())) {
            ++cached;
        } else {
            items.push_back({{"asset_sha256", id}, {"duration_seconds", duration.get<double>()}});
        }
    }
    // When nothing needs pricing, a zero quote is built locally, and neither a session nor the
    // service is needed.
    if (items.empty()) {
        return nlohmann::json{{"quote", {{"required_credits", 0}, {"quantity", 0}}},
                              {"duration_seconds", 0},
                              {"assets", nlohmann::json::array()},
                              {"cached_asset_count", cached},
                              {"new_asset_count", 0},
                              {"billing_version", 2}};
    }
    auto token = TRY(require_session_token(app));
    auto quote = TRY(api_request(app, "POST", "/video-prep/quote.php", token, nlohmann::json{{"assets", items}}));
    // A null service answer is read as an object with no members.
    if (quote.is_null()) quote = nlohmann::json::object();
    if (!quote.is_object()) return fail("The service's quote is not a JSON object.");
    if (auto* known = json::array_member(quote, "cached")) {
        for (const auto& element : *known) {
            auto sha = json::member_or_null(element, "asset_sha256");
            const nlohmann::json* match = nullptr;
            for (const auto& asset : inputs.assets)
                if (json::member_or_null(asset, "asset_uuid") == sha) {
                    match = &asset;
                    break;
                }
            if (!match) continue;
            auto transcription = json::member_or_null(element, "transcription");
            if (!transcript_timing_valid(transcription, json::number_member(*match, "duration_seconds").value_or(0)))
                return fail("The saved transcript has invalid timing. Contact support before processing this recording again.");
            // A transcript the service already holds is saved locally, so the next request counts
            // it as cached.
            TRY(write_json_atomically(TRY(transcript_cache_path(app, *match)), transcription));
            ++cached;
        }
    }
    quote["cached_asset_count"] = cached;
    // The service's transcripts are emptied out so they are not passed on in the answer.
    quote["cached"] = nlohmann::json::array();
    return quote;
}

nlohmann::json quote_answer(const nlohmann::json& quote) {
    // Only these quote members are returned, each null when the service left it out.
    nlohmann::json answer{{"ok", true}, {"billing_version", 2}, {"storage_mode", "local"}};
    for (const char* key : {"quote", "duration_seconds", "assets", "new_asset_count", "cached_asset_count"})
        answer[key] = json::member_or_null(quote, key);
    return answer;
}

}  // namespace

Result<nlohmann::json> run_capcut_prep_job(const App& app, const PrepRequest& request) {
    auto inputs = TRY(resolve_inputs(app, request));
    std::string request_uuid = request.request_uuid.value_or("");

    if (auto reused = TRY(reusable_job(app, inputs.cache_path))) {
        // A fresh authorisation that this answer does not use is refunded at once, so the user
        // does not pay twice for one result.
        auto* own = json::text_member(*reused, "request_uuid");
        // Nothing is refunded for a quote-only request, one with no request id, or one whose id
        // matches the reused job's; the settlement result is discarded, and the reuse answer is
        // given either way.
        if (!request.quote_only && !request_uuid.empty() && !(own && same_request(*own, request_uuid)))
            (void)settle_local_prep(app, request_uuid, false);
        return nlohmann::json{{"ok", true}, {"reused", true}, {"job", std::move(*reused)}};
    }

    for (std::size_t i = 0; i < inputs.assets.size(); ++i) {
        // A record that names another asset could lead the job to another asset's files.
        auto id = json::member_or_null(inputs.assets[i], "asset_uuid");
        // Assets were loaded in request order, so index i must carry the i-th requested id.
        if (id != request.asset_uuids[i]) return fail("Recording hash missing");
    }
    auto quote = TRY(transcription_quote(app, inputs));
    // A quote-only request stops before any job id, record or lock exists.
    if (request.quote_only) return quote_answer(quote);

    if (request_uuid.empty()) {
        // Without authorisation, a request may continue only when no new transcription is needed;
        // a quote with positive duration_seconds fails.
        if (json::number_member(quote, "duration_seconds").value_or(0) > 0)
            return fail("New transcription requires Video Prep authorization.");
    } else if (!crypto::parse_uuid_text(request_uuid)) {
        return fail("Invalid authorization");
    }

    std::string job_id = crypto::new_uuid_v4();
    auto record_path = TRY(local_job_file(app, job_id));
    auto job_folder = record_path.parent_path();
    TRY(fs::create_dir_all(job_folder));
    // Running from before the record exists until the outcome is written: no poll, from this
    // process or another, can take the job for an interrupted one.
    auto lock = TRY(JobLock::try_acquire(job_folder));
    if (!lock) return fail("Local processing lock failed");
    auto running = RunningJob::enter(job_id);

    LocalPrepJob job;
    job.job_uuid = job_id;
    job.production_guide_id = request.production_guide_id;
    job.request_uuid = request_uuid;
    job.billing_required = !request_uuid.empty();
    job.status = job_status_text(JobStatus::processing);
    job.footage_mode = inputs.mode;
    job.created_at = time::now_rfc3339_utc();
    // The record is written before the cache entry, so the entry written next points at a record
    // that exists.
    TRY(write_json_atomically(record_path, local_prep_job_json(job)));
    TRY(write_json_atomically(inputs.cache_path, prep_cache_entry_json({job_id})));

    PreparationWork work;
    work.assets = std::move(inputs.assets);
    work.plan_in_use = inputs.plan_in_use;
    work.speech_assets = std::move(inputs.speech_assets);
    work.request_uuid = request_uuid;
    work.production_guide_id = request.production_guide_id;
    work.job_folder = job_folder;
    work.blueprint = std::move(inputs.blueprint);
    work.guide = std::move(inputs.guide);
    work.footage_mode = inputs.mode;
    work.media_plan = std::move(inputs.plan);
    auto outcome = run_local_preparation(app, work, running.cancel());
    // The program is stopping: no outcome is written; the next poll finds the job interrupted.
    if (running.cancelled()) return fail(platform::kCancelledText);

    if (!outcome) {
        // A preparation error becomes refund_pending, with failure_status failed and the error
        // text.
        job.status = job_status_text(JobStatus::refund_pending);
        job.failure_status = job_status_text(JobStatus::failed);
        job.error_message = outcome.error();
    } else {
        bool ready = json::member_is(*outcome, "status", "ready");
        // A result whose status is not ready also awaits a refund, with needs_recording kept as
        // the failure status.
        job.status = job_status_text(ready ? JobStatus::prepared : JobStatus::refund_pending);
        job.failure_status = job_status_text(JobStatus::needs_recording);
        job.result = std::move(*outcome);
    }
    auto record = local_prep_job_json(job);
    TRY(write_json_atomically(record_path, record));
    // Membership and lock end only after the outcome is on disk, so a poll in between still finds
    // a live job.
    running.leave();
    lock->release();

    // The written record goes to reconcile_local_job for settlement, and the record it returns is
    // the answer's job.
    auto settled = TRY(reconcile_local_job(app, std::move(record)));
    return nlohmann::json{{"ok", true}, {"job", std::move(settled)}};
}

}  // namespace kelvaro::capcut
