/*
 * Binds each page command for Blueprint jobs, script review, reference-image jobs, cloud
 * Blueprints, Production Guide jobs, guide feedback, the media library and reference images to its
 * operation in production_work. Each handler reads its named arguments with Args, fills a request
 * struct where the operation takes one, and answers the operation's result unchanged, except
 * production_media_file, whose value is wrapped by answer_json. The table marks the four
 * reference-image commands sync and every other one async, and production_work_commands hands it
 * out.
 */
#include "production/work/commands.h"

#include "command/answer.h"
#include "production/work/blueprint_jobs.h"
#include "production/work/blueprint_references.h"
#include "production/work/cloud_blueprints.h"
#include "production/work/guide_feedback.h"
#include "production/work/guide_jobs.h"
#include "production/work/guide_references.h"
#include "production/work/media_cache.h"
#include "production/work/media_library.h"
#include "production/work/reference_image_jobs.h"

namespace kelvaro {

namespace {

using namespace production_work;

// Arguments are read in parameter order before anything else runs, so a refused argument wins
// over every check of the operation, the missing session included. The reference-image
// commands run on the GTK main thread; every other one calls the service on a task.

// Absent or null gives none; any other value must be an unsigned 8-bit integer.
Result<std::optional<std::uint8_t>> optional_u8(const Args& args, std::string_view key) {
    // find returns a pointer, so absence and an explicit null are caught before args.u8 runs; only
    // a present value reaches it, and one outside 0 to 255, say 256, fails the command.
    const nlohmann::json* value = args.find(key);
    if (!value || value->is_null()) return std::optional<std::uint8_t>();
    return std::optional<std::uint8_t>(TRY(args.u8(key)));
}

// Absent or null gives none; any other value must be a signed 64-bit integer.
Result<std::optional<std::int64_t>> optional_i64(const Args& args, std::string_view key) {
    // The same pattern as optional_u8 with a signed 64-bit range, so a negative value such as -5
    // is read and passed on.
    const nlohmann::json* value = args.find(key);
    if (!value || value->is_null()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(TRY(args.i64(key)));
}

// Blueprint jobs and script review.

Result<std::string> create_blueprint_job_command(const App& app, const Args& args) {
    // source is taken as whatever JSON value came and is placed unchanged in the job body; the two
    // ids are optional unsigned numbers.
    BlueprintJobRequest request;
    request.request_uuid = TRY(args.text("requestUuid"));
    request.source_type = TRY(args.text("sourceType"));
    request.product_service_id = TRY(args.optional_u64("productServiceId"));
    request.format_id = TRY(args.optional_u64("formatId"));
    request.source = TRY(args.json("source"));
    return create_blueprint_job(app, request);
}

// The payload may be any JSON. script_review_request ignores it for "get" and "list" and replaces
// a non-object with an empty object before posting.
Result<std::string> script_review_request_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    auto action = TRY(args.text("action"));
    auto payload = TRY(args.json("payload"));
    return script_review_request(app, job_uuid, action, std::move(payload));
}

Result<std::string> blueprint_job_status_command(const App& app, const Args& args) {
    // Only the job uuid is needed; status and result differ only in the service path the operation
    // asks.
    auto job_uuid = TRY(args.text("jobUuid"));
    return blueprint_job_status(app, job_uuid);
}

Result<std::string> blueprint_job_result_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    return blueprint_job_result(app, job_uuid);
}

// Reference-image jobs and the account's library of them.

Result<std::string> account_reference_images_command(const App& app, const Args& args) {
    // A missing offset starts the listing at 0.
    auto offset = TRY(args.optional_u32("offset"));
    return account_reference_images(app, offset.value_or(0));
}

Result<std::string> create_reference_image_job_command(const App& app, const Args& args) {
    // This request mixes required text, an optional scene number, a JSON list of job uuids, an
    // optional candidate number limited to 0 to 255, an optional data URL and an optional list of
    // asset uuids. Any refused member ends the command before the service is asked.
    ReferenceImageJobRequest request;
    request.request_uuid = TRY(args.text("requestUuid"));
    request.blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    request.reference_type = TRY(args.text("referenceType"));
    request.scene_number = TRY(args.optional_u64("sceneNumber"));
    request.prompt = TRY(args.text("prompt"));
    request.reference_job_uuids = TRY(args.json_list("referenceJobUuids"));
    // Goes through optional_u8, so an explicit null counts the same as an absent candidate number.
    request.avatar_candidate_number = TRY(optional_u8(args, "avatarCandidateNumber"));
    request.source_frame_data_url = TRY(args.optional_text("sourceFrameDataUrl"));
    request.asset_uuids = TRY(args.optional_text_list("assetUuids"));
    return create_reference_image_job(app, request);
}

Result<std::string> reference_image_job_status_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    return reference_image_job_status(app, job_uuid);
}

