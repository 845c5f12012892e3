// 64 kelvaro-ipc processes at once changing desktop-state.json, against the loopback service
// with a real (private) Secret Service: sign-ins with addresses of many lengths, which reset the
// account's scope, and bootstraps, which set it. Each succeeds, and the state file stays whole:
// one of the addresses, the device's id kept, the scope either cleared or one account's.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/storage_root.h"
#include "service/service_double.h"
#include "stores/store_cases.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

constexpr int kWriters = 64;

TEST(DesktopStateWriters, sign_ins_and_bootstraps_at_once_keep_the_state_whole) {
    auto service = ServiceDouble::start();
    const std::vector<std::string> at{"--api-base", service->base_url()};
    auto sign_in = [&](const std::string& email) {
        return IpcCall{"verify_login_code", json{{"email", email}, {"code", "123456"}}.dump(), at};
    };
    const IpcCall bootstrap{"desktop_bootstrap", "{}", at};
    ASSERT_EQ(run_call(sign_in("first@example.com")).exit_code, 0);
    ASSERT_EQ(run_call(bootstrap).exit_code, 0);
    const json first = json::parse(read_file(app_data_dir() / "desktop-state.json"));
    EXPECT_EQ(first.at("local_account_scope"), account_scope("id:1"));

    std::vector<std::string> emails;
    for (int i = 0; i < kWriters; i += 2) emails.push_back(std::string(static_cast<std::size_t>(i) + 1, 'w') + "@example.com");
    std::vector<IpcRun> runs(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] { runs[i] = run_call(i % 2 == 0 ? sign_in(emails[i / 2]) : bootstrap); });
    for (auto& writer : writers) writer.join();

    for (int i = 0; i < kWriters; ++i) EXPECT_EQ(runs[i].exit_code, 0) << i << ": " << runs[i].out;
    const json state = json::parse(read_file(app_data_dir() / "desktop-state.json"));
    EXPECT_NE(std::find(emails.begin(), emails.end(), state.at("email")), emails.end()) << state.dump();
    EXPECT_EQ(state.at("device_uuid"), first.at("device_uuid"));
    // The double gives each address its own account: the first is 1, the others follow.
    std::set<std::string> scopes;
    for (std::size_t id = 1; id <= emails.size() + 1; ++id) scopes.insert(account_scope("id:" + std::to_string(id)));
    const json& scope = state.at("local_account_scope");
    EXPECT_TRUE(scope.is_null() || (scope.is_string() && scopes.contains(scope.get<std::string>()))) << state.dump();
}

}  // namespace
}  // namespace kelvaro::test
