// Importing, identifying and deleting library videos: the record an import makes, its refusals,
// the copy that is hashed on the way (and removed when anything fails), the duplicate rules,
// deletion that never reaches outside the account, and 32 imports at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "account/storage_root.h"
#include "library/import/identify_video.h"
#include "library/import/import_video.h"
#include "util/crypto/sha256.h"
#include "video/media.h"
#include "video/video_fixture.h"

namespace kelvaro {
namespace {

using test::Outcome;
using test::read_file;
using test::run;
using test::SignedInApp;
using test::write_file;

// Makes repeatable test content: each byte is the low 8 bits of one output of an mt19937 seeded
// with `seed`, so the same size and seed always give the same bytes, and the tests can hash them
// again.
std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

// Every regular file below a folder.
std::vector<std::filesystem::path> files_below(const std::filesystem::path& folder) {
    // Collects files for the failure tests, which also look at "videos" folders that the import
    // may never have created.
    std::vector<std::filesystem::path> files;
    // With the error_code form, a missing folder sets `error` and the iterator starts at its end,
    // so the result is an empty list instead of an exception.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.push_back(it->path());
    return files;
}

// Every case imports into one shared account, so the records add up and the count is checked once
// after the loop.
TEST(VideoImport, makes_the_record_and_a_hashed_copy_by_the_naming_rules) {
    SignedInApp account;
    auto sources = test::make_temp_dir("sources");
    test::make_clip(sources / "Clip.MOV");
    std::string accented;
    // Builds 250 characters that alternate "x" and "é" (1 and 2 bytes in UTF-8). The expected
    // display name is the first 300 bytes, which is 100 pairs or 200 characters. The title is
    // therefore cut at 200 characters and never inside a character.
    for (int i = 0; i < 250; ++i) accented += (i % 2 ? "é" : "x");

    // A null title leaves out "sourceTitle". The name then falls back to the file name without its
    // last extension, so "clip.final.MOV" becomes "clip.final". Given titles are trimmed,
    // including U+3000, and blank or empty ones fall back too. The extension is lower-cased.
    struct Case {
        std::string file;
        nlohmann::json title;
        std::string display_name;
        std::string extension;
    } cases[] = {
        {"Clip.MOV", nullptr, "Clip", "mov"},
        {"clip.final.MOV", nullptr, "clip.final", "mov"},
        {"Clip.MOV", "  Launch day \u3000", "Launch day", "mov"},
        {"Clip.MOV", " \t\u3000 ", "Clip", "mov"},
        {"Clip.MOV", "", "Clip", "mov"},
        {"Clip.MOV", accented, std::string(accented.data(), 100 * (1 + 2)), "mov"},
        {"talk.WebM", nullptr, "talk", "webm"},
    };
    // Cases that name "Clip.MOV" again import the same source file again. Each still gets its own
    // record, because an import does not refuse duplicates.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " / " + c.title.dump());
        auto source = sources / c.file;
        // Each new file name gets a byte-for-byte copy of the one made clip, so every source has
        // the same content.
        if (!std::filesystem::exists(source)) std::filesystem::copy_file(sources / "Clip.MOV", source);
        // The URL ends with a space, and the answer must keep it exactly, untrimmed.
        nlohmann::json args = {{"sourcePath", source.string()}, {"sourceUrl", "https://example.com/v?a=1 "}};
        if (!c.title.is_null()) args["sourceTitle"] = c.title;
        auto imported = run(account.app(), "import_local_video", args);
        ASSERT_TRUE(imported.ok) << imported.text;

        auto answer = nlohmann::json::parse(imported.text);
        std::string id = answer["video_id"];
        EXPECT_TRUE(test::is_uuid_v4(id)) << id;
        // Removes the dashes from the UUID, leaving 32 hex digits. The stored file name is
        // expected to be "vid_" + those digits + "." + the lower-cased extension.
        std::string hex;
        for (char ch : id)
            if (ch != '-') hex += ch;
        EXPECT_EQ(answer["original_filename"], c.file);
        EXPECT_EQ(answer["stored_filename"], "vid_" + hex + "." + c.extension);
        EXPECT_EQ(answer["display_name"], c.display_name);
        EXPECT_EQ(answer["source_url"], "https://example.com/v?a=1 ");
        EXPECT_EQ(answer["status"], "preparing");
        EXPECT_EQ(answer["frames"], nlohmann::json::array());
        EXPECT_EQ(answer["shot_boundaries"], nlohmann::json::array());
        EXPECT_TRUE(answer["file_size_bytes"].is_null());
        EXPECT_TRUE(answer["tessary"].is_null());
        // `is_stored_time` accepts only UTC with "+00:00" and a fraction of 0, 3, 6 or 9 digits.
        EXPECT_TRUE(test::is_stored_time(answer["imported_at"].get<std::string>())) << answer["imported_at"];

        // The copy must sit at <account root>/videos/<dddd-dd-dd>/<stored file>, two levels below
        // the account root.
        std::filesystem::path stored = answer["stored_path"].get<std::string>();
        EXPECT_EQ(stored.parent_path().parent_path(), account.root() / "videos");
        EXPECT_TRUE(test::matches_shape(stored.parent_path().filename().string(), "dddd-dd-dd"));
        // The copy must equal the source, and the digest in the record must be the source's
        // SHA-256 as hex.
        EXPECT_EQ(read_file(stored), read_file(source));
        EXPECT_EQ(answer["content_sha256"], crypto::sha256_hex(read_file(source)));

        // The answer is the record as the library holds it, in record key order.
        EXPECT_EQ(imported.text, video_to_compact(test::stored_video(account.app(), id)));
    }
    // One record per case, seven in all, even though several cases imported the same file.
    EXPECT_EQ(load_library(account.app()).size(), std::size(cases));
}

TEST(VideoImport, files_of_any_length_are_copied_and_hashed_whole) {
    SignedInApp account;
    auto sources = test::make_temp_dir("sources");
    // Empty, one byte, exactly the ring of buffers, and many chunks with a short last one.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, 8 * kStreamChunkBytes, 19 * kStreamChunkBytes + 12345}) {
        auto source = sources / ("clip" + std::to_string(size) + ".mp4");
        // Seeding with the size gives each size its own content. The zero-size case checks that an
        // empty file is still copied and hashed.
        std::string bytes = random_bytes(size, static_cast<unsigned>(size));
        write_file(source, bytes);
        // Calls the library function instead of the command, with neither optional argument, so
        // the returned record's fields can be read directly.
        auto video = import_local_video(account.app(), source.string(), std::nullopt, std::nullopt);
        ASSERT_TRUE(video.has_value()) << video.error();
        EXPECT_EQ(read_file(video->stored_path), bytes) << size;
        EXPECT_EQ(video->content_sha256, crypto::sha256_hex(bytes)) << size;
        // Identifying hashes the source file on its own path, so its digest must agree with the
        // one computed while copying, for every size.
        auto identified = find_local_video_by_sha256(account.app(), source.string());
        ASSERT_TRUE(identified.has_value());
        EXPECT_EQ((*identified)["sha256"], crypto::sha256_hex(bytes)) << size;
    }
}

