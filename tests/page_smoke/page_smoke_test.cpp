// The page in the real window against the loopback double, as a person meets it: the sign-in
// card, an e-mail typed and "Send login code" clicked, the code typed and submitted, the shell
// with its sidebar; a restart that goes straight to the shell; "Log out" back to the card; and
// a start after that which stays signed out. Every start is a separate kelvaro-page-driver
// process (the program's own start-up) sharing one private Secret Service. Screenshots of the
// window are left in $KELVARO_SMOKE_SHOTS (default: kelvaro-page-smoke in the temp folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/service_double.h"
#include "support/run_ipc.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

std::filesystem::path shots_dir() {
    const char* chosen = std::getenv("KELVARO_SMOKE_SHOTS");
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path dir = chosen && *chosen ? chosen : std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "kelvaro-page-smoke";
    std::filesystem::create_directories(dir);
    return dir;
}

// Runs one start of the program through the steps; the steps' results, failing the test when a
// step did not come about.
json drive(const ServiceDouble& service, const json& steps) {
    auto run = run_ipc(KELVARO_PAGE_DRIVER, {"--api-base", service.base_url(), steps.dump()});
    EXPECT_EQ(run.exit_code, 0) << run.out;
    json out = json::parse(run.out, nullptr, false);
    if (!out.is_object() || out.contains("error")) {
        ADD_FAILURE() << "driver: " << run.out << "\nsteps: " << steps.dump(2);
        return json::array();
    }
    return out["results"];
}

std::vector<std::string> seen(const std::vector<RecordedRequest>& requests) {
    std::vector<std::string> lines;
    for (const auto& request : requests)
        lines.push_back(request.method + " " + request.path + (request.query.empty() ? "" : "?" + request.query));
    return lines;
}

// The update check runs beside the start-up without being awaited, and the window's focus
// refreshes the balance: both are checked on their own, the rest must come in exact order.
std::vector<std::string> in_order(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (line.rfind("GET /api/desktop/app-version.php", 0) != 0) kept.push_back(line);
    return kept;
}

const std::vector<std::string> kStartUp = {"GET /api/desktop/bootstrap.php", "GET /api/desktop/web-tessarys/",
                                            "GET /api/video-inbox/desktop.php", "GET /api/desktop/blueprints/"};

// What the shell shows: the sidebar's route buttons, the active one, the account and balance.
const char* kShellState = R"(
  const sidebar = document.querySelector('.app-shell aside.sidebar');
  return {
    signInCard: !!document.querySelector('.login-card'),
    routes: sidebar ? [...sidebar.querySelectorAll('[data-route]')].map((b) => b.dataset.route) : null,
    active: [...document.querySelectorAll('[data-route].active')].map((b) => b.dataset.route),
    email: document.querySelector('.account-email')?.textContent.trim() ?? null,
    balance: document.querySelector('[data-credit-balance]')?.textContent ?? null,
    heading: document.querySelector('#page h1')?.textContent.trim() ?? null,
  };)";

const char* kCardState = R"(
  return {
    shell: !!document.querySelector('.app-shell'),
    email: !!document.querySelector('#login-email'),
    active: document.querySelector('#auth-signin-tab')?.classList.contains('active') ?? false,
    heading: document.querySelector('.login-card h1, .login-card h2')?.textContent.trim() ?? null,
  };)";

json focused(const std::string& id) {
    return {{"wait_js", "document.activeElement && document.activeElement.id === " + json(id).dump()}};
}
json holds(const std::string& id, const std::string& text) {
    return {{"wait_js", "document.getElementById(" + json(id).dump() + ").value === " + json(text).dump()}};
}

void expect_shell(const json& state) {
    EXPECT_EQ(state["signInCard"], false);
    EXPECT_EQ(state["routes"], json::parse(R"(["home","library","blueprints","production_guides","products","help","settings"])"));
    EXPECT_EQ(state["active"], json::parse(R"(["home"])"));
    EXPECT_EQ(state["email"], "Me@Example.com");
    EXPECT_EQ(state["balance"], "100.00");
    EXPECT_EQ(state["heading"], "Reverse Engineer a Video");
}

