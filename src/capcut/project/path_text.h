// Paths as the texts written into records, draft files, answers and tool command lines: the
// path's bytes with every ill-formed UTF-8 sequence replaced by U+FFFD. Thread-safe, no state.
#pragma once

#include <filesystem>
#include <string>

#include "util/url/utf8.h"

namespace kelvaro::capcut {

inline std::string path_text(const std::filesystem::path& path) { return url::utf8_repair(path.native()); }

}  // namespace kelvaro::capcut
