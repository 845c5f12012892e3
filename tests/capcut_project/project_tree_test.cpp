// Copying a prepared draft into a staging folder: the whole tree arrives byte for byte, and
// links, FIFOs, CapCut's shared meta file and existing targets are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "capcut/project/project_tree.h"
#include "support/temp_home.h"

namespace kelvaro::capcut {
namespace {

namespace stdfs = std::filesystem;

// Source is the prepared Payload; target is an existing, empty project folder that the copy fills.
struct Tree {
    stdfs::path source;
    stdfs::path target;
};

Tree prepared_tree() {
    auto base = test::make_temp_dir("tree");
    Tree tree{base / "Payload", base / "Project"};
    test::write_file(tree.source / "draft_content.json", "{\"a\":1}");
    // Three MiB of data (3 << 20 bytes) in Media, so the copy must handle more than one small
    // read. An empty file and an empty folder must also arrive.
    test::write_file(tree.source / "Media" / "clip.mp4", std::string(3 << 20, 'v'));
    test::write_file(tree.source / "Timelines" / "T1" / "draft_content.json", "{}");
    test::write_file(tree.source / "empty.txt", "");
    stdfs::create_directories(tree.source / "Empty");
    // The target folder exists before copying; only entries inside it must be new.
    stdfs::create_directories(tree.target);
    return tree;
}

TEST(CopyProjectTree, copies_every_folder_and_file_byte_for_byte) {
    auto tree = prepared_tree();
    ASSERT_TRUE(copy_project_tree(tree.source, tree.target));
    for (auto name : {"draft_content.json", "Media/clip.mp4", "Timelines/T1/draft_content.json", "empty.txt"})
        EXPECT_EQ(test::read_file(tree.target / name), test::read_file(tree.source / name)) << name;
    // An empty folder has no files to compare, so its presence is checked on its own.
    EXPECT_TRUE(stdfs::is_directory(tree.target / "Empty"));
}

// A symbolic link to a file or a folder and a FIFO are refused with one message. A
// root_meta_info.json is refused as a file or as a folder, in a subfolder or at the top.
TEST(CopyProjectTree, refuses_links_fifos_and_shared_metadata_anywhere) {
    struct {
        const char* name;
        void (*plant)(const stdfs::path& source);
        const char* expected;
    } cases[] = {
        {"link to a file", [](const stdfs::path& s) { stdfs::create_symlink("/etc/hostname", s / "Media" / "x.jpg"); },
         kProjectLinksText},
        {"link to a folder", [](const stdfs::path& s) { stdfs::create_directory_symlink("/etc", s / "Timelines" / "T2"); },
         kProjectLinksText},
        {"fifo", [](const stdfs::path& s) { ASSERT_EQ(mkfifo((s / "Media" / "pipe.mp4").c_str(), 0600), 0); },
         kProjectLinksText},
        {"meta file", [](const stdfs::path& s) { test::write_file(s / "Timelines" / "root_meta_info.json", "{}"); },
         kSharedMetadataText},
        {"meta folder", [](const stdfs::path& s) { stdfs::create_directories(s / "root_meta_info.json"); },
         kSharedMetadataText},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh tree, so one planted entry cannot affect the next case.
        auto tree = prepared_tree();
        c.plant(tree.source);
        auto copied = copy_project_tree(tree.source, tree.target);
        ASSERT_FALSE(copied) << c.name;
        EXPECT_EQ(copied.error(), c.expected) << c.name;
    }
}

// A file or folder already at a target path stops the copy with the system's "File exists" error,
// and an existing file keeps its bytes.
TEST(CopyProjectTree, never_writes_into_an_existing_file_or_folder) {
    struct {
        const char* name;
        bool folder;
    } cases[] = {{"draft_content.json", false}, {"Media", true}};
    for (const auto& c : cases) {
        auto tree = prepared_tree();
        if (c.folder)
            stdfs::create_directories(tree.target / c.name);
        else
            test::write_file(tree.target / c.name, "kept");
        auto copied = copy_project_tree(tree.source, tree.target);
        ASSERT_FALSE(copied) << c.name;
        EXPECT_EQ(copied.error(), "File exists (os error 17)") << c.name;
        if (!c.folder) {
            EXPECT_EQ(test::read_file(tree.target / c.name), "kept");
        }
    }
}

}  // namespace
}  // namespace kelvaro::capcut
