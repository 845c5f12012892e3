// Name lookup for the product-page capture: an IP literal stands for itself; any other host is
// asked of the operating system's resolver, every address it gives in its order. Blocking (the
// resolver may hang): the capture runs it on a worker it can abandon. Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "products/capture/public_address.h"
#include "util/result.h"

namespace kelvaro::products {

struct SocketAddress {
    IpAddress ip;
    std::uint16_t port = 0;
};

// Errors: the resolver's own text.
Result<std::vector<SocketAddress>> resolve_host_addresses(const std::string& host, std::uint16_t port);

}  // namespace kelvaro::products
