// A loopback stand-in for the service's JSON API, for tests and for trying the program by hand.
// It listens on 127.0.0.1 (plain HTTP) under the base path "/api", records every request it
// receives (method, raw path, raw query, headers, body), and answers each one from the reply
// scripted for its method and path, else from a small built-in service: codes are "sent",
// the code 123456 signs in (each address is its own account), issued tokens are accepted by
// /auth/me.php and the bootstrap, and the usage and update-policy paths give plausible answers.
//
// Thread-safe: scripting and reading the record may happen while requests are served.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvaro::test {

// One part of a multipart/form-data body as the double received it.
struct FormPart {
    std::string name;
    std::string filename;      // empty for a plain field
    std::string content_type;  // empty when the part names none
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string path;   // as sent, "/api/..." (not decoded)
    std::string query;  // as sent, after "?" (empty when none)
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string body;  // empty for a multipart body, whose parts are in form_parts
    std::vector<FormPart> form_parts;  // ordered by name

    // The value of the first header of that name (compared ignoring case); none when absent.
    std::optional<std::string> header(std::string_view name) const;
    nlohmann::json json_body() const { return nlohmann::json::parse(body); }
    // The body as JSON, or an empty object when it is not JSON (for the built-in answers).
    nlohmann::json json_body_or_empty() const;
    // The value of one key of the application/x-www-form-urlencoded query, decoded; empty when
    // the key is absent.
    std::string query_value(const std::string& key) const;
};

struct ScriptedReply {
    enum class Kind {
        reply,         // status, headers, body
        drop,          // close the connection without sending anything
        partial_body,  // send headers announcing more body than is sent, then close
    };
    Kind kind = Kind::reply;
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    static ScriptedReply json(int status, const nlohmann::json& value);
    // 200 with the object marked "ok": true, as the service answers a success.
    static ScriptedReply ok(nlohmann::json value);
    // Any bytes, e.g. an HTML page or text that is not UTF-8.
    static ScriptedReply text(int status, std::string body, std::string content_type = "text/html");
    static ScriptedReply dropped();
    static ScriptedReply partial(int status, std::string first_bytes);
    static ScriptedReply redirect(int status, std::string location);
};

class ServiceDouble {
public:
    // Starts on 127.0.0.1 with a free port (or `port`). Aborts the test process when it cannot.
    static std::unique_ptr<ServiceDouble> start(int port = 0);
    ~ServiceDouble();
    ServiceDouble(const ServiceDouble&) = delete;
    ServiceDouble& operator=(const ServiceDouble&) = delete;

    // "http://127.0.0.1:<port>/api": what App::api_base_url points at.
    std::string base_url() const;
    int port() const;

    // The next request for (method, path) gets this reply; several queue up in order. path is the
    // API path without "/api" and without the query ("/auth/me.php").
    void script(const std::string& method, const std::string& path, ScriptedReply reply);

    // A token the built-in service accepts, as if a sign-in had issued it (with its e-mail).
    void accept_token(const std::string& token, const std::string& email = "user@example.com");
    // The code the built-in verify path accepts (123456 unless changed).
    void set_login_code(const std::string& code);

    std::vector<RecordedRequest> requests() const;
    void clear_requests();
    // Waits until at least `count` requests were recorded; false at the deadline.
    bool wait_for_requests(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    struct State;
    ServiceDouble();
    std::unique_ptr<State> state_;
};

}  // namespace kelvaro::test
