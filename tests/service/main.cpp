// kelvaro-service-double: the loopback service double as a program, for trying kelvaro-ipc or a
// test build against a local service by hand, and for tests in other languages. Prints its base
// URL, serves until interrupted.
//   kelvaro-service-double [--port N] [--code CODE] [--control]
//   --control: serves until standard input ends, answering one line per command read there:
//     "requests"  the requests recorded so far, as one JSON list of
//                 {method, path, query, headers: [[name, value], ...], body}
//     "clear"     forgets them; answers "ok"
//     "script METHOD PATH STATUS JSON"  the next request for METHOD PATH (the API path without
//                 "/api") gets that status and JSON body; answers "ok"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "service/service_double.h"

namespace {

nlohmann::json recorded(const kelvaro::test::ServiceDouble& service) {
    auto list = nlohmann::json::array();
    for (const auto& request : service.requests()) {
        auto headers = nlohmann::json::array();
        for (const auto& [name, value] : request.headers) headers.push_back({name, value});
        list.push_back({{"method", request.method}, {"path", request.path}, {"query", request.query},
                        {"headers", std::move(headers)}, {"body", request.body}});
    }
    return list;
}

// "METHOD PATH STATUS JSON": one scripted reply; false when the line does not read so.
bool script_reply(kelvaro::test::ServiceDouble& service, const std::string& rest) {
    const auto first = rest.find(' ');
    const auto second = first == std::string::npos ? first : rest.find(' ', first + 1);
    const auto third = second == std::string::npos ? second : rest.find(' ', second + 1);
    if (third == std::string::npos) return false;
    auto body = nlohmann::json::parse(rest.substr(third + 1), nullptr, false);
    if (body.is_discarded()) return false;
    const int status = std::atoi(rest.substr(second + 1, third - second - 1).c_str());
    service.script(rest.substr(0, first), rest.substr(first + 1, second - first - 1),
                   kelvaro::test::ScriptedReply::json(status, body));
    return true;
}

// Answers the commands on standard input until it ends (the test that started us is gone).
void serve_control(kelvaro::test::ServiceDouble& service) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "requests") {
            std::printf("%s\n", recorded(service).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
        } else if (line == "clear") {
            service.clear_requests();
            std::printf("ok\n");
        } else if (line.rfind("script ", 0) == 0) {
            std::printf("%s\n", script_reply(service, line.substr(7)) ? "ok" : "bad script");
        } else {
            std::printf("unknown command\n");
        }
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int port = 8787;
    std::string code = "123456";
    bool control = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--control") control = true;
        else if (option == "--port" && i + 1 < argc) port = std::atoi(argv[++i]);
        else if (option == "--code" && i + 1 < argc) code = argv[++i];
        else {
            std::fputs("usage: kelvaro-service-double [--port N] [--code CODE] [--control]\n", stderr);
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server's threads start, so only sigwait below receives them.
    if (!control) pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto service = kelvaro::test::ServiceDouble::start(port);
    service->set_login_code(code);
    std::printf("%s\n", service->base_url().c_str());
    std::fflush(stdout);

    if (control) {
        serve_control(*service);
        return 0;
    }
    int received = 0;
    sigwait(&signals, &received);
    for (const auto& request : service->requests())
        std::fprintf(stderr, "%s %s%s%s\n", request.method.c_str(), request.path.c_str(),
                     request.query.empty() ? "" : "?", request.query.c_str());
    return 0;
}
