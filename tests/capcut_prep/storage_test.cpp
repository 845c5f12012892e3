// capcut-local, job record paths, the JSON file functions and the asset reader, on real files
// in a temporary account folder.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "account/storage_root.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_asset.h"
#include "capcut/prep/local_store.h"
#include "support/signed_in_app.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

using namespace capcut;

// The canonical lower-case, hyphenated form of the id; every accepted spelling below must resolve
// to this folder name.
constexpr const char* kLower = "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b";

// The accepted spellings are upper case, braces with mixed case, a lower-case urn:uuid: prefix,
// and 32 bare hex digits; each resolves to capcut-local/jobs/<lower id>/job.json.
TEST(CapcutStorage, every_form_of_one_job_id_names_the_same_lower_case_file) {
    SignedInApp signed_in;
    auto expected = signed_in.root() / "capcut-local" / "jobs" / kLower / "job.json";
    for (std::string id : {std::string(kLower), std::string("0F8E2C1A-3B4D-4E5F-8A9B-0C1D2E3F4A5B"),
                           std::string("{0f8e2c1a-3B4D-4e5f-8a9b-0c1d2e3f4a5b}"),
                           std::string("urn:uuid:0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"),
                           std::string("0f8e2c1a3b4d4e5f8a9b0c1d2e3f4a5b")}) {
        // The paths are compared with EXPECT_EQ, so local_job_file must answer the normalised path
        // itself, not merely one that names the same file.
        auto path = local_job_file(signed_in.app(), id);
        ASSERT_TRUE(path.has_value()) << id << ": " << path.error();
        EXPECT_EQ(*path, expected) << id;
    }
    // Only capcut-local is made, not the job folder.
    EXPECT_TRUE(std::filesystem::is_directory(signed_in.root() / "capcut-local"));
    EXPECT_FALSE(std::filesystem::exists(signed_in.root() / "capcut-local" / "jobs"));
}

// The id is checked before storage: a malformed id gives kInvalidJobIdText even for a signed-out
// app. The refused ids include an upper-case URN prefix, 35 or 37 hex digits, a non-hex 'g', a
// hyphen in the wrong place, an unclosed brace and anything with a path separator or "..".
TEST(CapcutStorage, refuses_every_other_job_id_even_when_signed_out) {
    SignedInApp signed_out(false);
    SignedInApp signed_in;
    for (std::string id : {"", "URN:UUID:0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b", "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5",
                           "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5bb", "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5g",
                           "0f8e2c1a3b4d-4e5f-8a9b-0c1d2e3f4a5b-", "../../x", "{0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b",
                           "0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b/.."}) {
        // Both apps must give the same error, which shows that the id rule does not depend on
        // being signed in.
        for (const App* app : {&signed_out.app(), &signed_in.app()}) {
            auto path = local_job_file(*app, id);
            ASSERT_FALSE(path.has_value()) << id;
            EXPECT_EQ(path.error(), kInvalidJobIdText) << id;
        }
    }
    // Only a well-formed id gets far enough to report that storage is missing for a signed-out
    // app.
    auto path = local_job_file(signed_out.app(), kLower);
    ASSERT_FALSE(path.has_value());
    EXPECT_EQ(path.error(), kStorageNotInitializedText);
}

// The folder is created again by the next call after it was removed, so callers may ask for it at
// any time and do not have to create it first.
TEST(CapcutStorage, capcut_local_is_made_again_after_it_was_deleted) {
    SignedInApp signed_in;
    auto first = capcut_local_dir(signed_in.app());
    ASSERT_TRUE(first.has_value()) << first.error();
    std::filesystem::remove_all(*first);
    auto again = capcut_local_dir(signed_in.app());
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_TRUE(std::filesystem::is_directory(*again));
    EXPECT_EQ(*again, signed_in.root() / "capcut-local");
}

// Keys come out sorted (a, b, c, z) with two-space indentation. Empty containers are written as []
// and {}, non-ASCII text is left unescaped, and there is no trailing newline. The missing parent
// folders a/b are created.
TEST(CapcutStorage, writes_pretty_json_in_key_order_into_new_folders_and_replaces_whole) {
    auto folder = make_temp_dir("json");
    auto target = folder / "a" / "b" / "job.json";
    auto value = nlohmann::json::parse(R"({"z": 1, "b": [], "a": {"y": "é", "x": [1, 2.5]}, "c": {}})");
    ASSERT_TRUE(write_json_atomically(target, value).has_value());
    EXPECT_EQ(read_file(target),
              "{\n  \"a\": {\n    \"x\": [\n      1,\n      2.5\n    ],\n    \"y\": \"é\"\n  },\n  \"b\": [],\n"
              "  \"c\": {},\n  \"z\": 1\n}");
    // A second write with fewer keys replaces the file whole rather than merging into it. The
    // listing then shows that no temporary file is left beside job.json.
    ASSERT_TRUE(write_json_atomically(target, nlohmann::json{{"only", true}}).has_value());
    EXPECT_EQ(read_file(target), "{\n  \"only\": true\n}");
    EXPECT_EQ(names_beginning(target.parent_path(), ""), std::vector<std::string>{"job.json"});
}

