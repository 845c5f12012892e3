// The exports on real files in a temporary account storage, every ZIP read back by an independent
// reader: names and order, Deflate, the fixed date, contents; refusals; Downloads collisions; and,
// through the file seams, a write failing part-way and a failing final rename.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "documents/blueprint_zip.h"
#include "documents/commands.h"
#include "documents/heygen_zip.h"
#include "documents/replace_existing_zip.h"
#include "documents/scene_exports.h"
#include "documents/tessary_export.h"
#include "documents/zip_reader.h"
#include "library/store.h"
#include "production_work/image_fixtures.h"
#include "support/signed_in_app.h"
#include "util/base64.h"
#include "util/fs/file_calls.h"
#include "util/fs/read_file.h"
#include "util/image/image.h"
#include "util/zip/zip_writer.h"

namespace kelvaro::test {
namespace {

namespace fsys = std::filesystem;
using nlohmann::json;

// Creates the parent folders first. The temporary ofstream is flushed and closed at the end of the
// statement.
void write_file(const fsys::path& path, std::string_view bytes) {
    fsys::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Returns a marker text instead of failing, so a missing or unreadable target shows up as a
// mismatch in EXPECT_EQ.
std::string read_file(const fsys::path& path) {
    auto bytes = fs::read_whole_file(path);
    return bytes ? *bytes : std::string("(unreadable)");
}

// Every entry must use method 8 (Deflate) with the fixed date and a zero time. No entry may be a
// folder entry; folders exist only as prefixes of file names.
void expect_package_conventions(const std::vector<ZipEntry>& entries) {
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.method, 8) << entry.name;
        EXPECT_EQ(entry.dos_date, 0x0021) << entry.name;
        EXPECT_EQ(entry.dos_time, 0) << entry.name;
        EXPECT_FALSE(entry.name.ends_with("/")) << entry.name;
    }
}

std::string answer_of(const std::string& filename, const fsys::path& path) {
    return documents::answer_named_file(filename, path);
}

// Wraps a signed-in app whose account storage lives in a temporary folder. out_dir and the
// Downloads folder come from the fake paths, not from account storage.
struct ExportsTest : ::testing::Test {
    SignedInApp signed_in;
    const App& app() const { return signed_in.app(); }
    fsys::path root() const { return signed_in.root(); }
    fsys::path downloads() const { return *signed_in.fake.paths.downloads_dir(); }
    fsys::path out_dir() const { return signed_in.fake.paths.root() / "out"; }
    // Writes the bytes under media in account storage and returns the full path, which the
    // payloads then pass as a selectable source.
    fsys::path stored(const std::string& name, std::string_view bytes) {
        auto path = root() / "media" / name;
        write_file(path, bytes);
        return path;
    }
    // Dispatches by command name through the documents command table; the Outcome carries ok and
    // the answer or error text.
    Outcome run(std::string_view name, const json& payload) {
        return run_command(documents_commands(), app(), name, payload);
    }
};

// The write call fails with ENOSPC after this many bytes have been written in the process.
std::atomic<long> bytes_before_failure{0};
// Stands in for write. While budget remains, each call is clamped to it. For example, with a
// budget of 40 and a request of 5000, 40 bytes are written, the budget drops to 0, and the next
// call fails with ENOSPC.
ssize_t failing_write(int fd, const void* data, size_t size) {
    if (bytes_before_failure <= 0) {
        errno = ENOSPC;
        return -1;
    }
    size = std::min<size_t>(size, static_cast<size_t>(bytes_before_failure.load()));
    ssize_t n = ::write(fd, data, size);
    // Only the bytes that were really written are taken off the budget, so short or failed writes
    // do not use it up.
    if (n > 0) bytes_before_failure -= n;
    return n;
}

// EXDEV makes the rename look like a cross-device move, which rename can never perform. Otherwise
// the real rename runs.
int rename_unless(const char* from, const char* to, bool refuse) {
    if (refuse) {
        errno = EXDEV;
        return -1;
    }
    return std::rename(from, to);
}
bool contains(const char* text, const char* part) { return std::string_view(text).find(part) != std::string_view::npos; }
// Fails only renames whose source name holds the export marker. Moves involving the backup still
// work.
int final_rename_fails(const char* from, const char* to) { return rename_unless(from, to, contains(from, ".kelvaro-export-")); }
int final_and_restore_fail(const char* from, const char* to) {
    // Fails renames out of both the export temp file and the backup, so the old file can be moved
    // aside but not moved back.
    return rename_unless(from, to, contains(from, ".kelvaro-export-") || contains(from, ".kelvaro-backup-"));
}
// Matches on the destination, so only the move of the old file to its backup name fails.
int backup_move_fails(const char* from, const char* to) { return rename_unless(from, to, contains(to, ".kelvaro-backup-")); }

TEST(ZipWriter, entries_follow_the_package_conventions) {
    auto folder = make_temp_dir("zip");
    auto path = folder / "p.zip";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The writer works on a raw descriptor that the test opened itself; the test closes it only
    // after finish.
    auto writer = zip::Writer::create(fd);
    ASSERT_TRUE(writer);
    std::string big(300000, 'x');
    for (auto [name, content] : {std::pair<std::string, std::string>{"Root/a.txt", "alpha\n"},
                                 {"Root/deep/b.bin", big},
                                 {"R\u00E9sum\u00E9/c.txt", ""}}) {
        ASSERT_TRUE(writer->start_entry(name));
        ASSERT_TRUE(writer->write_entry(content));
    }
    // A repeated name is refused with the library's message. The archive stays usable: finish
    // succeeds and only the three distinct entries are read back.
    auto duplicate = writer->start_entry("Root/a.txt");
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error(), "invalid Zip archive: Duplicate filename");
    ASSERT_TRUE(writer->finish());
    ::close(fd);
    auto entries = read_zip(path);
    ASSERT_EQ(names_of(entries), (std::vector<std::string>{"Root/a.txt", "Root/deep/b.bin", "R\u00E9sum\u00E9/c.txt"}));
    expect_package_conventions(entries);
    EXPECT_EQ(entries[0].content, "alpha\n");
    EXPECT_EQ(entries[1].content, big);
    // Bit 0x800 is the ZIP flag for UTF-8 names. It is clear for ASCII names and set only for the
    // name with é.
    EXPECT_EQ(entries[0].flags & 0x800, 0);
    EXPECT_EQ(entries[2].flags & 0x800, 0x800);
}

