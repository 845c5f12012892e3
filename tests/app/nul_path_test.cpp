// Every command that takes a path, through kelvaro-ipc, with a NUL inside the path: the system
// would read the name only up to the NUL and reach another file (a file beside the one named, or
// the user's own "notes" below), so each command refuses it with its text for a path it cannot
// use, and nothing anywhere changes: not the file the cut name would reach, not the account's
// storage, not Downloads. Signed in against the loopback double, with a private Secret Service and
// display (four commands print a PDF before they reach their target).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/storage_root.h"
#include "production_work/image_fixtures.h"
#include "service/service_double.h"
#include "support/fake_platform.h"
#include "support/run_ipc.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

// The text expected when the system refuses a path as an invalid argument; some commands answer it
// bare, others after their own prefix.
constexpr const char* kInvalid = "Invalid argument (os error 22)";

// `path` with a NUL and more after it: what a file call would see is `path` alone.
std::string cut(const stdfs::path& path, const std::string& rest = "x") { return path.string() + '\0' + rest; }

// Every entry below `folder`: its path and its content (folders and links by their kind).
std::map<std::string, std::string> snapshot(const stdfs::path& folder) {
    std::map<std::string, std::string> entries;
    if (!stdfs::exists(folder)) return entries;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
        // The link test comes first because `is_directory` follows links; a link is recorded by
        // kind, never followed or read.
        std::string kind = entry.is_symlink() ? "<link>" : entry.is_directory() ? "<folder>" : read_file(entry.path());
        entries[entry.path().string()] = kind;
    }
    return entries;
}

// Starts the service double, signs in and bootstraps through kelvaro-ipc, finds the account
// storage root, writes the files each command's path names, and saves one video record. It then
// clears the service's requests, so only the test body's requests count.
struct NulPaths : ::testing::Test {
    // `files` reads the data folder named by `KELVARO_TEST_ROOT`; it locates the account root and
    // supplies the folder that `everything` snapshots.
    NulPaths() : service(ServiceDouble::start()), files(std::getenv("KELVARO_TEST_ROOT")) {
        EXPECT_EQ(ipc("verify_login_code", {{"email", "me@example.com"}, {"code", "123456"}}).exit_code, 0);
        EXPECT_EQ(ipc("desktop_bootstrap", json::object()).exit_code, 0);
        auto found = account_storage_root(files.app);
        EXPECT_TRUE(found) << found.error();
        // A failed lookup is recorded by the expectation above, and `root` is left empty so the
        // fixture still completes.
        root = found ? *found : stdfs::path();
        picked = make_temp_dir("picked");
        // Downloads lives under `HOME`, and is created so that it is part of every snapshot.
        downloads = stdfs::path(std::getenv("HOME")) / "Downloads";
        stdfs::create_directories(downloads);

        // A real 4 by 4 PNG encoding, so the image files hold valid pictures, not placeholder
        // bytes.
        const std::string picture = png(plain(4, 4));
        write_file(picked / "clip.mp4", "video bytes");
        write_file(picked / "photo.png", picture);
        // What a cut target name reaches: the user's own file, which must keep its content.
        write_file(picked / "notes", "the user's notes");
        // Every file a command's uncut path points to exists, so each refusal below comes from the
        // NUL, not from a missing file.
        write_file(root / "images" / "p.png", picture);
        write_file(root / "evidence" / "a.wav", "RIFF audio");
        write_file(root / "videos" / "v.mp4", "video bytes");
        write_file(root / "capcut-local" / "x.mp4", "video bytes");
        write_file(root / "capcut-local" / "reference-clips" / "c.mp4", "clip bytes");
        write_file(root / "production-media" / (std::string(kAsset) + ".png"), picture);
        // Video "v1" has a stored path inside the account root, so commands that take `videoId`
        // "v1" find a saved video.
        json video = {{"video_id", "v1"},          {"original_filename", "v.mp4"}, {"stored_filename", "v.mp4"},
                      {"display_name", "Clip"},     {"stored_path", (root / "videos" / "v.mp4").string()},
                      {"imported_at", "2026-12-13T10:00:00Z"}, {"status", "ready"},
                      {"analysis_request_uuid", "r-1"}, {"tessary", {{"summary", "A summary"}}}};
        EXPECT_EQ(ipc("save_local_video", {{"video", video}}).exit_code, 0);
        // Sign-in, bootstrap and saving the video made requests; clearing them lets the final
        // check see only the test's own.
        service->clear_requests();
    }

    // Runs the kelvaro-ipc program against the double's base URL with the command name and `-`,
    // passing the arguments as JSON text.
    IpcRun ipc(const std::string& command, const json& args) {
        return run_ipc(KELVARO_IPC, {"--api-base", service->base_url(), command, "-"}, args.dump());
    }
    // Merges the snapshots of the data folder, the picked folder and Downloads; keys are full
    // paths, so the three maps do not overlap.
    std::map<std::string, std::string> everything() const {
        auto all = snapshot(*files.paths.app_data_dir());
        all.merge(snapshot(picked));
        all.merge(snapshot(downloads));
        return all;
    }

