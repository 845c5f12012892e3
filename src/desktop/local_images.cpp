#include "desktop/local_images.h"

#include <filesystem>
#include <string_view>

#include "account/storage_root.h"
#include "util/fs/containment.h"
#include "util/fs/read_file.h"
#include "util/image/data_url.h"
#include "util/text/ascii.h"

namespace kelvaro {

namespace {

// The extension is the text after the last dot of the file name; a name whose only dot is its
// first character (".png") has none.
std::string_view mime_type_for_extension(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "image/jpeg";
    std::string extension = text::ascii_lower(std::string_view(name).substr(dot + 1));
    if (extension == "png") return "image/png";
    if (extension == "webp") return "image/webp";
    return "image/jpeg";
}

}  // namespace

Result<std::string> local_image_data_url(const App& app, const std::string& path) {
    auto root = TRY(account_storage_root(app));
    auto canonical_root = TRY(fs::make_canonical(root));
    auto canonical_path = TRY(fs::make_canonical(path));
    if (!fs::is_within(canonical_path, canonical_root)) return fail("Invalid local image path.");
    auto mime_type = mime_type_for_extension(canonical_path);
    auto bytes = TRY(fs::read_whole_file(canonical_path));
    return image::data_url(mime_type, bytes);
}

}  // namespace kelvaro
