// The video library store: the exact file form, tolerant reads with the backup fallback, a
// failed replacement that leaves the library whole, and concurrent writers that lose nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

#include "library/commands.h"
#include "library/library_file.h"
#include "library/library_lock.h"
#include "library/store.h"
#include "support/signed_in_app.h"

namespace kelvaro {
namespace {

using test::read_file;
using test::run_command;
using test::SignedInApp;
using test::write_file;

// Builds a minimal record whose stored name and path derive from the id, so "a" gives "vid_a.mp4"
// under "/videos/". The status defaults to ready.
LocalVideo video(std::string id, std::string status = "ready") {
    LocalVideo v;
    v.video_id = std::move(id);
    v.original_filename = "clip.mp4";
    v.stored_filename = "vid_" + v.video_id + ".mp4";
    v.display_name = "clip";
    v.stored_path = "/videos/" + v.stored_filename;
    v.imported_at = "2026-01-01T00:00:00+00:00";
    v.status = std::move(status);
    return v;
}

// Ids in stored order with duplicates kept, so tests can compare both order and count.
std::vector<std::string> ids(const std::vector<LocalVideo>& videos) {
    std::vector<std::string> out;
    for (const auto& v : videos) out.push_back(v.video_id);
    return out;
}

// The input has only some fields plus an unknown "videoId" key. The saved file lists every field
// in a fixed order and fills absent ones with null, or with an empty list for frames. It drops the
// unknown key, writes the duration 12 as 12.0, and sorts the keys inside the nested free-form
// object.
TEST(LibraryStore, save_writes_library_in_pretty_declared_order_byte_for_byte) {
    SignedInApp s;
    nlohmann::json record = {
        {"video_id", "v1"}, {"original_filename", "clip.mp4"}, {"stored_filename", "vid_1.mp4"},
        {"display_name", "clip"}, {"stored_path", "/x/videos/vid_1.mp4"}, {"imported_at", "2026-01-01T00:00:00+00:00"},
        {"status", "ready"}, {"duration_seconds", 12}, {"width", 1920u}, {"shot_boundaries", {0, 1.5}},
        {"tessary", {{"b", {true}}, {"a", 1}}}, {"videoId", "dropped"}};
    auto saved = run_command(library_commands(), s.app(), "save_local_video", {{"video", record}});
    ASSERT_TRUE(saved.ok) << saved.text;
    EXPECT_EQ(saved.text, R"({"ok":true})");

    const char* expected = R"([
  {
    "video_id": "v1",
    "original_filename": "clip.mp4",
    "stored_filename": "vid_1.mp4",
    "display_name": "clip",
    "stored_path": "/x/videos/vid_1.mp4",
    "source_url": null,
    "imported_at": "2026-01-01T00:00:00+00:00",
    "status": "ready",
    "duration_seconds": 12.0,
    "width": 1920,
    "height": null,
    "codec": null,
    "fps": null,
    "file_size_bytes": null,
    "content_sha256": null,
    "frames": [],
    "thumbnail_path": null,
    "prepared_at": null,
    "shot_boundaries": [
      0.0,
      1.5
    ],
    "analysis_request_uuid": null,
    "analysis_job_uuid": null,
    "analysis_pricing_duration_seconds": null,
    "analysis_payment_source": null,
    "analysis_error": null,
    "analyzed_at": null,
    "tessary": {
      "a": 1,
      "b": [
        true
      ]
    }
  }
])";
    EXPECT_EQ(read_file(s.root() / "library.json"), expected);
    // The first write of a new account leaves neither sibling behind.
    EXPECT_FALSE(std::filesystem::exists(s.root() / "library.json.bak"));
    EXPECT_TRUE(test::temp_files_in(s.root()).empty());

    // Listing returns the compact form of the same record as decoded from the input, so the file
    // form and the list form agree.
    auto listed = run_command(library_commands(), s.app(), "list_local_videos", nlohmann::json::object());
    ASSERT_TRUE(listed.ok);
    EXPECT_EQ(listed.text, "[" + video_to_compact(*video_from_value(record)) + "]");

    // The lower-level writer takes the held lock as an argument. An empty list written through it
    // gives exactly "[]" with no newline.
    auto empty = s.root() / "empty.json";
    {
        auto lock = library_lock(empty);
        ASSERT_TRUE(lock) << lock.error();
        ASSERT_TRUE(write_library_file(*lock, empty, {}));
    }
    EXPECT_EQ(read_file(empty), "[]");
}

