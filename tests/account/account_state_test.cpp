// desktop-state.json, the account scope and storage root, the local file check and the console
// hand-off's checks: everything of the account area that needs neither the service nor a
// secret store.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "account/console_handoff.h"
#include "account/desktop_state.h"
#include "account/storage_root.h"
#include "account_app.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh AccountApp under its own temporary root, with an in-memory secret store.
// The `app` reference points into `account`, so helpers, direct calls and commands all see the
// same folders.
class AccountState : public ::testing::Test {
protected:
    // This member must be declared before `account`. AccountApp keeps a reference to the store,
    // and members are initialised in declaration order.
    MemorySecretStore secrets;
    AccountApp account{secrets, "http://127.0.0.1:9/api"};
    // Binds to the App inside `account` after `account` is built, and stays valid as long as the
    // fixture does.
    const App& app = account.app;

    // Stands in for a completed sign-in by writing only the scope. Email and device_uuid stay
    // empty and are written as null. An ASSERT inside a void helper returns from the helper only,
    // so the calling test carries on after a failed write.
    void sign_in_scope(const std::string& scope) {
        DesktopState state;
        state.local_account_scope = scope;
        ASSERT_TRUE(write_desktop_state(app, state));
    }
};

using Fields = std::array<std::optional<std::string>, 3>;

// Packs the three optional fields into one array, so each case compares them all in a single
// EXPECT_EQ.
Fields fields(const DesktopState& state) { return {state.email, state.device_uuid, state.local_account_scope}; }

TEST_F(AccountState, reads_the_state_file_tolerantly) {
    const Fields none{};
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        Fields expected;
    } cases[] = {
        {"no file", std::nullopt, none},
        {"empty object", "{}", none},
        {"only email", R"({"email":"A@b.c "})", {"A@b.c ", std::nullopt, std::nullopt}},
        {"all three", R"({"email":"e","device_uuid":"d","local_account_scope":"s"})", {"e", "d", "s"}},
        {"nulls", R"({"email":null,"device_uuid":"d","local_account_scope":null})", {std::nullopt, "d", std::nullopt}},
        {"extra member", R"({"email":"e","theme":"dark"})", {"e", std::nullopt, std::nullopt}},
        {"email twice", R"({"email":"a","email":"b"})", none},
        {"number as device_uuid", R"({"device_uuid":5})", none},
        {"text after the object", R"({"email":"e"} x)", none},
        {"array of two", R"(["e","d"])", {"e", "d", std::nullopt}},
        {"array of three", R"(["e",null,"s"])", {"e", std::nullopt, "s"}},
        {"array of one", R"(["e"])", none},
        {"not UTF-8", "{\"email\":\"\xFF\"}", none},
        {"empty file", "", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the folder between cases keeps one case's file out of the next. For "no file"
        // the write is skipped, so the read finds nothing at all.
        fs::remove_all(account.app_data());
        if (c.content) write_file(account.state_file(), *c.content);
        EXPECT_EQ(fields(read_desktop_state(app)), c.expected);
    }
}

// The write replaces the file rather than merging into it. The old "theme" member is dropped, and
// keys come out in the struct's field order whatever order the old file had. A reset field becomes
// null, and the text is indented by two spaces with no trailing newline.
TEST_F(AccountState, writes_the_whole_state_in_field_order) {
    write_file(account.state_file(), R"({"local_account_scope":"old","theme":"dark","email":"x"})");
    DesktopState state = read_desktop_state(app);
    state.device_uuid = "0f0e0d0c-0b0a-4908-8706-050403020100";
    state.local_account_scope.reset();
    ASSERT_TRUE(write_desktop_state(app, state));
    EXPECT_EQ(read_file(account.state_file()),
              "{\n"
              "  \"email\": \"x\",\n"
              "  \"device_uuid\": \"0f0e0d0c-0b0a-4908-8706-050403020100\",\n"
              "  \"local_account_scope\": null\n"
              "}");
    // The helper expects no leftover temporary files beside the state file once a write has
    // succeeded.
    EXPECT_TRUE(test::temp_files_in(account.app_data()).empty());

    // The first write makes the folder too.
    fs::remove_all(account.app_data());
    // With the folder gone the write still succeeds, and a default-constructed state writes every
    // field as null.
    ASSERT_TRUE(write_desktop_state(app, DesktopState{}));
    EXPECT_EQ(read_file(account.state_file()),
              "{\n  \"email\": null,\n  \"device_uuid\": null,\n  \"local_account_scope\": null\n}");
}

