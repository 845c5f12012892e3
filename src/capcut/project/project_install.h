// capcut_send_project: a finished preparation job's Payload becomes a new CapCut project
// "Kelvaro <ID>". The project is assembled in a staging folder under the account's storage
// (copied, ids renewed, paths filled, timeline folders renamed, the guide's media added, the
// instructions rewritten, the meta file written) and reaches CapCut's projects folder by one
// final rename while CapCut is closed. Any failure leaves CapCut's folder unchanged and no
// staging folder; the job and its Payload are only read. Blocking work on the blocking pool;
// thread-safe, no lock (each send has its own ids and staging folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

inline constexpr const char* kMetaNotObjectText = "Prepared project metadata is not a JSON object.";

struct ProjectInstallContext {
    std::filesystem::path prepared;         // canonical Payload folder
    std::filesystem::path staging_project;  // existing and empty
    std::filesystem::path destination;      // projects folder / project name
    std::filesystem::path projects;         // CapCut's projects folder
    std::string project_id;                 // upper-case hyphenated UUID
    std::string project_name;               // "Kelvaro " + project id
    std::string production_guide_id;
};

// The sum of the sizes of the regular files directly in `folder` (sub-folders and other entries
// count 0); entries that cannot be read are skipped. Fails with the system's message when the
// folder cannot be listed.
Result<std::uint64_t> folder_files_size(const std::filesystem::path& folder);

// The answer {"path", "project_name"} as compact JSON.
Result<std::string> build_capcut_project(const App& app, const ProjectInstallContext& context);
Result<std::string> install_capcut_project(const App& app, const std::filesystem::path& prepared,
                                           const std::string& production_guide_id);

// Installs prepared job `job_id` as a new CapCut project for the guide, on the blocking pool;
// answers the installed project as compact JSON text.
Result<std::string> capcut_send_project(const App& app, const std::string& job_id,
                                        const std::string& production_guide_id);


}  // namespace kelvaro::capcut
