// The one atomic replace, driven through the file layer's fault seam: each system call it makes
// fails in turn, and the old file must stay whole with no temporary file left behind.
#include "util/fs/atomic_replace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.h"
#include "util/fs/fd.h"
#include "util/fs/store_lock.h"

namespace kelvaro::fs {
namespace {

namespace stdfs = std::filesystem;

// The names are sorted so comparisons with expected lists do not depend on directory order;
// folders and links are listed too, one level only.
std::vector<std::string> names_in(const stdfs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The seam that fails exactly one call, the `fail_at`-th the replace makes (counting every call
// of the table), with EIO; every other call is the system's.
int calls_made = 0;
// The counter and target are globals because the table's entries are lambdas with no captures.
int fail_at = 0;
// Each call counts, whatever it is: with fail_at 3, two calls go through and the third fails with
// EIO; fail_at 0 never fails, since the count is at least 1 when compared.
bool fails_now() {
    if (++calls_made != fail_at) return false;
    errno = EIO;
    return true;
}
// The entries follow FileCalls' declaration order, as aggregate initialisation requires: open,
// read, write, fsync, rename, unlink.
FileCalls nth_call_fails() {
    return {
        [](const char* path, int flags, mode_t mode) { return fails_now() ? -1 : ::open(path, flags, mode); },
        [](int fd, void* data, std::size_t size) { return fails_now() ? -1 : ::read(fd, data, size); },
        // Short writes, so that a write is more than one call.
        [](int fd, const void* data, std::size_t size) {
            // At most 4 bytes per call, so the 11-byte "new content" takes three writes, each a
            // call that can be failed on its own.
            return fails_now() ? -1 : ::write(fd, data, std::min<std::size_t>(size, 4));
        },
        [](int fd) { return fails_now() ? -1 : ::fsync(fd); },
        [](const char* from, const char* to) { return fails_now() ? -1 : ::rename(from, to); },
        [](const char* path) { return fails_now() ? -1 : ::unlink(path); },
    };
}

TEST(AtomicReplace, a_failure_at_each_step_leaves_the_old_file_whole_and_no_temporary_file) {
    struct {
        const char* name;
        bool backup;
        bool stale_backup;
    } cases[] = {{"plain", false, false}, {"with backup", true, false}, {"with a stale backup", true, true}};
    // For each case, fail_at rises from 1 until a run fails no call, capped below 100, and every
    // run starts over in a fresh folder.
    for (const auto& c : cases) {
        bool succeeded = false;
        for (fail_at = 1; !succeeded && fail_at < 100; ++fail_at) {
            stdfs::path dir = test::make_temp_dir("replace");
            stdfs::path target = dir / "library.json";
            stdfs::path backup = dir / "library.json.bak";
            test::write_file(target, "old content");
            if (c.stale_backup) test::write_file(backup, "stale");
            ReplaceOptions options;
            if (c.backup) options.backup = backup;

            // The count is global, so it is reset before each replace.
            calls_made = 0;
            auto failed = replace_file(target, "new content", options, nth_call_fails());
            succeeded = !failed;
            std::string at = std::string(c.name) + ", call " + std::to_string(fail_at);
            // The new content counts only once the rename put it in place.
            bool replaced = !failed || failed->step == WriteStep::flush_folder;
            std::string expected = replaced ? "new content" : "old content";
            // The target can be absent after a failed run; the check then moves to the backup,
            // which must hold what the target should.
            if (stdfs::exists(target)) {
                EXPECT_EQ(test::read_file(target), expected) << at;
            } else {
                EXPECT_EQ(test::read_file(backup), expected) << at;  // only with a backup
            }
            // Whichever call failed, no name ending in ".tmp" may remain in the folder.
            for (const auto& name : names_in(dir)) EXPECT_FALSE(name.ends_with(".tmp")) << at << ": " << name;
            if (failed) {
                // The text is always EIO's, the only error this seam sets.
                EXPECT_EQ(failed->text, "Input/output error (os error 5)") << at;
            }
        }
        EXPECT_TRUE(succeeded) << c.name;
        // ++fail_at also runs after the run that succeeded, so fail_at ends one past it: greater
        // than 8 means calls 1 to 7 were each failed in turn first.
        EXPECT_GT(fail_at, 8) << c.name << ": every step was failed";
    }
}

// Each of these always fails with its own errno; EXDEV is what rename gives across file systems.
int fail_rename(const char*, const char*) {
    errno = EXDEV;
    return -1;
}
int fail_fsync(int) {
    errno = EIO;
    return -1;
}
ssize_t fail_write(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
// Lets the file's flush through and fails the folder's.
int fsync_calls = 0;
// This counter is reset to 0 before each case, so the first fsync of a replace passes and the
// second fails.
int second_fsync_fails(int fd) {
    if (++fsync_calls == 2) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

TEST(AtomicReplace, a_failed_step_is_named_with_the_system_text) {
    // Each table is the system's with one member swapped.
    FileCalls write_fails = FileCalls::system(), flush_fails = FileCalls::system(), rename_fails = FileCalls::system(),
              folder_flush_fails = FileCalls::system();
    write_fails.write = fail_write;
    flush_fails.fsync = fail_fsync;
    rename_fails.rename = fail_rename;
    folder_flush_fails.fsync = second_fsync_fails;
    struct {
        const char* name;
        // The cases hold references to the four tables above, which outlive the loop.
        const FileCalls& calls;
        WriteStep step;
        std::string text;
        std::string content_after;
    } cases[] = {
        {"write", write_fails, WriteStep::write, "No space left on device (os error 28)", "old"},
        {"flush", flush_fails, WriteStep::flush, "Input/output error (os error 5)", "old"},
        {"rename", rename_fails, WriteStep::rename, "Invalid cross-device link (os error 18)", "old"},
        {"folder flush", folder_flush_fails, WriteStep::flush_folder, "Input/output error (os error 5)", "new"},
    };
    for (const auto& c : cases) {
        stdfs::path dir = test::make_temp_dir("replace");
        stdfs::path target = dir / "comparison-history.json";
        test::write_file(target, "old");
        fsync_calls = 0;
        // The default options have no backup.
        auto failed = replace_file(target, "new", {}, c.calls);
        ASSERT_TRUE(failed.has_value()) << c.name;
        EXPECT_EQ(failed->step, c.step) << c.name;
        EXPECT_EQ(failed->text, c.text) << c.name;
        // Only a failed folder flush leaves "new": by then the rename has put it in place.
        EXPECT_EQ(test::read_file(target), c.content_after) << c.name;
        // Whatever failed, only the target is left, with no temporary or backup beside it.
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"comparison-history.json"}) << c.name;
    }
}

TEST(AtomicReplace, replaces_the_target_through_short_writes) {
    stdfs::path dir = test::make_temp_dir("replace");
    stdfs::path target = dir / "library.json";
    // The first write makes the target from nothing.
    ASSERT_TRUE(write_file_atomically(target, "[1]").has_value());
    FileCalls slow = FileCalls::system();
    // Three bytes per call, so the 10 bytes go out as 3, 3, 3 and 1, and the replace must keep
    // writing until all of them are written.
    slow.write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size > 3 ? 3 : size); };
    ASSERT_TRUE(write_file_atomically(target, "0123456789", slow).has_value());
    EXPECT_EQ(test::read_file(target), "0123456789");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"library.json"});
}