// account_scope turns an identity string such as "id:42" into a 64-hex-digit digest used as the
// folder name. account_storage_dir only computes app_data/accounts/<scope> and does not create it.
TEST_F(AccountState, names_each_account_by_its_identity_digest) {
    EXPECT_EQ(account_scope("id:42"), "bbb3660007f68b86e00e9ea8af5f57b744a81c3970697e81752d80bf28d554c0");
    EXPECT_EQ(account_scope("email:someone@example.com"),
              "49e81ce3b98180fd6aab36df5cc139dc77bef0b5d09cd462cd361b30fbb60cdd");
    auto dir = account_storage_dir(app, "abc");
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, account.app_data() / "accounts" / "abc");
    EXPECT_FALSE(fs::exists(*dir));
}

// With no stored scope the root is refused, and app data is not even created. With a valid scope
// the root is accounts/<scope>, created on demand.
TEST_F(AccountState, gives_the_storage_root_only_for_a_stored_scope) {
    auto none = account_storage_root(app);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Local account storage is not initialized. Sign in again.");
    EXPECT_FALSE(fs::exists(account.app_data()));

    const std::string scope = account_scope("id:42");
    sign_in_scope(scope);
    auto root = account_storage_root(app);
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(*root, account.app_data() / "accounts" / scope);
    EXPECT_TRUE(fs::is_directory(*root));

    // Deleted by hand while signed in: the next call makes it again, empty.
    fs::remove_all(*root);
    ASSERT_TRUE(account_storage_root(app));
    EXPECT_TRUE(fs::is_directory(*root));

    // A scope that would name another place than one folder under accounts is no scope.
    for (const char* bad : {"..", "../elsewhere", "/tmp/x", "a/b", "."}) {
        // Each bad value overwrites the stored scope, so each iteration tests that scope alone.
        // The refusal uses the same sentence as having no scope at all.
        sign_in_scope(bad);
        auto refused = account_storage_root(app);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error(), "Local account storage is not initialized. Sign in again.");
    }
}

TEST_F(AccountState, checks_local_files_inside_the_storage_root_only) {
    // Before sign-in, even a readable path is refused with the storage sentence. The root lookup
    // comes ahead of any path check.
    auto no_account = run_account_command(app, "verify_local_file", {{"path", "/etc/hostname"}});
    EXPECT_FALSE(no_account.ok);
    EXPECT_EQ(no_account.text, "Local account storage is not initialized. Sign in again.");

    sign_in_scope(account_scope("id:7"));
    fs::path root = *account_storage_root(app);
    write_file(root / "videos" / "clip.mp4", "12345");
    // This file lives in the temporary root beside app data: a real file outside the storage root
    // that the check must refuse.
    fs::path outside = account.paths.root() / "outside.txt";
    write_file(outside, "abc");
    // link-out sits inside the root but points outside it, while link-in points at a file inside.
    // Their outcomes show the check resolves links before testing containment.
    fs::create_symlink(outside, root / "link-out");
    fs::create_symlink(root / "videos" / "clip.mp4", root / "link-in");
    // The sibling's name begins with the root's full path as text, but it is not under the root
    // when compared component by component.
    fs::create_directories(root.string() + "-sibling");
    write_file(root.string() + "-sibling/x.txt", "zz");
    struct stat folder {};
    ::stat((root / "videos").c_str(), &folder);
    const std::string folder_size = std::to_string(folder.st_size);

    // Paths that are missing, empty or contain a NUL all answer ok with exists false and size 0,
    // even "/no/such/place/at/all" outside the root. Only an existing target that resolves outside
    // the root is an error.
    struct Case {
        std::string path;
        bool ok;
        std::string expected;
    } cases[] = {
        {(root / "videos" / "clip.mp4").string(), true, R"({"exists":true,"size":5})"},
        {(root / "videos" / ".." / "videos" / "clip.mp4").string(), true, R"({"exists":true,"size":5})"},
        {(root / "link-in").string(), true, R"({"exists":true,"size":5})"},
        {(root / "videos").string(), true, R"({"exists":false,"size":)" + folder_size + "}"},
        {(root / "missing.mp4").string(), true, R"({"exists":false,"size":0})"},
        {"/no/such/place/at/all", true, R"({"exists":false,"size":0})"},
        {"", true, R"({"exists":false,"size":0})"},
        {std::string("/etc/hostname\0x", 15), true, R"({"exists":false,"size":0})"},
        {outside.string(), false, "Invalid local file path."},
        {(root / "link-out").string(), false, "Invalid local file path."},
        {(root / ".." / ".." / ".." / ".." / "outside.txt").string(), false, "Invalid local file path."},
        {root.string() + "-sibling/x.txt", false, "Invalid local file path."},
    };
    for (const auto& c : cases) {
        // Each path goes through the command table as text-parsed JSON, the way the page's bridge
        // delivers it.
        auto outcome = run_account_command(app, "verify_local_file", {{"path", c.path}});
        EXPECT_EQ(outcome.ok, c.ok) << c.path << ": " << outcome;
        EXPECT_EQ(outcome.text, c.expected) << c.path;
    }
}

