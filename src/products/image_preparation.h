// A picked product photo made ready for preview and upload. JPEG, PNG and WebP go as they are;
// AVIF and SVG are converted to PNG by the service and the PNG is kept in the account's
// conversion cache, keyed by the source's content and name, so one file is converted once.
// Blocking (files and a service call): run from a task.
#pragma once

#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::products {

struct PreparedImage {
    std::string path;  // the file to upload: the source, or the converted PNG
    std::string name;  // the source's file name
    std::string data_url;
    bool converted = false;
};

Result<PreparedImage> prepare_product_upload_image(const App& app, const std::string& source_path);

}  // namespace kelvaro::products
