/*
 * Locates the CapCut local store under the account's storage root, and the job records inside it.
 * capcut_local_dir creates the folder on every call, so callers can write under it at once.
 */
#include "capcut/prep/local_store.h"

#include "account/storage_root.h"
#include "util/crypto/uuid.h"
#include "util/fs/create_dirs.h"

namespace kelvaro::capcut {

Result<std::filesystem::path> capcut_local_dir(const App& app) {
    auto folder = TRY(account_storage_root(app)) / "capcut-local";
    TRY(fs::create_dir_all(folder));
    return folder;
}

// The folder name is whatever parse_uuid_text returns; text it rejects gives none.
std::optional<std::string> job_folder_name(std::string_view id) { return crypto::parse_uuid_text(id); }

Result<std::filesystem::path> local_job_file(const App& app, std::string_view id) {
    auto name = job_folder_name(id);
    if (!name) return fail(kInvalidJobIdText);
    // A valid id gives <capcut-local>/jobs/<name>/job.json; only capcut-local is created here, not
    // the jobs folder.
    return TRY(capcut_local_dir(app)) / "jobs" / *name / "job.json";
}

}  // namespace kelvaro::capcut
