// Small web servers on this machine for the capture tests, inside the test's own network
// namespace (tests/harness/with-netns): a plain HTTP server that answers each path with scripted
// raw bytes (so status lines, 1xx blocks, chunking and lying lengths are exactly as written), and
// an HTTPS server with a certificate from a test CA made at run time with the openssl tool.
// Both count the connections they accept and record the request heads. Thread-safe.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvaro::test {

// What a connection is sent: raw bytes, then the connection is closed unless `hold` is set
// (then it stays open until the server stops).
struct RawReply {
    std::string bytes;
    bool hold = false;
};

class RawWebServer {
public:
    // Listens on address:port (an IPv4 or IPv6 literal; port 0 for a free one). Fails the test
    // when it cannot.
    static std::unique_ptr<RawWebServer> start(const std::string& address, int port);
    ~RawWebServer();
    int port() const { return port_; }

    // Replies for a request target ("/a?b"); unscripted targets get a plain 404.
    void on(const std::string& target, RawReply reply);
    int connections() const { return connections_; }
    std::vector<std::string> request_heads() const;

private:
    RawWebServer() = default;
    void serve(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, RawReply> replies_;
    std::vector<std::string> heads_;
    std::vector<int> held_;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

// "HTTP/1.1 <status>" with the headers, Content-Length of the body unless one is given, the body.
std::string http_reply(int status, const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body);

// A test CA and server certificates signed by it, in a fresh folder.
struct TestCa {
    std::filesystem::path folder;
    std::filesystem::path ca_file;  // the CA's certificate (PEM)
    // Makes "<name>.pem" and "<name>.key" for a certificate valid for `dns_name`.
    void issue(const std::string& name, const std::string& dns_name) const;
    std::filesystem::path cert(const std::string& name) const { return folder / (name + ".pem"); }
    std::filesystem::path key(const std::string& name) const { return folder / (name + ".key"); }

    static TestCa create();
};

// An HTTPS server on address:443 answering every GET with `body` as text/html.
class TlsWebServer {
public:
    static std::unique_ptr<TlsWebServer> start(const std::string& address, const TestCa& ca, const std::string& cert_name,
                                               std::string body);
    ~TlsWebServer();
    int requests() const { return requests_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<int> requests_{0};
};

}  // namespace kelvaro::test
