// kelvaro-service-double: the loopback service double as a program, for trying kelvaro-ipc or a
// test build against a local service by hand. Prints its base URL, serves until interrupted.
//   kelvaro-service-double [--port N] [--code CODE]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "service/service_double.h"

int main(int argc, char** argv) {
    int port = 8787;
    std::string code = "123456";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        if (option == "--port") port = std::atoi(argv[i + 1]);
        else if (option == "--code") code = argv[i + 1];
        else {
            std::fputs("usage: kelvaro-service-double [--port N] [--code CODE]\n", stderr);
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server's threads start, so only sigwait below receives them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto service = kelvaro::test::ServiceDouble::start(port);
    service->set_login_code(code);
    std::printf("%s\n", service->base_url().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    for (const auto& request : service->requests())
        std::fprintf(stderr, "%s %s%s%s\n", request.method.c_str(), request.path.c_str(),
                     request.query.empty() ? "" : "?", request.query.c_str());
    return 0;
}
