/*
 * Encodes the built-in window icon PNG bytes as a PNG data URL for document headers.
 */
#include "documents/brand.h"

#include "config/embedded_frontend.h"
#include "util/image/data_url.h"

namespace kelvaro::documents {

std::string logo_data_url() {
    auto png = config::window_icon_png();
    return image::data_url("image/png", std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace kelvaro::documents
