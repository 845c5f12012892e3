/*
 * Builds fixed replies for the library paths of the service double. library_builtin_reply first
 * checks the method and path together and returns nothing for anything unknown, so another handler
 * can answer. It refuses signed-out callers with 401 and then answers each path on its own. Job
 * ids are derived from request ids, so create, status and result agree without any shared state.
 * double_tessary assembles the analysis result with the evidence and beat helpers.
 */
#include "service/library_paths.h"

namespace kelvaro::test {

namespace {

using nlohmann::json;

// One evidence entry: a time, a kind of evidence and what was observed.
json evidence(double time_seconds, const char* type, const char* observation) {
    return {{"time_seconds", time_seconds}, {"evidence_type", type}, {"observation", observation}};
}

// One structure beat, with its single evidence item wrapped in a one-element array.
json beat(const char* type, double start, double end, const char* description, const char* spoken, const char* visual,
          const char* purpose, json proof) {
    return {{"structure_type", type},     {"start_seconds", start},      {"end_seconds", end},
            {"description", description}, {"spoken_text", spoken},       {"visual_description", visual},
            {"purpose", purpose},         {"evidence", json::array({std::move(proof)})}};
}

}  // namespace

// Every section the Tessary screen, its exports and the Blueprint setup read, timed for a short
// clip of three 2 s shots.
json double_tessary() {
    // Segments and beats cover 0 to 2, 2 to 4 and 4 to 6 seconds, one transcript sentence each.
    // Every evidence time, such as 0.5, 2.5 and 4.5, falls inside its beat's span.
    return {
        {"summary", "A presenter holds up a travel mug, shows it keeping coffee hot and asks viewers to try it."},
        {"primary_format",
         {{"format_name", "Talking head"}, {"confidence", 0.82}, {"reason", "One presenter speaks to the camera throughout."}}},
        {"transcript", "Look at this mug. It keeps coffee hot all day. Try it today."},
        {"transcript_segments", json::array({{{"start_seconds", 0}, {"end_seconds", 2}, {"text", "Look at this mug."}},
                                             {{"start_seconds", 2}, {"end_seconds", 4}, {"text", "It keeps coffee hot all day."}},
                                             {{"start_seconds", 4}, {"end_seconds", 6}, {"text", "Try it today."}}})},
        {"opening_hook",
         {{"start_seconds", 0},
          {"end_seconds", 2},
          {"hook_type", "Product reveal"},
          {"description", "The presenter lifts the mug into the frame."},
          {"evidence", json::array({evidence(0.5, "frame", "Mug held up close to the lens")})}}},
        {"structure",
         json::array({beat("hook", 0, 2, "Mug reveal", "Look at this mug.", "Close-up of the mug in hand", "Stop the scroll",
                           evidence(0.5, "frame", "Mug fills the frame")),
                      beat("proof", 2, 4, "Steam demonstration", "It keeps coffee hot all day.", "Steam rising from the open lid",
                           "Show the benefit", evidence(2.5, "frame", "Steam above the lid")),
                      beat("call_to_action", 4, 6, "Invitation", "Try it today.", "Presenter smiles at the camera",
                           "Ask for the purchase", evidence(4.5, "speech", "Try it today"))})},
        {"visual_analysis",
         {{"visual_style", "Bright handheld footage"},
          {"setting", "Kitchen counter"},
          {"people_shown", true},
          {"product_visible", true},
          {"camera_style", "Handheld close-ups"},
          {"captions_present", true},
          {"text_overlays_present", false},
          {"demonstration_present", true},
          {"production_quality", "Phone camera"}}},
        {"audio_analysis",
         {{"music_present", false},
          {"speaker_type", "Presenter"},
          {"speech_pacing", "Quick"},
          {"delivery_style", "Conversational"}}},
        {"tone_and_format", {{"tone", "Friendly"}, {"format", "Talking head"}}},
        {"cta_analysis", {{"time_seconds", 4.5}, {"cta_text", "Try it today."}, {"cta_type", "Direct"}}},
        {"closing", {{"description", "The presenter smiles with the mug"}, {"ends_with_cta", true}}},
        {"avatar_details",
         {{"presenter_presence", "On camera throughout"},
          {"presenter_role", "Everyday user"},
          {"apparent_age_range", "25 to 35"},
          {"wardrobe", "Casual sweater"},
          {"evidence", json::array({evidence(1.0, "frame", "Presenter faces the camera")})}}},
        {"persuasion",
         {{"primary_promise", "Coffee stays hot all day"}, {"proof", "Steam after hours"}, {"urgency", "Try it today"}}},
        {"notable_moments", json::array({evidence(2.5, "action", "The lid opens and steam rises")})},
        {"what_appears_to_work", json::array({"The product is in frame within the first second"})},
        {"weaknesses", json::array({"No proof of the claimed hours"})},
        {"reusable_elements", json::array({"Open on the product in hand"})},
        {"uncertainties", json::array({"The mug's capacity is never stated"})},
    };
}

std::optional<ScriptedReply> library_builtin_reply(const RecordedRequest& request, const std::string& path,
                                                   bool signed_in) {
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";
    // A path counts only with its own method, so a GET to /usage/quote.php is unknown and gets no
    // reply.
    const bool known = (post && (path == "/usage/quote.php" || path == "/analysis/transcribe.php" ||
                                 path == "/analysis/create.php" || path == "/video-inbox/status.php" ||
                                 path == "/desktop/web-tessarys/imported.php")) ||
                       (get && (path == "/analysis/status.php" || path == "/analysis/result.php" ||
                                path == "/video-inbox/desktop.php" || path == "/desktop/web-tessarys/"));
    if (!known) return std::nullopt;
    // Checked after the known test, so an unknown path returns nothing even when the caller is
    // signed out.
    if (!signed_in)
        return ScriptedReply::json(401, {{"error", "unauthorized"}, {"message", "Your session has expired."}});

    if (path == "/usage/quote.php") {
        auto sent = request.json_body_or_empty();
        // Echoes operation_type and pricing_metadata from the body, defaulting to "" and {}, and
        // always prices the call at 1 credit.
        return ScriptedReply::json(200, {{"ok", true},
                                         {"quote",
                                          {{"operation_type", sent.value("operation_type", "")},
                                           {"credits", 1},
                                           {"pricing_metadata", sent.value("pricing_metadata", nlohmann::json::object())}}}});
    }
    if (path == "/analysis/transcribe.php")
        return ScriptedReply::json(200, {{"ok", true}, {"transcript", {{"text", "Hello from the double."}}}});
    if (path == "/analysis/create.php") {
        // The job id is "job-" followed by the request id, so a request id "r" gives "job-r".
        std::string request_uuid = request.json_body_or_empty().value("request_uuid", "");
        return ScriptedReply::json(200, {{"ok", true}, {"job", {{"job_uuid", "job-" + request_uuid}, {"status", "queued"}}}});
    }
    if (path == "/analysis/status.php") {
        std::string job_uuid = request.query_value("job_uuid");
        // Without job_uuid in the query, the id is rebuilt from request_uuid the same way create
        // builds it. Either way the job is reported completed at once.
        if (job_uuid.empty()) job_uuid = "job-" + request.query_value("request_uuid");
        return ScriptedReply::json(200, {{"ok", true}, {"job", {{"job_uuid", job_uuid}, {"status", "completed"}}}});
    }
    if (path == "/analysis/result.php") {
        std::string job_uuid = request.query_value("job_uuid");
        // Echoes the queried job id with the same fixed tessary for every job.
        return ScriptedReply::json(200, {{"ok", true}, {"job_uuid", job_uuid}, {"tessary", double_tessary()}});
    }
    if (path == "/video-inbox/desktop.php") {
        // An empty inbox with no initial source.
        return ScriptedReply::json(200, {{"ok", true},
                                         {"items", nlohmann::json::array()},
                                         {"initial_source_url", nullptr},
                                         {"initial_source_id", nullptr},
                                         {"initial_source_analyzed", false}});
    }
    if (path == "/desktop/web-tessarys/") return ScriptedReply::json(200, {{"ok", true}, {"items", nlohmann::json::array()}});
    // The remaining known POST paths, /video-inbox/status.php and
    // /desktop/web-tessarys/imported.php, get a bare ok.
    return ScriptedReply::json(200, {{"ok", true}});
}

}  // namespace kelvaro::test
