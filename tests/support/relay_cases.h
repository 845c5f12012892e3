// Table checks shared by the suites of service pass-through commands. Each case's command is
// run once against the loopback double, which answers a scripted reply; the exact request it
// received (method, path with query, body bytes, bearer token) and the unchanged answer are
// checked; refusals are checked for their text and for sending nothing.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "service/service_double.h"
#include "support/signed_in_app.h"

namespace kelvaro::test {

struct RelayCase {
    const char* command;
    const char* args;
    const char* method;
    const char* target;  // path and query as sent
    const char* body;    // exact bytes; empty for none
};

inline std::string target_of(const RecordedRequest& request) {
    return request.query.empty() ? request.path : request.path + "?" + request.query;
}

// `run(command, args)` runs one command and gives its Outcome; the stored token is `token`.
template <typename Run>
void expect_exact_relays(ServiceDouble& service, std::span<const RelayCase> cases, Run run, std::string_view token) {
    int n = 0;
    for (const auto& sent : cases) {
        SCOPED_TRACE(std::string(sent.command) + " " + sent.args);
        service.clear_requests();
        nlohmann::json reply = {{"reply", ++n}, {"nested", {{"b", 1}, {"a", "é"}}}};
        std::string api_path = std::string(sent.target).substr(4);  // without "/api"
        service.script(sent.method, api_path.substr(0, api_path.find('?')), ScriptedReply::json(200, reply));

        Outcome outcome = run(sent.command, nlohmann::json::parse(sent.args));
        EXPECT_TRUE(outcome.ok) << outcome.text;
        EXPECT_EQ(outcome.text, R"({"nested":{"a":"é","b":1},"reply":)" + std::to_string(n) + "}");

        auto requests = service.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, sent.method);
        EXPECT_EQ(target_of(requests[0]), sent.target);
        EXPECT_EQ(requests[0].body, sent.body);
        EXPECT_EQ(requests[0].header("Authorization").value_or(""), "Bearer " + std::string(token));
    }
}

// A command refused before anything is sent: its exact error text.
struct RefusedCase {
    const char* command;
    const char* args;
    const char* error;
};

template <typename Run>
void expect_refused_without_request(ServiceDouble& service, std::span<const RefusedCase> cases, Run run) {
    for (const auto& refused : cases) {
        SCOPED_TRACE(std::string(refused.command) + " " + refused.args);
        Outcome outcome = run(refused.command, nlohmann::json::parse(refused.args));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, refused.error);
    }
    EXPECT_TRUE(service.requests().empty());
}

}  // namespace kelvaro::test