TEST(ReplaceExistingZip, keeps_or_restores_the_target_on_every_path) {
    struct Case {
        const char* name;
        bool existing;
        long write_budget;  // bytes before the disk "fills"; -1: no failure
        // A null pointer keeps the system rename for that case.
        int (*rename)(const char* from, const char* to);
        bool ok;
        std::string error_start;
        std::string target_content;
    } cases[] = {
        {"new target", false, -1, nullptr, true, "", "new"},
        {"existing target", true, -1, nullptr, true, "", "new"},
        {"write fails part-way", true, 40, nullptr, false, "No space left on device (os error 28)", "old"},
        {"final rename fails, restore works", true, -1, final_rename_fails, false, "Could not save the ZIP: Invalid cross-device link (os error 18)", "old"},
        {"moving the old file aside fails", true, -1, backup_move_fails, false, "Could not prepare the existing ZIP for replacement: Invalid cross-device link (os error 18)", "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto folder = make_temp_dir("replace");
        auto target = folder / "pkg.zip";
        if (c.existing) write_file(target, "old");
        // The budget is global and is reset for every case. It only has an effect when write is
        // replaced, which happens only for a budget of 0 or more.
        bytes_before_failure = c.write_budget;
        fs::FileCalls calls = fs::FileCalls::system();
        if (c.write_budget >= 0) calls.write = failing_write;
        if (c.rename) calls.rename = c.rename;
        auto result = documents::replace_with_zip(
            target, {"Could not create: ", "Could not finalize: ", "Could not save: "},
            [](zip::Writer& writer) -> Result<void> {
                TRY(writer.start_entry("x.txt"));
                return writer.write_entry(std::string(5000, 'n'));
            },
            calls);
        EXPECT_EQ(bool(result), c.ok) << (result ? "" : result.error());
        if (!c.ok) {
            // EXPECT_EQ, not a prefix check, so error_start must equal the whole message.
            EXPECT_EQ(result.error(), c.error_start);
        }
        if (c.ok) {
            EXPECT_EQ(read_zip(target).at(0).content, std::string(5000, 'n'));
        } else {
            EXPECT_EQ(read_file(target), c.target_content);
        }
        // On every path the folder ends up holding only pkg.zip: no temp or backup file is left
        // behind, even after a failure.
        EXPECT_EQ(folder_names(folder), (std::vector<std::string>{"pkg.zip"}));
    }
}

TEST(ReplaceExistingZip, a_failed_restore_names_the_backup) {
    auto folder = make_temp_dir("restore");
    auto target = folder / "pkg.zip";
    write_file(target, "old");
    // Moving the old file aside works; the final rename and the restore fail.
    fs::FileCalls calls = fs::FileCalls::system();
    calls.rename = final_and_restore_fail;
    // The callback writes plain text to the temp path. It is never read as a ZIP, because the
    // final rename fails before it could become the target.
    auto result = documents::replace_existing_zip(
        target,
        [](const fsys::path& temp) -> Result<void> {
            write_file(temp, "new");
            return {};
        },
        calls);
    ASSERT_FALSE(result);
    // The error names where the old bytes now are and ends with the restore's own OS error. The
    // backup is the only file left, and it still holds "old".
    auto at = result.error().find(". The previous file is at ");
    ASSERT_NE(at, std::string::npos) << result.error();
    EXPECT_TRUE(result.error().ends_with(" (restore failed: Invalid cross-device link (os error 18)).")) << result.error();
    auto names = folder_names(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with(".kelvaro-backup-"));
    EXPECT_EQ(read_file(folder / names[0]), "old");
}

TEST_F(ExportsTest, blueprint_package_entries_names_and_collisions) {
    auto picture = stored("hero.jpg", "JPEGDATA");
    auto voice = stored("voice.m4a", "AUDIO");
    auto gif = stored("frame.gif", "GIF");
    std::string png_url = "data:image/png;base64," + base64::encode("PNGDATA");
    // The payload mixes a data URL with an explicit ZIP name, a picture selected twice with the
    // same label, an audio file and a GIF.
    json payload = {{"preferredFilename", ""},
                    {"blueprint", {{"title", "T"}, {"b", 1}}},
                    {"selectedImages",
                     {{{"data_url", png_url}, {"zip_name", "approved-media/Hook.PNG"}},
                      {{"path", picture.string()}, {"category", "Scene 1: Hook"}, {"label", "Close-up!"}},
                      {{"path", picture.string()}, {"category", "Scene 1: Hook"}, {"label", "Close-up!"}},
                      {{"path", voice.string()}, {"kind", "audio"}, {"label", "voice"}},
                      {{"path", gif.string()}, {"label", "still"}}}}};
    auto first = run("export_blueprint_to_downloads", payload);
    ASSERT_TRUE(first.ok) << first;
    EXPECT_EQ(first.text, answer_of("Kelvaro-Blueprint.zip", downloads() / "Kelvaro-Blueprint.zip"));
    auto entries = read_zip(downloads() / "Kelvaro-Blueprint.zip");
    // blueprint.json comes first. Scene and label are cleaned into the name, with the colon and
    // "!" dropped. The repeated picture gets a -3 suffix, audio keeps its .m4a extension, and the
    // GIF is listed with .jpg.
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"blueprint.json", "approved-media/Hook.PNG",
                                                           "reference-images/Scene 1 Hook-Close-up.jpg",
                                                           "reference-images/Scene 1 Hook-Close-up-3.jpg",
                                                           "reference-images/reference-voice.m4a",
                                                           "reference-images/reference-still.jpg"}));
    expect_package_conventions(entries);
    // The blueprint is serialised with sorted keys, two-space indents and no trailing newline.
    EXPECT_EQ(entries[0].content, "{\n  \"b\": 1,\n  \"title\": \"T\"\n}");
    EXPECT_EQ(entries[1].content, "PNGDATA");
    EXPECT_EQ(entries[3].content, "JPEGDATA");

    // The default name is already taken in Downloads. A second export does not overwrite it; it
    // gets the default stem, a dash and eight more characters (18 + 8 + ".zip" = 30), and the
    // first archive keeps all six entries.
    auto second = run("export_blueprint_to_downloads", {{"preferredFilename", ""}, {"blueprint", json::object()}, {"selectedImages", json::array()}});
    ASSERT_TRUE(second.ok) << second;
    auto name = json::parse(second.text)["filename"].get<std::string>();
    EXPECT_TRUE(name.starts_with("Kelvaro-Blueprint-") && name.ends_with(".zip") && name.size() == 30) << name;
    EXPECT_EQ(read_zip(downloads() / name).size(), 1u);
    EXPECT_EQ(read_zip(downloads() / "Kelvaro-Blueprint.zip").size(), 6u);
}

