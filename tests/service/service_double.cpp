#include "service/service_double.h"
#include "service/capcut_paths.h"
#include "service/library_paths.h"
#include "service/product_paths.h"
#include "service/production_paths.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <thread>

#include <httplib.h>

namespace kelvaro::test {

namespace {

// Answers -1 when the lookup fails or the socket is neither IPv4 nor IPv6; the listening socket
// has no peer, so its peer lookup fails.
int socket_port(int fd, bool peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                  : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0) return -1;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

// httplib gives a handler no access to its connection; the server's end of it is the socket
// whose own port is the request's local port and whose peer's port is the request's remote port.
// Shutting it down (not closing: httplib still owns the descriptor) ends the connection with
// nothing sent.
void drop_connection(const httplib::Request& request) {
    // Lists the process's open descriptors through /proc; where that directory cannot be opened,
    // the function returns with nothing dropped.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        // The entries "." and ".." parse as 0 and fall under the stdio cut; the directory stream's
        // own descriptor is skipped too.
        if (fd <= 2 || fd == dirfd(dir)) continue;
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
        // Both ports must match, because every accepted connection shares the server's local port.
        if (socket_port(fd, false) == request.local_port && socket_port(fd, true) == request.remote_port) {
            shutdown(fd, SHUT_RDWR);
            break;
        }
    }
    closedir(dir);
}

// Keeps letters, digits and - _ . ~ and writes every other byte as % and two uppercase hex digits,
// so "/a b" becomes %2Fa%20b.
std::string percent_encode(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

std::string random_token() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::string token = "double-";
    // Each of the 32 hex digits is a random_device value mod 16, placed after the fixed prefix.
    for (int i = 0; i < 32; ++i) token += kDigits[device() % 16];
    return token;
}

}  // namespace

// Names compare case-insensitively, byte by byte, and the first matching header wins, so
// "authorization" finds an "Authorization" header.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < key.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return value;
    }
    return std::nullopt;
}

// Any parse failure, an empty body included, gives an empty object; a body that parses to an array
// or a scalar is returned as it is.
nlohmann::json RecordedRequest::json_body_or_empty() const {
    try {
        return nlohmann::json::parse(body);
    } catch (const std::exception&) {
        return nlohmann::json::object();
    }
}

// Walks the &-separated pairs and takes the first one that starts with "key=", so key "id" does
// not match "idx=". The value has + turned into a space and %XX into its byte: job_uuid=a%20b
// gives "a b". A missing key gives an empty string.
std::string RecordedRequest::query_value(const std::string& key) const {
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(at, end - at);
        if (pair.rfind(key + "=", 0) == 0) {
            std::string raw = pair.substr(key.size() + 1), out;
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '+') {
                    out += ' ';
                } else if (raw[i] == '%' && i + 2 < raw.size()) {
                    out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    out += raw[i];
                }
            }
            return out;
        }
        at = end + 1;
    }
    return {};
}

ScriptedReply ScriptedReply::json(int status, const nlohmann::json& value) {
    ScriptedReply reply;
    reply.status = status;
    // Only status and body are set; the content type stays at the struct's default.
    reply.body = value.dump();
    return reply;
}

// Adds "ok": true to the object, so ok({{"x", 1}}) sends {"ok":true,"x":1} with status 200.
ScriptedReply ScriptedReply::ok(nlohmann::json value) {
    value["ok"] = true;
    return json(200, value);
}

ScriptedReply ScriptedReply::text(int status, std::string body, std::string content_type) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.content_type = std::move(content_type);
    return reply;
}

ScriptedReply ScriptedReply::dropped() {
    ScriptedReply reply;
    // Only the kind is set; handle() shuts the connection down for this kind.
    reply.kind = Kind::drop;
    return reply;
}

ScriptedReply ScriptedReply::partial(int status, std::string first_bytes) {
    ScriptedReply reply;
    reply.kind = Kind::partial_body;
    reply.status = status;
    // These bytes are all the client gets before the connection ends, short of the length that
    // handle() declares.
    reply.body = std::move(first_bytes);
    return reply;
}