Result<std::string> reference_image_job_result_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    return reference_image_job_result(app, job_uuid);
}

// Blueprints kept on the service and the video formats.

Result<std::string> desktop_cloud_blueprints_command(const App& app, const Args&) {
    // Takes no arguments; any sent are ignored.
    return desktop_cloud_blueprints(app);
}

Result<std::string> desktop_formats_command(const App& app, const Args&) { return desktop_formats(app); }

Result<std::string> sync_cloud_blueprint_command(const App& app, const Args& args) {
    // productServiceId goes through optional_i64, so this command accepts a signed id where the
    // Blueprint job request reads an unsigned one.
    CloudBlueprint cloud;
    cloud.blueprint_uuid = TRY(args.text("blueprintUuid"));
    cloud.name = TRY(args.text("name"));
    cloud.blueprint = TRY(args.json("blueprint"));
    cloud.tessary_uuid = TRY(args.optional_text("tessaryUuid"));
    cloud.product_service_id = TRY(optional_i64(args, "productServiceId"));
    return sync_cloud_blueprint(app, cloud);
}

// Production Guide jobs.

Result<std::string> create_production_guide_job_command(const App& app, const Args& args) {
    // platformKey may be left out; the blueprint is relayed as any JSON value.
    GuideJobRequest request;
    request.request_uuid = TRY(args.text("requestUuid"));
    request.blueprint_id = TRY(args.text("blueprintId"));
    request.blueprint_job_uuid = TRY(args.text("blueprintJobUuid"));
    request.guide_type = TRY(args.text("guideType"));
    request.platform_key = TRY(args.optional_text("platformKey"));
    request.blueprint = TRY(args.json("blueprint"));
    return create_production_guide_job(app, request);
}

Result<std::string> production_guide_job_status_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    return production_guide_job_status(app, job_uuid);
}

Result<std::string> production_guide_job_result_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    return production_guide_job_result(app, job_uuid);
}

// Guide feedback and media state.

Result<std::string> submit_production_guide_rating_command(const App& app, const Args& args) {
    auto production_guide_id = TRY(args.text("productionGuideId"));
    auto production_guide_name = TRY(args.text("productionGuideName"));
    // The rating must fit in an unsigned 8-bit integer here; any narrower range is left to the
    // operation.
    auto rating = TRY(args.u8("rating"));
    return submit_production_guide_rating(app, production_guide_id, production_guide_name, rating);
}

Result<std::string> submit_production_guide_comment_command(const App& app, const Args& args) {
    auto feedback_uuid = TRY(args.text("feedbackUuid"));
    auto comment = TRY(args.text("comment"));
    return submit_production_guide_comment(app, feedback_uuid, comment);
}

Result<std::string> production_guide_media_state_command(const App& app, const Args& args) {
    auto production_guide_id = TRY(args.text("productionGuideId"));
    // State and revision are both optional, so the same command can ask for the state or send one;
    // the state is moved into the call.
    auto state = TRY(args.optional_json("state"));
    auto revision = TRY(args.optional_u64("revision"));
    return production_guide_media_state(app, production_guide_id, std::move(state), revision);
}

// The production media library, its local cache and archive.

Result<std::string> production_media_upload_data_command(const App& app, const Args& args) {
    // The upload takes the file as a data URL with its own filename, where production_media_upload
    // takes a path on this computer.
    auto kind = TRY(args.text("kind"));
    auto data_url = TRY(args.text("dataUrl"));
    auto filename = TRY(args.text("filename"));
    return production_media_upload_data(app, kind, data_url, filename);
}

Result<std::string> production_media_upload_command(const App& app, const Args& args) {
    auto kind = TRY(args.text("kind"));
    auto source_path = TRY(args.text("sourcePath"));
    return production_media_upload(app, kind, source_path);
}

Result<std::string> production_media_list_command(const App& app, const Args& args) {
    auto kind = TRY(args.text("kind"));
    // Without arguments the listing starts at offset 0 and leaves out archived items.
    auto offset = TRY(args.optional_u32("offset"));
    auto archived = TRY(args.optional_boolean("archived"));
    return production_media_list(app, kind, offset.value_or(0), archived.value_or(false));
}

Result<std::string> production_media_file_command(const App& app, const Args& args) {
    auto asset_uuid = TRY(args.text("assetUuid"));
    auto thumbnail = TRY(args.optional_boolean("thumbnail"));
    // The only handler here that wraps its operation's value with answer_json.
    return answer_json(TRY(production_media_file(app, asset_uuid, thumbnail.value_or(false))));
}

Result<std::string> production_media_resolve_command(const App& app, const Args& args) {
    auto job_uuid = TRY(args.text("jobUuid"));
    // index is a required unsigned 64-bit number; no default is given.
    auto index = TRY(args.u64("index"));
    return production_media_resolve(app, job_uuid, index);
}