TEST_F(ExportsTest, blueprint_package_refusals_leave_nothing_behind) {
    auto inside = stored("ok.jpg", "JPEG");
    auto outside_dir = signed_in.fake.paths.root() / "elsewhere";
    // This file sits outside account storage, so selecting it must be refused even though it
    // exists.
    write_file(outside_dir / "x.jpg", "JPEG");
    // A symlink inside media is refused with the size error, just like the oversized file and the
    // media folder itself.
    fsys::create_symlink(inside, root() / "media" / "link.jpg");
    {
        std::ofstream big(root() / "media" / "big.jpg", std::ios::binary);
        // Seeking past the end and writing one byte makes a file of 25,000,001 bytes without
        // building that much data in memory.
        big.seekp(25'000'000);
        big.put('x');
    }
    std::string png_url = "data:image/png;base64," + base64::encode("PNG");
    std::string jpeg_url = "data:image/jpeg;base64," + base64::encode("JPG");
    struct {
        json element;
        std::string error;
    } cases[] = {
        {{{"data_url", jpeg_url}, {"zip_name", "approved-media/hook.jpeg"}}, "Approved media name and image type differ."},
        {{{"data_url", png_url}, {"zip_name", "approved-media/sub/a.png"}}, "Invalid approved media filename."},
        {{{"data_url", png_url}, {"zip_name", "media/a.png"}}, "Invalid approved media ZIP path."},
        {{{"data_url", png_url}, {"zip_name", "approved-media/"}}, "Invalid approved media filename."},
        {{{"data_url", png_url}}, "Approved media ZIP name is missing."},
        {{{"data_url", "data:image/gif;base64,R0lG"}, {"zip_name", "approved-media/a.gif"}}, "Unsupported approved media type."},
        {{{"data_url", "data:image/png;base64,@@"}, {"zip_name", "approved-media/a.png"}}, "Approved media image data is invalid."},
        {{{"data_url", "data:image/png;base64,"}, {"zip_name", "approved-media/a.png"}}, "Approved media image size is invalid."},
        {{{"path", (outside_dir / "x.jpg").string()}}, "A selected reference image is outside Kelvaro app storage."},
        {{{"path", (root() / "media" / ".." / ".." / ".." / ".." / ".." / "elsewhere" / "x.jpg").string()}}, "A selected reference image is outside Kelvaro app storage."},
        {{{"path", (root() / "media" / "link.jpg").string()}}, "A selected reference image has an invalid size."},
        {{{"path", (root() / "media" / "big.jpg").string()}}, "A selected reference image has an invalid size."},
        {{{"path", (root() / "media").string()}}, "A selected reference image has an invalid size."},
        {{{"path", 5}}, "A selected reference image path is missing."},
        {{{"path", (root() / "media" / "voice.mp4").string()}, {"kind", "audio"}}, "Choose an audio-only recording for guide audio export."},
        {{{"path", (root() / "media" / "take.avi").string()}, {"kind", "video"}}, "Unsupported visual export format."},
    };
    // These two files are created after the table only as paths, and before the loop, so their
    // cases fail on kind and format rather than on a missing file.
    stored("voice.mp4", "MP4");
    stored("take.avi", "AVI");
    for (const auto& c : cases) {
        auto outcome = run("export_blueprint_to_downloads",
                           {{"preferredFilename", "Plan"}, {"blueprint", json::object()}, {"selectedImages", {c.element}}});
        EXPECT_FALSE(outcome.ok) << c.element.dump();
        EXPECT_EQ(outcome.text, c.error) << c.element.dump();
    }
    auto twice = run("export_blueprint_to_downloads",
                     {{"preferredFilename", "Plan"}, {"blueprint", json::object()},
                      {"selectedImages", {{{"data_url", png_url}, {"zip_name", "approved-media/a.png"}},
                                          {{"data_url", png_url}, {"zip_name", "approved-media/a.png"}}}}});
    EXPECT_EQ(twice.text, "Duplicate approved media filename.");
    // No refusal, including the duplicate name, leaves even a partial archive in Downloads.
    EXPECT_EQ(folder_names(downloads()), std::vector<std::string>{});
}