// Upsert replaces the first record with a matching id in place and appends when none matches.
// Append always adds, so "a" ends up twice. A later upsert of "a" changes only index 0, leaving
// the appended duplicate at index 4 as "preparing". An unknown id is refused with "Video not
// found".
TEST(LibraryStore, upsert_replaces_first_in_place_and_append_never_replaces) {
    SignedInApp s;
    for (auto id : {"a", "b", "c"}) ASSERT_TRUE(upsert_local_video(s.app(), video(id)));
    ASSERT_TRUE(upsert_local_video(s.app(), video("b", "analyzing")));
    ASSERT_TRUE(upsert_local_video(s.app(), video("d")));
    ASSERT_TRUE(append_local_video(s.app(), video("a", "preparing")));
    auto videos = load_library(s.app());
    EXPECT_EQ(ids(videos), (std::vector<std::string>{"a", "b", "c", "d", "a"}));
    EXPECT_EQ(videos[1].status, "analyzing");
    // Two records of one id: lookups and upserts take the first.
    EXPECT_EQ(find_local_video(s.app(), "a")->status, "ready");
    ASSERT_TRUE(upsert_local_video(s.app(), video("a", "tessary_ready")));
    videos = load_library(s.app());
    EXPECT_EQ(videos[0].status, "tessary_ready");
    EXPECT_EQ(videos[4].status, "preparing");
    EXPECT_EQ(find_local_video(s.app(), "zzz").error(), "Video not found");
}

// The library file is used whenever it parses with every record valid, even as an empty array.
// Otherwise the backup is read, and if both fail the result is empty. A single record missing
// required fields makes the whole file count as bad. A UTF-8 byte-order mark before the array is
// accepted.
TEST(LibraryStore, reads_are_tolerant_and_fall_back_to_the_backup) {
    std::string a = videos_to_pretty({video("from-library")});
    std::string b = videos_to_pretty({video("from-backup")});
    struct Case {
        const char* name;
        std::optional<std::string> library;
        std::optional<std::string> backup;
        std::vector<std::string> expected;
    } cases[] = {
        {"neither file", std::nullopt, std::nullopt, {}},
        {"library only", a, std::nullopt, {"from-library"}},
        {"both: library wins", a, b, {"from-library"}},
        {"empty array wins over backup", "[ ]\n", b, {}},
        {"backup only", std::nullopt, b, {"from-backup"}},
        {"library not json", "{not json", b, {"from-backup"}},
        {"one bad record", R"([{"video_id":"x"}])", b, {"from-backup"}},
        {"byte-order mark", "\xEF\xBB\xBF[]", std::nullopt, {}},
        {"both broken", "nope", "nope", {}},
    };
    for (const auto& c : cases) {
        SignedInApp s;
        if (c.library) write_file(s.root() / "library.json", *c.library);
        if (c.backup) write_file(s.root() / "library.json.bak", *c.backup);
        EXPECT_EQ(ids(load_library(s.app())), c.expected) << c.name;
        // Reading changes nothing.
        if (c.library) {
            EXPECT_EQ(read_file(s.root() / "library.json"), *c.library) << c.name;
        }
    }

    // Signed out, listing gives an empty array, but saving is refused with the sign-in message.
    SignedInApp signed_out(false);
    auto listed = run_command(library_commands(), signed_out.app(), "list_local_videos", nlohmann::json::object());
    EXPECT_TRUE(listed.ok);
    EXPECT_EQ(listed.text, "[]");
    auto saved = upsert_local_video(signed_out.app(), video("x"));
    EXPECT_EQ(saved.error(), "Local account storage is not initialized. Sign in again.");
}

// A backup with no library beside it is what a crash between the two renames leaves. The next
// upsert starts from the backup's records, appends the new one, and removes the backup.
TEST(LibraryStore, write_after_a_crash_between_renames_keeps_the_backup_records) {
    SignedInApp s;
    write_file(s.root() / "library.json.bak", videos_to_pretty({video("kept")}));
    ASSERT_TRUE(upsert_local_video(s.app(), video("new")));
    EXPECT_EQ(ids(read_library_file(s.root() / "library.json")), (std::vector<std::string>{"kept", "new"}));
    EXPECT_FALSE(std::filesystem::exists(s.root() / "library.json.bak"));
}

