/*
 * Fetches one product page or image for import, hop by hop: each URL is checked as a public web
 * address, its host resolved on a pooled worker within one 25-second deadline, every address
 * passed through the hooks' allows test, and libcurl pinned to exactly those addresses. libcurl
 * follows no redirect; each Location is parsed, rechecked and resolved again as a new hop. A
 * header callback picks out status, Location and Content-Type per response block and ends the
 * transfer early for refusals and oversized bodies.
 */
#include "products/capture/capture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "account/curl_errors.h"
#include "account/header_lines.h"
#include "account/limited_body.h"
#include "products/capture/header_text.h"
#include "products/capture/web_url_check.h"

namespace kelvaro::products {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kCaptureTime = std::chrono::seconds(25);
constexpr auto kMaxConnectTime = std::chrono::seconds(8);
// Counts requests, not redirects: the first fetch plus at most three followed redirects, so a
// fourth redirect answer fails.
constexpr int kMaxRequests = 4;
constexpr const char* kUserAgent = "Kelvaro Product Import/1.0";
constexpr const char* kAccept = "Accept: text/html,application/xhtml+xml,image/*;q=0.8";
constexpr const char* kTooLarge = "This page or image is too large to import.";

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// --- The name lookup, on a worker the capture can walk away from -------------------------------

struct Lookup {
    // Where the waiting capture and the worker meet: the worker sets result once under the mutex,
    // and the shared pointer keeps this alive after a capture that timed out has returned.
    std::mutex mutex;
    std::condition_variable done;
    std::optional<Result<std::vector<SocketAddress>>> result;
};

Result<std::vector<SocketAddress>> lookup_until(TaskPool& lookups, const CaptureHooks& hooks, const std::string& host,
                                                std::uint16_t port, Clock::time_point deadline) {
    // Shared with the worker, which may outlive this capture: it holds its own copies.
    auto lookup = std::make_shared<Lookup>();
    // The resolve hook, host and port are captured by value, so the worker never reads this call's
    // frame or the hooks object.
    lookups.post([lookup, resolve = hooks.resolve, host, port] {
        using Addresses = Result<std::vector<SocketAddress>>;
        std::optional<Addresses> outcome;
        try {
            auto resolved = resolve(host, port);
            // A failed resolve becomes one fixed sentence and any exception becomes a failure too,
            // so the waiter always gets a result instead of waiting out the deadline.
            outcome = resolved ? std::move(resolved) : Addresses(fail("The website address could not be resolved."));
        } catch (const std::exception& error) {
            outcome = Addresses(fail(std::string("The address lookup task failed: ") + error.what()));
        } catch (...) {
            outcome = Addresses(fail("The address lookup task failed."));
        }
        std::lock_guard lock(lookup->mutex);
        lookup->result = std::move(outcome);
        lookup->done.notify_all();
    });
    std::unique_lock lock(lookup->mutex);
    // The predicate covers spurious wakeups and a worker that finished before the wait began; on
    // timeout the worker's later answer is dropped with the last shared reference.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->result.has_value(); }))
        return fail("The website address lookup timed out.");
    return std::move(*lookup->result);
}

// --- One request -------------------------------------------------------------------------------

// What the client may do on this hop, checked from inside libcurl's callbacks.
struct HopGuard {
    // host_is_literal and allowed are set by request_once before the transfer; the two refused
    // flags are set from the libcurl callbacks.
    bool host_is_literal = false;
    std::vector<SocketAddress> allowed;
    bool own_lookup_refused = false;
    bool socket_refused = false;
};

struct Response {
    HopGuard guard;
    CURL* handle = nullptr;
    // Of the response block being read; a new status line starts a new block (1xx before it).
    long status = 0;
    // Only the first Location of the current block is kept; a second one later in the same block
    // is ignored, and the same holds for Content-Type.
    std::optional<std::string> location;
    std::optional<std::string> content_type;
    bool head_done = false;
    // The transfer was ended on purpose at the end of the head (or, in `body`, at a body chunk).
    bool stopped = false;
    bool too_large = false;  // by the declared length
    LimitedBody body;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* response = static_cast<Response*>(user);
    std::string_view line(data, size * count);
    // A status line opens a new block, so headers gathered from a 1xx interim response are
    // dropped.
    if (header_line_starts_with(line, "HTTP/")) {
        response->location.reset();
        response->content_type.reset();
    } else if (header_line_starts_with(line, "location:")) {
        if (!response->location) response->location = header_line_value(line);
    } else if (header_line_starts_with(line, "content-type:")) {
        if (!response->content_type) response->content_type = header_line_value(line);
    } else if (is_end_of_head(line)) {
        // Read at the blank line that ends a head, when libcurl has this block's code.
        curl_easy_getinfo(response->handle, CURLINFO_RESPONSE_CODE, &response->status);
        if (response->status >= 100 && response->status <= 199) return size * count;  // the final head follows
        response->head_done = true;
        // Only a success has a body worth reading; a declared length over the limit is refused
        // before any of it arrives.
        curl_off_t length = -1;
        curl_easy_getinfo(response->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        bool success = response->status >= 200 && response->status <= 299;
        if (success && length >= 0 && static_cast<std::uint64_t>(length) > *response->body.max_bytes)
            response->too_large = true;
        if (!success || response->too_large) {
            response->stopped = true;
            // Answering a count other than the one given makes libcurl abort with an error;
            // stopped lets request_once tell this deliberate end from a real failure. A 301 stops
            // here with its Location already kept and no body read.
            return 0;
        }
    }
    return size * count;
}

// libcurl asks before it looks a host up itself. The pin answers every name host, so a lookup
// means the pin missed (a cache key spelled differently): refuse rather than resolve unchecked.
// IP literal hosts come through here too and need no lookup.
int on_resolver_start(void*, void*, void* user) {
    auto* guard = static_cast<HopGuard*>(user);
    // A nonzero answer makes libcurl abandon the lookup; a literal IP host is let through, since
    // on_open_socket still checks its address.
    if (guard->host_is_literal) return 0;
    guard->own_lookup_refused = true;
    return 1;
}

std::optional<SocketAddress> socket_address_of(const curl_sockaddr* address) {
    SocketAddress out;
    // Each family is copied out of the generic storage into its own struct, taking 4 address bytes
    // for IPv4 and 16 for IPv6, with the port turned from network to host order; any other family
    // answers none and is refused.
    if (address->family == AF_INET) {
        sockaddr_in v4;
        std::memcpy(&v4, &address->addr, sizeof v4);
        std::memcpy(out.ip.bytes.data(), &v4.sin_addr, 4);
        out.port = ntohs(v4.sin_port);
        return out;
    }
    if (address->family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &address->addr, sizeof v6);
        out.ip.v6 = true;
        std::memcpy(out.ip.bytes.data(), &v6.sin6_addr, 16);
        out.port = ntohs(v6.sin6_port);
        return out;
    }
    return std::nullopt;
}

// The last word on where a connection goes: only to an address this hop checked.
curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* guard = static_cast<HopGuard*>(user);
    auto target = socket_address_of(address);
    // Address and port must both match one checked entry, so a checked address on another port is
    // refused.
    bool allowed = target && std::any_of(guard->allowed.begin(), guard->allowed.end(), [&](const SocketAddress& a) {
                       return a.ip == target->ip && a.port == target->port;
                   });
    if (!allowed) {
        guard->socket_refused = true;
        return CURL_SOCKET_BAD;
    }
    // SOCK_CLOEXEC keeps the socket from being inherited by a child process.
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// "host:port:addr1,addr2" entries that answer the host name with exactly the checked addresses.
// A host written with a trailing dot gets a second entry without it, for either spelling of the
// client's cache key.
std::vector<std::string> pin_entries(const std::string& host, std::uint16_t port, const std::vector<SocketAddress>& addresses) {
    std::string list;
    for (const auto& address : addresses) {
        if (!list.empty()) list += ',';
        list += address.ip.v6 ? "[" + ip_text(address.ip) + "]" : ip_text(address.ip);
    }
    std::vector<std::string> entries{host + ":" + std::to_string(port) + ":" + list};
    if (host.size() > 1 && host.back() == '.')
        entries.push_back(host.substr(0, host.size() - 1) + ":" + std::to_string(port) + ":" + list);
    return entries;
}

struct HopResult {
    long status = 0;
    std::optional<std::string> location;
    std::optional<std::string> content_type;
    std::string body;
};

Result<HopResult> request_once(const url::Url& address, const std::string& host, std::uint16_t port,
                               std::vector<SocketAddress> addresses, milliseconds remaining, std::size_t max_bytes,
                               const CaptureHooks& hooks) {
    init_curl_once();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) return fail(curl_error_description(CURLE_FAILED_INIT, {}));
    CURL* curl = handle.get();

