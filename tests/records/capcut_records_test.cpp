// The CapCut workflow's records: the job record, the reuse-cache entry and the asset record come
// out byte for byte as the program has always written them (the expected texts were written by
// the earlier writers, which built each object member by member), and the job statuses read back
// only from their exact texts.
#include <gtest/gtest.h>

#include "records/local_media_asset.h"
#include "records/local_prep_job.h"
#include "records/prep_cache_entry.h"
#include "util/json/write.h"

namespace kelvaro::capcut {
namespace {

using nlohmann::json;

// Objects come out with their keys in alphabetical order and two-space indents, which is why every
// expected text below lists its members alphabetically rather than in field order.
std::string pretty(const json& value) { return kelvaro::json::to_pretty(value); }

const std::string kJobId = "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b";
// Sixty-four characters, the length of a SHA-256 digest in hex; the same text serves as both the
// asset's id and its sha256.
const std::string kAssetId(64, 'a');

// Sets only the fields every outcome shares and leaves failure_status, error_message and result at
// their defaults, so the creation case shows how unset values are written.
LocalPrepJob created_job() {
    LocalPrepJob job;
    job.job_uuid = kJobId;
    job.production_guide_id = "guide-1";
    job.request_uuid = "r-1";
    job.billing_required = true;
    job.status = job_status_text(JobStatus::processing);
    job.footage_mode = "record_myself";
    job.created_at = "2026-12-01T10:00:00.5+00:00";
    return job;
}

TEST(CapcutRecords, a_job_record_is_written_as_before_at_creation_and_at_each_outcome) {
    // head and ids are the fixed members on either side of error_message and failure_status in key
    // order, so each outcome only spells out the members that differ.
    const std::string head = R"({
  "billing_required": true,
  "created_at": "2026-12-01T10:00:00.5+00:00",
)";
    const std::string ids = R"(  "footage_mode": "record_myself",
  "job_uuid": "6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b",
  "production_guide_id": "guide-1",
  "request_uuid": "r-1",
)";
    auto created = created_job();
    // An unset failure_status is left out entirely, while an unset error_message and result are
    // written as null; storage_mode is written as "local" in each outcome though the job never
    // sets it.
    EXPECT_EQ(pretty(local_prep_job_json(created)), head + R"(  "error_message": null,
)" + ids + R"(  "result": null,
  "status": "processing",
  "storage_mode": "local"
})");

    auto failed = created_job();
    failed.status = job_status_text(JobStatus::refund_pending);
    failed.failure_status = job_status_text(JobStatus::failed);
    // The newline at the end of the message must come back as the two-character JSON escape, not
    // as a raw line break.
    failed.error_message = "Local project preparation failed: boom\n";
    EXPECT_EQ(pretty(local_prep_job_json(failed)), head + R"(  "error_message": "Local project preparation failed: boom\n",
  "failure_status": "failed",
)" + ids + R"(  "result": null,
  "status": "refund_pending",
  "storage_mode": "local"
})");

    auto ready = created_job();
    ready.status = job_status_text(JobStatus::prepared);
    ready.failure_status = job_status_text(JobStatus::needs_recording);
    // The result is kept as given apart from key order: the nested keys come out sorted, and 2.0
    // and 2 keep their separate forms.
    ready.result = json::parse(R"({"status":"ready","scenes":[{"duration":2.0,"n":1}],"duration":2})");
    EXPECT_EQ(pretty(local_prep_job_json(ready)), head + R"(  "error_message": null,
  "failure_status": "needs_recording",
)" + ids + R"(  "result": {
    "duration": 2,
    "scenes": [
      {
        "duration": 2.0,
        "n": 1
      }
    ],
    "status": "ready"
  },
  "status": "prepared",
  "storage_mode": "local"
})");
}

TEST(CapcutRecords, job_statuses_read_back_only_from_their_exact_texts) {
    for (auto status : {JobStatus::processing, JobStatus::prepared, JobStatus::refund_pending,
                        JobStatus::settlement_pending, JobStatus::completed, JobStatus::failed,
                        JobStatus::needs_recording}) {
        // Each of the seven statuses must survive text and back; the streamed text names the one
        // that fails.
        EXPECT_EQ(job_status_of(job_status_text(status)), status) << job_status_text(status);
    }
    EXPECT_STREQ(job_status_text(JobStatus::settlement_pending), "settlement_pending");
    // No trimming, no case folding, and only a JSON string is read: a capitalized text, a trailing
    // space, an empty text, null, a number and an array holding the right text are all refused.
    for (const json& other : {json("Completed"), json("completed "), json(""), json(nullptr), json(5), json::array({"completed"})})
        EXPECT_EQ(job_status_of(other), std::nullopt) << other;
}

TEST(CapcutRecords, a_cache_entry_is_written_as_before_and_read_only_with_a_text_job_uuid) {
    EXPECT_EQ(pretty(prep_cache_entry_json({kJobId})),
              "{\n  \"job_uuid\": \"6f1c2a7e-3b4d-4e5f-8a9b-0c1d2e3f4a5b\"\n}");
    // Keys other than job_uuid are ignored on reading.
    auto read = prep_cache_entry_from_value(json{{"job_uuid", "abc"}, {"other", 1}});
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->job_uuid, "abc");
    // A number, a missing key, null, an array and a bare string are refused, so only an object
    // with a text job_uuid yields an entry.
    for (const json& refused : {json{{"job_uuid", 42}}, json::object(), json(nullptr), json::array({"abc"}), json("abc")})
        EXPECT_FALSE(prep_cache_entry_from_value(refused).has_value()) << refused;
}

TEST(CapcutRecords, an_asset_record_is_written_as_before_for_a_recording_and_a_picture) {
    LocalMediaAsset recording;
    recording.asset_uuid = kAssetId;
    recording.creator_reference_path = "/a/creator-reference.jpg";
    recording.duration_seconds = 2.0;
    recording.filename = "take.mp4";
    recording.has_audio = true;
    recording.has_video = true;
    recording.path = "/a/source.mp4";
    recording.sha256 = kAssetId;
    // A set creator_reference_path is written as an object holding the path; has_image is written
    // false though never set.
    EXPECT_EQ(pretty(local_media_asset_json(recording)), R"({
  "asset_uuid": ")" + kAssetId + R"(",
  "creator_reference": {
    "path": "/a/creator-reference.jpg"
  },
  "duration_seconds": 2.0,
  "filename": "take.mp4",
  "has_audio": true,
  "has_image": false,
  "has_video": true,
  "path": "/a/source.mp4",
  "sha256": ")" + kAssetId + R"(",
  "storage_mode": "local"
})");

    LocalMediaAsset picture;
    picture.asset_uuid = kAssetId;
    picture.duration_seconds = 3.5;  // a picture's duration is stored as the integer 0
    picture.filename = "logo.png";
    picture.has_image = true;
    picture.path = "/a/source.mp4";
    picture.sha256 = kAssetId;
    // With no creator_reference_path the member is null rather than left out; the unset has_audio
    // and has_video are written false.
    EXPECT_EQ(pretty(local_media_asset_json(picture)), R"({
  "asset_uuid": ")" + kAssetId + R"(",
  "creator_reference": null,
  "duration_seconds": 0,
  "filename": "logo.png",
  "has_audio": false,
  "has_image": true,
  "has_video": false,
  "path": "/a/source.mp4",
  "sha256": ")" + kAssetId + R"(",
  "storage_mode": "local"
})");
}

}  // namespace
}  // namespace kelvaro::capcut
