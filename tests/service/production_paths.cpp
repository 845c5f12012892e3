/*
 * Answers the double's Blueprint, script review, reference-image, cloud Blueprint and format,
 * Production Guide and production media requests with canned JSON, and returns nothing for any
 * method and path outside its fixed set. Nothing is stored: each reply comes from the request's
 * JSON body or query alone. Created jobs are named by a prefix plus the sent request_uuid, and
 * every status request reports them completed. Script review and media state echo back the sent
 * revision plus one. Every media asset record describes one shared PNG, with an id hashed from
 * what identifies it, so a repeated request answers the same id.
 */
#include "service/production_paths.h"

#include <set>
#include <utility>

namespace kelvaro::test {

// The product paths also use this image: they send it as a data URL and decode it for the raw
// image file. Reference-image results carry it as b64_json.
const char* const kDoubleAssetPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAkAAAAQCAIAAABLKsIUAAAAE0lEQVR42mMQOaGBCzGMyg16OQD18ZJB/71NQwAAAABJRU5ErkJggg==";
// Every asset_record carries this as its sha256, so it is meant to stay the digest of the bytes
// the Base64 above decodes to.
const char* const kDoubleAssetPngSha256 = "ce1aa23fdf3addb0473459a2ddada51a3c47379e8cfb43ad6873352af52b6a0b";

namespace {

using nlohmann::json;

// Every record names the same type and digest; `archived` only decides whether archived_at is a
// fixed time or null.
json asset_record(const std::string& asset_uuid, bool archived = false) {
    return {{"asset_uuid", asset_uuid},
            {"mime_type", "image/png"},
            {"sha256", kDoubleAssetPngSha256},
            {"created_at", "2026-01-01T00:00:00+00:00"},
            {"last_used_at", "2026-01-01T00:00:00+00:00"},
            {"archived_at", archived ? json("2026-01-02T00:00:00+00:00") : json(nullptr)}};
}

// A UUID-shaped asset id made from any text, so uploads of one name answer one asset.
std::string asset_id_for(const std::string& seed) {
    // Within one run std::hash gives one value per seed, so repeats of a seed give one id. The low
    // 32 bits fill the first group and the 48 bits from bit 16 up fill the last, around a fixed
    // middle: a hash of 1 gives 00000001-0000-4000-8000-000000000000. The 36 characters and the
    // terminator fit the 37-byte buffer.
    std::size_t hash = std::hash<std::string>{}(seed);
    char text[37];
    std::snprintf(text, sizeof text, "%08zx-0000-4000-8000-%012zx", hash & 0xFFFFFFFFu, (hash >> 16) & 0xFFFFFFFFFFFFu);
    return text;
}

json job(const std::string& job_uuid, const char* status) { return {{"job_uuid", job_uuid}, {"status", status}}; }

// As with the product set, a method and path outside this set makes production_builtin_reply
// return none.
const std::set<std::pair<std::string, std::string>>& known_production_paths() {
    static const std::set<std::pair<std::string, std::string>> paths = {
        {"POST", "/blueprints/create.php"},          {"GET", "/blueprints/status.php"},
        {"GET", "/blueprints/result.php"},           {"GET", "/blueprints/script-review.php"},
        {"POST", "/blueprints/script-review.php"},   {"GET", "/reference-images/library.php"},
        {"POST", "/reference-images/create.php"},    {"GET", "/reference-images/status.php"},
        {"GET", "/reference-images/result.php"},     {"GET", "/desktop/blueprints/"},
        {"GET", "/desktop/formats.php"},             {"POST", "/desktop/blueprints/sync.php"},
        {"POST", "/production-guides/create.php"},   {"GET", "/production-guides/status.php"},
        {"GET", "/production-guides/result.php"},    {"POST", "/production-guides/feedback.php"},
        {"GET", "/production-media/state.php"},      {"POST", "/production-media/state.php"},
        {"POST", "/production-media/upload.php"},    {"GET", "/production-media/index.php"},
        {"GET", "/production-media/file.php"},       {"POST", "/production-media/resolve.php"},
        {"POST", "/production-media/archive.php"},  {"POST", "/production-guides/email.php"},
    };
    return paths;
}

// The script a Blueprint job of the double waits on: two passages, one flagged claim.
json review_draft() {
    // Turn t1 holds the phrase that the fixed claim c1 quotes, so the claim points into the
    // draft's text.
    return {{"turns", json::array({{{"id", "t1"}, {"speaker_id", "host"}, {"text", "Look at this mug. It keeps coffee hot all day."}},
                                   {{"id", "t2"}, {"speaker_id", "host"}, {"text", "Try it today."}}})},
            {"cta_spoken_text", "Try it today."}};
}

// One revision number fills both revision and state_revision. The claim, sources and one-entry
// history are fixed whatever draft is passed, and nothing is confirmed.
json review(const std::string& job_uuid, std::uint64_t revision, json draft) {
    return {{"job_uuid", job_uuid},
            {"revision", revision},
            {"state_revision", revision},
            {"draft", std::move(draft)},
            {"claims", json::array({{{"id", "c1"}, {"turn_id", "t1"}, {"quote", "hot all day"}, {"status", "new"}}})},
            {"sources", json::array()},
            {"history", json::array({{{"version", 1}, {"kind", "generated"}, {"at", "2026-01-01T00:00:00Z"}, {"draft", review_draft()}}})},
            {"confirmed", nullptr},
            {"confirmed_version", nullptr},
            {"production_version", nullptr}};
}

}  // namespace

std::optional<ScriptedReply> production_builtin_reply(const RecordedRequest& request, const std::string& path,
                                                      bool signed_in) {
    if (!known_production_paths().contains({request.method, path})) return std::nullopt;
    // Checked only after the path test, so an unknown path from a signed-out client still falls
    // through.
    if (!signed_in) return ScriptedReply::json(401, {{"error", "unauthorized"}, {"message", "Your session has expired."}});
    const bool post = request.method == "POST";
    const json sent = post ? request.json_body_or_empty() : json::object();
    // Read once for all the status and result paths; empty when the query has no job_uuid.
    const std::string job_uuid = request.query_value("job_uuid");

    // An absent request_uuid gives the bare prefix as the job id.
    if (path == "/blueprints/create.php") return ScriptedReply::ok({{"job", job("blueprint-job-" + sent.value("request_uuid", ""), "queued")}});
    if (path == "/blueprints/status.php") return ScriptedReply::ok({{"job", job(job_uuid, "completed")}});
    if (path == "/blueprints/result.php")
        return ScriptedReply::ok({{"job_uuid", job_uuid},
                   {"blueprint", {{"title", "A Blueprint from the double"}, {"scenes", json::array({{{"scene_number", 1}}})}}}});
    if (path == "/blueprints/script-review.php" && !post) {
        // pending=1 asks for the list of waiting jobs, which is always empty here; any other GET
        // answers the review at revision 1.
        if (request.query_value("pending") == "1") return ScriptedReply::ok({{"jobs", json::array()}});
        return ScriptedReply::ok({{"job_status", "awaiting_script"}, {"review", review(job_uuid, 1, review_draft())}, {"context", json::object()}});
    }
    if (path == "/blueprints/script-review.php") {
        // Each action answers the next revision; a saved draft comes back as sent, and a confirmed
        // one lets the job go on, as the service's "queued".
        const std::string action = sent.value("action", "");
        // Only an unsigned integer counts, and a missing, negative or string expected_revision
        // acts as 1. Example: expected_revision 4 answers revision 5, and a confirm also sets
        // confirmed_version 5 and job_status queued.
        const std::uint64_t revision = sent.contains("expected_revision") && sent["expected_revision"].is_number_unsigned()
                                           ? sent["expected_revision"].get<std::uint64_t>()
                                           : 1;
        // A draft object is echoed back; anything else is replaced by the canned draft.
        json draft = sent.contains("draft") && sent["draft"].is_object() ? sent["draft"] : review_draft();
        // Here the job id comes from the body, not from the query as on the GET.
        json answer = review(sent.value("job_uuid", ""), revision + 1, draft);
        answer["last_action"] = action;
        if (action == "confirm") {
            answer["confirmed"] = draft;
            answer["confirmed_version"] = revision + 1;
        }
        return ScriptedReply::ok({{"job_status", action == "confirm" ? "queued" : "awaiting_script"}, {"review", std::move(answer)}});
    }

    if (path == "/reference-images/library.php") return ScriptedReply::ok({{"items", json::array()}, {"next_offset", nullptr}});
    if (path == "/reference-images/create.php")
        return ScriptedReply::ok({{"job", job("reference-job-" + sent.value("request_uuid", ""), "queued")}});
    if (path == "/reference-images/status.php") return ScriptedReply::ok({{"job", job(job_uuid, "completed")}});
    if (path == "/reference-images/result.php")
        return ScriptedReply::ok({{"job_uuid", job_uuid},
                   {"result", {{"images", json::array({{{"index", 0}, {"b64_json", kDoubleAssetPngBase64}}})}}}});

    if (path == "/desktop/blueprints/") return ScriptedReply::ok({{"items", json::array()}});
    if (path == "/desktop/formats.php")
        return ScriptedReply::ok({{"formats", json::array({{{"id", 1}, {"name", "Talking head"}}, {{"id", 2}, {"name", "Voice-over"}}})}});
    if (path == "/desktop/blueprints/sync.php") return ScriptedReply::ok({{"blueprint_uuid", sent.value("blueprint_uuid", "")}});

    if (path == "/production-guides/create.php")
        return ScriptedReply::ok({{"job", job("guide-job-" + sent.value("request_uuid", ""), "queued")}});
    if (path == "/production-guides/status.php") return ScriptedReply::ok({{"job", job(job_uuid, "completed")}});
    if (path == "/production-guides/result.php")
        return ScriptedReply::ok({{"production_guide_id", "guide-" + job_uuid},
                   {"guide", {{"title", "A Production Guide from the double"}, {"scenes", json::array()}}}});
    if (path == "/production-guides/email.php") return ScriptedReply::ok({{"sent", true}, {"recipient_email", sent.value("recipient_email", "")}});
    if (path == "/production-guides/feedback.php") {
        // Only the rate action answers a feedback id; any other action gets an empty ok reply.
        if (sent.value("action", "") == "rate")
            return ScriptedReply::ok({{"feedback_uuid", "feedback-" + sent.value("production_guide_id", "")}});
        return ScriptedReply::ok(json::object());
    }

    if (path == "/production-media/state.php" && !post) return ScriptedReply::ok({{"state", nullptr}, {"revision", 0}});
    if (path == "/production-media/state.php") {
        // The answer is the sent revision plus one, so 3 answers 4, and a missing or non-unsigned
        // value answers 1. Nothing is stored, so the GET still reports revision 0.
        std::uint64_t revision = sent.contains("revision") && sent["revision"].is_number_unsigned()
                                     ? sent["revision"].get<std::uint64_t>()
                                     : 0;
        return ScriptedReply::ok({{"revision", revision + 1}});
    }
    if (path == "/production-media/upload.php")
        return ScriptedReply::ok({{"asset", asset_record(asset_id_for(sent.value("filename", "") + sent.value("b64", "")))}});
    if (path == "/production-media/index.php")
        return ScriptedReply::ok({{"items", json::array()}, {"next_offset", nullptr}, {"backfill_remaining", 0}});
    if (path == "/production-media/file.php") {
        json record = asset_record(request.query_value("asset_uuid"));
        // metadata=1 answers the record alone; without it the image comes too, as a data URL.
        if (request.query_value("metadata") == "1") return ScriptedReply::ok({{"asset", record}});
        return ScriptedReply::ok({{"asset", record}, {"data_url", std::string("data:image/png;base64,") + kDoubleAssetPngBase64}});
    }
    if (path == "/production-media/resolve.php")
        return ScriptedReply::ok({{"asset", asset_record(asset_id_for(sent.value("job_uuid", "") + "#" + sent.value("index", json(0)).dump()))}});
    // archive.php
    return ScriptedReply::ok({{"asset", asset_record(sent.value("asset_uuid", ""), !sent.value("restore", false))}});
}

}  // namespace kelvaro::test
