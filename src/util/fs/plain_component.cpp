#include "util/fs/plain_component.h"

namespace kelvaro::fs {

bool is_plain_component(std::string_view id) {
    if (id.empty() || id == "." || id == "..") return false;
    // A backslash is refused too: records travel between systems where it separates folders.
    return id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace kelvaro::fs