// The broken bytes are kept under a name beginning "library.json.unreadable-", and the library
// then holds only the new record.
TEST(LibraryStore, unreadable_library_is_set_aside_before_it_is_replaced) {
    SignedInApp s;
    write_file(s.root() / "library.json", "[{\"video_id\": truncated");
    ASSERT_TRUE(upsert_local_video(s.app(), video("new")));
    auto aside = test::names_beginning(s.root(), "library.json.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(s.root() / aside[0]), "[{\"video_id\": truncated");
    EXPECT_EQ(ids(load_library(s.app())), (std::vector<std::string>{"new"}));
}

// Fault seam: each replacement step fails in turn; library.json (and a stale backup, for the
// steps before the backup is let go) keeps its bytes.
ssize_t fail_write(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
int fail_fsync(int) {
    errno = EIO;
    return -1;
}
int fail_unlink(const char*) {
    errno = EBUSY;
    return -1;
}
// Fails only the rename onto the backup name and passes other renames through, so the step that
// moves the current library aside is the one that breaks.
int fail_preserve(const char* from, const char* to) {
    if (std::string_view(to).ends_with(".bak")) {
        errno = EXDEV;
        return -1;
    }
    return ::rename(from, to);
}
// Fails only the rename of the temporary file into place, so the earlier steps, including the move
// to the backup name, run for real.
int fail_finalize(const char* from, const char* to) {
    if (std::string_view(from).ends_with(".tmp")) {
        errno = EIO;
        return -1;
    }
    return ::rename(from, to);
}

// Each helper starts from the real system calls and swaps exactly one, so a single step of the
// replacement fails.
fs::FileCalls with_write(decltype(fs::FileCalls::write) write) {
    auto calls = fs::FileCalls::system();
    calls.write = write;
    return calls;
}
fs::FileCalls with_fsync(decltype(fs::FileCalls::fsync) fsync) {
    auto calls = fs::FileCalls::system();
    calls.fsync = fsync;
    return calls;
}
fs::FileCalls with_rename(decltype(fs::FileCalls::rename) rename) {
    auto calls = fs::FileCalls::system();
    calls.rename = rename;
    return calls;
}
fs::FileCalls with_unlink(decltype(fs::FileCalls::unlink) unlink) {
    auto calls = fs::FileCalls::system();
    calls.unlink = unlink;
    return calls;
}

// The cases follow the writer's steps in order: write the temporary file, flush it, clear a stale
// backup, move the current library aside, move the temporary file into place. The three failures
// before the stale backup is cleared leave it byte for byte. For the two rename failures the
// backup's bytes are not compared. In every case library.json keeps its bytes and still lists
// "current".
TEST(LibraryStore, failed_replacement_leaves_library_and_backup_intact) {
    struct Case {
        const char* name;
        fs::FileCalls ops;
        std::string expected;
        bool backup_kept;
    } cases[] = {
        {"write", with_write(fail_write), "Could not write library temp file: No space left on device (os error 28)",
         true},
        {"flush", with_fsync(fail_fsync), "Could not flush library temp file: Input/output error (os error 5)", true},
        {"stale backup", with_unlink(fail_unlink),
         "Could not clear stale library backup: Device or resource busy (os error 16)", true},
        {"preserve", with_rename(fail_preserve),
         "Could not preserve current library: Invalid cross-device link (os error 18)", false},
        {"finalize", with_rename(fail_finalize), "Could not finalize library update: Input/output error (os error 5)",
         false},
    };
    for (const auto& c : cases) {
        SignedInApp s;
        auto path = s.root() / "library.json";
        std::string current = videos_to_pretty({video("current")});
        std::string stale = videos_to_pretty({video("stale")});
        write_file(path, current);
        write_file(s.root() / "library.json.bak", stale);

        // The lock is taken inside a lambda so TRY can return its error. It is released when the
        // lambda ends, before load_library and upsert take it again.
        auto written = [&]() -> Result<void> {
            auto lock = TRY(library_lock(path));
            return write_library_file(lock, path, {video("current"), video("lost")}, c.ops);
        }();
        ASSERT_FALSE(written) << c.name;
        EXPECT_EQ(written.error(), c.expected) << c.name;
        EXPECT_EQ(read_file(path), current) << c.name;
        if (c.backup_kept) {
            EXPECT_EQ(read_file(s.root() / "library.json.bak"), stale) << c.name;
        }
        EXPECT_EQ(ids(load_library(s.app())), (std::vector<std::string>{"current"})) << c.name;
        // The next ordinary write recovers.
        ASSERT_TRUE(upsert_local_video(s.app(), video("next"))) << c.name;
        EXPECT_EQ(ids(load_library(s.app())), (std::vector<std::string>{"current", "next"})) << c.name;
        EXPECT_FALSE(std::filesystem::exists(s.root() / "library.json.bak")) << c.name;
    }
}

// Four forked processes and four threads each upsert 15 distinct ids. All 120 must be stored, with
// no duplicate.
TEST(LibraryStore, concurrent_saves_from_threads_and_processes_lose_nothing) {
    SignedInApp s;
    constexpr int kWriters = 4, kEach = 15;
    // Processes first (before any thread of this test runs): each holds its own process-wide
    // mutex, so only the file lock keeps them apart.
    std::vector<pid_t> children;
    for (int p = 0; p < kWriters; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kEach; ++i)
                ok = ok && upsert_local_video(s.app(), video("p" + std::to_string(p) + "-" + std::to_string(i)));
            // _exit ends the child without running exit handlers or the test framework's teardown,
            // so only the parent reports results, through the exit status.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(upsert_local_video(s.app(), video("t" + std::to_string(t) + "-" + std::to_string(i))));
        });
    for (auto& thread : threads) thread.join();
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto stored = ids(load_library(s.app()));
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(2 * kWriters * kEach));
    EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()).size(), stored.size());
}

// The death test runs the body in a child process, so the held lock cannot affect other tests. The
// threadsafe style starts that child by re-executing the test binary. Leaving the lock's scope
// through an exception makes later writes fail with "Local library lock is unavailable.", while
// reads still return.
TEST(LibraryStoreDeathTest, lock_is_poisoned_when_an_exception_leaves_it_held) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SignedInApp s;
            auto path = s.root() / "library.json";
            try {
                auto lock = library_lock(path);
                throw std::runtime_error("fault while held");
            } catch (const std::runtime_error&) {
            }
            auto again = upsert_local_video(s.app(), video("x"));
            bool poisoned = !again && again.error() == "Local library lock is unavailable.";
            bool reads_work = load_library(s.app()).empty();
            std::exit(poisoned && reads_work ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kelvaro
