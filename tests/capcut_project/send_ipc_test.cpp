// capcut_send_project through kelvaro-ipc, as a person would run it: the projects folder comes
// from LOCALAPPDATA (a compatibility layer's AppData/Local) or else from the XDG data home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "capcut/prep/local_store.h"
#include "production/guide_store.h"
#include "support/run_ipc.h"
#include "support/signed_in_app.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

// The job's folder name under the local jobs folder, and the jobUuid the command is sent.
const std::string kJob = "6f1c2d3e-4b5a-4978-8a6b-5c4d3e2f1a0b";

TEST(ProjectSendIpc, finds_the_projects_folder_from_localappdata_or_the_data_home) {
    // The fake platform's application data folder is the one kelvaro-ipc resolves from
    // XDG_DATA_HOME under the test harness.
    const stdfs::path root = std::getenv("KELVARO_TEST_ROOT");
    FakeApp fake(root);
    DesktopState state;
    // A 64-character account scope is written so the app counts as signed in before the local
    // CapCut folder is resolved.
    state.local_account_scope = std::string(64, 'a');
    ASSERT_TRUE(write_desktop_state(fake.app, state));
    auto local = capcut::capcut_local_dir(fake.app);
    ASSERT_TRUE(local) << local.error();
    auto job = *local / "jobs" / kJob;
    // A completed job for guide g1 with the payload files and folders the send command copies into
    // a CapCut project.
    write_file(job / "job.json", R"({"status":"completed","production_guide_id":"g1"})");
    write_file(job / "Payload" / "draft_meta_info.json", R"({"draft_materials":[{"type":0,"value":[]}]})");
    write_file(job / "Payload" / "Scene-Instructions.json", R"({"scenes":[]})");
    write_file(job / "Payload" / "Instructions.txt", "Kelvaro\n");
    stdfs::create_directories(job / "Payload" / "Timelines");
    stdfs::create_directories(job / "Payload" / "Media");
    LocalProductionGuide guide;
    guide.production_guide_id = "g1";
    // The guide must be stored locally under the same id that the job and the request name.
    ASSERT_TRUE(write_local_production_guides(fake.app, {guide}));

    auto send = [&] {
        return run_ipc(KELVARO_IPC, {"capcut_send_project", json{{"jobUuid", kJob}, {"productionGuideId", "g1"}}.dump()});
    };
    const auto data_home_folder = root / "data" / "CapCut" / "User Data" / "Projects" / "com.lveditor.draft";
    // With LOCALAPPDATA unset, the projects folder is looked for under the XDG data home.
    unsetenv("LOCALAPPDATA");
    // The CapCut folder does not exist yet, so the send fails and must not create it.
    auto missing = send();
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "CapCut's standard project folder was not found. Open CapCut once to create it.");
    EXPECT_FALSE(stdfs::exists(data_home_folder));

    stdfs::create_directories(data_home_folder);
    auto installed = send();
    ASSERT_EQ(installed.exit_code, 0) << installed.out;
    auto answer = json::parse(installed.out);
    // The project is placed directly in the projects folder, under the name the answer reports.
    EXPECT_EQ(answer["path"], (data_home_folder / answer["project_name"].get<std::string>()).string());
    EXPECT_TRUE(stdfs::is_regular_file(stdfs::path(answer["path"].get<std::string>()) / "draft_meta_info.json"));

    // A relative path and one holding a byte that is not valid UTF-8 are both refused with the
    // same message.
    for (const char* bad : {"relative/AppData/Local", "/wine/\xff/Local"}) {
        setenv("LOCALAPPDATA", bad, 1);
        auto refused = send();
        EXPECT_EQ(refused.out, "LOCALAPPDATA is unavailable.") << bad;
    }
    const auto wine = root / "wine" / "AppData" / "Local";
    const auto wine_folder = wine / "CapCut" / "User Data" / "Projects" / "com.lveditor.draft";
    stdfs::create_directories(wine_folder);
    // A valid absolute LOCALAPPDATA is used instead of the data home, which still holds a projects
    // folder from above.
    setenv("LOCALAPPDATA", wine.c_str(), 1);
    auto under_wine = send();
    ASSERT_EQ(under_wine.exit_code, 0) << under_wine.out;
    EXPECT_EQ(stdfs::path(json::parse(under_wine.out)["path"].get<std::string>()).parent_path(), wine_folder);
}

}  // namespace
}  // namespace kelvaro::test
