// An App for the account suites: folders under a temporary root, a recording opener, the secret
// store the suite names (the real Secret Service, or the in-memory fake), and the service double
// as the API base. Also runs one account command through its table entry with the real argument
// readers, its arguments parsed from text as the page's bridge delivers them.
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
#include "support/signed_in_app.h"
#include "support/temp_home.h"

namespace kelvaro::test {

struct AccountApp : FakeAppWithSecrets {
    explicit AccountApp(platform::SecretStore& secrets, std::string api_base_url)
        : FakeAppWithSecrets(make_temp_dir("account"), secrets, std::move(api_base_url)) {}

    std::filesystem::path app_data() const { return *paths.app_data_dir(); }
    std::filesystem::path state_file() const { return app_data() / "desktop-state.json"; }
};

inline Outcome run_account_command(const App& app, std::string_view name, const nlohmann::json& payload) {
    // As the page's bridge delivers them: parsed from text (a non-negative number is then
    // unsigned, as the argument readers expect).
    return run_command(account_commands(), app, name, nlohmann::json::parse(payload.dump()));
}

}  // namespace kelvaro::test
