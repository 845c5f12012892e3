// The guarded capture of a product page or picture on the web: the program's only fetch of an
// address the user gave. It reaches only public addresses (SSRF guard): http or https on port
// 80 or 443 without credentials; each hop's host resolved once and every address checked; the
// connection pinned to exactly those addresses (the URL keeps its host name, so SNI and the
// certificate check stay); never a proxy; redirects never followed by the client but checked
// and pinned again as new hops, at most four requests; one 25-second deadline over everything;
// a byte limit on the body. The client gets only the serialisation of the checked URL, never
// the typed text.
//
// Blocking: run it from a task. The name lookup runs on `lookups` and is abandoned at the
// deadline (its late result is dropped). Thread-safe; captures share nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "products/capture/capture_hooks.h"
#include "util/result.h"
#include "util/task_pool.h"

namespace kelvaro::products {

struct CapturedResource {
    std::string final_url;     // the last request's address, serialised
    std::string content_type;  // the final response's Content-Type as sent, or "" (see header_text.h)
    std::string body;          // at most max_bytes bytes, as received
};

// Errors: the exact texts of the guard, the site's status, the limits, or the client.
Result<CapturedResource> capture_product_page(TaskPool& lookups, std::string_view url, std::size_t max_bytes,
                                              const CaptureHooks& hooks = shipped_capture_hooks());

}  // namespace kelvaro::products