Result<std::string> production_media_cache_command(const App& app, const Args& args) {
    auto asset_uuid = TRY(args.text("assetUuid"));
    return production_media_cache(app, asset_uuid);
}

Result<std::string> production_media_archive_command(const App& app, const Args& args) {
    auto asset_uuid = TRY(args.text("assetUuid"));
    // localPath may be absent, and restore defaults to false.
    auto local_path = TRY(args.optional_text("localPath"));
    auto restore = TRY(args.optional_boolean("restore"));
    return production_media_archive(app, asset_uuid, local_path, restore.value_or(false));
}

// Reference images of Blueprints and guides (synchronous).

Result<std::string> save_blueprint_reference_image_command(const App& app, const Args& args) {
    // The Base64 text is passed on undecoded; decoding happens in the operation after the filename
    // check.
    auto blueprint_id = TRY(args.text("blueprintId"));
    auto filename = TRY(args.text("filename"));
    auto b64 = TRY(args.text("b64"));
    return save_blueprint_reference_image(app, blueprint_id, filename, b64);
}

Result<std::string> import_blueprint_scene_reference_command(const App& app, const Args& args) {
    auto blueprint_id = TRY(args.text("blueprintId"));
    // Any unsigned value is read here, including 0; the 1 to 1000 range is checked later by the
    // operation.
    auto scene_number = TRY(args.u64("sceneNumber"));
    auto source_path = TRY(args.text("sourcePath"));
    return import_blueprint_scene_reference(app, blueprint_id, scene_number, source_path);
}

Result<std::string> save_production_guide_reference_image_command(const App& app, const Args& args) {
    auto production_guide_id = TRY(args.text("productionGuideId"));
    auto filename = TRY(args.text("filename"));
    auto b64 = TRY(args.text("b64"));
    return save_production_guide_reference_image(app, production_guide_id, filename, b64);
}

Result<std::string> import_production_guide_reference_command(const App& app, const Args& args) {
    auto production_guide_id = TRY(args.text("productionGuideId"));
    auto kind = TRY(args.text("kind"));
    // Unlike the Blueprint scene import, the scene number may be left out here, and a kind is
    // required.
    auto scene_number = TRY(args.optional_u64("sceneNumber"));
    auto source_path = TRY(args.text("sourcePath"));
    return import_production_guide_reference(app, production_guide_id, kind, scene_number, source_path);
}

// Entries are kept in ascending name order; Mode::sync marks only the four reference-image
// commands.
constexpr CommandSpec kCommands[] = {
    {"account_reference_images", Mode::async, account_reference_images_command},
    {"blueprint_job_result", Mode::async, blueprint_job_result_command},
    {"blueprint_job_status", Mode::async, blueprint_job_status_command},
    {"create_blueprint_job", Mode::async, create_blueprint_job_command},
    {"create_production_guide_job", Mode::async, create_production_guide_job_command},
    {"create_reference_image_job", Mode::async, create_reference_image_job_command},
    {"desktop_cloud_blueprints", Mode::async, desktop_cloud_blueprints_command},
    {"desktop_formats", Mode::async, desktop_formats_command},
    {"import_blueprint_scene_reference", Mode::sync, import_blueprint_scene_reference_command},
    {"import_production_guide_reference", Mode::sync, import_production_guide_reference_command},
    {"production_guide_job_result", Mode::async, production_guide_job_result_command},
    {"production_guide_job_status", Mode::async, production_guide_job_status_command},
    {"production_guide_media_state", Mode::async, production_guide_media_state_command},
    {"production_media_archive", Mode::async, production_media_archive_command},
    {"production_media_cache", Mode::async, production_media_cache_command},
    {"production_media_file", Mode::async, production_media_file_command},
    {"production_media_list", Mode::async, production_media_list_command},
    {"production_media_resolve", Mode::async, production_media_resolve_command},
    {"production_media_upload", Mode::async, production_media_upload_command},
    {"production_media_upload_data", Mode::async, production_media_upload_data_command},
    {"reference_image_job_result", Mode::async, reference_image_job_result_command},
    {"reference_image_job_status", Mode::async, reference_image_job_status_command},
    {"save_blueprint_reference_image", Mode::sync, save_blueprint_reference_image_command},
    {"save_production_guide_reference_image", Mode::sync, save_production_guide_reference_image_command},
    {"script_review_request", Mode::async, script_review_request_command},
    {"submit_production_guide_comment", Mode::async, submit_production_guide_comment_command},
    {"submit_production_guide_rating", Mode::async, submit_production_guide_rating_command},
    {"sync_cloud_blueprint", Mode::async, sync_cloud_blueprint_command},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run of the program.
std::span<const CommandSpec> production_work_commands() { return kCommands; }

}  // namespace kelvaro
