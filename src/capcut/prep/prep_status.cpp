#include "capcut/prep/prep_status.h"

#include "capcut/prep/job_lock.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_store.h"
#include "capcut/prep/running_jobs.h"
#include "capcut/prep/settlement.h"
#include "records/local_prep_job.h"
#include "util/json/member.h"

namespace kelvaro::capcut {

namespace {

bool is_processing(const nlohmann::json& record) {
    return job_status_of(json::member_or_null(record, "status")) == JobStatus::processing;
}

}  // namespace

Result<nlohmann::json> capcut_prep_status(const App& app, const std::string& job_uuid) {
    auto path = TRY(local_job_file(app, job_uuid));
    auto record = TRY(read_json_file(path));
    // Running here, or locked by another process: the job is alive and its record stays.
    if (is_processing(record) && !is_running_here(*job_folder_name(job_uuid))) {
        if (auto lock = TRY(JobLock::try_acquire(path.parent_path()))) {
            // Read again under the lock: the job may have written its outcome meanwhile.
            record = TRY(read_json_file(path));
            if (is_processing(record)) {
                record["status"] = job_status_text(JobStatus::refund_pending);
                record["failure_status"] = job_status_text(JobStatus::failed);
                record["error_message"] =
                    "Local preparation was interrupted. Select Prepare again to resume using saved transcripts.";
                TRY(write_json_atomically(path, record));
            }
        }
    }
    auto settled = TRY(reconcile_local_job(app, std::move(record)));
    return nlohmann::json{{"job", std::move(settled)}, {"ok", true}};
}

}  // namespace kelvaro::capcut
