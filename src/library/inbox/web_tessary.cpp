/*
 * Imports one web Tessary item as a library record. It checks the job_uuid, derives the key
 * "web:<job_uuid>" and answers duplicate early when an unlocked read of the library already holds
 * that key. Otherwise web_record builds the record, and it is appended inside modify_library,
 * where the key is checked again under the lock. Only then is the job_uuid posted to the service.
 */
#include "library/inbox/web_tessary.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "account/storage_root.h"
#include "library/library_file.h"
#include "library/store.h"
#include "util/crypto/uuid.h"
#include "util/time/rfc3339.h"

namespace kelvaro {

namespace {

// Gives a pointer into the item, or null when the member is absent; callers test both presence and
// JSON type, so a missing or wrongly typed field falls back instead of being read.
const nlohmann::json* member(const nlohmann::json& item, const char* name) {
    auto it = item.find(name);
    return it == item.end() ? nullptr : &*it;
}

// Linear scan of every record, comparing the import key with analysis_job_uuid, where web records
// keep it.
bool holds_key(const std::vector<LocalVideo>& videos, const std::string& key) {
    for (const auto& video : videos)
        if (video.analysis_job_uuid == key) return true;
    return false;
}

nlohmann::json duplicate_answer() { return {{"duplicate", true}, {"imported", false}, {"ok", true}}; }

LocalVideo web_record(const nlohmann::json& item, const std::string& key, const nlohmann::json& tessary) {
    const nlohmann::json* title = member(item, "title");
    const nlohmann::json* source_url = member(item, "source_url");
    const nlohmann::json* duration = member(item, "duration_seconds");
    const nlohmann::json* completed_at = member(item, "completed_at");

    LocalVideo video;
    video.video_id = crypto::new_uuid_v4();
    // A title that is missing or not a string gives "Web Tessary"; display_name starts as the same
    // text.
    video.original_filename = title && title->is_string() ? title->get<std::string>() : "Web Tessary";
    video.display_name = video.original_filename;
    if (source_url && source_url->is_string()) video.source_url = source_url->get<std::string>();
    video.imported_at = time::now_rfc3339_utc();
    video.status = "tessary_ready";
    // Only a JSON number sets the duration; a string such as "12" leaves it unset.
    if (duration && duration->is_number()) video.duration_seconds = duration->get<double>();
    video.analysis_job_uuid = key;
    video.analysis_payment_source = "free_allowance";
    // An empty or non-string completed_at falls back to the import time, so analyzed_at is always
    // set.
    if (completed_at && completed_at->is_string() && !completed_at->get_ref<const std::string&>().empty())
        video.analyzed_at = completed_at->get<std::string>();
    else
        video.analyzed_at = time::now_rfc3339_utc();
    if (!tessary.is_null()) video.tessary = tessary;  // null is stored as no Tessary
    return video;
}

}  // namespace

Result<nlohmann::json> import_web_tessary(const App& app, const nlohmann::json& item) {
    // A non-object item, such as an array, is refused with the same text as a missing job_uuid.
    const nlohmann::json* job_uuid = item.is_object() ? member(item, "job_uuid") : nullptr;
    if (!job_uuid || !job_uuid->is_string()) return fail("Web Tessary job id missing");
    // For example, job_uuid "abc" gives the key "web:abc".
    std::string key = "web:" + job_uuid->get<std::string>();

    // An item already taken over needs neither a session nor the service.
    if (holds_key(load_library(app), key)) return duplicate_answer();
    // A present "tessary" member that is null still imports; web_record then stores the record
    // without a Tessary.
    const nlohmann::json* tessary = member(item, "tessary");
    if (!tessary) return fail("Web Tessary data missing");
    LocalVideo video = web_record(item, key, *tessary);

    auto root = TRY(account_storage_root(app));
    bool duplicate = false;
    // The unlocked check above can be stale by now; this second check under library_lock decides,
    // and answering false makes modify_library write nothing.
    TRY(modify_library(root / kLibraryFileName, [&](LibraryRead& read) -> Result<bool> {
        duplicate = holds_key(read.videos, key);
        if (!duplicate) read.videos.push_back(video);
        return !duplicate;
    }));
    if (duplicate) return duplicate_answer();

    // The session is needed only here, after the record has been stored, so a missing token fails
    // the call with the record already in the library.
    auto token = TRY(require_session_token(app));
    TRY(api_request(app, "POST", "/desktop/web-tessarys/imported.php", token,
                    nlohmann::json{{"job_uuid", job_uuid->get<std::string>()}}));
    return nlohmann::json{{"imported", true}, {"ok", true}, {"video_id", video.video_id}};
}

}  // namespace kelvaro
