// An App for the account suites: folders under a temporary root, a recording opener, the secret
// store the suite names (the real Secret Service, or the in-memory fake), and the service double
// as the API base. Also runs one account command through its table entry with the real argument
// readers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/commands.h"
#include "service/service_double.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace kelvaro::test {

struct AccountApp {
    explicit AccountApp(platform::SecretStore& secrets, std::string api_base_url)
        : paths(make_temp_dir("account")),
          app{paths, opener, secrets, events, std::move(api_base_url), tasks, blocking} {}

    std::filesystem::path app_data() const { return *paths.app_data_dir(); }
    std::filesystem::path state_file() const { return app_data() / "desktop-state.json"; }

    FakePaths paths;
    RecordingOpener opener;
    RecordingEvents events;
    TaskPool tasks{"account-tasks", 4};
    TaskPool blocking{"account-blocking", 4};
    App app;
};

struct Outcome {
    bool ok;
    std::string text;  // the answer's compact JSON, or the error text

    friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
        return out << (outcome.ok ? "answer " : "error ") << outcome.text;
    }
};

inline Outcome run_account_command(const App& app, std::string_view name, const nlohmann::json& payload) {
    for (const auto& spec : account_commands()) {
        if (spec.name != name) continue;
        // As the page's bridge delivers them: parsed from text (a non-negative number is then
        // unsigned, as the argument readers expect).
        nlohmann::json delivered = nlohmann::json::parse(payload.dump());
        Args args(spec.name, delivered);
        auto result = spec.handler(app, args);
        return result ? Outcome{true, *result} : Outcome{false, result.error()};
    }
    ADD_FAILURE() << "no account command " << name;
    return {false, "no such command"};
}

}  // namespace kelvaro::test