TEST(VideoImport, refusals_answer_their_sentences_and_leave_nothing) {
    SignedInApp account;
    auto sources = test::make_temp_dir("sources");
    // A folder with a video extension is reported as a missing file, not as a wrong type.
    std::filesystem::create_directories(sources / "folder.mp4");
    // Each refused name gets a real one-byte file, so the refusal comes from the name and not from
    // absence.
    for (const char* name : {"clip.mkv", "clip", ".mp4", "clip.\xff", "\xff\xfe.mp4"}) write_file(sources / name, "x");

    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {(sources / "folder.mp4").string(), "Selected video file does not exist."},
        {(sources / "missing.mp4").string(), "Selected video file does not exist."},
        {(sources / "clip.mkv").string(), "Unsupported video type."},
        {(sources / "clip").string(), "Unsupported video type."},
        {(sources / ".mp4").string(), "Unsupported video type."},
        {(sources / "clip.\xff").string(), "Unsupported video type."},
        {(sources / "\xff\xfe.mp4").string(), "Invalid filename"},
    };
    // Each refusal is checked against its exact message.
    for (const auto& c : cases) {
        auto outcome = run(account.app(), "import_local_video", {{"sourcePath", c.path}});
        EXPECT_FALSE(outcome.ok) << c.path;
        EXPECT_EQ(outcome.text, c.expected) << c.path;
    }
    // No refusal may create the "videos" folder or add a record.
    EXPECT_FALSE(std::filesystem::exists(account.root() / "videos"));
    EXPECT_TRUE(load_library(account.app()).empty());

    // A missing "sourcePath" is reported by the argument reader, in its own wording.
    auto missing = run(account.app(), "import_local_video", {{"sourceUrl", "x"}});
    EXPECT_EQ(missing.text, "command import_local_video missing required key sourcePath");
    // "clip.mkv" alone would give "Unsupported video type.", so this message shows that the wrong
    // type of "sourceTitle" is caught before the file is looked at.
    auto ill_typed = run(account.app(), "import_local_video", {{"sourcePath", (sources / "clip.mkv").string()}, {"sourceTitle", 5}});
    EXPECT_FALSE(ill_typed.ok);
    EXPECT_TRUE(ill_typed.text.starts_with("invalid args `sourceTitle` for command `import_local_video`")) << ill_typed.text;

    // The signed-out app still gets a real .mp4 file under its root, so the only possible reason
    // for refusal is the uninitialised account storage.
    SignedInApp signed_out(false);
    write_file(signed_out.fake.paths.root() / "clip.mp4", "x");
    auto outcome = run(signed_out.app(), "import_local_video", {{"sourcePath", (signed_out.fake.paths.root() / "clip.mp4").string()}});
    EXPECT_EQ(outcome.text, kStorageNotInitializedText);
}

