#include "capcut/prep/commands.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "capcut/prep/job_lock.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/prep_job.h"
#include "capcut/prep/running_jobs.h"
#include "capcut/prep/settlement.h"
#include "capcut/prep/tools.h"
#include "command/answer.h"
#include "config/build_constants.h"
#include "util/crypto/uuid.h"
#include "util/text/utf8.h"

namespace kelvaro {

namespace {

using namespace capcut;

// The runtime's path for the page, which hands it to yt-dlp as its JavaScript runtime.
Result<std::string> bundled_deno_path_command(const App& app, const Args&) {
    auto path = TRY(bundled_deno_path(app));
    return answer_text(text::utf8_repair(path.string()));
}

Result<std::string> capcut_prep_request(const App& app, const Args& args) {
    PrepRequest request;
    request.production_guide_id = TRY(args.text("productionGuideId"));
    request.asset_uuids = TRY(args.text_list("assetUuids"));
    request.request_uuid = TRY(args.optional_text("requestUuid"));
    request.quote_only = TRY(args.boolean("quoteOnly"));
    return answer_json(TRY(run_capcut_prep_job(app, request)));
}

Result<std::string> capcut_authorize_prep(const App& app, const Args& args) {
    double duration = TRY(args.f64("durationSeconds"));
    auto assets = TRY(args.optional_json("assets"));
    auto token = TRY(require_session_token(app));
    std::string request_uuid = crypto::new_uuid_v4();
    nlohmann::json pricing{{"duration_seconds", duration}};
    if (assets) {
        pricing["assets"] = *assets;
        pricing["billing_version"] = 2;
    }
    nlohmann::json body{{"ai_model", "whisper-1"},
                        {"ai_provider", "openai"},
                        {"app_version", config::kVersion},
                        {"operation_type", "video_prep"},
                        {"pricing_metadata", std::move(pricing)},
                        {"request_uuid", request_uuid}};
    auto reply = TRY(api_request(app, "POST", "/usage/authorize.php", token, body));
    return answer_json(nlohmann::json{{"authorization", std::move(reply)}, {"request_uuid", request_uuid}});
}

bool is_processing(const nlohmann::json& record) {
    return record.is_object() && record.contains("status") && record["status"] == "processing";
}

Result<std::string> capcut_prep_status(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    auto path = TRY(local_job_file(app, job_uuid));
    auto record = TRY(read_json_file(path));
    // Running here, or locked by another process: the job is alive and its record stays.
    if (is_processing(record) && !is_running_here(*job_folder_name(job_uuid))) {
        if (auto lock = TRY(JobLock::try_acquire(path.parent_path()))) {
            // Read again under the lock: the job may have written its outcome meanwhile.
            record = TRY(read_json_file(path));
            if (is_processing(record)) {
                record["status"] = "refund_pending";
                record["failure_status"] = "failed";
                record["error_message"] =
                    "Local preparation was interrupted. Select Prepare again to resume using saved transcripts.";
                TRY(write_json_atomically(path, record));
            }
        }
    }
    auto settled = TRY(reconcile_local_job(app, std::move(record)));
    return answer_json(nlohmann::json{{"job", std::move(settled)}, {"ok", true}});
}

Result<std::string> capcut_cancel_prep(const App& app, const Args& args) {
    std::string request_uuid = TRY(args.text("requestUuid"));
    return answer_json(TRY(settle_local_prep(app, request_uuid, false)));
}

constexpr CommandSpec kCommands[] = {
    {"bundled_deno_path", Mode::sync, bundled_deno_path_command},
    {"capcut_authorize_prep", Mode::async, capcut_authorize_prep},
    {"capcut_cancel_prep", Mode::async, capcut_cancel_prep},
    {"capcut_prep_request", Mode::async, capcut_prep_request},
    {"capcut_prep_status", Mode::async, capcut_prep_status},
};

}  // namespace

std::span<const CommandSpec> capcut_prep_commands() { return kCommands; }

}  // namespace kelvaro
