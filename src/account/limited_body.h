// A reply body read up to a limit, as the HTTP client's write callback fills it: each piece is
// appended, or the transfer is ended at the first piece that would take the body past the limit
// (the body then holds what came before that piece). Used by the service exchange and the
// product-page capture. One body per transfer; no locking.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kelvaro {

struct LimitedBody {
    std::optional<std::size_t> max_bytes;  // none: no limit
    std::string bytes;
    bool over_limit = false;  // the transfer was ended here on purpose
};

// The client's write callback (curl's CURLOPT_WRITEFUNCTION) with a LimitedBody* as its data:
// answers the piece's length to go on, 0 to end the transfer.
std::size_t write_limited_body(char* data, std::size_t size, std::size_t count, void* body);

}  // namespace kelvaro
