// The decoder's memory limit for reference images (shared with the documents' exports).
#pragma once

#include "util/image/limits.h"

namespace kelvaro::production_work {

using image::kReferenceMaxPixels;

}  // namespace kelvaro::production_work
