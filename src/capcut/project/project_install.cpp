/*
 * Turns a completed preparation's Payload into a new CapCut project. capcut_send_project checks
 * the job record and runs install_capcut_project on the blocking pool. That function checks that
 * CapCut is closed and that the Payload lies in the account's storage, picks a fresh id and
 * destination, and calls build_capcut_project inside a per-send staging folder, which it removes
 * afterwards. The build edits the staged copy in a fixed order and moves it into CapCut's folder
 * as its last step.
 */
#include "capcut/project/project_install.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/storage_root.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_store.h"
#include "capcut/project/final_move.h"
#include "capcut/project/guide_media.h"
#include "capcut/project/path_text.h"
#include "capcut/project/project_json.h"
#include "capcut/project/project_tree.h"
#include "capcut/project/scene_instructions.h"
#include "command/blocking.h"
#include "production/guide_store.h"
#include "records/local_prep_job.h"
#include "util/crypto/uuid.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/containment.h"
#include "util/fs/create_dirs.h"
#include "util/fs/list_folder.h"
#include "util/fs/read_file.h"
#include "util/json/member.h"
#include "util/json/reader.h"
#include "util/json/write.h"
#include "util/os_error.h"
#include "util/text/utf8.h"

namespace kelvaro::capcut {

namespace {

// Answers the first guide with that id, or null; the pointer points into `guides`, which must
// outlive it.
const LocalProductionGuide* find_local_production_guide(const std::vector<LocalProductionGuide>& guides,
                                                        const std::string& production_guide_id) {
    for (const auto& guide : guides)
        if (guide.production_guide_id == production_guide_id) return &guide;
    return nullptr;
}

// Timeline folders are named by their ids; after the rewrite each takes its id's new text.
Result<void> rename_timeline_folders(const std::filesystem::path& timelines, const ProjectIdMap& ids) {
    auto entries = TRY(fs::list_folder(timelines));
    std::error_code error;
    for (const auto& entry : entries) {
        bool folder = std::filesystem::is_directory(entry, error);
        if (error) return fail(os_error_text(error));
        if (!folder) continue;
        // The name is looked up as path text; only folders named by an id that the JSON rewrite
        // met are renamed, and others keep their names.
        auto renewed = ids.find(path_text(entry.filename()));
        if (renewed == ids.end()) continue;
        std::filesystem::rename(entry, timelines / renewed->second, error);
        if (error) return fail(os_error_text(error));
    }
    return {};
}

Result<std::string> read_utf8_text(const std::filesystem::path& path) {
    auto text = TRY(fs::read_whole_file(path));
    // Refuses rather than repairs: if repairing would change the bytes, the file holds ill-formed
    // UTF-8 and the read fails with EILSEQ's text.
    if (text::utf8_repair(text) != text) return fail(os_error_text(EILSEQ));
    return text;
}

Result<std::string> send_project(const App& app, const std::string& job_id, const std::string& production_guide_id) {
    auto job_file = TRY(local_job_file(app, job_id));
    // Both the completed status and the guide id must match; otherwise nothing is installed.
    auto job = TRY(read_json_file(job_file));
    if (!json::member_is(job, "status", job_status_text(JobStatus::completed)) ||
        !json::member_is(job, "production_guide_id", production_guide_id))
        return fail("Prepare this guide locally before sending it.");
    auto prepared = job_file.parent_path() / "Payload";
    return run_blocking(app, [&app, prepared, production_guide_id] {
        return install_capcut_project(app, prepared, production_guide_id);
    });
}

}  // namespace

Result<std::string> capcut_send_project(const App& app, const std::string& job_id,
                                        const std::string& production_guide_id) {
    return send_project(app, job_id, production_guide_id);
}

// lstat does not follow links, so a link to a large file adds 0. Example: files of 10 and 20 bytes
// plus a sub-folder give 30.
Result<std::uint64_t> folder_files_size(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error) return fail(os_error_text(error));
    std::uint64_t total = 0;
    for (auto end = std::filesystem::directory_iterator(); listing != end; listing.increment(error)) {
        // An error while advancing ends the walk and answers the partial sum, not a failure.
        if (error) break;
        struct stat info {};
        if (lstat(listing->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            total += static_cast<std::uint64_t>(info.st_size);
    }
    return total;
}

Result<std::string> build_capcut_project(const App& app, const ProjectInstallContext& context) {
    const auto& project = context.staging_project;
    // The copy comes first; every later step edits only the staged copy.
    TRY(copy_project_tree(context.prepared, project));
    ProjectIdMap ids;
    MediaTarget target;
    target.staging_project = project;
    // Paths written into the drafts name the final destination, not the staging folder, so they
    // are correct once the project has moved.
    target.project_folder = path_text(context.destination);
    auto projects_root = path_text(context.projects);
    // One map serves every file, so an id shared between files gets one new id.
    TRY(rewrite_project_json_files(project, ids, target.project_folder, projects_root));
    // This must follow the rewrite, which fills the map this step reads.
    TRY(rename_timeline_folders(project / "Timelines", ids));

    // The meta file is read after the rewrite, so it already carries renewed ids before its draft
    // id and name are set.
    auto meta = TRY(json::parse_strict(TRY(fs::read_whole_file(project / "draft_meta_info.json"))));
    if (!meta.is_object()) return fail(kMetaNotObjectText);
    meta["draft_id"] = context.project_id;
    meta["draft_name"] = context.project_name;

    auto guides = load_local_production_guides(app);
    auto guide = find_local_production_guide(guides, context.production_guide_id);
    if (!guide) return fail("Guide not found");
    target.storage_root = TRY(fs::make_canonical(TRY(account_storage_root(app))));

    TRY(add_guide_images(*guide, app, target, meta));
    // Scene-Instructions.json is read here as input for the recordings and again below as the
    // document to rewrite; both reads happen before it is written.
    auto review = TRY(read_json_file(project / "Scene-Instructions.json"));
    TRY(add_full_recordings(review, app, target, meta));
    auto originals = TRY(add_original_references(*guide, app, target, meta));
    auto instructions = TRY(read_utf8_text(project / "Instructions.txt"));
    auto scenes = TRY(read_json_file(project / "Scene-Instructions.json"));
    TRY(rewrite_scene_instructions(scenes, instructions, project, originals));

    // Measured after the media steps, counting only files directly in Media.
    meta["draft_timeline_materials_size_"] = TRY(folder_files_size(project / "Media"));
    TRY(fs::write_file_atomically(project / "draft_meta_info.json", json::to_pretty(meta)));
    TRY(fs::write_file_atomically(project / "Instructions.txt", instructions));
    TRY(write_json_atomically(project / "Scene-Instructions.json", scenes));
    // The move comes after every write, so the project enters CapCut's folder complete; its answer
    // is the build's answer.
    return move_project_into_capcut(project, context.destination, context.project_name);
}

Result<std::string> install_capcut_project(const App& app, const std::filesystem::path& prepared,
                                           const std::string& production_guide_id) {
    // Checked before any filesystem work, so a refusal changes nothing.
    TRY(ensure_capcut_closed());
    auto projects = TRY(app.paths.capcut_projects_dir());
    std::error_code error;
    if (!std::filesystem::is_directory(projects, error))
        return fail("CapCut's standard project folder was not found. Open CapCut once to create it.");
    auto root = TRY(fs::make_canonical(TRY(account_storage_root(app))));
    auto canonical_prepared = TRY(fs::make_canonical(prepared));
    // Compared in canonical form, so a Payload reached through links that lead outside the account
    // is refused.
    if (!fs::is_within(canonical_prepared, root)) return fail("Prepared media are outside this account.");

    ProjectInstallContext context;
    context.prepared = canonical_prepared;
    context.projects = projects;
    context.project_id = crypto::new_uuid_v4_upper();
    context.project_name = "Kelvaro " + context.project_id;
    context.destination = projects / context.project_name;
    context.production_guide_id = production_guide_id;
    struct stat info {};
    // An existing destination is refused before any staging folder is made.
    if (stat(context.destination.c_str(), &info) == 0)
        return fail("Project destination already exists. Nothing was changed.");

    // A fresh uuid per send keeps concurrent sends in separate staging folders.
    auto staging = TRY(account_storage_root(app)) / "capcut-staging" / crypto::new_uuid_v4();
    TRY(fs::create_dir_all(staging));
    context.staging_project = staging / "Project";
    Result<std::string> answer = fail("");
    // mkdir fails if the folder already exists, so the staging project starts empty.
    if (mkdir(context.staging_project.c_str(), 0755) != 0)
        answer = fail(os_error_text(errno));
    else
        answer = build_capcut_project(app, context);
    // Success or failure, nothing of this send stays in staging: after success the project has
    // moved away and only the empty folder is left.
    std::filesystem::remove_all(staging, error);
    return answer;
}

}  // namespace kelvaro::capcut
