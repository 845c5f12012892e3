#include "service/library_paths.h"

namespace kelvaro::test {

std::optional<ScriptedReply> library_builtin_reply(const RecordedRequest& request, const std::string& path,
                                                   bool signed_in) {
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";
    const bool known = (post && (path == "/usage/quote.php" || path == "/analysis/transcribe.php" ||
                                 path == "/analysis/create.php" || path == "/video-inbox/status.php" ||
                                 path == "/desktop/web-tessarys/imported.php")) ||
                       (get && (path == "/analysis/status.php" || path == "/analysis/result.php" ||
                                path == "/video-inbox/desktop.php" || path == "/desktop/web-tessarys/"));
    if (!known) return std::nullopt;
    if (!signed_in)
        return ScriptedReply::json(401, {{"error", "unauthorized"}, {"message", "Your session has expired."}});

    if (path == "/usage/quote.php") {
        auto sent = request.json_body_or_empty();
        return ScriptedReply::json(200, {{"ok", true},
                                         {"quote",
                                          {{"operation_type", sent.value("operation_type", "")},
                                           {"credits", 1},
                                           {"pricing_metadata", sent.value("pricing_metadata", nlohmann::json::object())}}}});
    }
    if (path == "/analysis/transcribe.php")
        return ScriptedReply::json(200, {{"ok", true}, {"transcript", {{"text", "Hello from the double."}}}});
    if (path == "/analysis/create.php") {
        std::string request_uuid = request.json_body_or_empty().value("request_uuid", "");
        return ScriptedReply::json(200, {{"ok", true}, {"job", {{"job_uuid", "job-" + request_uuid}, {"status", "queued"}}}});
    }
    if (path == "/analysis/status.php") {
        std::string job_uuid = request.query_value("job_uuid");
        if (job_uuid.empty()) job_uuid = "job-" + request.query_value("request_uuid");
        return ScriptedReply::json(200, {{"ok", true}, {"job", {{"job_uuid", job_uuid}, {"status", "completed"}}}});
    }
    if (path == "/analysis/result.php") {
        std::string job_uuid = request.query_value("job_uuid");
        return ScriptedReply::json(
            200, {{"ok", true}, {"tessary", {{"job_uuid", job_uuid}, {"title", "A Tessary from the double"}}}});
    }
    if (path == "/video-inbox/desktop.php") {
        return ScriptedReply::json(200, {{"ok", true},
                                         {"items", nlohmann::json::array()},
                                         {"initial_source_url", nullptr},
                                         {"initial_source_id", nullptr},
                                         {"initial_source_analyzed", false}});
    }
    if (path == "/desktop/web-tessarys/") return ScriptedReply::json(200, {{"ok", true}, {"items", nlohmann::json::array()}});
    return ScriptedReply::json(200, {{"ok", true}});
}

}  // namespace kelvaro::test
