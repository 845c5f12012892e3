// Path components, containment of canonical paths, private scratch folders, whole-file reads
// and the system's message, paths holding a NUL, on real files in the test's private folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/containment.h"
#include "util/fs/copy_bytes.h"
#include "util/fs/create_dirs.h"
#include "util/fs/path_text.h"
#include "util/fs/plain_component.h"
#include "util/fs/read_file.h"
#include "util/fs/scratch_dir.h"
#include "util/os_error.h"

namespace kelvaro::fs {
namespace {

namespace stdfs = std::filesystem;

// Only "", ".", ".." and names holding '/', '\\' or a NUL are refused; runs of dots such as "..."
// or "a.." are plain names.
TEST(PlainComponent, accepts_one_plain_name_only) {
    struct {
        std::string_view id;
        bool plain;
    } cases[] = {
        {"3f2c9a", true},          {"video.mp4", true},       {"..a", true},     {"a..", true},
        {"...", true},             {"", false},               {".", false},      {"..", false},
        {"a/b", false},            {"/abs", false},           {"a\\b", false},   {"../x", false},
        {std::string_view("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_plain_component(c.id), c.plain) << "id: " << c.id;
}

// Below, "link.png" points to a file outside the root, and "up" points to the base, so
// root/up/root/... leads back inside.
TEST(Containment, compares_whole_components_of_canonical_paths) {
    auto base = stdfs::path(test::make_temp_dir("contain"));
    auto root = base / "root";
    test::write_file(root / "a" / "image.png", "x");
    test::write_file(base / "root-sibling" / "image.png", "x");
    test::write_file(base / "outside.png", "x");
    stdfs::create_symlink(base / "outside.png", root / "link.png");
    stdfs::create_directory_symlink(base, root / "up");

    struct {
        stdfs::path path;
        std::optional<bool> inside;  // none: refused as an invalid argument
    } cases[] = {
        {root / "a" / "image.png", true},
        {root, true},
        {root / "a" / ".." / "a" / "image.png", true},
        {base / "root-sibling" / "image.png", false},  // shares the root's name as a prefix
        {root / ".." / "outside.png", false},
        {root / "link.png", false},                    // a link inside that leads outside
        {root / "up" / "root" / "a" / "image.png", true},  // leads back inside
        {base, false},
        // The system would see the path up to the NUL only: a file other than the one named.
        {(root / "a" / "image.png").string() + std::string("\0/../../outside.png", 19), std::nullopt},
        {(base / "outside.png").string() + std::string("\0", 1), std::nullopt},
    };
    for (const auto& c : cases) {
        // Both paths are made canonical before comparing, so "..", links inside the root and a
        // name that only shares the root's prefix are judged by where they really lead.
        auto inside = canonical_inside(c.path, root);
        if (!c.inside) {
            ASSERT_FALSE(inside) << c.path;
            EXPECT_EQ(inside.error(), "Invalid argument (os error 22)") << c.path;
            continue;
        }
        ASSERT_TRUE(inside) << c.path << ": " << inside.error();
        EXPECT_EQ(*inside, *c.inside) << c.path;
    }
    // is_within compares whole components of text paths that need not exist: "/a/bc" is not within
    // "/a/b", and a trailing slash on the base is accepted.
    EXPECT_TRUE(is_within("/a/b/c", "/a/b/"));
    EXPECT_FALSE(is_within("/a/bc", "/a/b"));
}

TEST(Containment, reports_the_system_message_for_a_missing_path) {
    auto root = stdfs::path(test::make_temp_dir("contain"));
    auto inside = canonical_inside(root / "missing.png", root);
    ASSERT_FALSE(inside);
    EXPECT_EQ(inside.error(), "No such file or directory (os error 2)");
    // The root must exist too; a missing one gives the same ENOENT text.
    auto missing_root = canonical_inside(root, root / "gone");
    ASSERT_FALSE(missing_root);
    EXPECT_EQ(missing_root.error(), "No such file or directory (os error 2)");
}

// Every file primitive refuses a path holding a NUL as the system would refuse the whole text,
// rather than act on the part before it: the file that part names stays as it was.
TEST(PathText, a_nul_in_a_path_is_an_invalid_argument_for_every_file_primitive) {
    auto base = stdfs::path(test::make_temp_dir("nul"));
    test::write_file(base / "notes", "the user's notes");
    // The system would see only ".../notes", the user's file, if the text were cut at the NUL.
    const std::string cut = (base / "notes").string() + std::string("\0.txt", 5);
    const std::string invalid = "Invalid argument (os error 22)";
    EXPECT_EQ(check_path_text(cut).error(), invalid);
    EXPECT_TRUE(check_path_text((base / "notes").string()));
    EXPECT_EQ(read_whole_file(cut).error(), invalid);
    EXPECT_EQ(read_file_within(cut, 100).error(), invalid);
    EXPECT_EQ(make_canonical(cut).error(), invalid);
    // A NUL anywhere before the last component is refused as well.
    EXPECT_EQ(create_dir_all(cut + "/folder").error(), invalid);
    EXPECT_EQ(copy_file_bytes(base / "notes", cut, CopyMode::replace).error(), invalid);
    EXPECT_EQ(copy_file_bytes(cut, base / "copy", CopyMode::replace).error(), invalid);
    EXPECT_EQ(write_file_atomically(cut, "new").error(), invalid);
    EXPECT_EQ(copy_file_atomically(base / "copy", cut).error(), invalid);
    // The NUL-cut file keeps its content, and no other file was made beside it.
    EXPECT_EQ(test::read_file(base / "notes"), "the user's notes");
    std::vector<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(base)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"notes"});
}

TEST(OsError, is_the_c_library_text_with_the_number) {
    // The text is the C library's message followed by "(os error N)"; a std::error_code gives the
    // same form.
    EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(os_error_text(std::make_error_code(std::errc::is_a_directory)), "Is a directory (os error 21)");
}

TEST(ScratchDir, is_private_and_removed_with_its_owner) {
    // The root is two levels missing, so create must make its parents.
    auto root = stdfs::path(test::make_temp_dir("scratch")) / "not-yet" / "there";
    stdfs::path made;
    {
        auto dir = ScratchDir::create(root, "render-");
        ASSERT_TRUE(dir) << dir.error();
        made = dir->path();
        EXPECT_EQ(made.parent_path(), root);
        EXPECT_TRUE(made.filename().string().starts_with("render-"));
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0);
        // The folder is private: read, write and search for the owner only.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        test::write_file(made / "nested" / "file.txt", "data");
        // Moving hands the folder over; once both objects leave the block, the folder and its
        // nested file are gone.
        auto moved = std::move(*dir);
        EXPECT_EQ(moved.path(), made);
    }
    EXPECT_FALSE(stdfs::exists(made));
}

TEST(ScratchDir, keep_leaves_the_folder) {
    auto root = stdfs::path(test::make_temp_dir("scratch"));
    stdfs::path kept;
    {
        auto dir = ScratchDir::create(root, "pdf-");
        ASSERT_TRUE(dir) << dir.error();
        // keep returns the path, and the folder outlives its owner.
        kept = dir->keep();
    }
    EXPECT_TRUE(stdfs::is_directory(kept));
}

TEST(ScratchDir, fails_with_the_system_message) {
    auto base = stdfs::path(test::make_temp_dir("scratch"));
    test::write_file(base / "file", "x");
    // The root is a regular file, so making the scratch folder at that path fails with EEXIST.
    auto dir = ScratchDir::create(base / "file", "x-");
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error(), "File exists (os error 17)");
}

TEST(CreateDirAll, makes_missing_parents_and_reports_mkdirs_error) {
    auto base = stdfs::path(test::make_temp_dir("mkdir"));
    EXPECT_TRUE(create_dir_all(base / "a" / "b" / "c"));
    EXPECT_TRUE(stdfs::is_directory(base / "a" / "b" / "c"));
    EXPECT_TRUE(create_dir_all(base / "a" / "b" / "c"));  // already there
    test::write_file(base / "file", "x");
    // An existing file gives EEXIST, and a path below a file gives ENOTDIR.
    EXPECT_EQ(create_dir_all(base / "file").error(), "File exists (os error 17)");
    EXPECT_EQ(create_dir_all(base / "file" / "below").error(), "Not a directory (os error 20)");
    // The base becomes read-and-search only, so a new folder inside it is refused.
    chmod(base.c_str(), 0500);
    // Root ignores these permissions, so the check runs only for other users.
    if (geteuid() != 0) {
        EXPECT_EQ(create_dir_all(base / "denied").error(), "Permission denied (os error 13)");
    }
    // Write permission is given back so the folder can still be written and removed later.
    chmod(base.c_str(), 0700);
}

TEST(ReadFile, reads_whole_files_and_stops_at_the_limit) {
    auto base = stdfs::path(test::make_temp_dir("read"));
    test::write_file(base / "five", "12345");
    EXPECT_EQ(*read_whole_file(base / "five"), "12345");
    EXPECT_EQ(read_whole_file(base).error(), "Is a directory (os error 21)");
    EXPECT_EQ(read_whole_file(base / "none").error(), "No such file or directory (os error 2)");
    // The outer result is the read's error, the inner one is empty when the file passes the limit;
    // the limit is inclusive, since 5 bytes pass a limit of 5 but not of 4.
    EXPECT_EQ(**read_file_within(base / "five", 5), "12345");
    EXPECT_FALSE(read_file_within(base / "five", 4)->has_value());
    EXPECT_EQ(read_file_within(base, 4).error(), "Is a directory (os error 21)");
}

// The file layer's calls with every read failing.
FileCalls reads_failing() {
    FileCalls calls = FileCalls::system();
    calls.read = [](int, void*, std::size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    return calls;
}

TEST(ReadFile, reads_whole_files_and_reports_the_system_error) {
    auto dir = stdfs::path(test::make_temp_dir("store"));
    std::string big(3 * 65536 + 17, 'x');
    big[100] = '\0';
    test::write_file(dir / "big.json", big);
    EXPECT_EQ(*read_whole_file(dir / "big.json"), big);
    test::write_file(dir / "empty.json", "");
    EXPECT_EQ(*read_whole_file(dir / "empty.json"), "");
    EXPECT_EQ(read_whole_file(dir / "missing.json").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(read_whole_file(dir).error(), "Is a directory (os error 21)");
    const FileCalls read_fails = reads_failing();
    EXPECT_EQ(read_whole_file(dir / "big.json", read_fails).error(), "Input/output error (os error 5)");

    // The errno form tells a missing file from one that is there but cannot be read.
    EXPECT_EQ(read_file_bytes(dir / "missing.json").error, ENOENT);
    // A path below a regular file gives ENOTDIR, not ENOENT.
    EXPECT_EQ(read_file_bytes(dir / "big.json" / "below").error, ENOTDIR);
    EXPECT_EQ(read_file_bytes(dir).error, EISDIR);
    EXPECT_EQ(read_file_bytes(dir / "big.json", read_fails).error, EIO);
    // On success the error is 0 and the bytes are the whole file, NULs included.
    auto whole = read_file_bytes(dir / "big.json");
    EXPECT_EQ(whole.error, 0);
    EXPECT_EQ(whole.bytes, big);
}

TEST(ReadFile, a_file_that_reports_no_size_is_read_to_its_end_and_within_the_limit) {
    // /proc files say their size is 0 and are longer.
    std::string status = *read_whole_file("/proc/self/status");
    ASSERT_GT(status.size(), 100u);
    EXPECT_EQ(status.substr(0, 5), "Name:");
    // The file is read to its end despite its reported size, and passes a limit of 1 MiB but not
    // one of 10 bytes.
    EXPECT_TRUE((*read_file_within("/proc/self/status", 1 << 20)).has_value());
    EXPECT_FALSE((*read_file_within("/proc/self/status", 10)).has_value());
    // A limit of 0 refuses any content, yet an empty file still passes it with an empty string.
    EXPECT_FALSE((*read_file_within("/proc/self/status", 0)).has_value());
    auto empty = stdfs::path(test::make_temp_dir("read")) / "empty";
    test::write_file(empty, "");
    EXPECT_EQ(**read_file_within(empty, 0), "");
}

}  // namespace
}  // namespace kelvaro::fs