ScriptedReply ScriptedReply::redirect(int status, std::string location) {
    ScriptedReply reply;
    reply.status = status;
    // A reply with only a status and a Location header; the body stays empty.
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

// Everything the server thread and the test thread share. The request list, the queued replies,
// the tokens, the account ids and the login code are guarded by `mutex`; `products` carries its
// own.
struct ServiceDouble::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable recorded;
    std::vector<RecordedRequest> requests;
    // Queued replies per method and path, keyed without the /api prefix; each one answers a single
    // request, in the order queued.
    std::map<std::pair<std::string, std::string>, std::deque<ScriptedReply>> scripts;
    std::map<std::string, std::string> tokens;  // token -> e-mail
    // Each address is its own account: the first one signed in is id 1, the next 2, and so on,
    // so two people of one computer get two account folders.
    std::map<std::string, int> account_ids;
    AccountProducts products;
    // The only code verify-code accepts, until set_login_code changes it.
    std::string login_code = "123456";

    int account_id(const std::string& email);  // needs `mutex` held

    void handle(const httplib::Request& request, httplib::Response& response);
    ScriptedReply builtin(const RecordedRequest& request, const std::string& api_path);
};

int ServiceDouble::State::account_id(const std::string& email) {
    // An address not seen before gets the map's size plus one, and a known one keeps its id: a@x
    // gets 1, b@x gets 2, and a@x again gets 1.
    auto [it, added] = account_ids.try_emplace(email, static_cast<int>(account_ids.size()) + 1);
    return it->second;
}

void ServiceDouble::State::handle(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest record;
    record.method = request.method;
    auto question = request.target.find('?');
    // Path and query are split at the first '?'; the query keeps its percent-encoding for
    // query_value to decode.
    record.path = request.target.substr(0, question);
    if (question != std::string::npos) record.query = request.target.substr(question + 1);
    for (const auto& [name, value] : request.headers) record.headers.emplace_back(name, value);
    record.body = request.body;
    for (const auto& [name, part] : request.files)
        record.form_parts.push_back({part.name, part.filename, part.content_type, part.content});

    // Queued replies and built-in paths are keyed without the leading /api that base_url() adds.
    std::string api_path = record.path.rfind("/api", 0) == 0 ? record.path.substr(4) : record.path;
    std::optional<ScriptedReply> scripted;
    {
        std::lock_guard lock(mutex);
        auto it = scripts.find({record.method, api_path});
        // When a reply is queued, it takes precedence over the built-in one and is used only once.
        if (it != scripts.end() && !it->second.empty()) {
            scripted = std::move(it->second.front());
            it->second.pop_front();
        }
    }
    // The lock is already released here, because builtin()'s lambdas lock the same non-recursive
    // mutex.
    ScriptedReply reply = scripted ? std::move(*scripted) : builtin(record, api_path);
    {
        std::lock_guard lock(mutex);
        // Recorded after the reply is chosen, so a test woken by wait_for_requests sees requests
        // whose replies are decided, though perhaps not yet sent.
        requests.push_back(std::move(record));
    }
    recorded.notify_all();

    switch (reply.kind) {
        case ScriptedReply::Kind::drop:
            drop_connection(request);
            // The 500 reaches the client only if no socket matched; otherwise the connection is
            // already shut.
            response.status = 500;
            return;
        case ScriptedReply::Kind::partial_body: {
            response.status = reply.status;
            auto bytes = std::make_shared<std::string>(reply.body);
            // Declares 1000 bytes more than it has. The provider writes everything on the first
            // call and returns false on the next, so the client sees the connection end before the
            // body is complete.
            response.set_content_provider(bytes->size() + 1000, reply.content_type,
                                          [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset > 0) return false;  // ends the connection short
                                              sink.write(bytes->data(), bytes->size());
                                              return true;
                                          });
            return;
        }
        case ScriptedReply::Kind::reply:
            response.status = reply.status;
            for (const auto& [name, value] : reply.headers) response.set_header(name, value);
            response.set_content(reply.body, reply.content_type);
            return;
    }
}

