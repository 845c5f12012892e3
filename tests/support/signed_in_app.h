// A FakeApp whose account is signed in (desktop-state.json names a scope), for the store suites,
// and a runner of one command through an area's table with the real argument readers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/desktop_state.h"
#include "account/storage_root.h"
#include "command/spec.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace kelvaro::test {

struct SignedInApp {
    explicit SignedInApp(bool signed_in = true, std::string api_base_url = "http://127.0.0.1:9")
        : fake(make_temp_dir("store"), std::move(api_base_url)) {
        if (signed_in) sign_in("0000000000000000000000000000000000000000000000000000000000000001");
    }

    void sign_in(const std::string& scope) {
        DesktopState state;
        state.local_account_scope = scope;
        auto written = write_desktop_state(fake.app, state);
        if (!written) ADD_FAILURE() << written.error();
    }

    std::filesystem::path app_data() const { return *fake.paths.app_data_dir(); }
    std::filesystem::path root() const {
        auto root = account_storage_root(fake.app);
        if (!root) ADD_FAILURE() << root.error();
        return root ? *root : std::filesystem::path();
    }
    const App& app() const { return fake.app; }

    FakeApp fake;
};

struct Outcome {
    bool ok;
    std::string text;  // the answer's JSON text, or the error text

    friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
        return out << (outcome.ok ? "answer " : "error ") << outcome.text;
    }
};

inline Outcome run_command(std::span<const CommandSpec> table, const App& app, std::string_view name,
                           const nlohmann::json& payload) {
    for (const auto& spec : table) {
        if (spec.name != name) continue;
        Args args(spec.name, payload);
        auto result = spec.handler(app, args);
        return result ? Outcome{true, *result} : Outcome{false, result.error()};
    }
    ADD_FAILURE() << "no command " << name;
    return {false, "no such command"};
}

// Every file name in a folder that begins with `prefix`.
inline std::vector<std::string> names_beginning(const std::filesystem::path& folder, std::string_view prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        auto name = entry.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kelvaro::test
