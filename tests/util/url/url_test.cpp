// Our URL parser against Node's URL, the reference implementation on this machine: every case
// of cases.json goes through both, and each getter must agree. A mismatch prints the input and
// both results.
//
// Cases marked "libidn2_refuses" are international hosts that UTS #46 (with the URL Standard's
// relaxed hyphen and length rules) accepts but libidn2 refuses: labels that begin or end with a
// hyphen, A-labels that do not round-trip, labels over 63 bytes, "$" beside non-ASCII letters.
// We refuse them (the safe side for link checks); the test keeps that difference in view.
//
// Cases marked "node_differs" are where Node 20's parser departs from the Standard's steps
// (".." against a non-special base; an opaque base with a fragment further on); there the
// expected serialization is the Standard's, "standard_href" (null for failure).
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "util/url/percent_encode.h"
#include "util/url/url.h"

extern char** environ;

namespace kelvaro::url {
namespace {

const std::string cases_file = std::string(KELVARO_URL_TEST_DIR) + "/cases.json";

// Runs node on the reference script and returns its standard output.
std::string run_node_reference() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::string script = std::string(KELVARO_URL_TEST_DIR) + "/node_url.mjs";
    std::string node = KELVARO_NODE;
    char* argv[] = {node.data(), script.data(), const_cast<char*>(cases_file.c_str()), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, node.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (rc != 0) {
        close(pipe_fds[0]);
        throw std::runtime_error("cannot run node");
    }
    std::string out;
    char buffer[65536];
    ssize_t got;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("node failed");
    return out;
}

nlohmann::json ours(const std::string& input, const nlohmann::json& base_text) {
    std::optional<Url> base;
    if (base_text.is_string()) {
        auto parsed = parse(base_text.get<std::string>());
        if (!parsed) return {{"failure", true}, {"base_failed", parsed.error()}};
        base = *parsed;
    }
    auto url = parse(input, base ? &*base : nullptr);
    if (!url) return {{"failure", true}};
    return {{"href", url->href()},          {"protocol", url->protocol()}, {"username", url->username},
            {"password", url->password},    {"host", url->host_and_port()}, {"hostname", url->hostname()},
            {"port", url->port_text()},     {"pathname", url->pathname()}, {"search", url->search()},
            {"hash", url->hash()}};
}

TEST(Url, agrees_with_node_on_every_case) {
    std::ifstream in(cases_file);
    ASSERT_TRUE(in.good()) << cases_file;
    auto cases = nlohmann::json::parse(in);
    auto expected = nlohmann::json::parse(run_node_reference());
    ASSERT_EQ(cases.size(), expected.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& input = cases[i]["input"].get_ref<const std::string&>();
        nlohmann::json base = cases[i].contains("base") ? cases[i]["base"] : nlohmann::json();
        auto got = ours(input, base);
        if (cases[i].value("node_differs", false)) {
            const auto& standard = cases[i]["standard_href"];
            auto got_href = got.contains("failure") ? nlohmann::json() : got["href"];
            EXPECT_EQ(got_href, standard) << "input: " << nlohmann::json(input).dump() << " base: " << base.dump()
                                          << "\n  node: " << expected[i].dump() << "\n  ours: " << got.dump();
            continue;
        }
        if (cases[i].value("libidn2_refuses", false)) {
            EXPECT_TRUE(got.contains("failure")) << "input: " << nlohmann::json(input).dump() << "\n  ours: " << got.dump();
            EXPECT_FALSE(expected[i].contains("failure")) << "input: " << nlohmann::json(input).dump();
            continue;
        }
        EXPECT_EQ(got.dump(), expected[i].dump())
            << "input: " << nlohmann::json(input).dump() << (base.is_string() ? " base: " + base.dump() : "")
            << "\n  node: " << expected[i].dump() << "\n  ours: " << got.dump();
    }
}

TEST(Url, failures_name_the_validation_error) {
    struct {
        const char* input;
        const char* error;
    } cases[] = {
        {"example.com/path", "missing-scheme-non-relative-URL"},
        {"https://", "host-missing"},
        {"http://host:65536/", "port-out-of-range"},
        {"http://host:8a/", "port-invalid"},
        {"http://[::1/", "IPv6-unclosed"},
        {"http://exa mple.com/", "domain-invalid-code-point"},
    };
    for (const auto& c : cases) {
        auto url = parse(c.input);
        ASSERT_FALSE(url) << c.input;
        EXPECT_EQ(url.error(), c.error) << c.input;
    }
}

TEST(Url, reports_host_kinds_and_default_ports) {
    struct {
        const char* input;
        HostKind kind;
        std::optional<std::uint16_t> port;
    } cases[] = {
        {"https://example.com/", HostKind::domain, 443},
        {"http://127.1:8080/", HostKind::ipv4, 8080},
        {"http://[::1]/", HostKind::ipv6, 80},
        {"sc://h/", HostKind::opaque, std::nullopt},
        {"file:///x", HostKind::empty, std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = parse(c.input);
        ASSERT_TRUE(url) << c.input;
        ASSERT_TRUE(url->host) << c.input;
        EXPECT_EQ(url->host->kind, c.kind) << c.input;
        EXPECT_EQ(url->port_or_default(), c.port) << c.input;
    }
    EXPECT_FALSE(parse("mailto:x@y")->host);
}

TEST(Url, form_urlencodes_query_values) {
    EXPECT_EQ(form_urlencode("a b*-._~!'()/?&=+%é^`{}"), "a+b*-._%7E%21%27%28%29%2F%3F%26%3D%2B%25%C3%A9%5E%60%7B%7D");
}

}  // namespace
}  // namespace kelvaro::url