// The copy's reads and writes fail half way: nothing of the import stays behind.
std::atomic<int> calls_left{0};
// Shares one counter with `write_then_fail`. Every call takes one off, and once it drops below
// zero each call fails. With `calls_left = 2`: 2→1 passes, 1→0 passes, 0→-1 fails.
ssize_t read_then_fail(int fd, void* data, std::size_t size) {
    if (--calls_left < 0) {
        // EIO makes the import's message end in "Input/output error (os error 5)".
        errno = EIO;
        return -1;
    }
    return ::read(fd, data, size);
}
// Same countdown as `read_then_fail`, but failing the write with ENOSPC ("No space left on device
// (os error 28)").
ssize_t write_then_fail(int fd, const void* data, std::size_t size) {
    if (--calls_left < 0) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}

TEST(VideoImport, a_failed_copy_leaves_neither_a_copy_nor_a_record) {
    SignedInApp account;
    auto source = test::make_temp_dir("sources") / "clip.mp4";
    // The source is four chunks long, so if the copy reads and writes chunk by chunk, the third
    // call fails before the copy is finished.
    write_file(source, random_bytes(4 * kStreamChunkBytes, 3));
    // Each set starts from the system calls and replaces one member, so only reads or only writes
    // fail.
    fs::FileCalls read_fails = fs::FileCalls::system(), write_fails = fs::FileCalls::system();
    read_fails.read = read_then_fail;
    write_fails.write = write_then_fail;
    struct Case {
        fs::FileCalls calls;
        std::string expected;
    } cases[] = {
        {read_fails, "Could not read video: Input/output error (os error 5)"},
        {write_fails, "Could not copy video: No space left on device (os error 28)"},
    };
    for (const auto& c : cases) {
        // Reset for each case, because the previous case left the counter below zero.
        calls_left = 2;
        auto outcome = import_local_video(account.app(), source.string(), std::nullopt, std::nullopt, c.calls);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), c.expected);
        // Neither a partial copy nor a record may survive the failure, and library.json is never
        // created.
        EXPECT_TRUE(files_below(account.root() / "videos").empty());
        EXPECT_FALSE(std::filesystem::exists(account.root() / "library.json"));
    }
}

