/*
 * Holds the one table that maps each JobStatus to its stored text and back, and writes a
 * LocalPrepJob through the codec's value road, so job.json comes out with its keys in ascending
 * byte order.
 */
#include "records/local_prep_job.h"

#include "records/codec/record_write.h"

namespace kelvaro::capcut {

namespace {

struct StatusText {
    JobStatus status;
    const char* text;
};

constexpr StatusText kStatusTexts[] = {
    {JobStatus::processing, "processing"},
    {JobStatus::prepared, "prepared"},
    {JobStatus::refund_pending, "refund_pending"},
    {JobStatus::settlement_pending, "settlement_pending"},
    {JobStatus::completed, "completed"},
    {JobStatus::failed, "failed"},
    {JobStatus::needs_recording, "needs_recording"},
};

using records::Field;
using J = LocalPrepJob;

// The fourth flag on failure_status keeps the key out of the object while it is absent;
// error_message, which has no such flag, is written as null instead.
const Field<J> fields[] = {
    {"billing_required", &J::billing_required},
    {"created_at", &J::created_at},
    {"error_message", &J::error_message},
    {"failure_status", &J::failure_status, false, true},
    {"footage_mode", &J::footage_mode},
    {"job_uuid", &J::job_uuid},
    {"production_guide_id", &J::production_guide_id},
    {"request_uuid", &J::request_uuid},
    {"result", &J::result},
    {"status", &J::status},
    {"storage_mode", &J::storage_mode},
};

const records::Shape<J> shape{"LocalPrepJob", fields, false};

}  // namespace

// Searches the seven entries linearly; an enumerator value outside the table yields the empty
// text.
const char* job_status_text(JobStatus status) {
    for (const auto& entry : kStatusTexts)
        if (entry.status == status) return entry.text;
    return "";
}

std::optional<JobStatus> job_status_of(const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    for (const auto& entry : kStatusTexts)
        if (value.get_ref<const std::string&>() == entry.text) return entry.status;
    return std::nullopt;
}

nlohmann::json local_prep_job_json(const LocalPrepJob& job) { return records::record_value(job, shape); }

}  // namespace kelvaro::capcut
