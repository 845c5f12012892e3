// What a product-page capture asks of the world outside it: where names resolve, which
// addresses count as allowed, and which TLS roots are trusted. The shipped program uses only
// shipped_capture_hooks(): the system's resolver, is_public_ip and the system's roots; nothing
// it reads (environment, configuration, IPC arguments) can change that. Tests and benchmarks
// build other values in their own code, to reach servers on this machine; everything else
// about a capture (pinning, proxy refusal, re-checks, limits, time-outs) stays as shipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "products/capture/public_address.h"
#include "products/capture/resolve.h"
#include "util/result.h"

namespace kelvaro::products {

struct CaptureHooks {
    // Called on a worker that the capture abandons at its deadline: must own what it uses.
    std::function<Result<std::vector<SocketAddress>>(const std::string& host, std::uint16_t port)> resolve;
    std::function<bool(const IpAddress&)> allows;
    // A PEM file of the roots to trust instead of the system's; empty for the system's.
    std::string ca_roots_file;
};

const CaptureHooks& shipped_capture_hooks();

}  // namespace kelvaro::products