// Admitted forms are "/console", or "/console/" optionally followed by a query or fragment.
// Refused are a different case, a further segment, "?" or "#" straight after "/console", a missing
// leading slash and surrounding spaces.
TEST(ConsoleHandoff, admits_console_paths_only) {
    struct Case {
        const char* path;
        bool admitted;
    } cases[] = {
        {"/console", true},           {"/console/", true},         {"/console/?view=billing", true},
        {"/console/#top", true},      {"/Console", false},         {"/console/settings", false},
        {"/console?x=1", false},      {"/console#top", false},     {"/x/console", false},
        {"", false},                  {"console", false},          {" /console", false},
        {"/console ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_console_path(c.path), c.admitted) << '"' << c.path << '"';
}

TEST(ConsoleHandoff, hands_only_https_addresses_of_the_web_host_to_the_browser) {
    const char* approved = "";
    const char* refused = "Authenticated Console URL was not approved.";
    const char* invalid = "Invalid authenticated Console URL";
    struct Case {
        const char* address;
        const char* expected;  // "" when approved
    } cases[] = {
        {"https://kelvaro.ai/console/sign-in?once=1", approved},
        {"https://www.kelvaro.ai/console", approved},
        {"HTTPS://WWW.KELVARO.AI/console", approved},
        {"https://user:pw@kelvaro.ai:8443/x#y", approved},
        {"http://kelvaro.ai/console", refused},
        {"https://app.kelvaro.ai/console", refused},
        {"https://evilkelvaro.ai/console", refused},
        {"https://kelvaro.ai.evil.example/console", refused},
        {"https://www.www.kelvaro.ai/", refused},
        {"javascript:alert(1)", refused},
        {"https://evil.example\\@kelvaro.ai/", refused},
        {"https://kelvaro.ai\\@evil.example/", refused},
        {" https://kelvaro.ai/", refused},
        {"https://kelvaro.ai/\n", refused},
        {"https://kel\tvaro.ai/", refused},
        {"https://kelvaro.ai/\x7F", refused},
        {"https://kelvaro.ai/\xC2\xA0", refused},
        {"https://kelvaro.ai/\xE3\x80\x80", refused},
        {"not a url", invalid},
        {"https://", invalid},
        {"https://[::1", invalid},
    };
    for (const auto& c : cases) {
        auto checked = check_console_address(c.address, "kelvaro.ai");
        // An empty expected string means approval. For every other case a passing check is turned
        // into "approved", so an unexpected approval shows up as a mismatch.
        if (*c.expected == '\0') EXPECT_TRUE(checked) << c.address << ": " << checked.error();
        else EXPECT_EQ(checked ? std::string("approved") : checked.error(), c.expected) << c.address;
    }
}

}  // namespace
}  // namespace kelvaro::test
