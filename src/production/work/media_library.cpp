#include "production/work/media_library.h"

#include "production/work/media_fetch.h"
#include "account/relay.h"
#include "util/base64.h"
#include "util/fs/read_file.h"
#include "util/os_error.h"
#include "util/text/utf8.h"

namespace kelvaro::production_work {

namespace {

// 5 MiB, the service's own limit for one uploaded image.
constexpr std::size_t kUploadLimit = 5 * 1024 * 1024;

Result<std::string> post_upload(const App& app, const std::string& kind, const std::string& filename, std::string b64) {
    nlohmann::json body = {{"kind", kind}, {"filename", filename}, {"b64", std::move(b64)}};
    return relay_post(app, "/production-media/upload.php", body);
}

// The path's last component when there is one and it is UTF-8 text; the service names the
// asset after it.
std::string upload_filename(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || text::utf8_repair(name) != name) return "reference.jpg";
    return name;
}

}  // namespace

Result<std::string> production_media_upload_data(const App& app, const std::string& kind,
                                                 const std::string& data_url, const std::string& filename) {
    // Only the first comma splits; the Base64 text goes on unexamined for the service to judge.
    auto comma = data_url.find(',');
    if (comma == std::string::npos) return fail("Invalid image data.");
    return post_upload(app, kind, filename, data_url.substr(comma + 1));
}

Result<std::string> production_media_upload(const App& app, const std::string& kind, const std::string& source_path) {
    // The file is read and checked before the token, so its problems show without a sign-in.
    std::filesystem::path path(source_path);
    auto read = fs::read_file_within(path, kUploadLimit);
    if (!read) return fail("Could not read selected image: " + read.error());
    if (!*read || (*read)->empty()) return fail("Use an image of 5 MB or less.");
    return post_upload(app, kind, upload_filename(path), base64::encode(**read));
}

Result<std::string> production_media_list(const App& app, const std::string& kind, std::uint32_t offset,
                                          bool archived) {
    // Only these three words reach the query, which is why the kind needs no encoding.
    if (kind != "scene" && kind != "avatar" && kind != "master") return fail("Invalid image category.");
    return relay_get(app, "/production-media/index.php?kind=" + kind + "&offset=" + std::to_string(offset) +
                              "&archived=" + (archived ? "1" : "0"));
}

Result<nlohmann::json> production_media_file(const App& app, const std::string& asset_uuid, bool thumbnail) {
    return fetch_production_media_file(app, asset_uuid, thumbnail);
}

Result<std::string> production_media_resolve(const App& app, const std::string& job_uuid, std::uint64_t index) {
    return relay_post(app, "/production-media/resolve.php", {{"job_uuid", job_uuid}, {"index", index}});
}

}  // namespace kelvaro::production_work