    Response response;
    response.handle = curl;
    response.body.max_bytes = max_bytes;
    response.guard.host_is_literal = parse_ip_literal(host).has_value();
    response.guard.allowed = addresses;

    curl_slist* raw_pins = nullptr;
    // A literal host gets no pin; its address reaches on_open_socket's check directly.
    if (!response.guard.host_is_literal)
        for (const auto& entry : pin_entries(host, port, addresses)) raw_pins = curl_slist_append(raw_pins, entry.c_str());
    std::unique_ptr<curl_slist, SlistDeleter> pins(raw_pins);
    std::unique_ptr<curl_slist, SlistDeleter> headers(curl_slist_append(nullptr, kAccept));

    // The checked URL's own serialisation: what was checked is what is fetched.
    std::string target = address.href(true);
    char error_buffer[CURL_ERROR_SIZE] = {};
    // The connect limit is the smaller of 8 seconds and the time left: 5,000 ms left gives 5,000,
    // while 20,000 ms left gives 8,000.
    long connect_ms = std::min<long>(std::chrono::duration_cast<milliseconds>(kMaxConnectTime).count(), remaining.count());

    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // capture_product_page handles redirects itself, so every new host is checked and resolved
    // again.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy, whatever http_proxy, https_proxy or ALL_PROXY say: a proxy would reach anything.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // The pins answer libcurl's lookups, and the two callbacks set next refuse any lookup of its
    // own and any socket to an address outside allowed.
    curl_easy_setopt(curl, CURLOPT_RESOLVE, pins.get());
    curl_easy_setopt(curl, CURLOPT_RESOLVER_START_FUNCTION, on_resolver_start);
    curl_easy_setopt(curl, CURLOPT_RESOLVER_START_DATA, &response.guard);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &response.guard);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    // The whole hop, body included, must finish within what is left of the capture's time.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining.count()));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!hooks.ca_roots_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, hooks.ca_roots_file.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // Stops libcurl from using signals for its timeouts, which it needs when transfers run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_limited_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);

    CURLcode code = curl_easy_perform(curl);
    // Checked before the result code, because a size refusal also ends the transfer with an error
    // code.
    if (response.too_large || response.body.over_limit) return fail(kTooLarge);
    if (code != CURLE_OK && !response.stopped) {
        std::string description = curl_error_description(code, error_buffer);
        // Before any head arrived, the failure is one of reaching the site, hence the prefix;
        // after it, libcurl's description stands alone.
        if (!response.head_done) return fail("Could not retrieve this website from your computer: " + description);
        return fail(std::move(description));
    }
    // A deliberately stopped hop still answers, with its status and headers and no body;
    // capture_product_page decides what a non-success means.
    return HopResult{response.status, std::move(response.location), std::move(response.content_type),
                     std::move(response.body.bytes)};
}

