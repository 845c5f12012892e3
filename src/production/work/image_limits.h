// The decoder's memory limit for reference images: 512 MiB of decoded RGBA pixels, checked from
// the header before any pixel memory is taken.
#pragma once

#include <cstdint>

namespace kelvaro::production_work {

inline constexpr std::uint64_t kReferenceMaxPixels = (std::uint64_t{512} << 20) / 4;

}  // namespace kelvaro::production_work
