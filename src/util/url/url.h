// URLs as the WHATWG URL Standard defines them (section 4 "URLs"): the URL record, the basic
// URL parser (without encoding override or state override) and the URL serializer, with the
// getters of the URL class named as there. The program uses it to check links before handing
// them to the desktop, to check addresses of the service and of product pages, and to resolve
// redirects. Node's URL is the reference our tests compare with; where Node 20 departs from the
// Standard's steps (".." against a non-special base URL) this follows the Standard.
// Thread-safe, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/url/host.h"

namespace kelvaro::url {

struct Url {
    std::string scheme;  // lower-case, without ":"
    std::string username;
    std::string password;
    std::optional<Host> host;  // none for URLs like "mailto:x" or "foo:/a"
    std::optional<std::uint16_t> port;  // none when absent or the scheme's default
    // Either a list of segments ("/a/b" is {"a", "b"}) or, for URLs like "mailto:x", one opaque
    // path text.
    std::vector<std::string> path;
    bool has_opaque_path = false;
    std::string opaque_path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    // The URL serializer; "href" of the URL class.
    std::string href(bool exclude_fragment = false) const;
    // "protocol": the scheme and ":".
    std::string protocol() const { return scheme + ":"; }
    // "hostname": the serialized host ("[::1]" for IPv6), or "".
    std::string hostname() const { return host ? host->text : std::string(); }
    // "host": hostname, then ":" and the port when there is one.
    std::string host_and_port() const;
    // "port": the explicit non-default port as text, or "".
    std::string port_text() const { return port ? std::to_string(*port) : std::string(); }
    // The explicit port, else the scheme's default (none for schemes without one).
    std::optional<std::uint16_t> port_or_default() const;
    std::string pathname() const;
    std::string search() const { return query && !query->empty() ? "?" + *query : std::string(); }
    std::string hash() const { return fragment && !fragment->empty() ? "#" + *fragment : std::string(); }
};

// The default port of a special scheme (http 80, https 443, ws 80, wss 443, ftp 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// The basic URL parser. Without a base the input must be an absolute URL; with one, relative
// references resolve against it. Fails with the name of the validation error that made the
// Standard return failure ("missing-scheme-non-relative-URL", "host-missing", ...).
Result<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace kelvaro::url
