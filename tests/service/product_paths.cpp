/*
 * Answers the double's product requests (catalogue, page import, image conversion and upload, raw
 * image file, image analysis) with canned JSON, and returns nothing for any method and path
 * outside its fixed set so the caller can try its other handlers. A request with no signed-in
 * address gets a 401. Only listing and creating touch state: created products are appended, under
 * the shared mutex, to a per-address list in AccountProducts and listed after a fixed product with
 * id 1. Every other path builds its reply from the request body or query alone.
 */
#include "service/product_paths.h"

#include <set>
#include <utility>

#include "service/production_paths.h"
#include "util/base64.h"

namespace kelvaro::test {

namespace {

using nlohmann::json;

// The method and path pairs this file answers; a path asked with another method, such as GET of
// /products/create.php, is not in the set, so the function returns none for it.
const std::set<std::pair<std::string, std::string>>& known_product_paths() {
    static const std::set<std::pair<std::string, std::string>> paths = {
        {"GET", "/desktop/products.php"},
        {"POST", "/products/create.php"},
        {"POST", "/products/update.php"},
        {"POST", "/products/archive.php"},
        {"POST", "/products/set-default.php"},
        {"POST", "/products/delete-asset.php"},
        {"POST", "/products/import-url.php"},
        {"POST", "/products/normalize-image.php"},
        {"POST", "/desktop/product-asset-upload.php"},
        {"GET", "/products/asset-file.php"},
        {"POST", "/product-image-analysis/quote.php"},
        {"POST", "/product-image-analysis/create.php"},
        {"GET", "/product-image-analysis/status.php"},
        {"GET", "/product-image-analysis/current.php"},
        {"GET", "/products/image-analysis.php"},
        {"POST", "/products/image-analysis.php"},
    };
    return paths;
}

// Starts from default fields and then overwrites them with every key in `edited`, so a sent
// "name", or even "id", replaces the default; is_default is true only for id 1, the fixed
// catalogue entry.
json product(std::int64_t id, const json& edited = json::object()) {
    json record = {{"id", id},
                   {"name", "Sample product"},
                   {"company_name", "Sample company"},
                   {"website_url", "https://shop.example/item"},
                   {"is_default", id == 1},
                   {"images", json::array()}};
    for (const auto& [key, value] : edited.items()) record[key] = value;
    return record;
}

// The asset's analysis is always queued with no recommended category, whatever uuid and type it is
// given.
json image_asset(const std::string& asset_uuid, const std::string& asset_type) {
    return {{"asset_uuid", asset_uuid},
            {"asset_type", asset_type},
            {"original_filename", "image.png"},
            {"created_at", "2026-01-01T00:00:00+00:00"},
            {"image_analysis", {{"status", "queued"}, {"recommended_category", nullptr}}}};
}

}  // namespace

std::optional<ScriptedReply> products_builtin_reply(const RecordedRequest& request, const std::string& path,
                                                    const std::optional<std::string>& email, AccountProducts& products) {
    // Returning none rather than a 404 lets the caller go on to its other path handlers.
    if (!known_product_paths().contains({request.method, path})) return std::nullopt;
    // Checked after the path test, so an unknown path from a signed-out client still falls through
    // instead of getting a 401.
    if (!email) return ScriptedReply::json(401, {{"error", "unauthorized"}, {"message", "Your session has expired."}});
    const bool post = request.method == "POST";
    // GET bodies are ignored; a POST body that fails to parse becomes an empty object, and one
    // that parses to a non-object is kept, which is why the code below tests is_object.
    const json sent = post ? request.json_body_or_empty() : json::object();
    // Gives an empty string when the body is not an object or the field is missing or not a
    // string.
    auto sent_text = [&](const char* key) {
        return sent.is_object() && sent.contains(key) && sent[key].is_string() ? sent[key].get<std::string>() : std::string();
    };

    if (path == "/desktop/products.php") {
        // Product 1 comes first for every account, then that account's own created products in
        // creation order.
        json listed = json::array({product(1)});
        std::lock_guard lock(products.mutex);
        // operator[] adds an empty list for an address seen for the first time, so such an account
        // lists only product 1.
        for (const auto& created : products.by_email[*email]) listed.push_back(created);
        return ScriptedReply::ok({{"products_services", std::move(listed)}});
    }
    if (path == "/products/create.php") {
        std::lock_guard lock(products.mutex);
        auto& created = products.by_email[*email];
        // Ids start at 2 because 1 belongs to the fixed product: an account's first create gets 2,
        // its second 3. One lock covers both the size read and the append, so two concurrent
        // creates cannot take the same id.
        created.push_back(product(static_cast<std::int64_t>(created.size()) + 2, sent.is_object() ? sent : json::object()));
        return ScriptedReply::ok({{"product_service", created.back()}});
    }
    // The reply echoes the sent fields over the defaults but stores nothing, so a later listing
    // still shows the product as it was created; the id is 1 when none is sent.
    if (path == "/products/update.php")
        return ScriptedReply::ok({{"product_service", product(sent.value("id", 1), sent.is_object() ? sent : json::object())}});
    if (path == "/products/archive.php" || path == "/products/set-default.php" || path == "/products/delete-asset.php")
        return ScriptedReply::ok(json::object());
    if (path == "/products/import-url.php") {
        // The action field picks the reply; any other or missing action answers a quote with zero
        // counts.
        std::string action = sent_text("action");
        if (action == "desktop_preview")
            return ScriptedReply::ok({{"draft", {{"name", "Imported product"}, {"website_url", sent_text("url")}, {"images", json::array()}}}});
        if (action == "desktop_image")
            return ScriptedReply::ok({{"data_url", std::string("data:image/png;base64,") + kDoubleAssetPngBase64}, {"image_token", "image-token-1"}});
        if (action == "save") return ScriptedReply::ok({{"product_service", product(3)}, {"saved_image_count", 0}, {"image_failures", json::array()}});
        if (action == "attach_image") return ScriptedReply::ok({{"asset", image_asset("attached-asset", "product_image")}});
        return ScriptedReply::ok({{"new_image_count", 0}, {"required_credits", 0}});
    }
    if (path == "/products/normalize-image.php")
        return ScriptedReply::ok({{"data_url", std::string("data:image/png;base64,") + kDoubleAssetPngBase64}});
    if (path == "/desktop/product-asset-upload.php")
        return ScriptedReply::ok({{"asset", image_asset("uploaded-" + sent_text("filename"), sent_text("asset_type"))}});
    if (path == "/products/asset-file.php") {
        // The one path that answers with the image itself.
        auto png = base64::decode(kDoubleAssetPngBase64);
        return ScriptedReply::text(200, png ? *png : std::string(), "image/png");
    }
    if (path == "/product-image-analysis/quote.php")
        return ScriptedReply::ok({{"new_image_count", 0}, {"cached_image_count", 0}, {"pending_image_count", 0}, {"required_credits", 0},
                   {"credits_per_image", 1}, {"payment_source", "platform_credits"}, {"unavailable_assets", json::array()},
                   {"inventory_fingerprint", "fingerprint-1"}, {"pricing_version", 1}});
    if (path == "/product-image-analysis/create.php")
        return ScriptedReply::ok({{"job", {{"job_uuid", "analysis-job-" + sent_text("request_uuid")}, {"status", "queued"}}}});
    if (path == "/product-image-analysis/status.php")
        return ScriptedReply::ok({{"job", {{"job_uuid", request.query_value("job_uuid")}, {"status", "completed"}, {"error_message", nullptr}}},
                   {"analysis_progress", {{"completed", 1}, {"failed", 0}, {"pending", 0}}}});
    if (path == "/product-image-analysis/current.php")
        return ScriptedReply::ok({{"result", {{"assets", json::array()}, {"scenes", json::array()}}}, {"pending_job", nullptr}});
    // image-analysis.php
    if (post) return ScriptedReply::ok({{"asset", image_asset(sent_text("asset_uuid"), sent_text("asset_type"))}});
    // A GET with no query at all answers the pricing terms; a GET with any query answers the asset
    // named by asset_uuid, with an empty uuid if that key is absent.
    if (request.query.empty()) return ScriptedReply::ok({{"payment_source", "platform_credits"}, {"credits_per_image", 1}});
    return ScriptedReply::ok({{"asset", image_asset(request.query_value("asset_uuid"), "product_image")}});
}

}  // namespace kelvaro::test
