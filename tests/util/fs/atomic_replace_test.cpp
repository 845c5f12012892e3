#include "records/store_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_home.h"

namespace kelvaro {
namespace {

namespace fs = std::filesystem;

ssize_t write_disk_full(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
}

// Writes a little at a time, as a pipe or a slow file system may.
ssize_t write_short(int fd, const void* data, size_t size) { return ::write(fd, data, size > 3 ? 3 : size); }

int fsync_fails(int) {
    errno = EIO;
    return -1;
}

// Lets the file's flush through and fails the folder's.
int fsync_calls = 0;
int second_fsync_fails(int fd) {
    if (++fsync_calls == 2) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

int rename_fails(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

ssize_t read_fails(int, void*, size_t) {
    errno = EIO;
    return -1;
}

TEST(StoreFileHelpers, replaces_the_target_and_leaves_no_temporary_file) {
    fs::path dir = test::make_temp_dir("store");
    fs::path target = dir / "library.json";
    ASSERT_TRUE(write_file_atomically(target, "[1]").has_value());
    ASSERT_TRUE(write_file_atomically(target, "[\n  2\n]").has_value());
    EXPECT_EQ(test::read_file(target), "[\n  2\n]");
    EXPECT_FALSE(fs::exists(dir / "library.json.tmp"));
    EXPECT_EQ(temp_sibling(target), dir / "library.json.tmp");

    AtomicWriteOptions slow;
    slow.calls = FileCalls::system();
    slow.calls->write = write_short;
    ASSERT_TRUE(write_file_atomically(target, "0123456789", slow).has_value());
    EXPECT_EQ(test::read_file(target), "0123456789");
}

TEST(StoreFileHelpers, a_failed_step_keeps_the_old_content_and_names_the_step) {
    struct {
        const char* name;
        FileCalls calls;
        WriteStep step;
        std::string text;
    } cases[] = {
        {"write", {write_disk_full, ::fsync, ::rename, ::read}, WriteStep::write, "No space left on device (os error 28)"},
        {"flush", {::write, fsync_fails, ::rename, ::read}, WriteStep::flush, "Input/output error (os error 5)"},
        {"rename", {::write, ::fsync, rename_fails, ::read}, WriteStep::rename, "Invalid cross-device link (os error 18)"},
    };
    for (const auto& c : cases) {
        fs::path dir = test::make_temp_dir("store");
        fs::path target = dir / "comparison-history.json";
        test::write_file(target, "old");
        AtomicWriteOptions options;
        options.calls = c.calls;
        auto failed = replace_file(target, "new", options);
        ASSERT_TRUE(failed.has_value()) << c.name;
        EXPECT_EQ(failed->step, c.step) << c.name;
        EXPECT_EQ(failed->text, c.text) << c.name;
        EXPECT_EQ(test::read_file(target), "old") << c.name;
        EXPECT_FALSE(fs::exists(temp_sibling(target))) << c.name;

        options.keep_temp_on_failure = true;
        EXPECT_EQ(write_file_atomically(target, "new", options).error(), c.text) << c.name;
        EXPECT_EQ(test::read_file(temp_sibling(target)), c.step == WriteStep::write ? "" : "new") << c.name;
    }
}

TEST(StoreFileHelpers, a_failed_folder_flush_is_reported_after_the_new_content_is_in_place) {
    fs::path target = test::make_temp_dir("store") / "library.json";
    test::write_file(target, "old");
    AtomicWriteOptions options;
    options.calls = FileCalls::system();
    options.calls->fsync = second_fsync_fails;
    fsync_calls = 0;
    auto failed = replace_file(target, "new", options);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->step, WriteStep::flush_folder);
    EXPECT_EQ(failed->text, "Input/output error (os error 5)");
    EXPECT_EQ(test::read_file(target), "new");
    EXPECT_FALSE(fs::exists(temp_sibling(target)));
}

TEST(StoreFileHelpers, a_missing_folder_fails_at_create) {
    fs::path target = test::make_temp_dir("store") / "absent" / "x.json";
    auto failed = replace_file(target, "x");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->step, WriteStep::create);
    EXPECT_EQ(failed->text, "No such file or directory (os error 2)");
}

TEST(StoreFileHelpers, a_unique_temporary_name_lets_writers_replace_one_file_at_once) {
    fs::path dir = test::make_temp_dir("store");
    fs::path target = dir / "asset.png";
    std::vector<std::string> contents;
    for (char c : std::string("abcdefgh")) contents.push_back(std::string(200000, c));
    std::vector<std::thread> writers;
    for (const auto& content : contents)
        writers.emplace_back([&] { EXPECT_TRUE(write_file_atomically(target, content, {.unique_temp = true, .calls = {}})); });
    for (auto& writer : writers) writer.join();
    std::string final_content = test::read_file(target);
    EXPECT_NE(std::find(contents.begin(), contents.end(), final_content), contents.end()) << "a copy is mixed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "a temporary file is left";

    fs::create_directory(dir / "folder");
    EXPECT_EQ(write_file_atomically(dir / "folder", "x", {.unique_temp = true, .calls = {}}).error(), "Is a directory (os error 21)");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "a temporary file is made";
}

TEST(StoreFileHelpers, copies_a_file_into_place_streamed) {
    fs::path dir = test::make_temp_dir("store");
    std::string big(3 * 65536 + 17, 'x');
    big[100] = '\0';
    test::write_file(dir / "source", big);
    ASSERT_TRUE(copy_file_atomically(dir / "copy", dir / "source"));
    EXPECT_EQ(test::read_file(dir / "copy"), big);
    ASSERT_TRUE(copy_file_atomically(dir / "copy", dir / "copy", {.unique_temp = true, .calls = {}}));  // onto itself
    EXPECT_EQ(test::read_file(dir / "copy"), big);
    EXPECT_EQ(copy_file_atomically(dir / "other", dir / "missing").error(), "No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(dir / "other.tmp"));

    AtomicWriteOptions options;
    options.calls = FileCalls::system();
    options.calls->read = read_fails;
    EXPECT_EQ(copy_file_atomically(dir / "copy", dir / "source", options).error(), "Input/output error (os error 5)");
    EXPECT_EQ(test::read_file(dir / "copy"), big);
    EXPECT_FALSE(fs::exists(dir / "copy.tmp"));
}

}  // namespace
}  // namespace kelvaro
