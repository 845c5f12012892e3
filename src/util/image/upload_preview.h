// An image the user picked for upload, checked and handed to the page as a data URL: 1 to
// 5,242,880 bytes whose signature is PNG, JPEG or WebP, labelled by that signature. The shell's
// preview command and the product image preparation both use it. Reads the whole file, writes
// nothing, decodes nothing. Thread-safe, no state.
#pragma once

#include <cstddef>
#include <string>

#include "util/result.h"

namespace kelvaro {

inline constexpr std::size_t kUploadImageMaxBytes = 5 * 1024 * 1024;

// Errors: the system's message, "Use JPG, PNG or WebP of 5 MB or less.", "Invalid image.",
// "Use JPG, PNG or WebP.".
Result<std::string> preview_upload_image(const std::string& source_path);

}  // namespace kelvaro
