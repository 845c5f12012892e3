// AI reference-image jobs live on the service; these commands only relay them. What a job may
// ask for (its type, its candidate number) is checked when it is authorized, not here.
#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "production/work/handlers.h"
#include "account/relay.h"

namespace kelvaro::production_work {

namespace {

// Absent or null gives none; any other value must be an unsigned 8-bit integer.
Result<std::optional<std::uint8_t>> optional_u8(const Args& args, std::string_view key) {
    const nlohmann::json* value = args.find(key);
    if (!value || value->is_null()) return std::optional<std::uint8_t>();
    return std::optional<std::uint8_t>(TRY(args.u8(key)));
}

}  // namespace

Result<std::string> account_reference_images(const App& app, const Args& args) {
    std::optional<std::uint32_t> offset = TRY(args.optional_u32("offset"));
    return relay_get(app, "/reference-images/library.php?offset=" + std::to_string(offset.value_or(0)));
}

Result<std::string> create_reference_image_job(const App& app, const Args& args) {
    std::string request_uuid = TRY(args.text("requestUuid"));
    std::string blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    std::string reference_type = TRY(args.text("referenceType"));
    std::optional<std::uint64_t> scene_number = TRY(args.optional_u64("sceneNumber"));
    std::string prompt = TRY(args.text("prompt"));
    std::vector<nlohmann::json> reference_job_uuids = TRY(args.json_list("referenceJobUuids"));
    std::optional<std::uint8_t> avatar_candidate_number = TRY(optional_u8(args, "avatarCandidateNumber"));
    std::optional<std::string> source_frame_data_url = TRY(args.optional_text("sourceFrameDataUrl"));
    std::optional<std::vector<std::string>> asset_uuids = TRY(args.optional_text_list("assetUuids"));

    nlohmann::json body = {
        {"request_uuid", request_uuid},
        {"blueprint_job_uuid", blueprint_job_uuid},
        {"reference_type", reference_type},
        {"scene_number", or_null(scene_number)},
        {"prompt", prompt},
        {"reference_job_uuids", nlohmann::json(std::move(reference_job_uuids))},
        {"avatar_candidate_number", or_null(avatar_candidate_number)},
        {"source_frame_data_url", or_null(source_frame_data_url)},
        {"asset_uuids", asset_uuids ? nlohmann::json(*asset_uuids) : nlohmann::json::array()},
    };
    return relay_post(app, "/reference-images/create.php", body);
}

Result<std::string> reference_image_job_status(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return relay_get(app, with_encoded("/reference-images/status.php?job_uuid=", job_uuid));
}

Result<std::string> reference_image_job_result(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return relay_get(app, with_encoded("/reference-images/result.php?job_uuid=", job_uuid));
}

}  // namespace kelvaro::production_work