TEST(PageSmoke, signs_in_restarts_signed_in_and_logs_out) {
    auto service = ServiceDouble::start();
    const auto shots = shots_dir();
    const std::string email = "Me@Example.com";

    // First start: nothing stored, so the sign-in card; then a person signs in.
    json first = drive(*service, json::array({
        {{"wait", "#login-email"}},
        {{"eval", kCardState}},
        {{"shot", (shots / "1-sign-in.png").string()}},
        {{"click", "#login-email"}}, focused("login-email"),
        {{"type", email}}, holds("login-email", email),
        {{"click", "#send-code"}},
        {{"wait", "#login-code"}},
        {{"click", "#login-code"}}, focused("login-code"),
        {{"type", "123456"}}, holds("login-code", "123456"),
        {{"eval", "return [document.getElementById('auth-code-copy').textContent, document.getElementById('login-status').textContent.trim()]"}},
        {{"shot", (shots / "2-code.png").string()}},
        {{"click", "#verify-code"}},
        {{"wait", ".app-shell aside.sidebar"}},
        {{"eval", kShellState}},
        {{"shot", (shots / "3-shell.png").string()}},
    }));
    ASSERT_EQ(first.size(), 19u);
    EXPECT_EQ(first[1], json::parse(R"({"shell":false,"email":true,"active":true,"heading":"Welcome back"})"));
    EXPECT_EQ(first[13], json::parse(R"(["We sent a 6-digit code to Me@Example.com.", "Code sent. Check your email."])"));
    expect_shell(first[17]);

    auto requests = service->requests();
    auto lines = seen(requests);
    std::vector<std::string> expected = {"POST /api/auth/send-code.php", "POST /api/auth/verify-code.php"};
    expected.insert(expected.end(), kStartUp.begin(), kStartUp.end());
    auto ordered = in_order(lines);
    ASSERT_GE(ordered.size(), expected.size()) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(ordered.begin(), ordered.begin() + expected.size()), expected)
        << ::testing::PrintToString(lines);
    for (std::size_t i = expected.size(); i < ordered.size(); ++i)
        EXPECT_EQ(ordered[i], "GET /api/desktop/bootstrap.php") << "focus refresh only, got " << ordered[i];
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "GET /api/desktop/app-version.php?platform=windows"), 1)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(requests[0].json_body()["email"], email);
    EXPECT_EQ(requests[1].json_body()["email"], email);
    EXPECT_EQ(requests[1].json_body()["code"], "123456");
    EXPECT_FALSE(requests[0].header("Authorization"));
    auto bearer = requests[2].header("Authorization");
    ASSERT_TRUE(bearer && bearer->rfind("Bearer ", 0) == 0);
    for (std::size_t i = 2; i < requests.size(); ++i) EXPECT_EQ(requests[i].header("Authorization"), bearer) << lines[i];

    // Second start: the stored session is restored without signing in; then "Log out".
    service->clear_requests();
    json second = drive(*service, json::array({
        {{"wait", ".app-shell aside.sidebar"}},
        {{"eval", kShellState}},
        {{"shot", (shots / "4-restored.png").string()}},
        {{"click", "#logout"}},
        {{"wait", "#login-email"}},
        {{"eval", kCardState}},
        {{"shot", (shots / "5-logged-out.png").string()}},
    }));
    ASSERT_EQ(second.size(), 7u);
    expect_shell(second[1]);
    EXPECT_EQ(second[5], json::parse(R"({"shell":false,"email":true,"active":true,"heading":"Welcome back"})"));
    lines = seen(service->requests());
    expected = {"GET /api/auth/me.php"};
    expected.insert(expected.end(), kStartUp.begin(), kStartUp.end());
    ordered = in_order(lines);
    ASSERT_GE(ordered.size(), expected.size() + 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(std::vector<std::string>(ordered.begin(), ordered.begin() + expected.size()), expected)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(ordered.back(), "POST /api/auth/logout.php") << ::testing::PrintToString(lines);
    for (std::size_t i = expected.size(); i + 1 < ordered.size(); ++i)
        EXPECT_EQ(ordered[i], "GET /api/desktop/bootstrap.php") << "focus refresh only, got " << ordered[i];

    // Third start: signed out for good, the card again and nothing asked of the service.
    service->clear_requests();
    json third = drive(*service, json::array({{{"wait", "#login-email"}}, {{"eval", kCardState}}}));
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[1], json::parse(R"({"shell":false,"email":true,"active":true,"heading":"Welcome back"})"));
    EXPECT_EQ(seen(service->requests()), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvaro::test
