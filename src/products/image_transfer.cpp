/*
 * Uploads a picked image file to a product through the relay, and fetches a stored product image
 * back as a data URL. The upload reads the file under kUploadImageMaxBytes, base64-encodes it into
 * a JSON body with the asset type, file name and product ID, frees the raw bytes and posts the
 * body through relay_post. The fetch needs a session token and makes a raw service transfer capped
 * at the same limit. It then checks the status, the content type and the over-limit flag, in that
 * order, before building the data URL.
 */
#include "products/image_transfer.h"

#include <string_view>

#include "account/http_reason.h"
#include "account/relay.h"
#include "account/service_transfer.h"
#include "account/session_token.h"
#include "products/capture/header_text.h"
#include "products/file_name.h"
#include "util/base64.h"
#include "util/fs/read_file.h"
#include "util/image/data_url.h"
#include "util/image/upload_preview.h"
#include "util/text/unicode_text.h"

namespace kelvaro::products {

Result<std::string> desktop_product_asset_upload(const App& app, std::uint64_t product_service_id,
                                                 const std::string& asset_type, const std::string& source_path) {
    // A file over the limit is refused by its size, without being read into memory.
    auto bytes = fs::read_file_within(source_path, kUploadImageMaxBytes);
    if (!bytes) return fail("Could not read selected file: " + bytes.error());
    // No contents (the over-limit case) and an empty file both get the size message, so the
    // service never sees an empty upload.
    if (!*bytes || (*bytes)->empty()) return fail("Use an image of 5 MB or less.");

    // The content is the service's to judge; any file within the limit goes.
    nlohmann::json body = {{"asset_type", asset_type},
                           {"b64", base64::encode(**bytes)},
                           {"filename", final_component_text(source_path, "image.jpg")},
                           {"product_service_id", product_service_id}};
    // The raw bytes are dropped once encoded, so only the base64 copy stays in memory during the
    // post.
    bytes->reset();
    return relay_post(app, "/desktop/product-asset-upload.php", body);
}

Result<std::string> product_asset_data_url(const App& app, const std::string& asset_uuid) {
    if (trim_white_space(asset_uuid).empty()) return fail("Product image ID is required.");
    std::string token = TRY(require_session_token(app));

    // The service answers with the image itself, not JSON, so this is not an api_request.
    std::string path = with_encoded("/products/asset-file.php?asset_uuid=", asset_uuid);
    ServiceCall call;
    call.path = path;
    call.token = &token;
    call.max_body_bytes = kUploadImageMaxBytes;
    auto reply = TRY(service_transfer(app, call, "Could not load product image: "));

    if (reply.status < 200 || reply.status > 299)
        return fail("Could not load product image (" + std::to_string(reply.status) + " " +
                    std::string(http_reason_phrase(reply.status)) + ")");
    std::string content_type = header_value_text(reply.content_type).value_or("image/jpeg");
    // Any parameters are cut off. For "image/png; charset=x", find gives 9 and leaves "image/png".
    // With no ';', find gives npos and min keeps the whole text.
    content_type.resize(std::min(content_type.size(), content_type.find(';')));
    if (content_type != "image/png" && content_type != "image/jpeg" && content_type != "image/webp")
        return fail("Unsupported product image type.");
    // The type is checked before the size flag, so an oversized reply of an unsupported type
    // reports the type.
    if (reply.over_limit) return fail("Product image exceeds 5 MB.");
    return image::data_url(content_type, reply.body);
}

}  // namespace kelvaro::products
