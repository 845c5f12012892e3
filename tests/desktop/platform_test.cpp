// The Linux layers behind the desktop commands: the XDG folders (read from the environment on
// every call) and the GIO opener, which hands addresses and folders to the handler that
// mimeapps.list names (a recording handler here).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "desktop/recording_handler.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "support/temp_home.h"

namespace kelvaro::platform {
namespace {

namespace stdfs = std::filesystem;

// Each test starts from a fresh temporary home with all four XDG variables unset, so every first
// expectation sees the HOME-based defaults. Later setenv calls change results without rebuilding
// paths_, which shows that values are not cached.
class LinuxPathsTest : public ::testing::Test {
protected:
    // SetUp runs after the member initialisers, so paths_ already exists before HOME points at the
    // temporary folder; the expectations only hold because each lookup reads HOME when it is
    // called.
    void SetUp() override {
        home_ = test::make_temp_dir("home");
        // The overwrite flag 1 replaces whatever HOME the test runner was started with.
        setenv("HOME", home_.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            unsetenv(name);
    }
    stdfs::path home_;
    // The folder given here is what tool_dir returns, unchanged and independent of HOME or any XDG
    // variable.
    std::unique_ptr<Paths> paths_ = make_linux_paths("/opt/kelvaro");
};

TEST_F(LinuxPathsTest, app_data_follows_xdg_data_home) {
    // With XDG_DATA_HOME unset, the app folder is HOME/.local/share plus the application id.
    EXPECT_EQ(*paths_->app_data_dir(), home_ / ".local/share/ai.kelvaro.desktop");
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(*paths_->app_data_dir(), "/srv/data/ai.kelvaro.desktop");
    setenv("XDG_DATA_HOME", "relative/data", 1);  // only absolute values count
    // The relative value is ignored rather than resolved against the working directory, so the
    // HOME-based default comes back.
    EXPECT_EQ(*paths_->app_data_dir(), home_ / ".local/share/ai.kelvaro.desktop");
    EXPECT_EQ(paths_->tool_dir(), "/opt/kelvaro");
}

TEST_F(LinuxPathsTest, downloads_come_from_the_user_dirs_file) {
    struct {
        const char* file;  // nullptr: no file
        stdfs::path expected;
    } cases[] = {
        {nullptr, home_ / "Downloads"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home_ / "Downloads"},
        {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", home_ / "Telechargements"},
        {"XDG_DOWNLOAD_DIR=\"/mnt/big/dl\"\n", "/mnt/big/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"\n", home_ / "My \"Files\""},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", home_ / "b"},
        {"XDG_DOWNLOAD_DIR=$HOME/unquoted\n", home_ / "Downloads"},
    };
    for (const auto& c : cases) {
        // A new config folder per case keeps a user-dirs.dirs written by an earlier case from
        // leaking into a later one.
        auto config = test::make_temp_dir("config");
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // When c.file is null nothing is written, so the lookup finds an empty config folder and
        // must fall back to HOME/Downloads.
        if (c.file) test::write_file(config / "user-dirs.dirs", c.file);
        // The cases show the rules: a file without the download line keeps the default, comment
        // lines are skipped, $HOME is expanded, absolute values are kept, escaped quotes are
        // unescaped, the last duplicate line wins, and unquoted values are ignored.
        EXPECT_EQ(*paths_->downloads_dir(), c.expected) << (c.file ? c.file : "(no file)");
    }
    // With XDG_CONFIG_HOME unset, the file is looked up in HOME/.config instead, as the next two
    // lines show.
    unsetenv("XDG_CONFIG_HOME");
    test::write_file(home_ / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/FromDefaultConfig\"\n");
    EXPECT_EQ(*paths_->downloads_dir(), home_ / "FromDefaultConfig");
}

TEST_F(LinuxPathsTest, scratch_prefers_the_runtime_folder) {
    // The order of precedence is: HOME/.cache by default, XDG_CACHE_HOME when it is set, and
    // XDG_RUNTIME_DIR above both.
    EXPECT_EQ(*paths_->scratch_root(), home_ / ".cache/ai.kelvaro.desktop");
    setenv("XDG_CACHE_HOME", "/var/cache/u", 1);
    EXPECT_EQ(*paths_->scratch_root(), "/var/cache/u/ai.kelvaro.desktop");
    // XDG_CACHE_HOME is still set here, so this step proves that the runtime folder takes
    // precedence over the cache folder and not just over the default.
    setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(*paths_->scratch_root(), "/run/user/1000/ai.kelvaro.desktop");
}

TEST_F(LinuxPathsTest, without_home_the_folders_below_it_fail_with_a_text) {
    // Every folder derived from HOME fails with the same text. Once XDG_DATA_HOME is set, the data
    // folder succeeds while HOME is still unset, so HOME is only consulted when the XDG value is
    // absent.
    unsetenv("HOME");
    EXPECT_EQ(paths_->app_data_dir().error(), "The home folder is unknown: HOME is not set.");
    EXPECT_EQ(paths_->downloads_dir().error(), "The home folder is unknown: HOME is not set.");
    EXPECT_EQ(paths_->scratch_root().error(), "The home folder is unknown: HOME is not set.");
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(*paths_->app_data_dir(), "/srv/data/ai.kelvaro.desktop");
}

TEST(GioOpener, hands_addresses_and_folders_to_their_default_handlers) {
    // The handler must exist before any open call, so that mimeapps.list already names it as the
    // default when GIO looks up a handler.
    test::RecordingHandler handler;
    auto opener = make_gio_opener();
    auto folder = test::make_temp_dir("open me");
    auto through_link = folder.parent_path() / "link-to-folder";
    // The symlink is opened below, but the expected list holds the real folder twice, so the
    // handler receives the resolved target.
    stdfs::create_directory_symlink(folder, through_link);

    ASSERT_TRUE(opener->open("https://www.heygen.com/x?a=1&b=2#top"));
    // Leading and trailing spaces are trimmed before launch; the recorded address is the bare one.
    ASSERT_TRUE(opener->open("  http://example.com/  "));
    ASSERT_TRUE(opener->open(folder.string()));
    ASSERT_TRUE(opener->open(through_link.string()));
    // wait_for gives up after ten seconds, so a missing launch fails the comparison instead of
    // hanging the test.
    auto opened = handler.wait_for(4);
    // Launch order is not guaranteed; compare as sets.
    std::sort(opened.begin(), opened.end());
    std::vector<std::string> expected = {"https://www.heygen.com/x?a=1&b=2#top", "http://example.com/",
                                         folder.string(), folder.string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(opened, expected);
}

// Serialised http(s) addresses never hold these characters; the guard is for other schemes
// and for any caller that would hand on an address it did not serialise.
TEST(GioOpener, refuses_addresses_holding_a_backslash_white_space_or_a_control_character) {
    test::RecordingHandler handler;
    auto opener = make_gio_opener();
    // The caller supplies the refusal text and it comes back verbatim, so each refused case is
    // compared with this exact string.
    const std::string refusal = "The command's own refusal.";
    struct {
        const char* address;
        bool opened;
    } cases[] = {
        {"https://a.example/x%20y?q=1#top", true},
        {"https://a.example/\\@b.example/", false},
        {"https://a.example/a b", false},
        {" https://a.example/", false},
        {"https://a.example/\t", false},
        {"https://a.example/\n", false},
        {"https://a.example/\x01", false},
        {"https://a.example/\x7F", false},
        {"https://a.example/\xC2\x85", false},      // NEL, a C1 control
        {"https://a.example/\xC2\xA0", false},      // no-break space
        {"https://a.example/\xE2\x80\xA8", false},  // line separator
        {"https://a.example/\xE3\x80\x80", false},  // ideographic space
        {"https://a.example/\xFF", false},          // not UTF-8
        {"mailto:someone@a.example?subject=a b", false},
        {"https://a.example/\xC3\xA9", true},  // other non-ASCII passes
    };
    // The list grows only with accepted addresses. After every case the handler's full log must
    // equal it, so no refused address may reach the handler. The percent-encoded space and é pass;
    // the mailto case shows that the check also covers other schemes.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        auto outcome = opener->open_address(c.address, refusal);
        if (c.opened) {
            // gtest evaluates the streamed message only when the assertion fails, so error() is
            // read only on a failed outcome.
            EXPECT_TRUE(outcome) << c.address << ": " << outcome.error();
            expected.push_back(c.address);
        } else {
            // ASSERT rather than EXPECT, so the next line reads error() only when the outcome
            // really failed.
            ASSERT_FALSE(outcome) << c.address;
            EXPECT_EQ(outcome.error(), refusal) << c.address;
        }
        EXPECT_EQ(handler.wait_for(expected.size()), expected) << c.address;
    }
}

TEST(GioOpener, reports_missing_targets_and_missing_handlers_as_text) {
    test::RecordingHandler handler;
    auto opener = make_gio_opener();
    auto gone = test::make_temp_dir("gone") / "nothing-here";
    // A path that does not exist and an empty string both give the OS text for error 2. A scheme
    // with no registered handler fails with some non-empty text.
    EXPECT_EQ(opener->open(gone.string()).error(), "No such file or directory (os error 2)");
    EXPECT_EQ(opener->open("").error(), "No such file or directory (os error 2)");
    auto no_handler = opener->open("kelvaro-test-nohandler:thing");
    ASSERT_FALSE(no_handler);
    EXPECT_FALSE(no_handler.error().empty());
    // The log is read at once, without waiting, to check that none of the failed opens launched
    // the handler.
    EXPECT_TRUE(handler.opened().empty());
}

}  // namespace
}  // namespace kelvaro::platform