// Answers the auth, account and usage paths here and hands the rest to the four path files in
// turn; a path that none of them knows gets a 404. Each lambda locks `mutex` for itself, so this
// runs without it held.
ScriptedReply ServiceDouble::State::builtin(const RecordedRequest& request, const std::string& path) {
    auto body = [&] { return request.json_body_or_empty(); };
    auto user = [&](const std::string& email) {
        std::lock_guard lock(mutex);
        return nlohmann::json{{"id", account_id(email)}, {"email", email}};
    };
    auto signed_in_email = [&]() -> std::optional<std::string> {
        auto authorization = request.header("Authorization");
        if (!authorization || authorization->rfind("Bearer ", 0) != 0) return std::nullopt;
        std::lock_guard lock(mutex);
        auto it = tokens.find(authorization->substr(7));
        if (it == tokens.end()) return std::nullopt;
        return it->second;
    };
    auto refused = ScriptedReply::json(401, {{"error", "unauthorized"}, {"message", "Your session has expired."}});
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";

    if (post && path == "/auth/send-code.php") return ScriptedReply::json(200, {{"ok", true}, {"message", "Code sent."}});
    if (post && path == "/auth/verify-code.php") {
        auto sent = body();
        std::string email = sent.value("email", "");
        // Held across the code check, the token store and account_id(), which needs it.
        std::lock_guard lock(mutex);
        // Any address, an empty one included, is signed in when the code matches.
        if (sent.value("code", "") != login_code)
            return ScriptedReply::json(400, {{"error", "invalid_code"}, {"message", "That code is not valid."}});
        std::string token = random_token();
        tokens[token] = email;
        return ScriptedReply::json(200, {{"ok", true}, {"token", token}, {"user", {{"id", account_id(email)}, {"email", email}}}});
    }
    if (get && path == "/auth/me.php") {
        auto email = signed_in_email();
        if (!email) return refused;
        return ScriptedReply::json(200, {{"ok", true}, {"user", user(*email)}});
    }
    if (post && path == "/auth/logout.php") {
        // Sign-out always answers ok; a bearer token is erased whether or not it is known.
        if (auto authorization = request.header("Authorization"); authorization && authorization->rfind("Bearer ", 0) == 0) {
            std::lock_guard lock(mutex);
            tokens.erase(authorization->substr(7));
        }
        return ScriptedReply::json(200, {{"ok", true}});
    }
    if (get && path == "/desktop/bootstrap.php") {
        auto email = signed_in_email();
        if (!email) return refused;
        return ScriptedReply::json(200, {{"ok", true},
                                         {"account", user(*email)},
                                         {"credits", {{"balance", "100.00"}}}});
    }
    if (post && path == "/auth/desktop-web-handoff.php") {
        if (!signed_in_email()) return refused;
        // The link points at this double's port and carries a fresh one-time token and the
        // percent-encoded return path, which is /console when none is sent.
        std::string return_path = body().value("return_path", "/console");
        return ScriptedReply::json(200, {{"url", "https://127.0.0.1:" + std::to_string(port) +
                                                     "/console/sign-in?once=" + random_token() +
                                                     "&return=" + percent_encode(return_path)}});
    }
    if (post && path == "/usage/authorize.php") {
        if (!signed_in_email()) return refused;
        auto sent = body();
        return ScriptedReply::json(200, {{"ok", true},
                                         {"authorization",
                                          {{"request_uuid", sent.value("request_uuid", "")},
                                           {"operation_type", sent.value("operation_type", "")},
                                           {"status", "authorized"},
                                           {"reserved_credits", 1}}}});
    }
    if (post && path == "/usage/settle-local.php") {
        if (!signed_in_email()) return refused;
        return ScriptedReply::json(200, {{"ok", true}, {"settled", true}});
    }
    if (post && path == "/usage/plan-preflight.php") {
        if (!signed_in_email()) return refused;
        return ScriptedReply::json(200, {{"ok", true},
                                         {"total_credits", 12},
                                         {"balance", "100.00"},
                                         {"sufficient", true},
                                         {"covered", true},
                                         {"required_credits", 12},
                                         {"balance_credits", 100},
                                         {"shortfall_credits", 0}});
    }
    if (get && path == "/desktop/app-version.php") {
        if (!signed_in_email()) return refused;
        return ScriptedReply::json(
            200, {{"ok", true},
                  {"policy",
                   {{"current_version", "0.2.3"},
                    {"minimum_supported_version", "0.2.0"},
                    {"force_update", false},
                    {"recommended_update", false}}},
                  {"current_release", {{"version", "0.2.3"}, {"download_url", "https://127.0.0.1/download"}}}});
    }
    // The handlers are tried in this order, and the first one that knows the method and path
    // answers.
    if (auto reply = library_builtin_reply(request, path, signed_in_email().has_value())) return std::move(*reply);
    if (auto reply = production_builtin_reply(request, path, signed_in_email().has_value())) return std::move(*reply);
    // The product paths get the address itself, so that each account's created products stay
    // apart.
    if (auto reply = products_builtin_reply(request, path, signed_in_email(), products)) return std::move(*reply);
    if (auto reply = capcut_builtin_reply(request, path, signed_in_email().has_value())) return std::move(*reply);
    return ScriptedReply::json(404, {{"error", "not_found"}, {"message", "The service double does not know " + path + "."}});
}

