#include "production/work/commands.h"

#include "production/work/handlers.h"

namespace kelvaro {

namespace {

using namespace production_work;

constexpr CommandSpec kCommands[] = {
    {"account_reference_images", Mode::async, account_reference_images},
    {"blueprint_job_result", Mode::async, blueprint_job_result},
    {"blueprint_job_status", Mode::async, blueprint_job_status},
    {"create_blueprint_job", Mode::async, create_blueprint_job},
    {"create_production_guide_job", Mode::async, create_production_guide_job},
    {"create_reference_image_job", Mode::async, create_reference_image_job},
    {"desktop_cloud_blueprints", Mode::async, desktop_cloud_blueprints},
    {"desktop_formats", Mode::async, desktop_formats},
    {"import_blueprint_scene_reference", Mode::sync, import_blueprint_scene_reference},
    {"import_production_guide_reference", Mode::sync, import_production_guide_reference},
    {"production_guide_job_result", Mode::async, production_guide_job_result},
    {"production_guide_job_status", Mode::async, production_guide_job_status},
    {"production_guide_media_state", Mode::async, production_guide_media_state},
    {"production_media_archive", Mode::async, production_media_archive},
    {"production_media_cache", Mode::async, production_media_cache},
    {"production_media_file", Mode::async, production_media_file},
    {"production_media_list", Mode::async, production_media_list},
    {"production_media_resolve", Mode::async, production_media_resolve},
    {"production_media_upload", Mode::async, production_media_upload},
    {"production_media_upload_data", Mode::async, production_media_upload_data},
    {"reference_image_job_result", Mode::async, reference_image_job_result},
    {"reference_image_job_status", Mode::async, reference_image_job_status},
    {"save_blueprint_reference_image", Mode::sync, save_blueprint_reference_image},
    {"save_production_guide_reference_image", Mode::sync, save_production_guide_reference_image},
    {"script_review_request", Mode::async, script_review_request},
    {"submit_production_guide_comment", Mode::async, submit_production_guide_comment},
    {"submit_production_guide_rating", Mode::async, submit_production_guide_rating},
    {"sync_cloud_blueprint", Mode::async, sync_cloud_blueprint},
};

}  // namespace

std::span<const CommandSpec> production_work_commands() { return kCommands; }

}  // namespace kelvaro