TEST_F(ExportsTest, scene_images_package_and_its_refusals) {
    auto a = stored("a.jpg", "AAA");
    auto b = stored("b.png", "BBB");
    fsys::create_directories(out_dir());
    // The .png extension of the target is replaced, so the archive is written as scenes.zip.
    auto ok = run("export_scene_images_zip",
                  {{"targetPath", (out_dir() / "scenes.png").string()},
                   {"selectedImages", {{{"path", a.string()}, {"zip_path", "scenes/scene-01.jpg"}},
                                       {{"path", b.string()}, {"zip_path", "scenes/scene-02/b.png"}}}}});
    ASSERT_TRUE(ok.ok) << ok;
    EXPECT_EQ(json::parse(ok.text)["path"], (out_dir() / "scenes.zip").string());
    auto entries = read_zip(out_dir() / "scenes.zip");
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{"scenes/scene-01.jpg", "scenes/scene-02/b.png"}));
    EXPECT_EQ(entries[1].content, "BBB");
    expect_package_conventions(entries);

    write_file(out_dir() / "keep.zip", "previous");
    struct {
        json selected;
        std::string target;
        std::string error;
    } cases[] = {
        {json::array(), "keep.zip", "There are no selected scene images to export."},
        {{{{"path", a.string()}, {"zip_path", "scene-01.jpg"}}}, "keep.zip", "Invalid scene ZIP filename."},
        {{{{"path", a.string()}, {"zip_path", "scenes/../x.jpg"}}}, "keep.zip", "Invalid scene ZIP filename."},
        {{{{"path", a.string()}, {"zip_path", "scenes/Scene 1.jpg"}}}, "keep.zip", "Invalid scene ZIP filename."},
        {{{{"path", a.string()}}}, "keep.zip", "Scene ZIP filename is missing."},
        {{{{"path", a.string()}, {"zip_path", "scenes/x.jpg"}}, {{"path", b.string()}, {"zip_path", "scenes/x.jpg"}}}, "keep.zip", "Duplicate scene ZIP filename."},
        {{{{"zip_path", "scenes/x.jpg"}}}, "keep.zip", "A scene image path is missing."},
        {{{{"path", a.string()}, {"zip_path", "scenes/x.jpg"}}}, "missing/keep.zip", "The ZIP destination folder does not exist."},
    };
    for (const auto& c : cases) {
        auto outcome = run("export_scene_images_zip", {{"targetPath", (out_dir() / c.target).string()}, {"selectedImages", c.selected}});
        EXPECT_EQ(outcome.text, c.error) << c.selected.dump();
    }
    // Every case targeted keep.zip or a path beside it, and none changed its bytes.
    EXPECT_EQ(read_file(out_dir() / "keep.zip"), "previous");
}

