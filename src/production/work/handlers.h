// The handlers of the production work commands (see commands.cpp for the table): Blueprint,
// reference-image and Production Guide jobs, guide feedback and media state, the production
// media library with its local cache and archive, and the reference images kept beside the
// Blueprint and guide stores. Each reads its arguments in parameter order and answers compact
// JSON text or the error text.
//
// The reference-image commands run on the GTK main thread; every other handler calls the
// service and blocks its task's thread.
#pragma once

#include <string>

#include "command/app.h"
#include "command/args.h"
#include "util/result.h"

namespace kelvaro::production_work {

// Blueprint jobs and script review.
Result<std::string> create_blueprint_job(const App& app, const Args& args);
Result<std::string> script_review_request(const App& app, const Args& args);
Result<std::string> blueprint_job_status(const App& app, const Args& args);
Result<std::string> blueprint_job_result(const App& app, const Args& args);

// Reference-image jobs and the account's library of them.
Result<std::string> account_reference_images(const App& app, const Args& args);
Result<std::string> create_reference_image_job(const App& app, const Args& args);
Result<std::string> reference_image_job_status(const App& app, const Args& args);
Result<std::string> reference_image_job_result(const App& app, const Args& args);

// Blueprints kept on the service and the video formats.
Result<std::string> desktop_cloud_blueprints(const App& app, const Args& args);
Result<std::string> desktop_formats(const App& app, const Args& args);
Result<std::string> sync_cloud_blueprint(const App& app, const Args& args);

// Production Guide jobs.
Result<std::string> create_production_guide_job(const App& app, const Args& args);
Result<std::string> production_guide_job_status(const App& app, const Args& args);
Result<std::string> production_guide_job_result(const App& app, const Args& args);

// Guide feedback and media state.
Result<std::string> submit_production_guide_rating(const App& app, const Args& args);
Result<std::string> submit_production_guide_comment(const App& app, const Args& args);
Result<std::string> production_guide_media_state(const App& app, const Args& args);

// The production media library.
Result<std::string> production_media_upload_data(const App& app, const Args& args);
Result<std::string> production_media_upload(const App& app, const Args& args);
Result<std::string> production_media_list(const App& app, const Args& args);
Result<std::string> production_media_file(const App& app, const Args& args);
Result<std::string> production_media_resolve(const App& app, const Args& args);

// Its local cache and archive.
Result<std::string> production_media_cache(const App& app, const Args& args);
Result<std::string> production_media_archive(const App& app, const Args& args);

// Reference images of Blueprints and guides (synchronous).
Result<std::string> save_blueprint_reference_image(const App& app, const Args& args);
Result<std::string> import_blueprint_scene_reference(const App& app, const Args& args);
Result<std::string> save_production_guide_reference_image(const App& app, const Args& args);
Result<std::string> import_production_guide_reference(const App& app, const Args& args);

}  // namespace kelvaro::production_work
