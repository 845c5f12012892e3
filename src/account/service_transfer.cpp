#include "account/service_transfer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "account/curl_errors.h"
#include "account/header_lines.h"
#include "account/limited_body.h"
#include "account/service_host.h"

namespace kelvaro {

namespace {

// More than any sane chain of the service's own redirects; a loop ends with an error.
constexpr long kMaxRedirects = 10;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, MimeDeleter>;
using HeaderList = std::unique_ptr<curl_slist, SlistDeleter>;

struct Transfer {
    CURL* handle = nullptr;
    LimitedBody body;
    std::optional<std::string> content_type;
    // The transfer was ended on purpose at a refused status (or, in `body`, past the limit):
    // curl reports a write error that is no failure of the exchange.
    bool stopped = false;
    // The headers of the reply that is answered (not a redirect being followed) have all
    // arrived: a failure after this point is a failed read of the body, not a missing reply.
    bool reply_started = false;
    bool location_seen = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (header_line_starts_with(line, "HTTP/")) {
        transfer->reply_started = false;
        transfer->location_seen = false;
        transfer->content_type.reset();
    } else if (header_line_starts_with(line, "location:")) {
        transfer->location_seen = true;
    } else if (header_line_starts_with(line, "content-type:")) {
        if (!transfer->content_type) transfer->content_type = header_line_value(line);
    } else if (is_end_of_head(line)) {
        long status = 0;
        curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
        bool informational = status >= 100 && status < 200;
        bool followed = transfer->location_seen &&
                        (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
        if (!informational && !followed) {
            transfer->reply_started = true;
            if (transfer->body.max_bytes && (status < 200 || status > 299)) {
                transfer->stopped = true;
                return 0;
            }
        }
    }
    return size * count;
}

bool is_loopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

// With a plain-http loopback base (the test double), every connection, redirects included,
// must stay on this machine: a socket to any other address is never opened.
curl_socket_t open_loopback_socket(void*, curlsocktype, curl_sockaddr* address) {
    if (!is_loopback(&address->addr)) return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

Error client_refusal(CURLcode code) { return fail(curl_error_description(code, {})); }

// The parts in order, or the client's text when it refuses one.
Result<MimeHandle> build_form(CURL* curl, const std::vector<UploadPart>& parts) {
    MimeHandle mime(curl_mime_init(curl));
    if (!mime) return client_refusal(CURLE_OUT_OF_MEMORY);
    for (const auto& part : parts) {
        curl_mimepart* field = curl_mime_addpart(mime.get());
        if (!field) return client_refusal(CURLE_OUT_OF_MEMORY);
        if (auto code = curl_mime_name(field, part.name.c_str()); code != CURLE_OK) return client_refusal(code);
        if (auto code = curl_mime_data(field, part.data.data(), part.data.size()); code != CURLE_OK)
            return client_refusal(code);
        if (part.file_name) {
            if (auto code = curl_mime_filename(field, part.file_name->c_str()); code != CURLE_OK)
                return client_refusal(code);
        }
        if (part.content_type) {
            if (auto code = curl_mime_type(field, part.content_type->c_str()); code != CURLE_OK)
                return client_refusal(code);
        }
    }
    return mime;
}

}  // namespace

Result<HttpReply> service_transfer(const App& app, const ServiceCall& call, std::string_view network_prefix) {
    init_curl_once();

    CurlHandle handle(curl_easy_init());
    if (!handle) return fail(std::string(network_prefix) + curl_error_description(CURLE_FAILED_INIT, {}));
    CURL* curl = handle.get();

    MimeHandle form;
    if (const auto* parts = std::get_if<std::vector<UploadPart>>(&call.body)) form = TRY(build_form(curl, *parts));

    std::string url = app.api_base_url;
    url.append(call.path);
    const bool loopback = is_loopback_http_url(app.api_base_url);
    const char* protocols = loopback ? "http,https" : "https";

    Transfer transfer;
    transfer.handle = curl;
    transfer.body.max_bytes = call.max_body_bytes;
    char error_buffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // The bearer token is for the service's own host only, never a host a redirect names.
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Every encoding this libcurl can decode is offered; the body arrives decoded.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Worker threads: no signals for name resolution time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_limited_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer.body);
    if (loopback) {
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_loopback_socket);
    }

    curl_slist* raw_headers = nullptr;
    auto add_header = [&](const std::string& line) { raw_headers = curl_slist_append(raw_headers, line.c_str()); };
    // No "Expect: 100-continue" round trip before a body.
    add_header("Expect:");
    if (call.token) add_header("Authorization: Bearer " + *call.token);

    if (const auto* json = std::get_if<JsonBody>(&call.body)) {
        add_header("Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json->text.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json->text.size()));
        if (!call.post) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    } else if (form) {
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
    } else if (call.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        // A bodiless POST carries no content type; libcurl would otherwise claim a form.
        add_header("Content-Type:");
    }
    HeaderList headers(raw_headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK && !transfer.stopped && !transfer.body.over_limit) {
        std::string description = curl_error_description(code, error_buffer);
        if (transfer.reply_started) return fail(description);
        return fail(std::string(network_prefix) + description);
    }
    HttpReply reply;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(transfer.body.bytes);
    reply.content_type = std::move(transfer.content_type);
    reply.over_limit = transfer.body.over_limit;
    return reply;
}

}  // namespace kelvaro
