// The desktop commands end to end: kelvaro-ipc runs each through the program's own command
// table with the Linux layers (XDG folders, the GIO opener), and a recording desktop handler
// stands in for the browser and the file manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/desktop_state.h"
#include "account/storage_root.h"
#include "desktop/recording_handler.h"
#include "library/store.h"
#include "platform/paths.h"
#include "support/fake_platform.h"
#include "support/run_ipc.h"
#include "support/temp_home.h"
#include "util/base64.h"

namespace kelvaro {
namespace {

namespace stdfs = std::filesystem;

// kelvaro-ipc with the arguments; `input` goes to its standard input.
test::IpcRun run_ipc(const std::vector<std::string>& args, const std::string& input = "") {
    return test::run_ipc(KELVARO_IPC, args, input);
}

// An App over the same XDG folders as kelvaro-ipc, to set up the account and its library.
struct LocalSetup {
    std::unique_ptr<platform::Paths> paths = platform::make_linux_paths("/");
    test::RecordingOpener opener;
    test::MemorySecretStore secrets;
    test::RecordingEvents events;
    TaskPool tasks{"setup-tasks", 2};
    TaskPool blocking{"setup-blocking", 2};
    App app{*paths, opener, secrets, events, "http://127.0.0.1:9", tasks, blocking};

    stdfs::path sign_in() {
        DesktopState state;
        state.local_account_scope = std::string(63, '0') + "7";
        EXPECT_TRUE(write_desktop_state(app, state));
        auto root = account_storage_root(app);
        EXPECT_TRUE(root) << root.error();
        return root ? *root : stdfs::path();
    }
};

TEST(DesktopIpc, opens_approved_links_in_the_default_browser) {
    test::RecordingHandler handler;
    auto approved = run_ipc({"open_external_url", R"({"url":"HTTPS://WWW.HEYGEN.COM/pricing?plan=pro"})"});
    EXPECT_EQ(approved.exit_code, 0);
    EXPECT_EQ(approved.out, "null");
    auto source = run_ipc({"open_source_url", R"({"url":"https://www.tiktok.com/@creator/video/42"})"});
    EXPECT_EQ(source.exit_code, 0);
    EXPECT_EQ(source.out, "null");

    auto refused = run_ipc({"open_external_url", R"({"url":"http://www.heygen.com/"})"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "This external HTTPS link is not approved by Kelvaro.");
    auto not_web = run_ipc({"open_source_url", R"({"url":"file:///etc/passwd"})"});
    EXPECT_EQ(not_web.exit_code, 1);
    EXPECT_EQ(not_web.out, "Only HTTP or HTTPS source URLs may be opened.");
    auto missing = run_ipc({"open_source_url", "{}"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "command open_source_url missing required key url");

    auto opened = handler.wait_for(2);
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"HTTPS://WWW.HEYGEN.COM/pricing?plan=pro",
                                                "https://www.tiktok.com/@creator/video/42"}));
}

TEST(DesktopIpc, shows_the_programs_folders_in_the_file_manager) {
    test::RecordingHandler handler;
    LocalSetup setup;
    auto home = stdfs::path(std::getenv("HOME"));

    // Downloads needs no account; the folder is made when missing.
    auto downloads = run_ipc({"open_downloads_folder"});
    EXPECT_EQ(downloads.exit_code, 0);
    EXPECT_EQ(downloads.out, "null");
    EXPECT_TRUE(stdfs::is_directory(home / "Downloads"));

    auto no_account = run_ipc({"open_app_data_folder"});
    EXPECT_EQ(no_account.exit_code, 1);
    EXPECT_EQ(no_account.out, "Local account storage is not initialized. Sign in again.");

    auto root = setup.sign_in();
    LocalVideo video;
    video.video_id = "video-1";
    video.stored_path = (root / "videos" / "video-1.mp4").string();
    video.status = "ready";
    ASSERT_TRUE(upsert_local_video(setup.app, video));

    EXPECT_EQ(run_ipc({"open_app_data_folder", "[1,2,3]"}).out, "null");  // any payload
    EXPECT_EQ(run_ipc({"open_video_library"}).out, "null");
    EXPECT_EQ(run_ipc({"open_video_folder", R"({"videoId":"video-1"})"}).out, "null");
    auto unknown = run_ipc({"open_video_folder", R"({"videoId":"video-2"})"});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_EQ(unknown.out, "Video not found");

    auto opened = handler.wait_for(4);
    std::sort(opened.begin(), opened.end());
    std::vector<std::string> expected = {(home / "Downloads").string(), root.string(), (root / "videos").string(),
                                         (root / "videos").string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
}

TEST(DesktopIpc, answers_images_as_data_urls) {
    LocalSetup setup;
    auto root = setup.sign_in();
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "rest";
    test::write_file(root / "images" / "scene.png", png);
    auto inside = run_ipc({"local_image_data_url", nlohmann::json{{"path", (root / "images" / "scene.png").string()}}.dump()});
    EXPECT_EQ(inside.exit_code, 0);
    EXPECT_EQ(inside.out, "\"data:image/png;base64," + base64::encode(png) + "\"");

    auto outside_file = stdfs::path(test::make_temp_dir("outside")) / "x.png";
    test::write_file(outside_file, png);
    auto outside = run_ipc({"local_image_data_url", nlohmann::json{{"path", outside_file.string()}}.dump()});
    EXPECT_EQ(outside.exit_code, 1);
    EXPECT_EQ(outside.out, "Invalid local image path.");

    // A picked image may lie anywhere; "-" passes the arguments on standard input.
    const std::string jpeg = "\xFF\xD8\xFF\xDB jpeg bytes";
    auto picked = stdfs::path(test::make_temp_dir("picked")) / "photo.png";
    test::write_file(picked, jpeg);
    auto preview = run_ipc({"preview_upload_image", "-"}, nlohmann::json{{"sourcePath", picked.string()}}.dump());
    EXPECT_EQ(preview.exit_code, 0);
    EXPECT_EQ(preview.out, "\"data:image/jpeg;base64," + base64::encode(jpeg) + "\"");
    test::write_file(picked, "GIF89a");
    auto gif = run_ipc({"preview_upload_image", nlohmann::json{{"sourcePath", picked.string()}}.dump()});
    EXPECT_EQ(gif.exit_code, 1);
    EXPECT_EQ(gif.out, "Use JPG, PNG or WebP.");
}

}  // namespace
}  // namespace kelvaro
