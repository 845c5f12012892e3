// Captures a 2 MB page and its 40 pictures (about 40 KB each) one after another from a loopback
// HTTP server on port 80, each as its own capture (a new connection each, as designed), beside
// one curl run fetching the same 41 resources. Names are mapped to the server by the bench's own
// capture hooks. Run inside a private network namespace (bench/capture/run does that).
// Prints one line per round and the medians.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "products/capture/capture.h"
#include "util/task_pool.h"

using namespace kelvaro;
using namespace kelvaro::products;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kPictures = 40;

std::string filler(std::size_t size, char seed) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string picture_path(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "/img/%02d.jpg", i);
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string page = "<html><body>" + filler(2'000'000, 'p') + "</body></html>";
    std::vector<std::string> pictures;
    for (int i = 0; i < kPictures; ++i) pictures.push_back("\xFF\xD8\xFF" + filler(40'000, static_cast<char>(i)));

    httplib::Server server;
    // Without it, replies on a kept-alive connection (curl's) wait for delayed ACKs.
    server.set_tcp_nodelay(true);
    server.Get("/page.html", [&](const httplib::Request&, httplib::Response& response) { response.set_content(page, "text/html"); });
    server.Get(R"(/img/(\d+)\.jpg)", [&](const httplib::Request& request, httplib::Response& response) {
        response.set_content(pictures.at(static_cast<std::size_t>(std::stoi(request.matches[1]))), "image/jpeg");
    });
    if (!server.bind_to_port("127.0.0.1", 80)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:80 (run through bench/capture/run)\n");
        return 1;
    }
    std::thread serving([&] { server.listen_after_bind(); });

    CaptureHooks hooks;
    hooks.resolve = [](const std::string&, std::uint16_t port) -> Result<std::vector<SocketAddress>> {
        return std::vector<SocketAddress>{{*parse_ip_literal("127.0.0.1"), port}};
    };
    hooks.allows = [](const IpAddress&) { return true; };
    TaskPool lookups("lookups", 2);

    std::string curl_command = "curl -s -S --fail --resolve shop.bench:80:127.0.0.1 -o /dev/null http://shop.bench/page.html";
    for (int i = 0; i < kPictures; ++i) curl_command += " -o /dev/null http://shop.bench" + picture_path(i);

    std::vector<double> ours, curls;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        std::size_t bytes = 0;
        auto captured = capture_product_page(lookups, "http://shop.bench/page.html", 8 * 1024 * 1024, hooks);
        if (!captured) return std::fprintf(stderr, "page: %s\n", captured.error().c_str()), 1;
        bytes += captured->body.size();
        for (int i = 0; i < kPictures; ++i) {
            auto picture = capture_product_page(lookups, "http://shop.bench" + picture_path(i), 5 * 1024 * 1024, hooks);
            if (!picture) return std::fprintf(stderr, "picture: %s\n", picture.error().c_str()), 1;
            bytes += picture->body.size();
        }
        double capture_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

        start = Clock::now();
        if (std::system(curl_command.c_str()) != 0) return std::fprintf(stderr, "curl failed\n"), 1;
        double curl_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

        ours.push_back(capture_ms);
        curls.push_back(curl_ms);
        std::printf("round %d: captures %.1f ms (%zu bytes), curl %.1f ms\n", round + 1, capture_ms, bytes, curl_ms);
    }
    std::printf("median: captures %.1f ms, curl %.1f ms, ratio %.2f (goal: at most 1.50)\n", median(ours), median(curls),
                median(ours) / median(curls));
    server.stop();
    serving.join();
    return 0;
}
