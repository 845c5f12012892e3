// Product images against the loopback double: preparation with the conversion cache, upload of
// a picked file, and the fetch of a stored image as a data URL.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "products/commands.h"
#include "products/web_server.h"
#include "service/production_paths.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"
#include "support/temp_home.h"
#include "util/base64.h"
#include "util/crypto/sha256.h"

namespace kelvaro {
namespace {

using nlohmann::json;
using test::ScriptedReply;
using test::ServiceDouble;
namespace fs = std::filesystem;

constexpr std::size_t kFiveMiB = 5 * 1024 * 1024;
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

std::string double_png() { return *base64::decode(test::kDoubleAssetPngBase64); }
std::string png_data_url(std::string_view bytes) { return "data:image/png;base64," + base64::encode(bytes); }
// A text as a command answers it: a JSON string.
std::string answer_text_of(const std::string& text) { return json(text).dump(); }

struct ProductImages : ::testing::Test {
    std::unique_ptr<ServiceDouble> service = ServiceDouble::start();
    test::SignedInApp signed_in{true, service->base_url()};
    fs::path picked = test::make_temp_dir("picked");

    void sign_in() {
        service->accept_token("tok-1");
        ASSERT_TRUE(store_session_token(signed_in.app(), "tok-1"));
    }
    test::Outcome run(std::string_view command, const json& args) {
        return test::run_command(products_commands(), signed_in.app(), command, args);
    }
    std::string pick(const std::string& name, const std::string& bytes) {
        fs::path path = picked / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    test::Outcome prepare(const std::string& path) { return run("prepare_product_upload_image", {{"sourcePath", path}}); }
    fs::path digest_folder(const std::string& content) {
        return signed_in.root() / "product-image-conversions" / "v1" / crypto::sha256_hex(content);
    }
};

const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

TEST_F(ProductImages, converts_avif_and_svg_by_their_extension_and_previews_the_rest) {
    sign_in();
    std::string png = *base64::decode(test::kDoubleAssetPngBase64);
    std::string jpeg = "\xFF\xD8\xFF\xE0rest";
    std::string avif = std::string("\0\0\0\x1C", 4) + "ftypavif";
    struct Case {
        const char* name;
        std::string content;
        bool converted;
        const char* cached;  // the cache file's name when converted
        const char* error;   // empty for success
    } cases[] = {
        {"photo.AVIF", avif, true, "photo.png", ""},
        {"logo.Svg", kSvg, true, "logo.png", ""},
        {"icon.png.svg", png, true, "icon_png.png", ""},  // the content plays no part in the decision
        {"shot.jpg", jpeg, false, "", ""},
        {"logo.svgz", png, false, "", ""},
        {".svg", png, false, "", ""},
        {"noextension", png, false, "", ""},
        {"photo.jpg", avif, false, "", "Use JPG, PNG or WebP."},
        {"logo.png", kSvg, false, "", "Invalid image."},
        {"empty.webp", "", false, "", "Use JPG, PNG or WebP of 5 MB or less."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service->clear_requests();
        std::string path = pick(c.name, c.content);
        auto outcome = prepare(path);
        if (*c.error) {
            EXPECT_EQ(outcome.text, c.error);
            continue;
        }
        ASSERT_TRUE(outcome.ok) << outcome.text;
        json answer = json::parse(outcome.text);
        EXPECT_EQ(answer["name"], c.name);
        EXPECT_EQ(answer["converted"], c.converted);
        if (c.converted) {
            ASSERT_EQ(service->requests().size(), 1u);
            EXPECT_EQ(service->requests()[0].path, "/api/products/normalize-image.php");
            EXPECT_EQ(service->requests()[0].body, json({{"b64", base64::encode(c.content)}}).dump());
            EXPECT_EQ(answer["data_url"], png_data_url(png));
            EXPECT_EQ(answer["path"], (digest_folder(c.content) / c.cached).string());
        } else {
            EXPECT_TRUE(service->requests().empty());
            EXPECT_EQ(answer["path"], path);
            EXPECT_TRUE(answer["data_url"].get<std::string>().starts_with("data:image/"));
        }
    }
}

TEST_F(ProductImages, a_cache_hit_needs_no_session_and_sends_nothing) {
    sign_in();
    std::string path = pick("logo.svg", kSvg);
    auto first = prepare(path);
    ASSERT_TRUE(first.ok) << first.text;

    clear_session_token(signed_in.app());
    service.reset();  // nothing is listening any more
    auto second = prepare(path);
    EXPECT_EQ(second.text, first.text);
    EXPECT_EQ(test::names_beginning(digest_folder(kSvg), ""), std::vector<std::string>{"logo.png"});
}

TEST_F(ProductImages, one_content_under_several_names_is_cached_per_name) {
    sign_in();
    ASSERT_TRUE(prepare(pick("a.svg", kSvg)).ok);
    ASSERT_TRUE(prepare(pick("b.svg", kSvg)).ok);
    EXPECT_EQ(service->requests().size(), 2u);
    EXPECT_EQ(test::names_beginning(digest_folder(kSvg), ""), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST_F(ProductImages, maps_the_cache_stem_to_plain_characters) {
    sign_in();
    struct Case {
        std::string name;
        std::string cached;
    } cases[] = {
        {"\xC3\x89t\xC3\xA9 2024!.svg", "_t__2024_.png"},
        {std::string(150, 'x') + ".svg", std::string(100, 'x') + ".png"},
        {std::string(99, 'y') + "\xC3\xA9z.svg", std::string(99, 'y') + "_.png"},
        {"a.b-C_d.svg", "a_b-C_d.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string content = kSvg + c.name;  // a digest folder of its own
        auto outcome = prepare(pick(c.name, content));
        ASSERT_TRUE(outcome.ok) << outcome.text;
        EXPECT_EQ(json::parse(outcome.text)["name"], c.name);
        EXPECT_EQ(test::names_beginning(digest_folder(content), ""), std::vector<std::string>{c.cached});
    }
}

TEST_F(ProductImages, refuses_sources_outside_the_limits_before_any_request) {
    sign_in();
    EXPECT_EQ(prepare(pick("empty.svg", "")).text, "Choose an image of 5 MB or less.");
    EXPECT_EQ(prepare(pick("big.svg", std::string(kFiveMiB + 1, ' '))).text, "Choose an image of 5 MB or less.");
    EXPECT_EQ(prepare((picked / "missing.svg").string()).text,
              "Could not read selected image: No such file or directory (os error 2)");
    EXPECT_TRUE(service->requests().empty());
    EXPECT_TRUE(prepare(pick("limit.svg", std::string(kFiveMiB, ' '))).ok);
    EXPECT_EQ(service->requests().size(), 1u);
}

TEST_F(ProductImages, refuses_replies_that_are_no_png) {
    sign_in();
    std::string jpeg = "\xFF\xD8\xFF\xE0 a jpeg";
    std::string unpadded = png_data_url(double_png());
    while (unpadded.back() == '=') unpadded.pop_back();
    struct Case {
        json reply;
        const char* error;
    } cases[] = {
        {json::object(), "Converted product image missing"},
        {{{"data_url", nullptr}}, "Converted product image missing"},
        {{{"data_url", 5}}, "Converted product image missing"},
        {json::array({1}), "Converted product image missing"},
        {{{"data_url", "data:image/jpeg;base64," + base64::encode(jpeg)}}, "Product image conversion did not return PNG"},
        {{{"data_url", "DATA:image/png;base64,"}}, "Product image conversion did not return PNG"},
        {{{"data_url", "data:image/png"}}, "Product image conversion did not return PNG"},
        {{{"data_url", unpadded}}, "Invalid converted image data"},
        {{{"data_url", "data:image/png;base64,iVBO Rw=="}}, "Invalid converted image data"},
        {{{"data_url", png_data_url(jpeg)}}, "The converted product image is invalid or exceeds 5 MB."},
        {{{"data_url", "data:image/png;base64,"}}, "The converted product image is invalid or exceeds 5 MB."},
        {{{"data_url", png_data_url(kPngSignature + std::string(kFiveMiB - 7, 'x'))}},
         "The converted product image is invalid or exceeds 5 MB."},
    };
    std::string path = pick("logo.svg", kSvg);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump().substr(0, 80));
        service->script("POST", "/products/normalize-image.php", ScriptedReply::json(200, c.reply));
        EXPECT_EQ(prepare(path).text, c.error);
    }
    // Nothing was cached, but the digest folder stays and a later conversion uses it.
    EXPECT_TRUE(test::names_beginning(digest_folder(kSvg), "").empty());
    ASSERT_TRUE(prepare(path).ok);
    EXPECT_EQ(test::names_beginning(digest_folder(kSvg), ""), std::vector<std::string>{"logo.png"});
}

TEST_F(ProductImages, a_bad_cached_file_is_refused_and_left_as_it_is) {
    sign_in();
    fs::create_directories(digest_folder(kSvg));
    std::ofstream(digest_folder(kSvg) / "logo.png") << "not a png";
    EXPECT_EQ(prepare(pick("logo.svg", kSvg)).text, "The converted product image is invalid or exceeds 5 MB.");
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(ProductImages, needs_account_storage_and_then_a_session_on_a_miss) {
    std::string path = pick("logo.svg", kSvg);
    EXPECT_EQ(prepare(path).text, kNoSessionText);
    EXPECT_TRUE(fs::is_directory(digest_folder(kSvg)));
    test::SignedInApp signed_out{false, service->base_url()};
    EXPECT_EQ(test::run_command(products_commands(), signed_out.app(), "prepare_product_upload_image", {{"sourcePath", path}}).text,
              kStorageNotInitializedText);
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(ProductImages, concurrent_preparations_of_one_file_each_answer_a_whole_png) {
    sign_in();
    // A larger PNG makes a torn write likely if the file were written in place.
    std::string png = kPngSignature + std::string(2 * 1024 * 1024, 'p');
    for (int i = 0; i < 8; ++i)
        service->script("POST", "/products/normalize-image.php", ScriptedReply::json(200, {{"data_url", png_data_url(png)}}));
    std::string path = pick("logo.svg", kSvg);
    std::vector<test::Outcome> outcomes(8);
    std::vector<std::thread> threads;
    for (auto& outcome : outcomes) threads.emplace_back([&] { outcome = prepare(path); });
    for (auto& thread : threads) thread.join();
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome.ok) << outcome.text;
        json answer = json::parse(outcome.text);
        std::ifstream file(answer["path"].get<std::string>(), std::ios::binary);
        std::string cached((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(cached, png);
    }
    EXPECT_EQ(test::names_beginning(digest_folder(kSvg), ""), std::vector<std::string>{"logo.png"});
}

TEST_F(ProductImages, uploads_a_picked_file_as_json) {
    sign_in();
    struct Case {
        std::string name;
        std::string content;
        const char* filename;
    } cases[] = {
        {"cat.webp", "RIFF\0\0\0\0WEBPdata", "cat.webp"},
        {"notes.txt", "plain text is sent too", "notes.txt"},
        {"limit.png", std::string(kFiveMiB, 'x'), "limit.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service->clear_requests();
        auto outcome = run("desktop_product_asset_upload",
                           {{"productServiceId", 42}, {"assetType", "Logo "}, {"sourcePath", pick(c.name, c.content)}});
        ASSERT_TRUE(outcome.ok) << outcome.text;
        EXPECT_EQ(json::parse(outcome.text)["asset"]["asset_uuid"], std::string("uploaded-") + c.filename);
        auto requests = service->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, "/api/desktop/product-asset-upload.php");
        EXPECT_EQ(requests[0].body, R"({"asset_type":"Logo ","b64":")" + base64::encode(c.content) + R"(","filename":")" +
                                        c.filename + R"(","product_service_id":42})");
    }
}

TEST_F(ProductImages, refuses_uploads_outside_the_limits_without_the_session) {
    auto upload = [&](const std::string& path) {
        return run("desktop_product_asset_upload", {{"productServiceId", 1}, {"assetType", "t"}, {"sourcePath", path}}).text;
    };
    EXPECT_EQ(upload(pick("empty.png", "")), "Use an image of 5 MB or less.");
    EXPECT_EQ(upload(pick("big.png", std::string(kFiveMiB + 1, 'x'))), "Use an image of 5 MB or less.");
    EXPECT_EQ(upload((picked / "missing.png").string()),
              "Could not read selected file: No such file or directory (os error 2)");
    EXPECT_EQ(upload(pick("small.png", "x")), kNoSessionText);
    EXPECT_TRUE(service->requests().empty());
}

TEST_F(ProductImages, fetches_a_stored_image_as_a_data_url) {
    sign_in();
    auto fetch = [&](const std::string& id) { return run("product_asset_data_url", {{"assetUuid", id}}); };
    auto built_in = fetch("a b/c");
    EXPECT_EQ(built_in.text, answer_text_of(png_data_url(double_png())));
    ASSERT_EQ(service->requests().size(), 1u);
    EXPECT_EQ(service->requests()[0].method, "GET");
    EXPECT_EQ(service->requests()[0].path, "/api/products/asset-file.php");
    EXPECT_EQ(service->requests()[0].query, "asset_uuid=a+b%2Fc");
    EXPECT_EQ(service->requests()[0].header("Authorization").value_or(""), "Bearer tok-1");

    struct Case {
        int status;
        std::string content_type;
        std::string body;
        std::string expected;  // the answer's data URL, or the error text
    } cases[] = {
        {200, "image/png; charset=binary", "png", "data:image/png;base64,cG5n"},
        {200, "image/webp", "", "data:image/webp;base64,"},
        {206, "image/jpeg", "j", "data:image/jpeg;base64,ag=="},
        {200, "IMAGE/PNG", "png", "Unsupported product image type."},
        {200, "image/png ;x=1", "png", "Unsupported product image type."},
        {200, "image/gif", "gif", "Unsupported product image type."},
        {200, "image/png\xC3\xA9", "png", "data:image/jpeg;base64,cG5n"},
        {200, "image/png", std::string(kFiveMiB, 'x'), "data:image/png;base64," + base64::encode(std::string(kFiveMiB, 'x'))},
        {200, "image/png", std::string(kFiveMiB + 1, 'x'), "Product image exceeds 5 MB."},
        {200, "image/gif", std::string(kFiveMiB + 1, 'x'), "Unsupported product image type."},
        {404, "image/png", "png", "Could not load product image (404 Not Found)"},
        {599, "image/png", "png", "Could not load product image (599 <unknown status code>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.content_type + " " + std::to_string(c.body.size()));
        service->script("GET", "/products/asset-file.php", ScriptedReply::text(c.status, c.body, c.content_type));
        auto outcome = fetch("id");
        EXPECT_EQ(outcome.ok, c.expected.starts_with("data:"));
        EXPECT_EQ(outcome.text, outcome.ok ? answer_text_of(c.expected) : c.expected);
    }

    service->script("GET", "/products/asset-file.php", ScriptedReply::dropped());
    auto dropped = fetch("id");
    EXPECT_TRUE(dropped.text.starts_with("Could not load product image: ")) << dropped.text;
}

TEST_F(ProductImages, a_fetched_image_without_a_content_type_is_taken_as_jpeg) {
    // The double always names a type, so a plain server stands in for the service here.
    auto raw = test::RawWebServer::start("127.0.0.1", 0);
    ASSERT_TRUE(raw);
    raw->on("/api/products/asset-file.php?asset_uuid=x%2By", {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc"});
    test::SignedInApp plain{true, "http://127.0.0.1:" + std::to_string(raw->port()) + "/api"};
    ASSERT_TRUE(store_session_token(plain.app(), "tok-2"));
    auto outcome = test::run_command(products_commands(), plain.app(), "product_asset_data_url", {{"assetUuid", "x+y"}});
    EXPECT_EQ(outcome.text, answer_text_of("data:image/jpeg;base64,YWJj"));
    ASSERT_EQ(raw->request_heads().size(), 1u);
    EXPECT_NE(raw->request_heads()[0].find("\r\nAuthorization: Bearer tok-2\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro
