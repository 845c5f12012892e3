// A bare HTTP/1.1 listener on 127.0.0.1 for the two things the service double cannot show: the
// exact bytes of a multipart upload (the double's server parses them away) and a reply held back
// until the test lets it go (so another command can run while a service call is in flight).
// One request per connection; each is recorded whole and answered by the test's handler.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvaro::test {

struct RawRequest {
    std::string head;  // request line and headers, up to the blank line
    std::string body;
    std::string request_line() const { return head.substr(0, head.find("\r\n")); }
};

class RawService {
public:
    // handler: the whole HTTP reply for a request (it may block, e.g. until released).
    explicit RawService(std::function<std::string(const RawRequest&)> handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RawService() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

    std::vector<RawRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    bool wait_for_requests(std::size_t count) const {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_.size() >= count; });
    }

    static std::string json_reply(int status, const std::string& body, const std::string& reason = "OK") {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason +
               "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

private:
    void serve() {
        while (!stopping_) {
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            RawRequest request;
            std::string data;
            char buffer[65536];
            std::size_t head_end = std::string::npos;
            std::size_t wanted = 0;
            for (;;) {
                ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                data.append(buffer, static_cast<std::size_t>(got));
                if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
                    request.head = data.substr(0, head_end);
                    auto at = lower(request.head).find("content-length:");
                    if (at != std::string::npos) wanted = std::stoul(request.head.substr(at + 15));
                }
                if (head_end != std::string::npos && data.size() >= head_end + 4 + wanted) break;
            }
            if (head_end != std::string::npos) request.body = data.substr(head_end + 4);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            arrived_.notify_all();
            std::string reply = handler_(request);
            ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    std::function<std::string(const RawRequest&)> handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<RawRequest> requests_;
};

// A gate a handler waits at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

}  // namespace kelvaro::test
