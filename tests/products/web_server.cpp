/*
 * Provides local web servers for capture tests. RawWebServer listens on one address and port and
 * hands each accepted connection to its own thread. That thread records the request head and
 * answers with the canned bytes registered through on() for that exact request target, or a 404
 * otherwise; http_reply builds those bytes. TestCa runs openssl to make a short-lived CA and issue
 * certificates from it. TlsWebServer feeds those certificates to an httplib TLS server on port 443
 * that answers every GET with one fixed HTML body and counts requests.
 */
#include "products/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <cstring>

#include "support/run_ipc.h"
#include "support/temp_home.h"

namespace kelvaro::test {

namespace {

// Loops because send can write fewer bytes than asked. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE.
bool write_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// A colon in the address selects IPv6, e.g. "::1"; any other address is taken as IPv4.
std::unique_ptr<RawWebServer> RawWebServer::start(const std::string& address, int port) {
    std::unique_ptr<RawWebServer> server(new RawWebServer());
    bool v6 = address.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets a port still in TIME_WAIT from an earlier test be bound again.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage storage{};
    socklen_t length;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &in4->sin_addr);
        length = sizeof *in4;
    }
    // Failure is recorded as a non-fatal test failure and null is returned, which callers check
    // with ASSERT_TRUE.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 64) != 0) {
        ADD_FAILURE() << "cannot listen on " << address << ":" << port << ": " << std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    server->listener_ = fd;
    // Reads back the bound port, so a port of 0 yields the one the kernel chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
    server->port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                             : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    // The thread holds a raw pointer, and the destructor joins it before the object goes away.
    server->acceptor_ = std::thread([raw = server.get()] {
        for (;;) {
            int client = ::accept4(raw->listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // The destructor's shutdown of the listener makes accept fail. A connection accepted
            // after stopping_ is set is closed without being counted.
            if (client < 0 || raw->stopping_) {
                if (client >= 0) ::close(client);
                return;
            }
            // Counted at accept, before anything is read, so even a connection that sends nothing
            // counts.
            ++raw->connections_;
            std::lock_guard lock(raw->mutex_);
            // One worker per connection; all of them are joined in the destructor.
            raw->workers_.emplace_back([raw, client] { raw->serve(client); });
        }
    });
    return server;
}

// Reads only until the blank line that ends the head, leaving any body unread. The target is the
// text between the first two spaces, e.g. "GET /pic HTTP/1.1" gives "/pic", so any query or
// percent-encoding must match the registered key exactly.
void RawWebServer::serve(int client) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    RawReply reply{http_reply(404, {{"Content-Type", "text/plain"}}, "not here")};
    {
        std::lock_guard lock(mutex_);
        heads_.push_back(head);
        auto space = head.find(' ');
        auto target = space == std::string::npos ? std::string() : head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        if (auto it = replies_.find(target); it != replies_.end()) reply = it->second;
    }
    write_all(client, reply.bytes);
    // A held reply leaves the socket open for the destructor to shut and close.
    if (reply.hold) {
        std::lock_guard lock(mutex_);
        held_.push_back(client);
        return;
    }
    ::shutdown(client, SHUT_WR);
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(client);
}

// Order matters. Setting stopping_ and shutting the listener end the accept loop, and joining it
// means no worker is added afterwards. The workers list is swapped out under the lock but joined
// outside it, since each worker takes mutex_ in serve.
RawWebServer::~RawWebServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        for (int fd : held_) ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (auto& worker : workers) worker.join();
    // Held sockets are closed only after their workers have been joined.
    for (int fd : held_) ::close(fd);
}

// Replaces any reply already registered for the same target, for connections served from then on.
void RawWebServer::on(const std::string& target, RawReply reply) {
    std::lock_guard lock(mutex_);
    replies_[target] = std::move(reply);
}

std::vector<std::string> RawWebServer::request_heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

// The reason phrase is always "Status". A Content-Length from the body size is added unless the
// headers name Content-Length or Transfer-Encoding in exactly that case. E.g. http_reply(302,
// {{"Location","/x"}}, "") gives a Location line, "Content-Length: 0" and "Connection: close".
std::string http_reply(int status, const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    bool has_length = false;
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
        if (name == "Content-Length" || name == "Transfer-Encoding") has_length = true;
    }
    if (!has_length) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

namespace {

// Runs openssl through /bin/sh with its output discarded: "openssl" becomes $0 and the arguments
// become "$@".
void openssl(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"-c", "exec openssl \"$@\" >/dev/null 2>&1", "openssl"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto run = run_ipc("/bin/sh", all);
    ASSERT_EQ(run.exit_code, 0) << "openssl failed";
}

}  // namespace

// Creates a self-signed CA valid for two days, with an unencrypted RSA key, in its own temporary
// folder.
TestCa TestCa::create() {
    TestCa ca;
    ca.folder = make_temp_dir("ca");
    ca.ca_file = ca.folder / "ca.pem";
    openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Kelvaro Test CA", "-keyout",
             (ca.folder / "ca.key").string(), "-out", ca.ca_file.string()});
    return ca;
}

// Writes a subjectAltName extension for dns_name, makes a key and a signing request, then signs
// the request with the CA key, so a client trusting ca.pem accepts that name.
void TestCa::issue(const std::string& name, const std::string& dns_name) const {
    std::filesystem::path request = folder / (name + ".csr");
    std::filesystem::path extensions = folder / (name + ".ext");
    {
        std::FILE* file = std::fopen(extensions.c_str(), "w");
        std::fprintf(file, "subjectAltName=DNS:%s\n", dns_name.c_str());
        std::fclose(file);
    }
    openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + dns_name, "-keyout", key(name).string(), "-out",
             request.string()});
    openssl({"x509", "-req", "-in", request.string(), "-CA", ca_file.string(), "-CAkey", (folder / "ca.key").string(),
             "-CAcreateserial", "-days", "2", "-extfile", extensions.string(), "-out", cert(name).string()});
}

struct TlsWebServer::Impl {
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
};

std::unique_ptr<TlsWebServer> TlsWebServer::start(const std::string& address, const TestCa& ca,
                                                  const std::string& cert_name, std::string body) {
    std::unique_ptr<TlsWebServer> tls(new TlsWebServer());
    tls->impl_ = std::make_unique<Impl>();
    auto& server = tls->impl_->server;
    server = std::make_unique<httplib::SSLServer>(ca.cert(cert_name).c_str(), ca.key(cert_name).c_str());
    // Matches every GET path. The handler captures the body by copy and counts each request on the
    // server object.
    server->Get(".*", [raw = tls.get(), body](const httplib::Request&, httplib::Response& response) {
        ++raw->requests_;
        response.set_content(body, "text/html");
    });
    if (!server->bind_to_port(address, 443)) {
        ADD_FAILURE() << "cannot listen on " << address << ":443";
        return nullptr;
    }
    // The thread refers to the unique_ptr held in impl_, which lives as long as the returned
    // server.
    tls->impl_->thread = std::thread([&server] { server->listen_after_bind(); });
    // The socket listens from bind_to_port on; connections wait for the loop to take them.
    return tls;
}

// stop ends the listen loop, so the join can return.
TlsWebServer::~TlsWebServer() {
    impl_->server->stop();
    impl_->thread.join();
}

}  // namespace kelvaro::test
