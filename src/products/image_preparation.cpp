#include "products/image_preparation.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "account/api_request.h"
#include "account/storage_root.h"
#include "products/file_name.h"
#include "products/upload_name.h"
#include "util/base64.h"
#include "util/crypto/sha256.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/create_dirs.h"
#include "util/fs/path_text.h"
#include "util/fs/read_file.h"
#include "util/image/data_url.h"
#include "util/image/upload_preview.h"
#include "util/os_error.h"

namespace kelvaro::products {

namespace {

constexpr std::size_t kConvertedMaxBytes = 5 * 1024 * 1024;
constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr const char* kDefaultName = "product-image";

// The service's PNG for `source`: its data URL decoded.
Result<std::string> convert_by_service(const App& app, std::string_view source) {
    std::string token = TRY(require_session_token(app));
    nlohmann::json body = {{"b64", base64::encode(source)}};
    nlohmann::json reply = TRY(api_request(app, "POST", "/products/normalize-image.php", token, body));
    const nlohmann::json* data_url = reply.is_object() && reply.contains("data_url") ? &reply["data_url"] : nullptr;
    if (!data_url || !data_url->is_string()) return fail("Converted product image missing");
    const auto& text = data_url->get_ref<const std::string&>();
    if (!text.starts_with(kPngDataUrlPrefix)) return fail("Product image conversion did not return PNG");
    auto png = base64::decode(std::string_view(text).substr(kPngDataUrlPrefix.size()));
    if (!png) return fail("Invalid converted image data");
    return std::move(*png);
}

}  // namespace

Result<PreparedImage> prepare_product_upload_image(const App& app, const std::string& source_path) {
    std::string name = final_component_text(source_path, kDefaultName);

    // The extension alone decides: the content is looked at by the preview or by the service.
    auto extension = lower_case_extension(source_path);
    if (extension != "avif" && extension != "svg") {
        std::string data_url = TRY(preview_upload_image(source_path));
        return PreparedImage{source_path, name, std::move(data_url), false};
    }

    if (auto usable = fs::check_path_text(source_path); !usable)
        return fail("Could not read selected image: " + usable.error());
    struct stat status;
    if (::stat(source_path.c_str(), &status) != 0) return fail("Could not read selected image: " + os_error_text(errno));
    if (status.st_size <= 0 || static_cast<std::uint64_t>(status.st_size) > kUploadImageMaxBytes)
        return fail("Choose an image of 5 MB or less.");
    std::string source = TRY(fs::read_whole_file(source_path));

    std::filesystem::path root = TRY(account_storage_root(app));
    // Both parts are plain components by construction: hexadecimal digits, and a mapped stem.
    std::filesystem::path folder = root / "product-image-conversions" / "v1" / crypto::sha256_hex(source);
    TRY(fs::create_dir_all(folder));
    std::string stem = map_upload_name_chars(file_stem_text(source_path, kDefaultName), 100);
    if (stem.empty()) stem = kDefaultName;
    std::filesystem::path cache_file = folder / (stem + ".png");

    std::error_code error;
    std::string png;
    if (std::filesystem::is_regular_file(cache_file, error)) {
        png = TRY(fs::read_whole_file(cache_file));
    } else {
        png = TRY(convert_by_service(app, source));
    }
    source.clear();
    if (png.empty() || png.size() > kConvertedMaxBytes || !png.starts_with(kPngSignature))
        return fail("The converted product image is invalid or exceeds 5 MB.");

    // Written on a hit too. Through a uniquely named sibling and a rename: written in place, a
    // crash or two preparations of one file could leave a truncated PNG that still passes the
    // signature check and would be answered as converted for ever.
    TRY(fs::write_file_atomically(cache_file, png));
    return PreparedImage{cache_file.string(), std::move(name), image::data_url("image/png", png), true};
}

}  // namespace kelvaro::products
