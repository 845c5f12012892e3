// The local copies of production media against the loopback double: reuse of a current copy,
// downloads written whole through a temporary file, every refusal of a bad reply leaving the
// earlier copy as it was, concurrent downloads of one asset, and the archive copy that is made
// only for a regular file inside the account's storage.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "production/work/commands.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"
#include "util/base64.h"
#include "util/crypto/sha256.h"
#include "util/crypto/uuid.h"

namespace kelvaro {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using test::read_file;
using test::ScriptedReply;
using test::write_file;

// The default asset id: a lower-case hyphenated UUID, and the name of its local copy is this id
// plus an extension taken from a MIME type, for example kAsset + ".png".
constexpr const char* kAsset = "123e4567-e89b-42d3-a456-426614174000";

// The fixture starts the loopback service double and signs in against its base URL. It exposes the
// account root and the production-media folder that holds the copies. Members are initialised in
// declaration order, so service must come before signed_in, which reads its base_url, and root
// must come before media.
struct MediaCache : ::testing::Test {
    std::unique_ptr<test::ServiceDouble> service = test::ServiceDouble::start();
    test::SignedInApp signed_in{true, service->base_url()};
    stdfs::path root = signed_in.root();
    stdfs::path media = root / "production-media";

    // The command must send this token: the first test expects the header value "Bearer tok-1".
    void SetUp() override { ASSERT_TRUE(store_session_token(signed_in.app(), "tok-1")); }
    test::Outcome run(std::string_view command, const json& args) {
        return test::run_command(production_work_commands(), signed_in.app(), command, args);
    }
    // Runs production_media_cache for one asset id, which is kAsset unless another is given.
    test::Outcome cache(const std::string& asset = kAsset) { return run("production_media_cache", {{"assetUuid", asset}}); }
    // Queues one 200 JSON reply for a GET of the file path. Replies are scripted without the /api
    // prefix, while requests() records paths that carry it, as targets() shows.
    void metadata(const json& reply) {
        service->script("GET", "/production-media/file.php", ScriptedReply::json(200, reply));
    }
    // The metadata reply, then the file reply (both are GETs of the same path).
    void replies(const json& first, const json& second) {
        metadata(first);
        metadata(second);
    }
    // Lists every request the double recorded as path?query, in recorded order, so a test can
    // check both the sequence of calls and their query strings.
    std::vector<std::string> targets() const {
        std::vector<std::string> out;
        for (const auto& request : service->requests()) out.push_back(request.path + "?" + request.query);
        return out;
    }
};

// Builds the command's expected text: the JSON dump of an object holding the asset and the local
// path.
std::string answer_for(const json& asset, const stdfs::path& file) {
    return json{{"asset", asset}, {"path", file.string()}}.dump();
}

// The local copy hashes to the metadata's sha256, so only the metadata request (metadata=1) goes
// out, no download follows, and the answer carries the metadata asset.
TEST_F(MediaCache, reuses_a_local_copy_whose_digest_matches) {
    write_file(media / (std::string(kAsset) + ".png"), "png bytes");
    json asset = {{"asset_uuid", kAsset}, {"mime_type", "image/png"}, {"sha256", crypto::sha256_hex("png bytes")}};
    metadata({{"asset", asset}});

    auto outcome = cache();
    EXPECT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(outcome.text, answer_for(asset, media / (std::string(kAsset) + ".png")));
    EXPECT_EQ(targets(), std::vector<std::string>{"/api/production-media/file.php?asset_uuid=" + std::string(kAsset) +
                                                  "&metadata=1"});
    EXPECT_EQ(service->requests()[0].header("Authorization").value_or(""), "Bearer tok-1");
}

// Each case starts from no media folder, scripts a metadata reply and then a file reply, and
// checks the written file, both requests and what is left in the folder.
TEST_F(MediaCache, downloads_when_the_copy_is_missing_or_stale) {
    const std::string upper = "123E4567-E89B-42D3-A456-426614174000";
    struct {
        const char* label;
        std::string asset_id;
        json metadata_asset;
        // Compared through *local_name, so "" means no earlier copy is written.
        const char* local_name;  // an earlier copy, or ""
        std::string data_url;
        const char* written;  // the file the download lands in
    } cases[] = {
        {"no copy yet", kAsset, {{"mime_type", "image/webp"}, {"sha256", crypto::sha256_hex("new")}}, "",
         "data:image/webp;base64," + base64::encode("new"), ".webp"},
        {"stale copy replaced", kAsset, {{"mime_type", "image/jpeg"}, {"sha256", crypto::sha256_hex("new")}}, ".jpg",
         "data:image/jpeg;base64," + base64::encode("new"), ".jpg"},
        {"upper-case digest never matches", kAsset,
         {{"mime_type", "image/jpeg"}, {"sha256", crypto::ascii_upper(crypto::sha256_hex("old"))}}, ".jpg",
         "data:image/jpeg;base64," + base64::encode("new"), ".jpg"},
        {"no digest", kAsset, {{"mime_type", "image/png"}}, ".png", "data:image/png;base64," + base64::encode("new"),
         ".png"},
        {"null asset", kAsset, nullptr, ".jpg", "data:image/png;base64," + base64::encode("new"), ".png"},
        {"type differs from the record", kAsset, {{"mime_type", "image/png"}, {"sha256", crypto::sha256_hex("old")}},
         "", "data:image/jpeg;charset=x," + base64::encode("new"), ".jpg"},
        {"upper-case id keeps its own file", upper, {{"mime_type", "image/PNG"}, {"sha256", "x"}}, "",
         "data:image/jpeg;base64," + base64::encode("new"), ".jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case removes the folder, so the command itself must create it.
        stdfs::remove_all(media);
        service->clear_requests();
        if (*c.local_name) write_file(media / (c.asset_id + c.local_name), "old");
        // The file reply carries its own asset, different from the metadata one, so the expected
        // answer proves that after a download the answer's asset comes from the file reply.
        json file_asset = {{"asset_uuid", c.asset_id}, {"from", "file reply"}};
        replies({{"asset", c.metadata_asset}}, {{"asset", file_asset}, {"data_url", c.data_url}});

        auto outcome = run("production_media_cache", {{"assetUuid", c.asset_id}});
        stdfs::path written = media / (c.asset_id + c.written);
        EXPECT_EQ(outcome.text, answer_for(file_asset, written));
        EXPECT_EQ(read_file(written), "new");
        // After the metadata request comes the download, which is the same path with thumbnail=0.
        EXPECT_EQ(targets(), (std::vector<std::string>{
                                 "/api/production-media/file.php?asset_uuid=" + c.asset_id + "&metadata=1",
                                 "/api/production-media/file.php?asset_uuid=" + c.asset_id + "&thumbnail=0"}));
        // Only the file named by the data URL changes; nothing temporary is left beside it.
        std::set<std::string> expected{c.asset_id + c.written};
        // When the earlier copy has a different extension it must survive unchanged beside the new
        // file. When the extension is the same, the set holds one name and that file was
        // overwritten with "new".
        if (*c.local_name) expected.insert(c.asset_id + c.local_name);
        if (expected.size() == 2) {
            EXPECT_EQ(read_file(media / (c.asset_id + c.local_name)), "old");
        }
        // The empty prefix lists every entry, so a temporary file left behind would make the sets
        // differ.
        auto names = test::names_beginning(media, "");
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected);
    }
}

// Braced, urn:uuid with upper case, and unhyphenated ids are all accepted. Each names its file
// exactly as written, for example "{...}.webp".
TEST_F(MediaCache, every_accepted_id_form_is_sent_and_stored_as_written) {
    for (std::string id : {"{123e4567-e89b-42d3-a456-426614174000}", "urn:uuid:123E4567-E89B-42D3-A456-426614174000",
                           "123e4567e89b42d3a456426614174000"}) {
        SCOPED_TRACE(id);
        service->clear_requests();
        replies({{"asset", nullptr}}, {{"asset", nullptr}, {"data_url", "data:image/webp;base64,AAEC"}});
        EXPECT_EQ(cache(id).text, answer_for(nullptr, media / (id + ".webp")));
        std::string encoded;
        // The metadata query carries the id raw, while the download query percent-encodes only
        // '{', '}' and ':'. For example "urn:uuid:ABC" becomes "urn%3Auuid%3AABC".
        for (char c : id) encoded += c == '{' ? "%7B" : c == '}' ? "%7D" : c == ':' ? "%3A" : std::string(1, c);
        EXPECT_EQ(targets(), (std::vector<std::string>{
                                 "/api/production-media/file.php?asset_uuid=" + id + "&metadata=1",
                                 "/api/production-media/file.php?asset_uuid=" + encoded + "&thumbnail=0"}));
    }
}

// The file reply has no asset member, so the answer's asset is null even though the metadata reply
// had one.
TEST_F(MediaCache, a_file_reply_without_an_asset_answers_null) {
    replies({{"asset", {{"mime_type", "image/png"}}}}, {{"data_url", "data:image/png;base64,AAEC"}});
    EXPECT_EQ(cache().text, answer_for(nullptr, media / (std::string(kAsset) + ".png")));
}

// The earlier copy's digest never matches the stale "0", so a download is attempted every time.
// Each bad reply must end in the listed error with that copy unchanged.
TEST_F(MediaCache, bad_replies_fail_and_leave_the_earlier_copy_untouched) {
    const json stale = {{"asset", {{"mime_type", "image/png"}, {"sha256", "0"}}}};
    // Builds a file reply with a null asset and the given data_url value, which can be a
    // non-string such as 5.
    auto with_data = [](json data_url) { return json{{"asset", nullptr}, {"data_url", std::move(data_url)}}; };
    struct {
        json metadata;
        json file;  // null: no second reply is scripted
        const char* error;
    } cases[] = {
        {json{{"assets", json::array()}}, nullptr, "Image metadata missing."},
        {json::array({1}), nullptr, "Image metadata missing."},
        {stale, json{{"asset", nullptr}}, "Image data missing."},
        {stale, with_data(5), "Image data missing."},
        {stale, with_data("data:image/png;base64AAEC"), "Image data invalid."},
        {stale, with_data("data:image/gif;base64,AAEC"), "Unsupported image."},
        {stale, with_data("data:image/png,AAEC"), "Unsupported image."},
        {stale, with_data("data:image/PNG;base64,AAEC"), "Unsupported image."},
        {stale, with_data("data:image/png;base64,"), "Invalid image size."},
        {stale, with_data("data:image/png;base64,QQ"), "Invalid padding"},
        {stale, with_data("data:image/png;base64,QUJD\n"), "Invalid symbol 10, offset 4."},
        {stale, with_data("data:image/png;base64,QUJDR"), "Invalid input length: 5"},
        {stale, with_data("data:image/png;base64,QR=="), "Invalid last symbol 82, offset 1."},
    };
    const stdfs::path earlier = media / (std::string(kAsset) + ".png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metadata.dump() + " then " + c.file.dump());
        // The earlier copy is rewritten before each case, so every case checks against the same
        // bytes.
        write_file(earlier, "earlier copy");
        // No file reply is scripted in this branch, because the metadata error ends the command
        // before it asks for one.
        if (c.file.is_null()) {
            metadata(c.metadata);
        } else {
            replies(c.metadata, c.file);
        }
        EXPECT_EQ(cache().text, c.error);
        EXPECT_EQ(read_file(earlier), "earlier copy");
        // A single entry means no new file and no temporary file was left.
        EXPECT_EQ(test::names_beginning(media, "").size(), 1u);
    }
}

// A non-2xx reply's message field becomes the command text unchanged.
TEST_F(MediaCache, service_errors_pass_through_unchanged) {
    service->script("GET", "/production-media/file.php",
                    ScriptedReply::json(404, {{"error", "asset_not_found"}, {"message", "Image not found."}}));
    EXPECT_EQ(cache().text, "Image not found.");
    // The first call used up the 404 reply on its metadata request, so this call reads only the
    // replies queued here.
    replies({{"asset", {{"mime_type", "image/png"}}}}, json::object());
    service->script("GET", "/production-media/file.php", ScriptedReply::json(200, {{"asset", nullptr}}));
    // Scripted replies are taken in order: the metadata above, then a JSON reply without data.
    EXPECT_EQ(cache().text, "Image data missing.");
}

// A regular file stands where the media folder belongs, so creating the folder fails and the
// system's text is answered.
TEST_F(MediaCache, folder_and_write_failures_give_the_systems_text) {
    write_file(media, "a file where the folder belongs");
    replies({{"asset", nullptr}}, {{"asset", nullptr}, {"data_url", "data:image/png;base64,AAEC"}});
    EXPECT_EQ(cache().text, "Not a directory (os error 20)");

    // A directory now occupies the copy's own file name, so writing the file fails.
    stdfs::remove(media);
    stdfs::create_directories(media / (std::string(kAsset) + ".png"));  // a folder in the file's place
    replies({{"asset", nullptr}}, {{"asset", nullptr}, {"data_url", "data:image/png;base64,AAEC"}});
    EXPECT_EQ(cache().text, "Is a directory (os error 21)");
}

// The limit counts decoded bytes and includes its bound: exactly 25,000,000 bytes are stored, and
// 25,000,001 are refused.
TEST_F(MediaCache, keeps_the_size_limit_of_25_million_bytes) {
    const std::string largest(25'000'000, 'x');
    replies({{"asset", nullptr}}, {{"asset", nullptr}, {"data_url", "data:image/jpeg;base64," + base64::encode(largest)}});
    auto outcome = cache();
    // Only the first 200 characters are logged, because a failure text could be very large.
    EXPECT_TRUE(outcome.ok) << outcome.text.substr(0, 200);
    EXPECT_EQ(stdfs::file_size(media / (std::string(kAsset) + ".jpg")), largest.size());

    replies({{"asset", nullptr}},
            {{"asset", nullptr}, {"data_url", "data:image/jpeg;base64," + base64::encode(largest + "y")}});
    EXPECT_EQ(cache().text, "Invalid image size.");
}

// Six calls run at once and download the same 3 MB image to the same file name.
TEST_F(MediaCache, concurrent_downloads_of_one_asset_each_write_a_whole_file) {
    const std::string image(3'000'000, 'z');
    const std::string url = "data:image/png;base64," + base64::encode(image);
    constexpr int kCalls = 6;
    // Each call makes a metadata request and then a file request, in any interleaving with the
    // others; one reply shape serves both (an asset member and the data).
    for (int i = 0; i < 2 * kCalls; ++i) metadata({{"asset", nullptr}, {"data_url", url}});
    std::vector<std::thread> threads;
    std::vector<test::Outcome> outcomes(kCalls);
    for (int i = 0; i < kCalls; ++i) threads.emplace_back([&, i] { outcomes[i] = cache(); });
    for (auto& thread : threads) thread.join();
    for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.ok) << outcome.text.substr(0, 200);
    // The final copy equals the whole image, and only one entry remains, so the writers produced
    // no torn file and left no temporary files.
    EXPECT_EQ(read_file(media / (std::string(kAsset) + ".png")), image);
    EXPECT_EQ(test::names_beginning(media, ""), std::vector<std::string>{std::string(kAsset) + ".png"});
}

