// 64 kelvaro-ipc writers at once on one store, each saving its own record and then renaming the
// one record they all share: every save succeeds, every acknowledged record is there afterwards,
// the shared record carries one of the names given to it, and no store is set aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "stores/store_cases.h"

namespace kelvaro::test {
namespace {

constexpr int kWriters = 64;

class ConcurrentWriters : public ::testing::TestWithParam<std::string> {};

TEST_P(ConcurrentWriters, lose_nothing_and_fail_nothing) {
    const StoreCase& store = store_case(GetParam());
    sign_in_locally();
    ASSERT_EQ(run_call(store.save("shared")).exit_code, 0);

    std::vector<IpcRun> saves(kWriters), renames(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            saves[i] = run_call(store.save("w" + std::to_string(i)));
            if (store.rename) renames[i] = run_call(store.rename("shared", "name " + std::to_string(i)));
        });
    }
    for (auto& writer : writers) writer.join();

    std::vector<std::string> names;
    for (int i = 0; i < kWriters; ++i) {
        EXPECT_EQ(saves[i].exit_code, 0) << "save " << i << ": " << saves[i].out;
        if (store.rename) {
            EXPECT_EQ(renames[i].exit_code, 0) << "rename " << i << ": " << renames[i].out;
        }
        names.push_back("name " + std::to_string(i));
    }
    auto stored = store.read_back();
    for (int i = 0; i < kWriters; ++i) {
        auto entry = store.entry("w" + std::to_string(i));
        EXPECT_NE(std::find(stored.begin(), stored.end(), entry), stored.end()) << entry << " was acknowledged and lost";
    }
    EXPECT_NE(std::find(stored.begin(), stored.end(), store.entry("shared")), stored.end());
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(kWriters + 1));
    if (store.rename) {
        auto label = store.label_of("shared");
        EXPECT_NE(std::find(names.begin(), names.end(), label), names.end()) << label;
    }
    EXPECT_EQ(set_aside_files(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stores, ConcurrentWriters,
                         ::testing::Values("library", "blueprints", "guides", "history", "preferences"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kelvaro::test