    // Used both as the file name of the production-media asset and as the `assetUuid` in the
    // archive test.
    static constexpr const char* kAsset = "6f1c1c4e-0d55-4bde-9a36-0c7a3e1f5e12";
    std::unique_ptr<ServiceDouble> service;
    FakeApp files;
    stdfs::path root, picked, downloads;
};

TEST_F(NulPaths, every_path_taking_command_refuses_a_nul_and_writes_nothing) {
    const std::string guide_id = "3f1c1c4e-0d55-4bde-9a36-0c7a3e1f5e11";
    // A valid scene image entry, so rows that cut only the target path differ from a working call
    // in that one place.
    const json scene_image = {{"path", (root / "images" / "p.png").string()}, {"zip_path", "scenes/a.png"}};
    // Rows cut either a source, a target file or a target's folder; a cut target file would reach
    // `notes` beside the named file. The three rows that answer a value (not removed, not
    // existing, missing) treat the cut path as naming no file and exit 0; every other row exits 1.
    struct {
        const char* command;
        json args;
        std::string answer;  // the refusal, or the answer of a command that answers a value
        int exit_code = 1;
    } cases[] = {
        {"local_image_data_url", {{"path", cut(root / "images" / "p.png")}}, kInvalid},
        {"preview_upload_image", {{"sourcePath", cut(picked / "photo.png")}}, kInvalid},
        {"import_local_video", {{"sourcePath", cut(picked / "clip.mp4")}}, "Selected video file does not exist."},
        {"find_local_video_by_sha256", {{"sourcePath", cut(picked / "clip.mp4")}}, "Selected video file was not found."},
        {"remove_analysis_audio", {{"audioPath", cut(root / "evidence" / "a.wav")}}, R"({"ok":true,"removed":false})", 0},
        {"transcribe_video_audio",
         {{"videoId", "v1"}, {"requestUuid", "r-1"}, {"audioPath", cut(root / "evidence" / "a.wav")}},
         std::string("Prepared audio is missing: ") + kInvalid},
        {"verify_local_file", {{"path", cut(root / "images" / "p.png")}}, R"({"exists":false,"size":0})", 0},
        {"capcut_upload_recording", {{"sourcePath", cut(picked / "clip.mp4")}}, "The selected recording does not exist."},
        {"capcut_import_visual", {{"sourcePath", cut(picked / "photo.png")}}, "The selected recording does not exist."},
        {"capcut_media_preview", {{"sourcePath", cut(root / "capcut-local" / "x.mp4")}}, kInvalid},
        {"capcut_create_reference_clip",
         {{"sourcePath", cut(root / "videos" / "v.mp4")}, {"startSeconds", 0}, {"endSeconds", 1}},
         "The original video is unavailable on this device."},
        {"capcut_reference_clip_status", {{"sourcePath", cut(root / "capcut-local" / "reference-clips" / "c.mp4")}},
         R"({"reason":"missing","valid":false})", 0},
        {"capcut_save_text", {{"targetPath", cut(picked / "notes", ".txt")}, {"text", "new"}}, kInvalid},
        {"capcut_open_video", {{"sourcePath", cut(root / "capcut-local" / "x.mp4")}},
         "The saved video is no longer available on this PC. Select the recording again."},
        {"capcut_save_original_reference",
         {{"sourcePath", cut(root / "capcut-local" / "reference-clips" / "c.mp4")}, {"targetPath", (picked / "o.mp4").string()}},
         "The original scene clip is unavailable."},
        {"capcut_save_original_reference",
         {{"sourcePath", (root / "capcut-local" / "reference-clips" / "c.mp4").string()}, {"targetPath", cut(picked / "notes", ".mp4")}},
         std::string("Could not save original scene clip: ") + kInvalid},
        {"production_media_upload", {{"kind", "scene"}, {"sourcePath", cut(picked / "photo.png")}},
         std::string("Could not read selected image: ") + kInvalid},
        {"import_blueprint_scene_reference", {{"blueprintId", "bp-1"}, {"sceneNumber", 1}, {"sourcePath", cut(picked / "photo.png")}},
         "Choose an image file for this scene."},
        {"import_production_guide_reference",
         {{"productionGuideId", guide_id}, {"kind", "master"}, {"sourcePath", cut(picked / "photo.png")}},
         std::string("Could not read selected image: ") + kInvalid},
        {"prepare_product_upload_image", {{"sourcePath", cut(picked / "photo.png")}}, kInvalid},
        {"prepare_product_upload_image", {{"sourcePath", cut(picked / "logo", ".svg")}},
         std::string("Could not read selected image: ") + kInvalid},
        {"desktop_product_asset_upload", {{"productServiceId", 1}, {"assetType", "image"}, {"sourcePath", cut(picked / "photo.png")}},
         std::string("Could not read selected file: ") + kInvalid},
        {"download_reference_image", {{"sourcePath", cut(root / "images" / "p.png")}, {"targetPath", (picked / "r.jpg").string()}},
         kInvalid},
        {"download_reference_image",
         {{"sourcePath", (root / "images" / "p.png").string()}, {"targetPath", cut(picked / "notes", ".jpg")}},
         std::string("Could not save image: ") + kInvalid},
        {"download_production_guide_pdf", {{"guideData", json::object()}, {"targetPath", cut(picked / "notes", ".pdf")}},
         std::string("Could not save Production Guide PDF: ") + kInvalid},
        {"export_blueprint_pdf_to_downloads", {{"targetPath", cut(picked / "notes", ".pdf")}, {"blueprint", json::object()}},
         std::string("Could not save Blueprint PDF: ") + kInvalid},
        {"export_blueprint_pdf_to_downloads", {{"targetPath", (stdfs::path(cut(picked)) / "plan.pdf").string()}, {"blueprint", json::object()}},
         "The selected PDF folder is unavailable."},
        {"export_production_guide_assets_to_downloads",
         {{"preferredFilename", "Guide"}, {"targetPath", cut(picked / "notes", ".zip")}, {"guide", json::object()},
          {"selectedImages", json::array()}},
         std::string("Could not save the ZIP: ") + kInvalid},
        {"export_production_guide_assets_to_downloads",
         {{"preferredFilename", "Guide"}, {"targetPath", (stdfs::path(cut(picked)) / "g.zip").string()}, {"guide", json::object()},
          {"selectedImages", json::array()}},
         "The selected ZIP destination folder is unavailable."},
        {"export_scene_images_zip", {{"targetPath", cut(picked / "notes", ".zip")}, {"selectedImages", {scene_image}}},
         std::string("Could not save the ZIP: ") + kInvalid},
        {"export_scene_images_zip", {{"targetPath", (stdfs::path(cut(picked)) / "s.zip").string()}, {"selectedImages", {scene_image}}},
         "The ZIP destination folder does not exist."},
        {"export_scene_images_zip",
         {{"targetPath", (picked / "s.zip").string()},
          {"selectedImages", {{{"path", cut(root / "images" / "p.png")}, {"zip_path", "scenes/a.png"}}}}},
         std::string("Scene image unavailable: ") + kInvalid},
        {"export_blueprint_to_downloads",
         {{"preferredFilename", "Plan"}, {"blueprint", json::object()}, {"selectedImages", {{{"path", cut(root / "images" / "p.png")}}}}},
         std::string("Could not read selected reference image: ") + kInvalid},
        {"export_tessary_assets", {{"videoId", "v1"}, {"targetPath", cut(picked / "notes", ".zip")}},
         std::string("Could not save the ZIP: ") + kInvalid},
        {"export_tessary_assets", {{"videoId", "v1"}, {"targetPath", (stdfs::path(cut(picked)) / "t.zip").string()}},
         "The selected ZIP destination folder is unavailable."},
        {"save_tessary_json_export", {{"targetPath", cut(picked / "notes", ".json")}, {"jsonText", "{}"}},
         std::string("Could not save Tessary JSON: ") + kInvalid},
        {"save_tessary_json_export", {{"targetPath", (stdfs::path(cut(picked)) / "t.json").string()}, {"jsonText", "{}"}},
         std::string("Could not create the selected folder: ") + kInvalid},
    };
    // Each row takes a snapshot before the run and compares it after, so any file created, removed
    // or changed anywhere watched fails that row, even when the answer text matches.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        const auto before = everything();
        auto run = ipc(c.command, c.args);
        EXPECT_EQ(run.out, c.answer);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(everything(), before);
    }
    // Checked again directly, because `notes` is the file every cut target name would reach.
    EXPECT_EQ(read_file(picked / "notes"), "the user's notes");
    // Refused before any service call: none of these reached the service.
    EXPECT_TRUE(service->requests().empty());
}

// The archive's own change happens at the service; the local copy of a path holding a NUL is
// passed over like any path that names no file of the account.
TEST_F(NulPaths, an_archived_asset_with_a_nul_in_its_local_path_is_not_copied) {
    // The archive call succeeds at the service, yet the local copy is skipped: nothing changes,
    // and no archive folder appears.
    const auto before = everything();
    auto run = ipc("production_media_archive",
                   {{"assetUuid", kAsset}, {"localPath", cut(root / "production-media" / (std::string(kAsset) + ".png"))}});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(stdfs::exists(root / "production-media" / "archive"));
}

}  // namespace
}  // namespace kelvaro::test
