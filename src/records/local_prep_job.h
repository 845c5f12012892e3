// LocalPrepJob: the job.json record of one CapCut preparation job, and its status values.
//
// The preparation job writes the record it creates, and its outcome, from this struct. Later
// writers (the status poll, the settlement) change single members of the object as read from the
// file and write the whole object back, so keys no writer knows survive and members of any kind
// are kept as they stand; they name statuses through JobStatus. The file is written as a JSON
// value, so its keys come out in ascending byte order. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvaro::capcut {

enum class JobStatus {
    processing,          // running, or stopped before its outcome was recorded
    prepared,            // a ready project whose usage is not yet settled
    refund_pending,      // no ready project; the refund is not yet confirmed
    settlement_pending,  // a ready project; the charge is not yet confirmed
    completed,           // ready and settled: the only status that may be sent to CapCut
    failed,
    needs_recording,
};

// The status as stored and as the page reads it ("refund_pending").
const char* job_status_text(JobStatus status);

// The status a stored member names; none for any other value, texts of other spelling included.
std::optional<JobStatus> job_status_of(const nlohmann::json& value);

struct LocalPrepJob {
    bool billing_required = false;  // the job runs under a usage authorisation
    std::string created_at;
    std::optional<std::string> error_message;   // null while there is no problem
    std::optional<std::string> failure_status;  // left out until the outcome is recorded
    std::string footage_mode;
    std::string job_uuid;
    std::string production_guide_id;
    std::string request_uuid;        // "" without an authorisation
    nlohmann::json result = nullptr;  // the engine's result once it finished
    std::string status;              // a job_status_text()
    std::string storage_mode = "local";
};

nlohmann::json local_prep_job_json(const LocalPrepJob& job);

}  // namespace kelvaro::capcut
