/*
 * Answers two POST paths of the service double with fixed replies and leaves every other request
 * to another handler by returning nothing. A signed-out caller gets 401. The quote sums
 * duration_seconds over the sent assets, and the audio path always returns the same one-word
 * transcription.
 */
#include "service/capcut_paths.h"

#include <cmath>

namespace kelvaro::test {

std::optional<ScriptedReply> capcut_builtin_reply(const RecordedRequest& request, const std::string& path,
                                                  bool signed_in) {
    if (request.method != "POST" || (path != "/video-prep/quote.php" && path != "/video-prep/audio.php"))
        return std::nullopt;
    if (!signed_in)
        return ScriptedReply::json(401, {{"error", "unauthorized"}, {"message", "Your session has expired."}});

    if (path == "/video-prep/quote.php") {
        auto assets = request.json_body_or_empty().value("assets", nlohmann::json::array());
        double seconds = 0;
        // An asset with no duration_seconds adds 0.
        for (const auto& asset : assets) seconds += asset.value("duration_seconds", 0.0);
        // One credit per started minute: 61 s gives ceil(1.02) = 2 credits, and no assets gives 0.
        int credits = static_cast<int>(std::ceil(seconds / 60));
        return ScriptedReply::json(200, {{"ok", true},
                                         {"quote", {{"required_credits", credits}, {"quantity", credits}}},
                                         {"duration_seconds", seconds},
                                         {"assets", assets},
                                         {"new_asset_count", assets.size()},
                                         {"cached", nlohmann::json::array()},
                                         {"billing_version", 2}});
    }
    return ScriptedReply::json(
        200, {{"ok", true}, {"transcription", {{"text", "Hello."}, {"words", {{{"word", "Hello"}, {"start", 0.1}, {"end", 0.5}}}}}}});
}

}  // namespace kelvaro::test
