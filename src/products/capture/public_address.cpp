/*
 * Parses and prints IP literals with inet_pton and inet_ntop, and decides whether an address is
 * public. IPv4 is folded into one host-order integer and tested against a table of prefix blocks.
 * IPv6 is tested on its leading bytes alone, so anything outside 2000::/3 fails before the
 * narrower blocks are looked at.
 */
#include "products/capture/public_address.h"

#include <arpa/inet.h>

namespace kelvaro::products {

namespace {

struct Block {
    std::uint32_t network;
    int prefix;
};

// IPv4 blocks that are not public (IANA special-purpose registry, RFC 6890 and successors).
constexpr Block kNonPublicV4[] = {
    {0x00000000, 8},   // 0.0.0.0/8 this network
    {0x0A000000, 8},   // 10.0.0.0/8 private
    {0x64400000, 10},  // 100.64.0.0/10 shared address space
    {0x7F000000, 8},   // 127.0.0.0/8 loopback
    {0xA9FE0000, 16},  // 169.254.0.0/16 link-local
    {0xAC100000, 12},  // 172.16.0.0/12 private
    {0xC0000000, 24},  // 192.0.0.0/24 protocol assignments
    {0xC0000200, 24},  // 192.0.2.0/24 documentation
    {0xC0A80000, 16},  // 192.168.0.0/16 private
    {0xC6120000, 15},  // 198.18.0.0/15 benchmarking
    {0xC6336400, 24},  // 198.51.100.0/24 documentation
    {0xCB007100, 24},  // 203.0.113.0/24 documentation
    {0xE0000000, 3},   // 224.0.0.0 and above: multicast, reserved, broadcast
};

bool is_public_v4(std::uint32_t address) {
    for (const auto& block : kNonPublicV4) {
        // A prefix of 12 gives a mask of 0xFFF00000; every table entry's prefix lies between 3 and
        // 24, so the shift stays below 32.
        std::uint32_t mask = ~std::uint32_t(0) << (32 - block.prefix);
        if ((address & mask) == block.network) return false;
    }
    return true;
}

bool is_public_v6(const std::array<std::uint8_t, 16>& b) {
    if ((b[0] & 0xE0) != 0x20) return false;                                    // outside 2000::/3
    // Masking with 0xFE keeps only the top seven bits of the third byte, so a b[2] of 0x00 or 0x01
    // falls in the block.
    if (b[0] == 0x20 && b[1] == 0x01 && (b[2] & 0xFE) == 0x00) return false;   // 2001::/23
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) return false;  // 2001:db8::/32
    return true;
}

}  // namespace

std::optional<IpAddress> parse_ip_literal(std::string_view text) {
    std::string terminated(text);
    IpAddress address;
    if (inet_pton(AF_INET, terminated.c_str(), address.bytes.data()) == 1) return address;
    address.v6 = true;
    if (inet_pton(AF_INET6, terminated.c_str(), address.bytes.data()) == 1) return address;
    return std::nullopt;
}

std::string ip_text(const IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text);
    return text;
}

bool is_public_ip(const IpAddress& address) {
    if (address.v6) return is_public_v6(address.bytes);
    const auto& b = address.bytes;
    return is_public_v4(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3]);
}

}  // namespace kelvaro::products
