/*
 * Implements the basic URL parser as a state machine over the input's bytes, along with the URL
 * serializer and the getters of Url. parse trims and repairs the input, then moves a pointer
 * through it. Each state consumes the byte, switches to another state, or steps the pointer back
 * so that the next state reads the same byte again. The loop ends once a state has seen eof. Small
 * helpers carry the "?"/"#" steps, the end-of-authority test, dot segments and Windows drive
 * letters, and host text goes to parse_host. href rebuilds the text from the fields the parser
 * fills.
 */
#include "util/url/url.h"

#include "util/text/ascii.h"
#include "util/url/percent_encode.h"
#include "util/text/utf8.h"

namespace kelvaro::url {

namespace {

// The at lambda returns this value for any pointer outside the input, so states test c against eof
// as if it were one more byte. The value -1 never equals an unsigned byte.
constexpr int eof = -1;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
char ascii_lower(int c) { return text::ascii_lower(static_cast<char>(c)); }

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) { return text::ascii_equal_ignoring_case(a, b); }

// Section 4.2: "." and "%2e" (any case) are single-dot segments; ".." and its encoded forms
// are double-dot segments.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }
bool is_double_dot_segment(std::string_view s) {
    // The comparison ignores ASCII case, so ".%2E" and "%2e%2E" are double-dot segments while
    // "%2e%2" is neither.
    return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
           equals_ignoring_ascii_case(s, "%2e%2e");
}

// Section 4.2: a Windows drive letter is an ASCII letter and ":" or "|"; a normalized one
// has ":".
bool is_windows_drive_letter(std::string_view s) {
    // The cast keeps a byte above 0x7F from reaching is_ascii_alpha as a negative int.
    return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }
bool starts_with_windows_drive_letter(std::string_view s) {
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    // The drive letter must be the whole text or be followed by "/", "\", "?" or "#". So "C:" and
    // "C:/x" qualify, and "C:x" does not.
    return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// Section 4.1 "shorten a URL's path".
void shorten_path(Url& url) {
    // A file URL whose only segment is a drive letter such as "C:" keeps it, so ".." cannot climb
    // above the drive. An empty path stays empty.
    if (url.scheme == "file" && url.path.size() == 1 && is_normalized_windows_drive_letter(url.path[0])) return;
    if (!url.path.empty()) url.path.pop_back();
}

// Covers bytes 0x00 to 0x20, which are the C0 controls and space that input preparation trims.
bool is_c0_control_or_space(unsigned char c) { return c <= 0x20; }

enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// The "?" and "#" steps shared by the relative, file, path start, path and opaque path states:
// "?" starts an empty query, "#" an empty fragment. False when c is neither.
bool enter_query_or_fragment(int c, Url& url, State& state) {
    if (c == '?') {
        url.query = "";
        state = State::query;
        return true;
    }
    if (c == '#') {
        url.fragment = "";
        state = State::fragment;
        return true;
    }
    return false;
}

// The end-of-authority test of the authority, host and port states: EOF, "/", "?", "#", or "\\"
// in a special URL.
bool ends_authority(int c, const Url& url) {
    return c == eof || c == '/' || c == '?' || c == '#' || (url.is_special() && c == '\\');
}

// "Set url's username to base's username, url's password to base's password, url's host to
// base's host, url's port to base's port" (relative and relative slash states).
void copy_credentials_host_port(Url& url, const Url& base) {
    url.username = base.username;
    url.password = base.password;
    url.host = base.host;
    url.port = base.port;
}

Result<Host> host_of(std::string_view buffer, bool special) {
    auto host = TRY(parse_host(buffer, !special));
    if (host.text.empty()) host.kind = HostKind::empty;
    return host;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
    return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" || scheme == "ws" ||
           scheme == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

// With no host the result is "", even when a port is set.
std::string Url::host_and_port() const {
    if (!host) return {};
    return port ? host->text + ":" + std::to_string(*port) : host->text;
}

std::optional<std::uint16_t> Url::port_or_default() const { return port ? port : default_port(scheme); }

std::string Url::pathname() const {
    // The URL path serializer (section 4.5).
    if (has_opaque_path) return opaque_path;
    std::string out;
    // Each segment gets a leading "/", so {"a", ""} gives "/a/" and an empty path gives "".
    for (const auto& segment : path) out += "/" + segment;
    return out;
}

std::string Url::href(bool exclude_fragment) const {
    // The URL serializer (section 4.5), steps numbered as there.
    // 1. The scheme and ":".
    std::string out = scheme + ":";
    // 2. "//", user information and host when there is a host.
    if (host) {
        out += "//";
        // An empty username with a password still writes the colon and "@", as in ":pw@host".
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += host->text;
        if (port) out += ":" + std::to_string(*port);
    }
    // 3. "/." keeps a path that begins with an empty segment from reading as a host.
    if (!host && !has_opaque_path && path.size() > 1 && path[0].empty()) out += "/.";
    // 4-6. Path, query, fragment.
    out += pathname();
    if (query) out += "?" + *query;
    if (!exclude_fragment && fragment) out += "#" + *fragment;
    return out;
}

Result<Url> parse(std::string_view raw_input, const Url* base) {
    // The basic URL parser (section 4.4), without encoding or state override; steps and states
    // are named as there. Bytes stand in for code points: every test below is on ASCII.
    Url url;
    // Input preparation: 1. drop leading and trailing C0 controls and spaces; 2. remove tabs and
    // newlines. Ill-formed UTF-8 counts as U+FFFD, as for a string from the page.
    std::string_view trimmed = raw_input;
    while (!trimmed.empty() && is_c0_control_or_space(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
    while (!trimmed.empty() && is_c0_control_or_space(static_cast<unsigned char>(trimmed.back()))) trimmed.remove_suffix(1);
    std::string input;
    for (char c : text::utf8_repair(trimmed))
        if (c != '\t' && c != '\n' && c != '\r') input += c;

    State state = State::scheme_start;
    std::string buffer;
    // These values are shared across states. at_sign_seen and password_token_seen track user
    // information, and inside_brackets keeps a ":" inside an IPv6 literal from starting the port.
    // port_digits_seen and port_value build the port.
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    bool port_digits_seen = false;
    std::uint32_t port_value = 0;
    const auto size = static_cast<std::ptrdiff_t>(input.size());
    // The pointer is signed because states step it back to -1 through --pointer or pointer = -1,
    // so the increment at the loop's end lands on 0.
    std::ptrdiff_t pointer = 0;

    auto at = [&](std::ptrdiff_t i) -> int {
        return i >= 0 && i < size ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : eof;
    };
    // Gives the text after c, so remaining().starts_with tests the byte after the current one.
    auto remaining = [&]() -> std::string_view {
        return pointer + 1 < size ? std::string_view(input).substr(static_cast<std::size_t>(pointer + 1))
                                  : std::string_view();
    };
    auto from_pointer = [&]() -> std::string_view {
        return pointer < size ? std::string_view(input).substr(static_cast<std::size_t>(pointer)) : std::string_view();
    };

    // Each pass runs one state on c. The last pass has c == eof with pointer == size, unless that
    // state steps the pointer back.
    for (;;) {
        const int c = at(pointer);
        switch (state) {
        case State::scheme_start:
            if (is_ascii_alpha(c)) {
                buffer += ascii_lower(c);
                state = State::scheme;
            } else {
                state = State::no_scheme;
                // Stepping back lets no_scheme read this same first byte.
                --pointer;
            }
            break;

        case State::scheme:
            if (is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.') {
                buffer += ascii_lower(c);
            } else if (c == ':') {
                url.scheme = buffer;
                buffer.clear();
                // With an http base, "http:" leads to special_relative_or_authority so that
                // "http:foo" resolves against the base. "mailto:x" has no "/" after the ":" and
                // becomes an opaque path.
                if (url.scheme == "file") {
                    state = State::file;
                } else if (url.is_special() && base && base->scheme == url.scheme) {
                    state = State::special_relative_or_authority;
                } else if (url.is_special()) {
                    state = State::special_authority_slashes;
                } else if (remaining().starts_with('/')) {
                    state = State::path_or_authority;
                    // Skips the "/" just tested, so path_or_authority reads the byte after it.
                    ++pointer;
                } else {
                    url.has_opaque_path = true;
                    state = State::opaque_path;
                }
            } else {
                // No scheme after all: start over from the first code point.
                buffer.clear();
                state = State::no_scheme;
                // Setting -1 makes the increment after the switch restart at 0. For example,
                // "a/b", read as a scheme up to "/", is read again as a relative reference.
                pointer = -1;
            }
            break;

        case State::no_scheme:
            // Without a base only absolute URLs parse. A base with an opaque path, such as
            // "mailto:x", accepts only a reference that starts with "#", like "#y".
            if (!base || (base->has_opaque_path && c != '#')) return fail("missing-scheme-non-relative-URL");
            if (base->has_opaque_path && c == '#') {
                url.scheme = base->scheme;
                url.has_opaque_path = true;
                url.opaque_path = base->opaque_path;
                url.query = base->query;
                url.fragment = "";
                state = State::fragment;
            } else if (base->scheme != "file") {
                state = State::relative;
                --pointer;
            } else {
                state = State::file;
                --pointer;
            }
            break;

        case State::special_relative_or_authority:
            // Only "//" skips to the authority, as with "//h/x" against an http base. Anything
            // else, including a single "/", is treated as relative.
            if (c == '/' && remaining().starts_with('/')) {
                state = State::special_authority_ignore_slashes;
                ++pointer;
            } else {
                state = State::relative;
                --pointer;
            }
            break;

        case State::path_or_authority:
            if (c == '/') {
                state = State::authority;
            } else {
                state = State::path;
                --pointer;
            }
            break;

        case State::relative:
            // From here on the scheme is the base's. The other fields are copied only when the
            // reference does not start with a slash.
            url.scheme = base->scheme;
            if (c == '/' || (url.is_special() && c == '\\')) {
                state = State::relative_slash;
            } else {
                copy_credentials_host_port(url, *base);
                url.path = base->path;
                url.query = base->query;
                // At eof the result is the base with its query and without its fragment. A "?" or
                // "#" replaces only that part. Any other byte starts a path in the base's
                // directory: "c" against "/a/b" gives "/a/c", because shorten_path drops "b".
                if (!enter_query_or_fragment(c, url, state) && c != eof) {
                    url.query.reset();
                    shorten_path(url);
                    state = State::path;
                    --pointer;
                }
            }
            break;

        case State::relative_slash:
            if (url.is_special() && (c == '/' || c == '\\')) {
                state = State::special_authority_ignore_slashes;
            } else if (c == '/') {
                state = State::authority;
            } else {
                copy_credentials_host_port(url, *base);
                state = State::path;
                --pointer;
            }
            break;

        case State::special_authority_slashes:
            state = State::special_authority_ignore_slashes;
            // When "//" follows, this moves past both slashes. Otherwise it steps back, so missing
            // slashes are tolerated, as in "http:h".
            if (c == '/' && remaining().starts_with('/'))
                ++pointer;
            else
                --pointer;
            break;

        case State::special_authority_ignore_slashes:
            if (c != '/' && c != '\\') {
                state = State::authority;
                --pointer;
            }
            break;

        case State::authority:
            if (c == '@') {
                // A second "@" shows that the first belonged to the user information, so it is put
                // back encoded ahead of the buffer. Thus "a@b@h" gives username "a%40b".
                if (at_sign_seen) buffer = "%40" + buffer;
                at_sign_seen = true;
                for (char b : buffer) {
                    // Only the first ":" separates username from password. Later colons are
                    // percent-encoded into the password as "%3A".
                    if (b == ':' && !password_token_seen) {
                        password_token_seen = true;
                        continue;
                    }
                    append_percent_encoded(password_token_seen ? url.password : url.username,
                                           static_cast<unsigned char>(b), EncodeSet::userinfo);
                }
                buffer.clear();
            } else if (ends_authority(c, url)) {
                if (at_sign_seen && buffer.empty()) return fail("host-missing");
                pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                buffer.clear();
                state = State::host;
            } else {
                buffer += static_cast<char>(c);
            }
            break;

        case State::host:
            if (c == ':' && !inside_brackets) {
                if (buffer.empty()) return fail("host-missing");
                // A ":" outside brackets ends the host, while "[::1]:8080" keeps the inner colons
                // in the buffer.
                url.host = TRY(host_of(buffer, url.is_special()));
                buffer.clear();
                state = State::port;
            } else if (ends_authority(c, url)) {
                --pointer;
                if (url.is_special() && buffer.empty()) return fail("host-missing");
                url.host = TRY(host_of(buffer, url.is_special()));
                buffer.clear();
                state = State::path_start;
            } else {
                if (c == '[') inside_brackets = true;
                if (c == ']') inside_brackets = false;
                buffer += static_cast<char>(c);
            }
            break;

        case State::port:
            if (is_ascii_digit(c)) {
                // Leading zeros are allowed, so the value is bounded, not the length. A value
                // only grows, so failing at once equals failing when the port ends.
                port_digits_seen = true;
                port_value = port_value * 10 + static_cast<std::uint32_t>(c - '0');
                if (port_value > 65535) return fail("port-out-of-range");
            } else if (ends_authority(c, url)) {
                if (port_digits_seen) {
                    auto port = static_cast<std::uint16_t>(port_value);
                    if (default_port(url.scheme) == port)
                        url.port.reset();
                    else
                        url.port = port;
                }
                state = State::path_start;
                --pointer;
            } else {
                return fail("port-invalid");
            }
            break;

        case State::file:
            // An empty host is set on every pass here; a file base's host may replace it below.
            url.scheme = "file";
            url.host = Host{HostKind::empty, ""};
            if (c == '/' || c == '\\') {
                state = State::file_slash;
            } else if (base && base->scheme == "file") {
                url.host = base->host;
                url.path = base->path;
                url.query = base->query;
                if (!enter_query_or_fragment(c, url, state) && c != eof) {
                    url.query.reset();
                    if (!starts_with_windows_drive_letter(from_pointer()))
                        shorten_path(url);
                    else
                        url.path.clear();
                    state = State::path;
                    --pointer;
                }
            } else {
                state = State::path;
                --pointer;
            }
            break;

        case State::file_slash:
            if (c == '/' || c == '\\') {
                state = State::file_host;
            } else {
                if (base && base->scheme == "file") {
                    url.host = base->host;
                    if (!starts_with_windows_drive_letter(from_pointer()) && !base->path.empty() &&
                        is_normalized_windows_drive_letter(base->path[0]))
                        url.path.push_back(base->path[0]);
                }
                state = State::path;
                --pointer;
            }
            break;

        case State::file_host:
            if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                --pointer;
                if (is_windows_drive_letter(buffer)) {
                    // The drive-letter quirk: the buffer is kept and becomes the first segment.
                    state = State::path;
                } else if (buffer.empty()) {
                    url.host = Host{HostKind::empty, ""};
                    state = State::path_start;
                } else {
                    auto host = TRY(host_of(buffer, true));
                    if (host.text == "localhost") host = Host{HostKind::empty, ""};
                    url.host = host;
                    buffer.clear();
                    state = State::path_start;
                }
            } else {
                buffer += static_cast<char>(c);
            }
            break;

        case State::path_start:
            if (url.is_special()) {
                state = State::path;
                // Consumes a leading "/" or "\" for special URLs, because the path state would
                // otherwise push an empty first segment.
                if (c != '/' && c != '\\') --pointer;
            } else if (!enter_query_or_fragment(c, url, state) && c != eof) {
                state = State::path;
                if (c != '/') --pointer;
            }
            break;

        case State::path: {
            // A segment ends at a slash, "?", "#" or eof. The buffer already holds it
            // percent-encoded, which is why the dot tests accept "%2e".
            bool slash = c == '/' || (url.is_special() && c == '\\');
            if (c == eof || slash || c == '?' || c == '#') {
                if (is_double_dot_segment(buffer)) {
                    shorten_path(url);
                    // A ".." or "." at the end, as in "/a/b/..", leaves a trailing empty segment,
                    // giving "/a/" rather than "/a".
                    if (!slash) url.path.emplace_back();
                } else if (is_single_dot_segment(buffer) && !slash) {
                    url.path.emplace_back();
                } else if (!is_single_dot_segment(buffer)) {
                    if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
                    url.path.push_back(buffer);
                }
                buffer.clear();
                enter_query_or_fragment(c, url, state);
            } else {
                append_percent_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
            }
            break;
        }

        case State::opaque_path:
            if (!enter_query_or_fragment(c, url, state) && c != eof)
                append_percent_encoded(url.opaque_path, static_cast<unsigned char>(c), EncodeSet::c0_control);
            break;

        case State::query:
            if (c == '#' || c == eof) {
                *url.query += percent_encode(buffer, url.is_special() ? EncodeSet::special_query : EncodeSet::query);
                buffer.clear();
                if (c == '#') {
                    url.fragment = "";
                    state = State::fragment;
                }
            } else {
                buffer += static_cast<char>(c);
            }
            break;

        case State::fragment:
            // Nothing is appended at eof, so a trailing "#" leaves an empty fragment that href
            // still writes.
            if (c != eof) append_percent_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
            break;
        }
        // The loop stops once a state has run on eof. A state that steps the pointer back at eof
        // makes the loop run one more state.
        if (pointer >= size) break;
        ++pointer;
    }
    return url;
}

}  // namespace kelvaro::url