Error status_refusal(long status) {
    // The three common refusals get their own advice; every other status is named by its number.
    if (status == 429) return fail("This website is rate-limiting requests. Try again later or enter details manually.");
    if (status == 404) return fail("This page was not found. Check the URL or enter details manually.");
    if (status == 403)
        return fail("This website restricts automated imports from this connection. Enter details manually to "
                    "continue; photos can be added later.");
    return fail("The website returned HTTP " + std::to_string(status) + ". Try again later or enter details manually.");
}

milliseconds remaining_until(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // Clamped at zero, so a deadline already passed reads as no time left rather than a negative
    // span.
    return left.count() > 0 ? left : milliseconds(0);
}

}  // namespace

const CaptureHooks& shipped_capture_hooks() {
    // Built once on first use and shared by every capture; the empty CA file name leaves libcurl's
    // default roots in place.
    static const CaptureHooks hooks{resolve_host_addresses, is_public_ip, {}};
    return hooks;
}

Result<CapturedResource> capture_product_page(TaskPool& lookups, std::string_view url, std::size_t max_bytes,
                                              const CaptureHooks& hooks) {
    url::Url current = TRY(check_public_web_url(url));
    // One deadline covers every lookup and request of all hops together.
    const Clock::time_point deadline = Clock::now() + kCaptureTime;

    for (int requests = 0;; ++requests) {
        if (requests == kMaxRequests) return fail("The website redirected too many times. Enter details manually.");

        std::string host = current.hostname();
        while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.erase(0, 1);
        while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.pop_back();
        std::uint16_t port = *current.port_or_default();

        auto addresses = TRY(lookup_until(lookups, hooks, host, port, deadline));
        // Every address must pass, not just one: a name that also resolves to a refused address is
        // refused whole, and an empty answer fails too.
        if (addresses.empty() ||
            !std::all_of(addresses.begin(), addresses.end(), [&](const SocketAddress& a) { return hooks.allows(a.ip); }))
            return fail("Only public website addresses can be imported.");

        auto remaining = remaining_until(deadline);
        // The lookup may have used all the time; libcurl would read a timeout of 0 as no limit at
        // all, so the capture stops here instead.
        if (remaining.count() == 0) return fail("The website took too long to respond.");

        auto hop = TRY(request_once(current, host, port, std::move(addresses), remaining, max_bytes, hooks));
        if (hop.status >= 300 && hop.status <= 399) {
            auto location = header_value_text(hop.location);
            if (!location) return fail("The website returned a redirect without a destination.");
            // The Location is resolved against the current URL, so a relative "/item/2" keeps the
            // current scheme and host; the result is checked again as a public web URL before the
            // next hop resolves it.
            auto resolved = url::parse(*location, &current);
            if (!resolved) return fail("The website returned an invalid redirect.");
            current = TRY(check_public_web_url(resolved->href()));
            continue;
        }
        if (hop.status < 200 || hop.status > 299) return status_refusal(hop.status);
        // The final URL after any redirects is answered, and a missing Content-Type becomes an
        // empty string.
        return CapturedResource{current.href(), header_value_text(hop.content_type).value_or(""), std::move(hop.body)};
    }
}

}  // namespace kelvaro::products