TEST(AtomicReplace, a_missing_folder_fails_at_create_and_a_folder_target_at_rename) {
    stdfs::path dir = test::make_temp_dir("replace");
    // The parent folder is missing, so the replace fails at create with ENOENT and nothing is
    // made.
    auto failed = replace_file(dir / "absent" / "x.json", "x");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->step, WriteStep::create);
    EXPECT_EQ(failed->text, "No such file or directory (os error 2)");

    stdfs::create_directory(dir / "folder");
    // A folder as target fails at the rename with EISDIR, and the temporary file created before it
    // is removed, leaving only the folder.
    failed = replace_file(dir / "folder", "x");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->step, WriteStep::rename);
    EXPECT_EQ(failed->text, "Is a directory (os error 21)");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"folder"});
}

TEST(AtomicReplace, the_temporary_file_is_created_exclusively_and_never_shared) {
    stdfs::path dir = test::make_temp_dir("replace");
    stdfs::path target = dir / "asset.png";
    // Another writer's temporary file, open and half written: no replace may open or remove it.
    Fd theirs(::open((target.string() + ".AAAAAA.tmp").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
    ASSERT_TRUE(theirs.valid());
    ASSERT_EQ(::write(theirs.get(), "half", 4), 4);

    std::vector<std::string> contents;
    // Eight contents of 200000 bytes, each a single letter, so a file mixed from two writers
    // equals none of them.
    for (char c : std::string("abcdefgh")) contents.push_back(std::string(200000, c));
    std::vector<std::thread> writers;
    for (const auto& content : contents)
        writers.emplace_back([&] { EXPECT_TRUE(write_file_atomically(target, content)); });
    for (auto& writer : writers) writer.join();
    std::string final_content = test::read_file(target);
    EXPECT_NE(std::find(contents.begin(), contents.end(), final_content), contents.end()) << "a copy is mixed";
    // After all eight writers, the only names left are the target and the other writer's file.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"asset.png", "asset.png.AAAAAA.tmp"}));
    EXPECT_EQ(test::read_file(target.string() + ".AAAAAA.tmp"), "half");
}

// Under a store's lock no other writer can be between creating its temporary sibling and renaming
// it, so the ones there were left by killed writes: the replace removes exactly those (regular
// files named by the target's own pattern, in its folder) before its own steps, which stay as
// they were. Without the lock they are left alone.
TEST(AtomicReplace, under_the_store_lock_orphaned_temporaries_go_first) {
    // Each orphan has exactly six letters or digits between the target's name and ".tmp".
    const std::vector<std::string> orphans = {"blueprints.json.3jRsVY.tmp", "blueprints.json.AAAAAA.tmp",
                                              "blueprints.json.z9z9z9.tmp"};
    const std::vector<std::string> similar = {
        "blueprints.json.3jRsV.tmp",       // five characters
        "blueprints.json.3jRsVYZ.tmp",     // seven
        "blueprints.json.3jR-VY.tmp",      // not a letter or digit
        "blueprints.json.3jRsVY.tmp.keep", "blueprints.json.3jRsVY.TMP", "blueprints.json3jRsVY.tmp",
        "xblueprints.json.3jRsVY.tmp",     // another file's
        "guides.json.3jRsVY.tmp",          "blueprints.json.bak",
    };
    // Both folders get the same layout, so the run without the lock and the run with it can be
    // compared.
    auto make_folder = [&](const stdfs::path& dir) {
        test::write_file(dir / "blueprints.json", "old");
        for (const auto& name : orphans) test::write_file(dir / name, "a killed write's copy");
        for (const auto& name : similar) test::write_file(dir / name, "the user's " + name);
        // Of the pattern, but a folder, a link (to a file elsewhere) and a file one level down.
        stdfs::create_directory(dir / "blueprints.json.FOLDER.tmp");
        // The link's target is a sibling of the folder, outside it, so removing or following the
        // link would show in that file.
        const stdfs::path elsewhere = dir.parent_path() / (dir.filename().string() + "-elsewhere");
        test::write_file(elsewhere, "linked");
        stdfs::create_symlink(elsewhere, dir / "blueprints.json.LINKED.tmp");
        test::write_file(dir / "sub" / "blueprints.json.SUBSUB.tmp", "deeper");
    };
    // `kept` lists everything that must survive in both runs; only the orphans differ.
    std::vector<std::string> kept = similar;
    kept.insert(kept.end(), {"blueprints.json", "blueprints.json.FOLDER.tmp", "blueprints.json.LINKED.tmp", "sub"});

    stdfs::path without = test::make_temp_dir("unlocked");
    make_folder(without);
    // replace_file returns an empty optional on success; without the lock the orphans stay, so the
    // folder holds everything.
    ASSERT_FALSE(replace_file(without / "blueprints.json", "new"));
    std::vector<std::string> all = kept;
    all.insert(all.end(), orphans.begin(), orphans.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(names_in(without), all);

    std::mutex mutex;
    stdfs::path dir = test::make_temp_dir("locked");
    make_folder(dir);
    {
        // lock_store takes the mutex and the target's path; the block keeps the lock alive for the
        // replace and releases it after.
        auto lock = lock_store(mutex, dir / "blueprints.json");
        ASSERT_TRUE(lock) << lock.error();
        ReplaceOptions options;
        // The options point at the held lock, and that is what lets the replace remove orphans.
        options.held = &*lock;
        ASSERT_FALSE(replace_file(dir / "blueprints.json", "new", options));
    }
    // The lock leaves a "blueprints.json.lock" file in the folder after it is released.
    kept.push_back("blueprints.json.lock");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(dir), kept);
    EXPECT_EQ(test::read_file(dir / "blueprints.json"), "new");
    for (const auto& name : similar) EXPECT_EQ(test::read_file(dir / name), "the user's " + name);
    // The link matches the pattern but is not a regular file, so it and its target stay as they
    // were.
    EXPECT_EQ(test::read_file(dir / "blueprints.json.LINKED.tmp"), "linked");
    EXPECT_EQ(test::read_file(dir / "sub" / "blueprints.json.SUBSUB.tmp"), "deeper");
}

// Removing an orphan is housekeeping: when it fails the write goes on and the orphan waits for
// the next one.
TEST(AtomicReplace, an_orphan_that_cannot_be_removed_does_not_fail_the_write) {
    stdfs::path dir = test::make_temp_dir("replace");
    stdfs::path target = dir / "library.json";
    test::write_file(target, "old");
    // "Orphan" has six letters, so this name matches the target's temporary pattern.
    test::write_file(dir / "library.json.Orphan.tmp", "copy");
    FileCalls unlink_fails = FileCalls::system();
    // Every unlink fails with EBUSY, yet the replace reports no failure and the new content is in
    // place.
    unlink_fails.unlink = [](const char*) {
        errno = EBUSY;
        return -1;
    };
    std::mutex mutex;
    auto lock = lock_store(mutex, target);
    ASSERT_TRUE(lock) << lock.error();
    ReplaceOptions options;
    options.held = &*lock;
    EXPECT_FALSE(replace_file(target, "new", options, unlink_fails));
    EXPECT_EQ(test::read_file(target), "new");
    EXPECT_EQ(names_in(dir),
              (std::vector<std::string>{"library.json", "library.json.Orphan.tmp", "library.json.lock"}));
    // The next replace, with the system's calls, removes the orphan it left.
    EXPECT_FALSE(replace_file(target, "newer", options));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"library.json", "library.json.lock"}));
}

