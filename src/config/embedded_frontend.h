// The page build of this program, embedded: the file table and the window icon (a 256 x 256
// PNG). Generated at build time from the page's build output; read-only, thread-safe.
#pragma once

#include <span>

#include "config/file_table.h"

namespace kelvaro::config {

FileTable embedded_frontend();

std::span<const unsigned char> window_icon_png();

}  // namespace kelvaro::config