TEST_F(ExportsTest, heygen_package_refuses_a_chosen_target_before_printing) {
    // Refused before the guide is printed, so no display is needed; the existing file stays.
    fsys::create_directories(out_dir());
    write_file(out_dir() / "keep.zip", "previous");
    struct {
        std::string target;
        std::string error;
    } cases[] = {
        {(out_dir() / "keep.zip.bak").string(), "Production Guide export must use a .zip filename."},
        {(out_dir() / "keep.zipx").string(), "Production Guide export must use a .zip filename."},
        {"keep.zip", "The selected ZIP destination is invalid."},
        {(out_dir() / "missing" / "keep.zip").string(), "The selected ZIP destination folder is unavailable."},
        {(out_dir() / "keep.zip" / "inner.zip").string(), "The selected ZIP destination folder is unavailable."},
        // A name that is not UTF-8 text cannot become the package's root folder.
        {(out_dir() / "bad\xff.zip").string(), "The selected ZIP filename is invalid."},
        {(out_dir() / "\xc3(.zip").string(), "The selected ZIP filename is invalid."},
    };
    for (const auto& c : cases) {
        documents::HeygenExport request{"Guide", c.target, json::object(), {}};
        auto outcome = documents::export_production_guide_assets_worker(app(), request);
        ASSERT_FALSE(outcome) << c.target;
        EXPECT_EQ(outcome.error(), c.error) << c.target;
    }
    // No temp file or new archive appears, and keep.zip keeps its bytes.
    EXPECT_EQ(folder_names(out_dir()), std::vector<std::string>{"keep.zip"});
    EXPECT_EQ(read_file(out_dir() / "keep.zip"), "previous");
}

