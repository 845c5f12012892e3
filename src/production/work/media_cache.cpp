#include "production/work/media_cache.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "account/api_request.h"
#include "account/relay.h"
#include "account/storage_root.h"
#include "command/answer.h"
#include "production/work/media_fetch.h"
#include "production/work/uuid_text.h"
#include "util/base64.h"
#include "util/crypto/sha256.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/containment.h"
#include "util/os_error.h"
#include "util/text/utf8.h"

namespace kelvaro::production_work {

namespace {

namespace stdfs = std::filesystem;

constexpr std::size_t kImageLimit = 25'000'000;

// The extension the service's record promises; the reuse test looks for that file.
std::string extension_of_mime_type(const nlohmann::json& asset) {
    if (asset.is_object()) {
        auto it = asset.find("mime_type");
        if (it != asset.end() && it->is_string()) {
            if (*it == "image/webp") return "webp";
            if (*it == "image/png") return "png";
        }
    }
    return "jpg";
}

// The extension of what was actually sent, from the data URL's header.
std::optional<std::string> extension_of_header(std::string_view header) {
    if (header.starts_with("data:image/png;")) return "png";
    if (header.starts_with("data:image/webp;")) return "webp";
    if (header.starts_with("data:image/jpeg;")) return "jpg";
    return std::nullopt;
}

stdfs::path cached_file(const stdfs::path& root, const std::string& asset_uuid, const std::string& extension) {
    return root / "production-media" / (asset_uuid + "." + extension);
}

std::string answer_cached(const nlohmann::json& asset, const stdfs::path& file) {
    return answer_json({{"asset", asset}, {"path", text::utf8_repair(file.string())}});
}

// The metadata record's digest matches the file's bytes (a missing or unreadable file never does).
bool is_current(const stdfs::path& file, const nlohmann::json& asset) {
    if (!asset.is_object()) return false;
    auto sha256 = asset.find("sha256");
    if (sha256 == asset.end() || !sha256->is_string()) return false;
    auto digest = crypto::sha256_file_hex(file);  // streamed: a copy may be 25 MB
    return digest && *digest == sha256->get<std::string>();
}

}  // namespace

Result<std::string> production_media_cache(const App& app, const std::string& asset_uuid) {
    // The identifier becomes a file name as sent; the check keeps separators and dots out.
    if (!is_uuid_text(asset_uuid)) return fail("Invalid image ID.");

    std::string token = TRY(require_session_token(app));
    nlohmann::json metadata = TRY(api_request(
        app, "GET", "/production-media/file.php?asset_uuid=" + asset_uuid + "&metadata=1", token, std::nullopt));
    if (!metadata.is_object() || !metadata.contains("asset")) return fail("Image metadata missing.");
    const nlohmann::json& asset = metadata["asset"];

    stdfs::path root = TRY(account_storage_root(app));
    stdfs::path local = cached_file(root, asset_uuid, extension_of_mime_type(asset));
    if (is_current(local, asset)) return answer_cached(asset, local);

    nlohmann::json reply = TRY(fetch_production_media_file(app, asset_uuid, false));
    const nlohmann::json* data_url = nullptr;
    if (reply.is_object())
        if (auto it = reply.find("data_url"); it != reply.end() && it->is_string()) data_url = &*it;
    if (!data_url) return fail("Image data missing.");
    const std::string& text = data_url->get_ref<const std::string&>();
    auto comma = text.find(',');
    if (comma == std::string::npos) return fail("Image data invalid.");
    std::optional<std::string> extension = extension_of_header(std::string_view(text).substr(0, comma));
    if (!extension) return fail("Unsupported image.");
    std::string bytes = TRY(base64::decode(std::string_view(text).substr(comma + 1)));
    if (bytes.empty() || bytes.size() > kImageLimit) return fail("Invalid image size.");

    root = TRY(account_storage_root(app));
    std::error_code error;
    stdfs::create_directories(root / "production-media", error);
    if (error) return fail(os_error_text(error));
    stdfs::path written = cached_file(root, asset_uuid, *extension);
    // Through a temporary file: a page showing the image never reads half of it, and a failed
    // download leaves the earlier copy whole.
    TRY(fs::write_file_atomically(written, bytes));

    nlohmann::json answered = nullptr;
    if (auto it = reply.find("asset"); it != reply.end()) answered = *it;
    return answer_cached(answered, written);
}

Result<std::string> production_media_archive(const App& app, const std::string& asset_uuid,
                                             const std::optional<std::string>& local_path, bool restore) {
    std::string reply =
        TRY(relay_post(app, "/production-media/archive.php", {{"asset_uuid", asset_uuid}, {"restore", restore}}));
    if (!local_path) return reply;

    // The service's change stands from here on; local errors are reported after it.
    stdfs::path root = TRY(account_storage_root(app));
    stdfs::path canonical_root = TRY(fs::make_canonical(root));
    // Only a regular file of the account's own storage is copied; anything else is passed over.
    auto source = fs::make_canonical(*local_path);
    if (!source || !fs::is_within(*source, canonical_root)) return reply;
    std::error_code error;
    if (!stdfs::is_regular_file(*source, error)) return reply;

    stdfs::path archive = canonical_root / "production-media" / "archive";
    stdfs::create_directories(archive, error);
    if (error) return fail(os_error_text(error));
    TRY(fs::copy_file_atomically(archive / source->filename(), *source));
    return reply;
}

}  // namespace kelvaro::production_work
