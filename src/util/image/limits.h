// Pixel limits shared by the commands that decode user images.
#pragma once

#include <cstdint>

namespace kelvaro::image {

// Reference images: 512 MiB of decoded RGBA pixels, checked from the header before any pixel
// memory is taken.
inline constexpr std::uint64_t kReferenceMaxPixels = (std::uint64_t{512} << 20) / 4;

}  // namespace kelvaro::image
