// The product relay commands against the loopback double: the catalogue and the image analysis.
// The exact request each sends (method, path with encoded query, body bytes with ascending keys,
// bearer token), the reply answered unchanged, argument refusals and the action check before the
// token is read, and the session refusal before anything is sent.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "products/commands.h"
#include "service/service_double.h"
#include "support/relay_cases.h"
#include "support/signed_in_app.h"

namespace kelvaro {
namespace {

using nlohmann::json;
using test::ScriptedReply;
using test::ServiceDouble;

// Each test gets its own service double and a signed-in app built against the double's base URL,
// so every command's request lands in the double. signed_in reads service in its initializer,
// which works only because members initialize in declaration order and service comes first.
struct ProductRelay : ::testing::Test {
    std::unique_ptr<ServiceDouble> service = ServiceDouble::start();
    test::SignedInApp signed_in{true, service->base_url()};

    // Signing in needs both halves: the double must accept "tok-1" and the app must hold it.
    // ASSERT_TRUE here returns only from this helper, so after a failed store the calling test
    // runs on and fails its own checks.
    void sign_in() {
        service->accept_token("tok-1");
        ASSERT_TRUE(store_session_token(signed_in.app(), "tok-1"));
    }
    // Dispatches by command name through the products command table with the fixture's app, so
    // each command sees the same session and base URL.
    test::Outcome run(std::string_view command, const json& args) {
        return test::run_command(products_commands(), signed_in.app(), command, args);
    }
};

// Each case gives command, arguments, expected method, path and body. A body is the payload
// re-serialized with keys ascending at every depth, e.g. {"name":"N","b":1,"a":{"z":1,"y":2}}
// becomes {"a":{"y":2,"z":1},"b":1,"name":"N"}. A null or array payload goes out as is, camelCase
// arguments become snake_case keys, strings keep their spaces, and the u64 and u32 maxima pass
// through. Extra arguments are ignored. For product_upload_analysis, a null or absent assetUuid
// drops the query, and any assetType switches to POST, with asset_uuid null when absent.
const test::RelayCase kSent[] = {
    {"desktop_products", R"({})", "GET", "/api/desktop/products.php", ""},
    {"desktop_products", R"({"extra":[1,2]})", "GET", "/api/desktop/products.php", ""},
    {"desktop_product_mutation", R"({"action":"create","payload":{"name":"N","b":1,"a":{"z":1,"y":2}}})", "POST",
     "/api/products/create.php", R"({"a":{"y":2,"z":1},"b":1,"name":"N"})"},
    {"desktop_product_mutation", R"({"action":"update","payload":{"id":7,"name":""}})", "POST",
     "/api/products/update.php", R"({"id":7,"name":""})"},
    {"desktop_product_mutation", R"({"action":"archive","payload":{"id":7}})", "POST", "/api/products/archive.php",
     R"({"id":7})"},
    {"desktop_product_mutation", R"({"action":"set_default","payload":{"id":7}})", "POST",
     "/api/products/set-default.php", R"({"id":7})"},
    {"desktop_product_mutation", R"({"action":"delete_image","payload":{"asset_uuid":"a"}})", "POST",
     "/api/products/delete-asset.php", R"({"asset_uuid":"a"})"},
    {"desktop_product_mutation", R"({"action":"archive","payload":null})", "POST", "/api/products/archive.php", "null"},
    {"desktop_product_mutation", R"({"action":"create","payload":[1,"x",false]})", "POST", "/api/products/create.php",
     R"([1,"x",false])"},

    {"product_image_analysis_quote", R"({"blueprintJobUuid":" B "})", "POST", "/api/product-image-analysis/quote.php",
     R"({"blueprint_job_uuid":" B "})"},
    {"product_image_analysis_create",
     R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","pricingVersion":3,"newImageCount":0})",
     "POST", "/api/product-image-analysis/create.php",
     R"({"blueprint_job_uuid":"b","inventory_fingerprint":"f","new_image_count":0,"pricing_version":3,"request_uuid":"r"})"},
    {"product_image_analysis_create",
     R"({"blueprintJobUuid":"","requestUuid":"","inventoryFingerprint":"","pricingVersion":18446744073709551615,"newImageCount":4294967295})",
     "POST", "/api/product-image-analysis/create.php",
     R"({"blueprint_job_uuid":"","inventory_fingerprint":"","new_image_count":4294967295,"pricing_version":18446744073709551615,"request_uuid":""})"},
    {"product_image_analysis_status", R"({"jobUuid":"a b/c"})", "GET",
     "/api/product-image-analysis/status.php?job_uuid=a+b%2Fc", ""},
    {"product_image_analysis_status", R"({"jobUuid":"ü*-._~"})", "GET",
     "/api/product-image-analysis/status.php?job_uuid=%C3%BC*-._%7E", ""},
    {"product_image_recommendations_current", R"({"blueprintJobUuid":""})", "GET",
     "/api/product-image-analysis/current.php?blueprint_job_uuid=", ""},
    {"product_upload_analysis", R"({})", "GET", "/api/products/image-analysis.php", ""},
    {"product_upload_analysis", R"({"assetUuid":null,"assetType":null})", "GET", "/api/products/image-analysis.php", ""},
    {"product_upload_analysis", R"({"assetUuid":""})", "GET", "/api/products/image-analysis.php?asset_uuid=", ""},
    {"product_upload_analysis", R"({"assetUuid":"a&b"})", "GET", "/api/products/image-analysis.php?asset_uuid=a%26b", ""},
    {"product_upload_analysis", R"({"assetType":"logo"})", "POST", "/api/products/image-analysis.php",
     R"({"asset_type":"logo","asset_uuid":null})"},
    {"product_upload_analysis", R"({"assetType":"","assetUuid":"x"})", "POST", "/api/products/image-analysis.php",
     R"({"asset_type":"","asset_uuid":"x"})"},
};

// The expected paths pin the query encoding: space becomes '+', '/' becomes %2F, '&' becomes %26,
// '~' becomes %7E and 'ü' its UTF-8 bytes %C3%BC, while '*', '-', '.' and '_' stay literal. An
// empty value still sends the key with nothing after '='.
TEST_F(ProductRelay, sends_the_exact_request_and_answers_the_reply_unchanged) {
    // Signing in first lets every case pass the session check, so cases differ only in the request
    // built from their arguments.
    sign_in();
    // The lambda routes each case through the fixture's run, and "tok-1" is the bearer token each
    // relayed request is compared against.
    test::expect_exact_relays(*service, kSent, [&](std::string_view command, const json& args) { return run(command, args); },
                              "tok-1");
}

// No replies are scripted here, so each command gets the double's default answer for its path;
// that answer must be a JSON object with "ok" true for every path in kSent.
TEST_F(ProductRelay, the_double_answers_every_path_of_the_catalogue_and_analysis) {
    sign_in();
    for (const auto& sent : kSent) {
        SCOPED_TRACE(std::string(sent.command) + " " + sent.args);
        auto outcome = run(sent.command, json::parse(sent.args));
        EXPECT_TRUE(outcome.ok) << outcome.text;
        // json::parse throws on text that is not JSON, failing the test, and value("ok", false)
        // turns a missing key into a failed expectation rather than an exception.
        EXPECT_TRUE(json::parse(outcome.text).value("ok", false));
    }
}

// Replies are scripted by method and by a path written without the /api prefix that kSent's
// request paths carry; each check below pins the outcome text for one such reply.
TEST_F(ProductRelay, passes_service_errors_on_unchanged) {
    sign_in();
    service->script("POST", "/products/archive.php", ScriptedReply::json(404, {{"error", "not_found"}}));
    service->script("GET", "/desktop/products.php", ScriptedReply::text(200, ""));
    service->script("POST", "/product-image-analysis/create.php",
                    ScriptedReply::json(402, {{"error", "insufficient_credits"}, {"balance", 7}}));

    // A 404 whose JSON error is "not_found" must come back as the text "not found".
    EXPECT_EQ(run("desktop_product_mutation", {{"action", "archive"}, {"payload", {{"id", 1}}}}).text, "not found");
    // An empty 200 body that is not JSON yields the status line, a colon and the empty body.
    EXPECT_EQ(run("desktop_products", json::object()).text, "HTTP 200 OK: ");
    // A 402 with "insufficient_credits" must become a coded message; the balance field does not
    // appear in the text.
    EXPECT_EQ(run("product_image_analysis_create", {{"blueprintJobUuid", "b"},
                                                    {"requestUuid", "r"},
                                                    {"inventoryFingerprint", "f"},
                                                    {"pricingVersion", 1},
                                                    {"newImageCount", 1}})
                  .text,
              "KV_INSUFFICIENT_CREDITS::Insufficient AI credits.");
}

// Argument refusals and the action check: all come before the token is read (none is stored),
// and nothing is sent.
const test::RefusedCase kRefused[] = {
    {"desktop_product_mutation", R"({"action":"Create","payload":{}})", "Unsupported product action."},
    {"desktop_product_mutation", R"({"action":" create","payload":{}})", "Unsupported product action."},
    {"desktop_product_mutation", R"({"action":"","payload":{}})", "Unsupported product action."},
    {"desktop_product_mutation", R"({"action":"delete_asset","payload":{}})", "Unsupported product action."},
    {"desktop_product_mutation", R"({"action":"create"})", "command desktop_product_mutation missing required key payload"},
    {"desktop_product_mutation", R"({"action":1,"payload":{}})",
     "invalid args `action` for command `desktop_product_mutation`: invalid type: integer `1`, expected a string"},
    {"product_image_analysis_create",
     R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","pricingVersion":1,"newImageCount":4294967296})",
     "invalid args `newImageCount` for command `product_image_analysis_create`: invalid value: integer `4294967296`, expected u32"},
    {"product_image_analysis_create",
     R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","pricingVersion":1,"newImageCount":-1})",
     "invalid args `newImageCount` for command `product_image_analysis_create`: invalid value: integer `-1`, expected u32"},
    {"product_image_analysis_create",
     R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","pricingVersion":1,"newImageCount":2.5})",
     "invalid args `newImageCount` for command `product_image_analysis_create`: invalid type: floating point `2.5`, expected u32"},
    {"product_image_analysis_create",
     R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","pricingVersion":3.0,"newImageCount":1})",
     "invalid args `pricingVersion` for command `product_image_analysis_create`: invalid type: floating point `3.0`, expected u64"},
    {"product_image_analysis_create",
     R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","pricingVersion":"3","newImageCount":1})",
     "invalid args `pricingVersion` for command `product_image_analysis_create`: invalid type: string \"3\", expected u64"},
    {"product_image_analysis_create", R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","newImageCount":1})",
     "command product_image_analysis_create missing required key pricingVersion"},
    {"product_image_analysis_status", R"({})", "command product_image_analysis_status missing required key jobUuid"},
    {"product_upload_analysis", R"({"assetType":5})",
     "invalid args `assetType` for command `product_upload_analysis`: invalid type: integer `5`, expected a string"},
    {"desktop_product_asset_upload", R"({"productServiceId":-1,"assetType":"t","sourcePath":"/x"})",
     "invalid args `productServiceId` for command `desktop_product_asset_upload`: invalid value: integer `-1`, expected u64"},
    {"desktop_product_asset_upload", R"({"productServiceId":4.5,"assetType":"t","sourcePath":"/x"})",
     "invalid args `productServiceId` for command `desktop_product_asset_upload`: invalid type: floating point `4.5`, expected u64"},
    {"product_asset_data_url", R"({"assetUuid":""})", "Product image ID is required."},
    {"product_asset_data_url", R"({"assetUuid":"   "})", "Product image ID is required."},
    {"product_asset_data_url", "{\"assetUuid\":\"\\u3000\\t\"}", "Product image ID is required."},
};

// There is no sign_in here, so no token is stored, and a command that reached the token read would
// answer kNoSessionText. Getting each argument message instead proves that check runs first. The
// cases pin the rules: actions match by exact case and spacing, newImageCount refuses 4294967296
// though kSent accepts 4294967295, integer fields refuse floats and strings even when whole, and
// product_asset_data_url treats an ID of spaces, tabs or U+3000 as blank.
TEST_F(ProductRelay, refuses_before_the_token_and_sends_nothing) {
    test::expect_refused_without_request(*service, kRefused,
                                         [&](std::string_view command, const json& args) { return run(command, args); });
}

// Unlike desktop_product_mutation, whose action check comes before the token, product_url_import
// with the unknown action "Nope" still answers the session message, so its session check comes
// first.
TEST_F(ProductRelay, every_command_needs_a_session_and_sends_nothing_without_one) {
    const char* calls[][2] = {
        {"desktop_products", R"({})"},
        {"desktop_product_mutation", R"({"action":"create","payload":{}})"},
        {"product_image_analysis_quote", R"({"blueprintJobUuid":"b"})"},
        {"product_image_analysis_create",
         R"({"blueprintJobUuid":"b","requestUuid":"r","inventoryFingerprint":"f","pricingVersion":1,"newImageCount":1})"},
        {"product_image_analysis_status", R"({"jobUuid":"j"})"},
        {"product_image_recommendations_current", R"({"blueprintJobUuid":"b"})"},
        {"product_upload_analysis", R"({})"},
        {"product_asset_data_url", R"({"assetUuid":"a"})"},
        {"product_url_import", R"({"payload":{"action":"Nope"}})"},
    };
    // Each call must answer kNoSessionText exactly, including calls whose arguments would
    // otherwise be accepted.
    for (const auto& call : calls) {
        SCOPED_TRACE(call[0]);
        EXPECT_EQ(run(call[0], json::parse(call[1])).text, kNoSessionText);
    }
    // Checked once after the loop, so it covers all nine calls: none may reach the double.
    EXPECT_TRUE(service->requests().empty());
}

}  // namespace
}  // namespace kelvaro
