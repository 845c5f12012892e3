/*
 * Derives facts about the host from the API base URL. url_host is a plain textual cut of the URL's
 * authority, used when the URL parser fails or finds no host. is_loopback_http_url combines
 * url_host with an IPv4 parse to decide whether plain http is allowed.
 */
#include "account/service_host.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "util/text/ascii.h"
#include "util/url/url.h"

namespace kelvaro {

namespace {

using text::ascii_lower;

}  // namespace

std::string url_host(std::string_view url) {
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme_end + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return {};
        return ascii_lower(authority.substr(0, close + 1));
    }
    return ascii_lower(authority.substr(0, authority.find(':')));
}

std::string service_web_host(const App& app) {
    // The URL parser's host is the form a checked address is compared in (lower case, IDNA).
    if (auto parsed = url::parse(app.api_base_url); parsed && parsed->host) return parsed->hostname();
    return url_host(app.api_base_url);
}

bool is_loopback_http_url(std::string_view url) {
    // The scheme is compared without regard to case; text shorter than seven characters fails.
    if (ascii_lower(url.substr(0, 7)) != "http://") return false;
    std::string host = url_host(url);
    if (host == "localhost" || host == "[::1]") return true;
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

}  // namespace kelvaro