TEST(CapcutStorage, a_failed_write_leaves_the_old_record_and_no_temporary_file) {
    auto folder = make_temp_dir("json");
    auto target = folder / "job.json";
    ASSERT_TRUE(write_json_atomically(target, nlohmann::json{{"status", "processing"}}).has_value());
    // A folder where the parent should be: the write fails with the system's text.
    write_file(folder / "file", "x");
    // Because "file" is a regular file, creating it as a folder fails with EEXIST, and the error
    // is reported as "<system text> (os error N)".
    auto blocked = write_json_atomically(folder / "file" / "job.json", nlohmann::json::object());
    ASSERT_FALSE(blocked.has_value());
    EXPECT_EQ(blocked.error(), "File exists (os error 17)");
    // The earlier record is byte-for-byte unchanged, and the folder holds only the blocking file
    // and job.json, so the failed write left nothing behind.
    EXPECT_EQ(read_file(target), "{\n  \"status\": \"processing\"\n}");
    EXPECT_EQ(names_beginning(folder, ""), (std::vector<std::string>{"file", "job.json"}));
}

// Successes are compared by their compact dump, so whitespace in the input does not matter.
// Failures are compared by prefix, because some column numbers are not fixed. A value made only of
// whitespace counts as EOF, text after a complete value is refused, and a leading byte order mark
// is not skipped.
TEST(CapcutStorage, reads_one_json_value_strictly) {
    auto folder = make_temp_dir("json");
    struct {
        const char* bytes;
        bool ok;
        const char* expected;  // the value's compact text, or the start of the reader's message
    } cases[] = {
        {"[]", true, "[]"},
        {" 42\n", true, "42"},
        {"{\"a\": [1, {\"b\": null}]}", true, "{\"a\":[1,{\"b\":null}]}"},
        {" \n\t ", false, "EOF while parsing a value at line 2 column"},
        {"{} x", false, "trailing characters at line 1 column 4"},
        {"{\"a\": 1", false, "EOF while parsing an object at line 1 column"},
        {"\xEF\xBB\xBF{}", false, "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        auto path = folder / "value.json";
        write_file(path, c.bytes);
        auto value = read_json_file(path);
        ASSERT_EQ(value.has_value(), c.ok) << c.bytes << " -> " << (value ? value->dump() : value.error());
        if (c.ok)
            EXPECT_EQ(value->dump(), c.expected) << c.bytes;
        else
            EXPECT_TRUE(value.error().starts_with(c.expected)) << c.bytes << " -> " << value.error();
    }
    // A missing file reports the system error text, not a parse error.
    auto missing = read_json_file(folder / "none.json");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

// The 200,000-byte padding makes each write long enough that a write done in place could be seen
// half-finished. The reader stops at its first failure and keeps the message, so any failure means
// it saw the file missing or truncated.
TEST(CapcutStorage, a_reader_never_finds_a_record_missing_or_partial_while_it_is_rewritten) {
    auto folder = make_temp_dir("json");
    auto target = folder / "job.json";
    nlohmann::json record{{"status", "processing"}, {"padding", std::string(200000, 'x')}};
    ASSERT_TRUE(write_json_atomically(target, record).has_value());
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::string problem;
    std::thread reader([&] {
        while (!done) {
            auto value = read_json_file(target);
            if (!value) {
                problem = value.error();
                return;
            }
            ++reads;
        }
    });
    // The status alternates so that consecutive records differ and every write really changes the
    // file.
    for (int i = 0; i < 200; ++i) {
        record["status"] = i % 2 ? "prepared" : "processing";
        ASSERT_TRUE(write_json_atomically(target, record).has_value());
    }
    // Keep writing until the reader has had its share of reads, whatever the machine's speed.
    while (reads < 50 && problem.empty()) ASSERT_TRUE(write_json_atomically(target, record).has_value());
    // This is reached only after at least 50 successful reads or a failure. The join ensures the
    // reader has finished before problem is checked.
    done = true;
    reader.join();
    EXPECT_EQ(problem, "");
}

// A valid id is exactly 64 lower-case hex digits. Ids that are shorter, longer, upper case,
// non-hex, traversing or empty all give kAssetIdText before any file is touched.
TEST(CapcutStorage, loads_an_asset_record_only_by_a_lower_case_sha256_id) {
    SignedInApp signed_in;
    std::string id(64, 'a');
    for (std::string bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'), std::string(64, 'g'),
                            std::string("../") + std::string(61, 'a'), std::string()}) {
        auto asset = load_local_asset(signed_in.app(), bad);
        ASSERT_FALSE(asset.has_value()) << bad;
        EXPECT_EQ(asset.error(), kAssetIdText) << bad;
    }
    SignedInApp signed_out(false);
    // With a valid id, a signed-out app fails on storage, and a signed-in app without a record
    // fails on the missing asset.json.
    EXPECT_EQ(load_local_asset(signed_out.app(), id).error(), kStorageNotInitializedText);
    EXPECT_EQ(load_local_asset(signed_in.app(), id).error(), "No such file or directory (os error 2)");

    LocalMediaAsset record;
    record.asset_uuid = id;
    record.duration_seconds = 12.5;
    record.filename = "take.mp4";
    record.has_audio = true;
    record.has_video = true;
    record.path = (signed_in.root() / "capcut-local" / "assets" / id / "source.mp4").string();
    record.sha256 = id;
    auto stored = local_media_asset_json(record);
    // This unknown member must survive the round trip: load_local_asset answers the stored JSON as
    // it is, and the comparison below is on the whole value.
    stored["extra"] = "kept";
    ASSERT_TRUE(write_json_atomically(signed_in.root() / "capcut-local" / "assets" / id / "asset.json", stored));
    auto loaded = load_local_asset(signed_in.app(), id);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    EXPECT_EQ(*loaded, stored);
    EXPECT_EQ((*loaded)["creator_reference"], nullptr);
    // storage_mode is never set on the record, so its "local" value comes from
    // local_media_asset_json.
    EXPECT_EQ((*loaded)["storage_mode"], "local");
}

}  // namespace
}  // namespace kelvaro::test
