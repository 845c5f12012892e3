// The host parser of the WHATWG URL Standard (section 3.5 "Host parsing") with its serializer:
// domains (through UTS #46 domain-to-ASCII, done by libidn2), IPv4 and IPv6 addresses, opaque
// hosts of non-special schemes and the empty host. libidn2 is stricter than UTS #46 in a few
// corners (a label that begins or ends with "-", an ASCII symbol such as "$" beside non-ASCII
// letters, a label over 63 bytes): such hosts are refused. Thread-safe, no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.h"

namespace kelvaro::url {

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

struct Host {
    HostKind kind = HostKind::empty;
    // The host serializer's text: a domain or opaque host as parsed, an IPv4 address in dotted
    // decimal, an IPv6 address compressed and in brackets ("[::1]"), or "".
    std::string text;
};

// Parses the host part of a URL (percent-encoded bytes as they stand in the URL). `opaque` is
// true for non-special schemes. Fails with the name of the URL Standard's validation error.
Result<Host> parse_host(std::string_view input, bool opaque);

// Domain to ASCII (section 3.3) with beStrict false: ASCII lower-casing, UTS #46 mapping and
// Punycode for international labels. Fails for a domain the Standard refuses.
Result<std::string> domain_to_ascii(std::string_view domain);

// The address of an IPv4 host, and of an IPv6 host as eight 16-bit pieces.
Result<std::uint32_t> parse_ipv4(std::string_view input);
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);  // without brackets

}  // namespace kelvaro::url
