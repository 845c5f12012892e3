// Which network addresses the product-page capture may connect to: public unicast addresses
// only. Loopback, private, shared, link-local (the cloud metadata address among them),
// multicast, broadcast, unspecified, documentation and benchmarking blocks are refused, and on
// IPv6 everything outside 2000::/3, so IPv4-mapped and NAT64 forms cannot smuggle an IPv4
// address past the IPv4 rules. Thread-safe, no state.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::products {

struct IpAddress {
    bool v6 = false;
    // Network byte order; an IPv4 address uses the first four bytes.
    std::array<std::uint8_t, 16> bytes{};

    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// An IPv4 address in dotted decimal or an IPv6 address without brackets (inet_pton's forms).
std::optional<IpAddress> parse_ip_literal(std::string_view text);
std::string ip_text(const IpAddress& address);  // IPv6 without brackets

bool is_public_ip(const IpAddress& address);

}  // namespace kelvaro::products