TEST_F(ExportsTest, tessary_package_refuses_a_target_before_printing) {
    LocalVideo video;
    video.video_id = "v1";
    video.display_name = "Demo";
    video.original_filename = video.stored_filename = "demo.mp4";
    video.stored_path = (root() / "videos" / "demo.mp4").string();
    video.imported_at = "2026-01-01T00:00:00Z";
    video.status = "analyzed";
    video.tessary = json{{"summary", "x"}};
    // The video is stored first, so that the id passed to the worker names a known record.
    ASSERT_TRUE(append_local_video(app(), video));
    fsys::create_directories(out_dir());
    write_file(out_dir() / "keep.zip", "previous");
    struct {
        std::string target;
        std::string error;
    } cases[] = {
        {(out_dir() / "keep.zip.bak").string(), "Choose a .zip filename and location."},
        // A bare file name has an empty parent, which is no folder.
        {"keep.zip", "The selected ZIP destination folder is unavailable."},
        {(out_dir() / "missing" / "keep.zip").string(), "The selected ZIP destination folder is unavailable."},
        {(out_dir() / "keep.zip" / "inner.zip").string(), "The selected ZIP destination folder is unavailable."},
        {(out_dir() / " .ZIP").string(), "The selected ZIP filename is invalid."},
        // A name that is not UTF-8 text cannot become the package's root folder.
        {(out_dir() / "bad\xff.zip").string(), "The selected ZIP filename is invalid."},
        {(out_dir() / "\xc3(.zip").string(), "The selected ZIP filename is invalid."},
    };
    for (const auto& c : cases) {
        auto outcome = documents::export_tessary_assets_worker(app(), "v1", c.target);
        ASSERT_FALSE(outcome) << c.target;
        EXPECT_EQ(outcome.error(), c.error) << c.target;
    }
    EXPECT_EQ(folder_names(out_dir()), std::vector<std::string>{"keep.zip"});
    EXPECT_EQ(read_file(out_dir() / "keep.zip"), "previous");
}

TEST_F(ExportsTest, reference_image_becomes_a_jpeg_of_the_same_size) {
    auto picture = make_image(6, 4, [](auto x, auto) { return x < 3 ? kRed : kBlue; });
    // Every fourth byte is alpha. Setting it to 0 makes the whole 6 by 4 image transparent, left
    // half red and right half blue.
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 0;  // fully transparent
    auto source = stored("ref.png", png(picture));
    // The target is trimmed, its .png suffix is replaced by .jpg, and the missing sub folder is
    // created, as the returned path shows.
    auto outcome = run("download_reference_image", {{"sourcePath", source.string()}, {"targetPath", "  " + (out_dir() / "sub" / "hero.png").string() + "  "}});
    ASSERT_TRUE(outcome.ok) << outcome;
    EXPECT_EQ(json::parse(outcome.text)["path"], (out_dir() / "sub" / "hero.jpg").string());
    auto decoded = image::decode_image(read_file(out_dir() / "sub" / "hero.jpg"));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 6u);
    EXPECT_EQ(decoded->height, 4u);
    // The first pixel was transparent red. Its blue channel above 240 shows it was flattened onto
    // white rather than kept red.
    EXPECT_GT(decoded->rgba[0], 240);  // transparency shows white
    EXPECT_GT(decoded->rgba[2], 240);

    // The forged header claims 60000 by 60000 pixels. Decoding is refused, and no h.jpg is
    // created.
    auto forged = stored("huge.png", forged_png(60000, 60000));
    struct {
        json payload;
        std::string error_start;
    } cases[] = {
        {{{"sourcePath", forged.string()}, {"targetPath", (out_dir() / "h.jpg").string()}}, "Could not decode reference image: "},
        {{{"sourcePath", source.string()}, {"targetPath", "   "}}, "Choose where to save the image."},
        {{{"sourcePath", (signed_in.fake.paths.root() / "out").string()}, {"targetPath", (out_dir() / "x.jpg").string()}}, "Invalid local image path."},
    };
    for (const auto& c : cases) {
        auto refused = run("download_reference_image", c.payload);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.text.starts_with(c.error_start)) << refused.text;
    }
    EXPECT_FALSE(fsys::exists(out_dir() / "h.jpg"));
}

