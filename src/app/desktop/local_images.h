// Images on this computer as data URLs for the page, which has no file access of its own:
// files the program keeps in the account's folder (the picked-image preview is
// util/image/upload_preview.h). It reads the whole file and writes nothing. Run on the
// calling thread; no state.
#pragma once

#include <string>

#include "command/app.h"
#include "util/image/upload_preview.h"
#include "util/result.h"

namespace kelvaro {

// A file inside the signed-in account's folder (after links are resolved), labelled by its
// extension: "png" image/png, "webp" image/webp, anything else image/jpeg. The content is not
// inspected. Errors: the storage-root text, "Invalid local image path.", or the system's message.
Result<std::string> local_image_data_url(const App& app, const std::string& path);

}  // namespace kelvaro
