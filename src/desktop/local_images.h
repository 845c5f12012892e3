// Images on this computer as data URLs for the page, which has no file access of its own:
// files the program keeps in the account's folder, and an image the user picked for upload
// (checked by size and signature). Both read the whole file and write nothing. Run on the
// calling thread; no state.
#pragma once

#include <cstddef>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

inline constexpr std::size_t kUploadImageMaxBytes = 5 * 1024 * 1024;

// A file inside the signed-in account's folder (after links are resolved), labelled by its
// extension: "png" image/png, "webp" image/webp, anything else image/jpeg. The content is not
// inspected. Errors: the storage-root text, "Invalid local image path.", or the system's message.
Result<std::string> local_image_data_url(const App& app, const std::string& path);

// A picked image of 1 to 5,242,880 bytes whose signature is PNG, JPEG or WebP, labelled by that
// signature. Also the local branch of the product image upload. Errors: the system's message,
// "Use JPG, PNG or WebP of 5 MB or less.", "Invalid image.", "Use JPG, PNG or WebP.".
Result<std::string> preview_upload_image(const std::string& source_path);

}  // namespace kelvaro