TEST(VideoImport, a_failed_library_write_removes_the_copy_and_keeps_library_and_backup) {
    SignedInApp account;
    auto first = test::make_temp_dir("sources") / "first.mp4";
    write_file(first, "first video");
    // The first import creates library.json and the copy that must survive later.
    ASSERT_TRUE(import_local_video(account.app(), first.string(), std::nullopt, std::nullopt).has_value());
    auto library = account.root() / "library.json";
    auto backup = account.root() / "library.json.bak";
    // The test makes the backup itself, so it can check that the failed write leaves it unchanged.
    std::filesystem::copy_file(library, backup);
    const std::string library_before = read_file(library);
    // The library's temporary file cannot be made.
    fs::FileCalls create_fails = fs::FileCalls::system();
    // A capture-less lambda, so it can stand in for `open`. Only paths ending in ".tmp" fail;
    // every other open goes to the system.
    create_fails.open = [](const char* path, int flags, mode_t mode) {
        if (std::string_view(path).ends_with(".tmp")) {
            // EISDIR gives "Is a directory (os error 21)" in the expected message.
            errno = EISDIR;
            return -1;
        }
        return ::open(path, flags, mode);
    };

    // Importing the same file again makes a new copy first, then fails when the library is
    // written.
    auto outcome = import_local_video(account.app(), first.string(), std::nullopt, std::nullopt, create_fails);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "Could not create library temp file: Is a directory (os error 21)");
    EXPECT_EQ(read_file(library), library_before);
    EXPECT_EQ(read_file(backup), library_before);
    // A count of one shows that the second import's copy was removed after the library write
    // failed.
    EXPECT_EQ(files_below(account.root() / "videos").size(), 1u);  // only the first import's copy
}

TEST(VideoImport, thirty_two_imports_at_once_leave_thirty_two_records) {
    SignedInApp account;
    auto sources = test::make_temp_dir("sources");
    constexpr int kImports = 32;
    // Sizes 300000+i with seed i give each file its own content and length.
    for (int i = 0; i < kImports; ++i) write_file(sources / ("clip" + std::to_string(i) + ".mp4"), random_bytes(300000 + i, i));

    // A barrier: each thread counts itself in and spins until all 32 have arrived, so the imports
    // overlap as much as possible.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::vector<Outcome> outcomes(kImports);
    for (int i = 0; i < kImports; ++i) {
        // The threads share `outcomes` by reference, but each writes only its own slot `i`.
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < kImports) std::this_thread::yield();  // start together
            outcomes[i] = run(account.app(), "import_local_video",
                              {{"sourcePath", (sources / ("clip" + std::to_string(i) + ".mp4")).string()}});
        });
    }
    for (auto& thread : threads) thread.join();

    std::set<std::string> ids;
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome.ok) << outcome.text;
        ids.insert(nlohmann::json::parse(outcome.text)["video_id"].get<std::string>());
    }
    auto videos = load_library(account.app());
    // All 32 records in the library show that no concurrent write lost another's record.
    ASSERT_EQ(videos.size(), static_cast<std::size_t>(kImports));
    for (const auto& video : videos) {
        // Each record's id must be one that exactly one command answered with.
        EXPECT_EQ(ids.count(video.video_id), 1u);
        // Each stored copy must still hash to its record's digest once all imports are done.
        EXPECT_EQ(video.content_sha256, crypto::sha256_hex(read_file(video.stored_path)));
    }
}

