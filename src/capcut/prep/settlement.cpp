/*
 * Settles a local preparation's usage authorisation and folds the outcome into the job record.
 * reconcile_local_job picks charge or refund from the record's status. When billing_required is
 * false it jumps straight to the final status; otherwise it calls settle_local_prep and reads the
 * reply. Either way the whole record is written back to its job file, so a failed request leaves a
 * pending status on disk for a later call to retry.
 */
#include "capcut/prep/settlement.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_store.h"
#include "records/local_prep_job.h"
#include "util/json/member.h"

namespace kelvaro::capcut {

Result<nlohmann::json> settle_local_prep(const App& app, const std::string& request_uuid, bool success) {
    auto token = TRY(require_session_token(app));
    // error_code is JSON null for a charge and "local_video_prep_incomplete" for a refund.
    nlohmann::json body{{"request_uuid", request_uuid},
                        {"success", success},
                        {"error_code", success ? nlohmann::json(nullptr) : nlohmann::json("local_video_prep_incomplete")}};
    return api_request(app, "POST", "/usage/settle-local.php", token, body);
}

Result<nlohmann::json> reconcile_local_job(const App& app, nlohmann::json record) {
    // A record that is not an object is returned as given, with nothing sent or written.
    if (!record.is_object()) return record;
    auto status = job_status_of(json::member_or_null(record, "status"));
    bool charge;
    // "prepared" and "settlement_pending" both mean charge, "refund_pending" means refund; only
    // these three statuses go further.
    if (status == JobStatus::prepared || status == JobStatus::settlement_pending) {
        charge = true;
    } else if (status == JobStatus::refund_pending) {
        charge = false;
    } else {
        return record;
    }

    // With billing not required no request is sent. A charge becomes "completed", while a refund
    // restores failure_status, which is null when the record has none.
    if (json::member_is(record, "billing_required", false)) {
        record["status"] =
            charge ? nlohmann::json(job_status_text(JobStatus::completed)) : json::member_or_null(record, "failure_status");
    } else {
        // A record without request_uuid fails here, before any file is written.
        auto request_uuid = TRY(json::required_text(record, "request_uuid", "Local authorization missing"));
        auto reply = settle_local_prep(app, request_uuid, charge);
        // A failed request keeps the direction as a pending status and still reaches the write
        // below, so the next reconcile sends it again.
        if (!reply) {
            record["status"] = job_status_text(charge ? JobStatus::settlement_pending : JobStatus::refund_pending);
            record["error_message"] = "Local processing is saved. Waiting for billing confirmation: " + reply.error();
        } else if (!charge) {
            record["status"] = json::member_or_null(record, "failure_status");
        } else {
            auto* usage = json::object_member(*reply, "usage");
            auto* confirmed = usage ? json::text_member(*usage, "status") : nullptr;
            // A reply without usage or usage.status counts as succeeded; any other status text
            // marks the job failed.
            if (!confirmed || *confirmed == "succeeded") {
                record["status"] = job_status_text(JobStatus::completed);
                record["error_message"] = nullptr;
            } else {
                record["status"] = job_status_text(JobStatus::failed);
                record["error_message"] = "This authorization was cancelled. Prepare again to obtain a new authorization.";
            }
        }
    }

    // The settlement has already been sent by now, so a record missing job_uuid fails with the
    // service already told.
    auto job_uuid = TRY(json::required_text(record, "job_uuid", "Local job missing"));
    auto path = TRY(local_job_file(app, job_uuid));
    TRY(write_json_atomically(path, record));
    return record;
}

}  // namespace kelvaro::capcut
