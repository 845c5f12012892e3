/*
 * Turns one import request from the page into one POST to the import endpoint, shaping the body by
 * the payload's action. Preview and image capture the URL on this computer under their own size
 * caps and send the captured bytes base64-encoded. Save and attach_image pass the payload on,
 * marked as a desktop capture, while analysis_quote passes it unchanged. The service's reply comes
 * back as answer JSON.
 */
#include "products/url_import.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "command/answer.h"
#include "products/capture/capture.h"
#include "util/base64.h"
#include "util/json/member.h"
#include "util/text/ascii.h"

namespace kelvaro::products {

namespace {

constexpr std::size_t kPageMaxBytes = 8 * 1024 * 1024;
constexpr std::size_t kPictureMaxBytes = 5 * 1024 * 1024;
constexpr const char* kImportPath = "/products/import-url.php";

// Matching is by substring on the lowercased type, so "Text/HTML; charset=utf-8" counts as a page.
bool is_page_type(std::string_view type) {
    std::string content_type = text::ascii_lower(type);
    return content_type.find("text/html") != std::string::npos ||
           content_type.find("application/xhtml") != std::string::npos;
}

}  // namespace

Result<std::string> import_product_url(const App& app, const nlohmann::json& payload, const CaptureHooks& hooks) {
    // Every action, an unknown one included, needs a session first.
    std::string token = TRY(require_session_token(app));
    // A payload without an action is treated as a preview, and a missing URL is passed on as empty
    // text.
    std::string action = json::text_or(payload, "action", "preview");
    std::string url = json::text_or(payload, "url", "");

    nlohmann::json body;
    if (action == "preview") {
        auto page = TRY(capture_product_page(app.blocking, url, kPageMaxBytes, hooks));
        if (!is_page_type(page.content_type))
            return fail("Enter the product or service page URL rather than an image or file URL.");
        body = {{"action", "desktop_preview"}, {"html_b64", base64::encode(page.body)}, {"url", page.final_url}};
    } else if (action == "image") {
        auto picture = TRY(capture_product_page(app.blocking, url, kPictureMaxBytes, hooks));
        // The address as the page gave it, not the one after redirects.
        body = {{"action", "desktop_image"}, {"b64", base64::encode(picture.body)}, {"url", url}};
    } else if (action == "save" || action == "attach_image") {
        body = payload;
        body["capture_source"] = "desktop";
    } else if (action == "analysis_quote") {
        body = payload;
    } else {
        return fail("Unsupported product import action.");
    }
    return answer_json(TRY(api_request(app, "POST", kImportPath, token, body)));
}

}  // namespace kelvaro::products
