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

// The browser receives the address that was checked: the serialisation of the parsed URL,
// never the text as sent, which a parser that reads "\" or stray controls differently from
// the URL Standard (GLib's, a browser's command line) could take to another host.
TEST(DesktopIpc, links_open_exactly_the_address_that_was_checked) {
    test::RecordingHandler handler;
    const char* not_approved = "This external HTTPS link is not approved by Kelvaro.";
    const char* not_web = "Only HTTP or HTTPS source URLs may be opened.";
    struct {
        const char* command;
        nlohmann::json args;
        std::string answer;
        const char* opened;  // what the browser receives; nullptr: nothing opens
    } cases[] = {
        // A backslash ends the host for the URL Standard; an RFC 3986 reader would see the
        // host after "@".
        {"open_external_url", {{"url", "https://www.kelvaro.ai\\@evil.example/"}}, "null",
         "https://www.kelvaro.ai/@evil.example/"},
        {"open_external_url", {{"url", "https://evil.example\\@www.kelvaro.ai/"}}, not_approved, nullptr},
        {"open_external_url", {{"url", "https:\\\\www.kelvaro.ai\\pricing"}}, "null", "https://www.kelvaro.ai/pricing"},
        {"open_external_url", {{"url", "https://www.kelvaro.ai@evil.example/"}}, not_approved, nullptr},
        {"open_external_url", {{"url", "https://evil.example@www.kelvaro.ai/"}}, "null",
         "https://evil.example@www.kelvaro.ai/"},
        // Tabs and new lines vanish anywhere in the text.
        {"open_external_url", {{"url", "https://www.kel\tvaro.ai/pri\ncing"}}, "null", "https://www.kelvaro.ai/pricing"},
        {"open_external_url", {{"url", "https://evil.example\t@www.kelvaro.ai/"}}, "null",
         "https://evil.example@www.kelvaro.ai/"},
        {"open_external_url", {{"url", "https://www.kelvaro.ai\n.evil.example/"}}, not_approved, nullptr},
        // Percent-encoded dots decode in the host; elsewhere they stay as written.
        {"open_external_url", {{"url", "https://www%2Ekelvaro%2Eai/"}}, "null", "https://www.kelvaro.ai/"},
        {"open_external_url", {{"url", "https://evil%2Eexample%2F@www.kelvaro.ai"}}, "null",
         "https://evil%2Eexample%2F@www.kelvaro.ai/"},
        {"open_external_url", {{"url", "https://www.kelvaro.ai%2F.evil.example/"}}, "Invalid URL", nullptr},
        {"open_external_url", {{"url", "https://www.kelvaro.ai%2e/"}}, not_approved, nullptr},
        // Upper-case scheme and host are compared, and opened, lower-cased.
        {"open_external_url", {{"url", "HTTPS://WWW.HEYGEN.COM/pricing?plan=pro"}}, "null",
         "https://www.heygen.com/pricing?plan=pro"},
        {"open_external_url", {{"url", "HTTPS://KELVARO.AI"}}, "null", "https://kelvaro.ai/"},
        {"open_external_url", {{"url", "http://www.heygen.com/"}}, not_approved, nullptr},
        {"open_external_url", {{"url", "https://2130706433/"}}, not_approved, nullptr},
        {"open_external_url", {{"url", "mailto:someone@kelvaro.ai"}}, not_approved, nullptr},

        {"open_source_url", {{"url", "https://www.tiktok.com/@creator/video/42"}}, "null",
         "https://www.tiktok.com/@creator/video/42"},
        {"open_source_url", {{"url", "https://www.kelvaro.ai\\@evil.example/"}}, "null",
         "https://www.kelvaro.ai/@evil.example/"},
        {"open_source_url", {{"url", "HTTP://Example.COM"}}, "null", "http://example.com/"},
        {"open_source_url", {{"url", "https://exa\tmple.com/a b\n"}}, "null", "https://example.com/a%20b"},
        {"open_source_url", {{"url", "https://example%2Ecom/"}}, "null", "https://example.com/"},
        // IPv4 in decimal, octal and hexadecimal forms reaches the browser as dotted decimal.
        {"open_source_url", {{"url", "http://2130706433/clip"}}, "null", "http://127.0.0.1/clip"},
        {"open_source_url", {{"url", "http://0177.0.0.1/"}}, "null", "http://127.0.0.1/"},
        {"open_source_url", {{"url", "http://0x7f.1:8080/x"}}, "null", "http://127.0.0.1:8080/x"},
        {"open_source_url", {{"url", "file:///etc/passwd"}}, not_web, nullptr},
        {"open_source_url", {{"url", "javascript:alert(1)"}}, not_web, nullptr},
        {"open_source_url", {{"url", "https://exa mple.com/"}}, "Invalid source URL", nullptr},
        {"open_source_url", nlohmann::json::object(), "command open_source_url missing required key url", nullptr},
    };
    std::vector<std::string> expected_opened;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        auto run = run_ipc({c.command, c.args.dump()});
        EXPECT_EQ(run.out, c.answer);
        EXPECT_EQ(run.exit_code, c.answer == "null" ? 0 : 1);
        // Launches are asynchronous; waiting for each keeps them in the order of the cases.
        if (c.opened) expected_opened.push_back(c.opened);
        EXPECT_EQ(handler.wait_for(expected_opened.size()), expected_opened);
    }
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
