/*
 * Turns a host and port into socket addresses. An IP literal is used directly; any other name goes
 * through getaddrinfo, whose IPv4 and IPv6 entries are copied out in the resolver's order with the
 * caller's port.
 */
#include "products/capture/resolve.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace kelvaro::products {

Result<std::vector<SocketAddress>> resolve_host_addresses(const std::string& host, std::uint16_t port) {
    if (auto literal = parse_ip_literal(host)) return std::vector<SocketAddress>{{*literal, port}};

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket type
    addrinfo* raw = nullptr;
    // No service name is given, so the port never comes from the resolver; every result takes the
    // caller's port instead.
    int code = getaddrinfo(host.c_str(), nullptr, &hints, &raw);
    if (code != 0) return fail(gai_strerror(code));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(raw, freeaddrinfo);

    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        SocketAddress address;
        address.port = port;
        if (entry->ai_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            std::memcpy(address.ip.bytes.data(), &v4->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
            address.ip.v6 = true;
            std::memcpy(address.ip.bytes.data(), &v6->sin6_addr, 16);
        } else {
            // Entries of other families are skipped, so a lookup with neither family can return an
            // empty vector without an error.
            continue;
        }
        addresses.push_back(address);
    }
    return addresses;
}

}  // namespace kelvaro::products