// The Archive fixture scripts a 200 {"ok":true} reply for each call. It runs
// production_media_archive with assetUuid "a-1", and extra args are merged over it, so a key given
// in extra replaces the default.
struct Archive : MediaCache {
    test::Outcome archive(const json& extra = json::object()) {
        service->script("POST", "/production-media/archive.php", ScriptedReply::json(200, {{"ok", true}}));
        json args = {{"assetUuid", "a-1"}};
        args.update(extra);
        return run("production_media_archive", args);
    }
};

// Every case makes the service call and answers its reply. A local copy is made only when
// localPath leads to a regular file inside the root, and a path with ".." that resolves inside the
// root still counts.
TEST_F(Archive, copies_a_regular_file_of_the_storage_root_and_nothing_else) {
    const stdfs::path inside = root / "production-guides" / "g" / "references" / "scene_1.jpg";
    write_file(inside, "first");
    const stdfs::path outside = test::make_temp_dir("elsewhere") / "x.jpg";
    write_file(outside, "outside");
    stdfs::create_directories(root / "linked");
    stdfs::create_symlink(outside, root / "linked" / "out.jpg");
    // The copy keeps the source's file name and goes under production-media/archive.
    const stdfs::path copy = root / "production-media" / "archive" / "scene_1.jpg";

    struct {
        json extra;
        bool copied;
    } cases[] = {
        {json::object(), false},
        {{{"localPath", nullptr}}, false},
        {{{"localPath", outside.string()}}, false},
        {{{"localPath", (root / "linked" / "out.jpg").string()}}, false},  // leads outside
        {{{"localPath", (root / "missing.jpg").string()}}, false},
        {{{"localPath", root.string()}}, false},  // a folder
        {{{"localPath", inside.string()}}, true},
        {{{"localPath", (root / "production-guides" / "g" / ".." / "g" / "references" / "scene_1.jpg").string()},
          {"restore", true}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.dump());
        // Removing production-media keeps one case's copy from counting for the next.
        stdfs::remove_all(root / "production-media");
        service->clear_requests();
        auto outcome = archive(c.extra);
        EXPECT_EQ(outcome.text, R"({"ok":true})");
        ASSERT_EQ(service->requests().size(), 1u);
        // The body carries only asset_uuid and restore, which is false unless restore is given;
        // localPath is never sent.
        EXPECT_EQ(service->requests()[0].body,
                  std::string(R"({"asset_uuid":"a-1","restore":)") +
                      (c.extra.value("restore", false) ? "true" : "false") + "}");
        EXPECT_EQ(stdfs::exists(copy), c.copied);
        if (c.copied) {
            EXPECT_EQ(read_file(copy), "first");
        }
        EXPECT_EQ(read_file(inside), "first");  // the source stays
    }
    EXPECT_EQ(read_file(outside), "outside");
}

// Archiving again overwrites the copy with the newer source. Archiving the copy itself leaves its
// content whole and adds no extra file.
TEST_F(Archive, archiving_again_replaces_the_copy_and_a_copy_of_itself_stays_whole) {
    const stdfs::path inside = root / "references" / "a.jpg";
    const stdfs::path copy = root / "production-media" / "archive" / "a.jpg";
    write_file(inside, "one");
    EXPECT_EQ(archive({{"localPath", inside.string()}}).text, R"({"ok":true})");
    write_file(inside, "two");
    EXPECT_EQ(archive({{"localPath", inside.string()}}).text, R"({"ok":true})");
    EXPECT_EQ(read_file(copy), "two");
    EXPECT_EQ(archive({{"localPath", copy.string()}}).text, R"({"ok":true})");
    EXPECT_EQ(read_file(copy), "two");
    EXPECT_EQ(test::names_beginning(copy.parent_path(), ""), std::vector<std::string>{"a.jpg"});
}

// With a 409 reply the command answers "already archived", and production-media is never created,
// so no file work happens when the service call fails.
TEST_F(Archive, a_failed_service_call_touches_no_file) {
    const stdfs::path inside = root / "references" / "a.jpg";
    write_file(inside, "one");
    service->script("POST", "/production-media/archive.php",
                    ScriptedReply::json(409, {{"error", "already_archived"}}));
    EXPECT_EQ(run("production_media_archive", {{"assetUuid", "a"}, {"localPath", inside.string()}}).text,
              "already archived");
    EXPECT_FALSE(stdfs::exists(root / "production-media"));
}

}  // namespace
}  // namespace kelvaro