ServiceDouble::ServiceDouble() : state_(std::make_unique<State>()) {}

std::unique_ptr<ServiceDouble> ServiceDouble::start(int port) {
    std::unique_ptr<ServiceDouble> service(new ServiceDouble());
    State& state = *service->state_;
    auto handler = [&state](const httplib::Request& request, httplib::Response& response) {
        state.handle(request, response);
    };
    // Every method on every path goes to one handler, which does its own routing.
    state.server.Get(".*", handler);
    state.server.Post(".*", handler);
    state.server.Put(".*", handler);
    state.server.Patch(".*", handler);
    state.server.Delete(".*", handler);
    state.server.Options(".*", handler);
    if (port == 0) {
        // Port 0 lets the system pick a free port; a failed fixed bind sets -1, and either failure
        // aborts the test process.
        state.port = state.server.bind_to_any_port("127.0.0.1");
    } else {
        state.port = state.server.bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (state.port <= 0) {
        std::fprintf(stderr, "service double: cannot listen on 127.0.0.1\n");
        std::abort();
    }
    // The handler and this thread hold references into State, which the unique_ptr keeps at one
    // address until the destructor has stopped the server and joined the thread.
    state.thread = std::thread([&state] { state.server.listen_after_bind(); });
    // listen_after_bind() sets the running flag as it enters its accept loop; connections made
    // before that wait in the backlog anyway, so this only keeps stop() from racing the start.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // After 10 seconds the wait gives up without a word and the double is returned anyway.
    while (!state.server.is_running() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return service;
}

ServiceDouble::~ServiceDouble() {
    // Stopping comes before joining, since listen_after_bind() returns only once the server stops.
    state_->server.stop();
    if (state_->thread.joinable()) state_->thread.join();
}

// Includes /api, which handle() strips before matching.
std::string ServiceDouble::base_url() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/api"; }

int ServiceDouble::port() const { return state_->port; }

void ServiceDouble::script(const std::string& method, const std::string& path, ScriptedReply reply) {
    std::lock_guard lock(state_->mutex);
    // Appends, so replies queued for one pair answer successive requests in order, and the
    // built-in reply resumes once the queue is empty.
    state_->scripts[{method, path}].push_back(std::move(reply));
}

void ServiceDouble::accept_token(const std::string& token, const std::string& email) {
    std::lock_guard lock(state_->mutex);
    // Lets a test sign an address in without the code exchange.
    state_->tokens[token] = email;
}

void ServiceDouble::set_login_code(const std::string& code) {
    std::lock_guard lock(state_->mutex);
    state_->login_code = code;
}

std::vector<RecordedRequest> ServiceDouble::requests() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy, so the test can read it while the server goes on recording.
    return state_->requests;
}

void ServiceDouble::clear_requests() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
}

bool ServiceDouble::wait_for_requests(std::size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(state_->mutex);
    // Counts every request recorded since start or the last clear_requests(), not only new ones;
    // returns false when the deadline passes first.
    return state_->recorded.wait_for(lock, deadline, [&] { return state_->requests.size() >= count; });
}

}  // namespace kelvaro::test
