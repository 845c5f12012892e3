// verify_local_file: whether a stored file the page holds the path of is still there, inside the
// signed-in account's folder, and its size; it never reads the file. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

struct LocalFileCheck {
    bool exists = false;  // a regular file
    std::uint64_t size = 0;
};

Result<LocalFileCheck> verify_local_file(const App& app, const std::string& path);

}  // namespace kelvaro