TEST_F(ExportsTest, download_workspaces_are_fresh_empty_folders) {
    auto first = run("create_download_workspace", json::object());
    auto second = run("create_download_workspace", json::object());
    ASSERT_TRUE(first.ok && second.ok) << first << second;
    fsys::path a = json::parse(first.text).get<std::string>();
    fsys::path b = json::parse(second.text).get<std::string>();
    // Each call makes a new, distinct, empty folder directly under downloads in account storage.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.parent_path(), root() / "downloads");
    EXPECT_TRUE(fsys::is_empty(a) && fsys::is_empty(b));
}

TEST_F(ExportsTest, tessary_json_export_writes_the_text_unchanged) {
    fsys::create_directories(out_dir());
    // A .txt target is rewritten to .json, and the text is stored byte for byte, keeping the space
    // in "[1, 2]".
    auto ok = run("save_tessary_json_export", {{"targetPath", (out_dir() / "notes.txt").string()}, {"jsonText", "[1, 2]"}});
    ASSERT_TRUE(ok.ok) << ok;
    EXPECT_EQ(read_file(out_dir() / "notes.json"), "[1, 2]");
    // The .JSON suffix is accepted regardless of case and kept as written.
    auto kept = run("save_tessary_json_export", {{"targetPath", (out_dir() / "n.JSON").string()}, {"jsonText", "{}"}});
    EXPECT_EQ(json::parse(kept.text)["path"], (out_dir() / "n.JSON").string());
    auto empty = run("save_tessary_json_export", {{"targetPath", (out_dir() / "x.json").string()}, {"jsonText", ""}});
    // Empty text is refused with the JSON parser's own message.
    EXPECT_EQ(empty.text, "Invalid Tessary JSON: EOF while parsing a value at line 1 column 0");
    auto blank = run("save_tessary_json_export", {{"targetPath", " "}, {"jsonText", "1"}});
    EXPECT_EQ(blank.text, "Choose where to save the Tessary JSON.");
}

TEST(TessaryNames, source_frame_names_and_times) {
    struct {
        json time;
        std::size_t number;
        std::string extension;
        std::string expected;
    } cases[] = {
        {3725.5, 1, "jpg", "source-frame-01-62m05s500.jpg"},
        {-4, 2, "png", "source-frame-02-00m00s000.png"},
        {nullptr, 3, "webp", "source-frame-03-00m00s000.webp"},
        {6000.0, 12, "jpeg", "source-frame-12-100m00s000.jpeg"},
        {0.0015, 1, "jpg", "source-frame-01-00m00s002.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(documents::source_frame_name(c.number, &c.time, c.extension), c.expected);
    // The reverse parse turns 01m02s500 into 62 + 0.5 = 62.5 s. A name without the pattern, or
    // with a wrong unit letter, gives no time.
    EXPECT_EQ(documents::time_from_image_name("source-frame-03-01m02s500.jpg"), 62.5);
    EXPECT_EQ(documents::time_from_image_name("thumbnail.jpg"), std::nullopt);
    EXPECT_EQ(documents::time_from_image_name("source-frame-03-01x02s500.jpg"), std::nullopt);
}

}  // namespace
}  // namespace kelvaro::test