TEST(AtomicReplace, copies_a_file_into_place_streamed) {
    stdfs::path dir = test::make_temp_dir("replace");
    // More than three 64 KiB pieces, with a NUL at 100 that a copy stopping at a C-string end
    // would cut off.
    std::string big(3 * 65536 + 17, 'x');
    big[100] = '\0';
    test::write_file(dir / "source", big);
    ASSERT_TRUE(copy_file_atomically(dir / "copy", dir / "source"));
    EXPECT_EQ(test::read_file(dir / "copy"), big);
    // Copying a file onto itself leaves its content whole.
    ASSERT_TRUE(copy_file_atomically(dir / "copy", dir / "copy"));  // onto itself
    EXPECT_EQ(test::read_file(dir / "copy"), big);
    // A missing source gives ENOENT, and no "other" file is made.
    EXPECT_EQ(copy_file_atomically(dir / "other", dir / "missing").error(), "No such file or directory (os error 2)");

    FileCalls read_fails = FileCalls::system();
    read_fails.read = [](int, void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    // A read that fails fails the copy, and the copy already there keeps its content.
    EXPECT_EQ(copy_file_atomically(dir / "copy", dir / "source", read_fails).error(), "Input/output error (os error 5)");
    EXPECT_EQ(test::read_file(dir / "copy"), big);
    // After every one of these calls, no temporary file is left.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"copy", "source"}));
}

}  // namespace
}  // namespace kelvaro::fs