TEST(VideoIdentify, the_best_match_prefers_a_tessary_then_an_analysis_then_the_latest_import) {
    // Builds a record with the digest "d" unless told otherwise. Its `imported_at` is whatever
    // text is given, often just a year.
    auto make = [](std::string id, bool tessary, bool analyzed, std::string imported_at, std::string digest = "d") {
        LocalVideo v = test::sample_video(std::move(id));
        if (tessary) v.tessary = nlohmann::json{{"t", 1}};
        if (analyzed) v.analyzed_at = "2026-02-01T00:00:00+00:00";
        v.imported_at = std::move(imported_at);
        v.content_sha256 = std::move(digest);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<LocalVideo> videos;
        std::optional<std::string> expected;
    } cases[] = {
        {"tessary beats a later import", {make("a", true, false, "2026-01-01"), make("b", false, true, "2027-01-01")}, "a"},
        {"tessary wins whatever the order", {make("b", false, true, "2027"), make("a", true, false, "2026")}, "a"},
        {"analysis beats a later import", {make("a", false, true, "2026"), make("b", false, false, "2027")}, "a"},
        {"later imported_at text wins", {make("a", false, false, "2026-01-02"), make("b", false, false, "2026-01-01")}, "a"},
        {"a longer text beats its beginning", {make("a", false, false, "2026-01-01T00"), make("b", false, false, "2026-01-01")}, "a"},
        {"equal keys: the later record", {make("a", true, true, "2026"), make("b", true, true, "2026")}, "b"},
        {"other digests never match", {make("a", true, true, "2026", "other")}, std::nullopt},
        {"no records", {}, std::nullopt},
    };
    // The ranking shown by the cases: a Tessary first, then an analysis time, then the larger
    // `imported_at` compared as text ("2026-01-01T00" beats "2026-01-01"). On a full tie the later
    // record in the list wins. Records whose digest differs are never picked.
    for (const auto& c : cases) {
        auto match = best_content_match(c.videos, "d");
        EXPECT_EQ(match ? std::optional<std::string>(match->video_id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(VideoIdentify, answers_the_match_and_backfills_digests_of_older_records) {
    SignedInApp account;
    auto sources = test::make_temp_dir("sources");
    test::make_clip(sources / "clip.mp4");
    const std::string digest = crypto::sha256_hex(read_file(sources / "clip.mp4"));

    // No library yet: no match.
    auto none = run(account.app(), "find_local_video_by_sha256", {{"sourcePath", (sources / "clip.mp4").string()}});
    ASSERT_TRUE(none.ok) << none.text;
    // Even with no library, the answer carries the source's digest. Keys appear in alphabetical
    // order.
    EXPECT_EQ(none.text, R"({"duplicate":false,"existing":null,"sha256":")" + digest + R"("})");

    // Two imports of one file make two records with one digest.
    auto first = import_local_video(account.app(), (sources / "clip.mp4").string(), std::nullopt, std::string("First"));
    auto second = import_local_video(account.app(), (sources / "clip.mp4").string(), std::nullopt, std::nullopt);
    ASSERT_TRUE(first && second);
    // Importing the same file twice gives two ids and two copies, but one digest.
    EXPECT_NE(first->video_id, second->video_id);
    EXPECT_NE(first->stored_path, second->stored_path);
    EXPECT_EQ(first->content_sha256, second->content_sha256);

    // The first is analysed: it is the match, and an older record without a digest (its copy
    // exists) gets one; a record whose copy is gone stays without.
    LocalVideo analysed = *first;
    analysed.tessary = nlohmann::json{{"hook", "x"}};
    analysed.status = "tessary_ready";
    test::save(account.app(), analysed);
    // `older` has no digest, and its path points at `second`'s copy, which exists. Identifying
    // should fill in the digest of that copy.
    LocalVideo older = test::sample_video("older");
    older.stored_path = second->stored_path;
    test::save(account.app(), older);
    // `lost` points at a file that was never created, and its digest is a single space. The check
    // below expects both to be left as they are.
    LocalVideo lost = test::sample_video("lost");
    lost.stored_path = (sources / "gone.mp4").string();
    lost.content_sha256 = " ";
    test::save(account.app(), lost);

    auto found = run(account.app(), "find_local_video_by_sha256", {{"sourcePath", (sources / "clip.mp4").string()}});
    ASSERT_TRUE(found.ok) << found.text;
    // The matched record is summed up as display_name, has_tessary, original_filename, status and
    // video_id, in key order.
    EXPECT_EQ(found.text, R"({"duplicate":true,"existing":{"display_name":"First","has_tessary":true,)"
                          R"("original_filename":"clip.mp4","status":"tessary_ready","video_id":")" +
                              first->video_id + R"("},"sha256":")" + digest + R"("})");
    EXPECT_EQ(test::stored_video(account.app(), "older").content_sha256, digest);
    EXPECT_EQ(test::stored_video(account.app(), "lost").content_sha256, " ");

    // Nothing left to backfill: library.json is not rewritten.
    auto library = account.root() / "library.json";
    // The library's modification time is moved back one hour. If identifying rewrote library.json,
    // its time would move forward again, so an unchanged time shows that nothing was written.
    auto before = std::filesystem::last_write_time(library);
    std::filesystem::last_write_time(library, before - std::chrono::hours(1));
    auto again = run(account.app(), "find_local_video_by_sha256", {{"sourcePath", (sources / "clip.mp4").string()}});
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(std::filesystem::last_write_time(library), before - std::chrono::hours(1));

    // A missing source gets its own message here, worded differently from the import's.
    auto missing = run(account.app(), "find_local_video_by_sha256", {{"sourcePath", (sources / "nope.mp4").string()}});
    EXPECT_EQ(missing.text, "Selected video file was not found.");
}

TEST(VideoDelete, removes_record_copy_and_evidence_but_nothing_outside_the_account) {
    SignedInApp account;
    auto sources = test::make_temp_dir("sources");
    write_file(sources / "clip.mp4", "video bytes");
    auto video = import_local_video(account.app(), (sources / "clip.mp4").string(), std::nullopt, std::nullopt);
    ASSERT_TRUE(video.has_value());
    // Evidence sits in evidence/<video id>. Deleting the video must remove that folder.
    write_file(account.root() / "evidence" / video->video_id / "frame_001.jpg", "jpeg");

    // A record pointing outside the account, and one whose id is not a plain name.
    LocalVideo outside = test::sample_video("outside");
    outside.stored_path = (sources / "clip.mp4").string();
    test::save(account.app(), outside);
    // With the id "..", evidence/<id> would be the account root itself. The checks below show that
    // the root and other evidence survive.
    LocalVideo parent = test::sample_video("..");
    test::save(account.app(), parent);
    write_file(account.root() / "evidence" / "keep" / "frame.jpg", "other video's evidence");

    // A record naming another store of the account as its copy.
    LocalVideo store = test::sample_video("store");
    store.stored_path = (account.root() / "blueprints.json").string();
    test::save(account.app(), store);
    write_file(account.root() / "blueprints.json", "[]");

    auto deleted = run(account.app(), "delete_local_video", {{"videoId", video->video_id}});
    ASSERT_TRUE(deleted.ok) << deleted.text;
    EXPECT_EQ(deleted.text, R"({"ok":true})");
    EXPECT_FALSE(std::filesystem::exists(video->stored_path));
    // Only the file is removed. Its date folder stays, even when it becomes empty.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(video->stored_path).parent_path()));  // date folder stays
    EXPECT_FALSE(std::filesystem::exists(account.root() / "evidence" / video->video_id));

    ASSERT_TRUE(run(account.app(), "delete_local_video", {{"videoId", "outside"}}).ok);
    EXPECT_TRUE(std::filesystem::exists(sources / "clip.mp4"));
    ASSERT_TRUE(run(account.app(), "delete_local_video", {{"videoId", "store"}}).ok);
    EXPECT_TRUE(std::filesystem::exists(account.root() / "blueprints.json"));
    ASSERT_TRUE(run(account.app(), "delete_local_video", {{"videoId", ".."}}).ok);
    EXPECT_TRUE(std::filesystem::exists(account.root() / "evidence" / "keep" / "frame.jpg"));
    // library.json, which sits in the account root, survives the ".." delete.
    EXPECT_TRUE(std::filesystem::exists(account.root() / "library.json"));
    // All four saved records (the import, `outside`, `..` and `store`) are gone.
    EXPECT_TRUE(load_library(account.app()).empty());

    // Unknown ids change nothing; a video whose files are gone still deletes.
    const std::string library_before = read_file(account.root() / "library.json");
    auto unknown = run(account.app(), "delete_local_video", {{"videoId", "nope"}});
    EXPECT_EQ(unknown.text, "Video not found");
    EXPECT_EQ(read_file(account.root() / "library.json"), library_before);
    LocalVideo gone = test::sample_video("gone");
    // A record whose copy was never made still deletes, returning ok.
    gone.stored_path = (account.root() / "videos" / "missing.mp4").string();
    test::save(account.app(), gone);
    EXPECT_TRUE(run(account.app(), "delete_local_video", {{"videoId", "gone"}}).ok);
}

}  // namespace
}  // namespace kelvaro
