/*
 * Maps a video id to <account storage root>/evidence/<id> and creates, recreates or deletes things
 * there. evidence_folder_of is the shared gate for the two creating calls: it refuses any id that
 * is not one plain component before the storage root is looked up. remove_analysis_audio and
 * remove_evidence_folder instead compare canonical paths with the canonical evidence folder, so a
 * path that leaves it through links or ".." is refused or left alone.
 */
#include "library/evidence/evidence_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "account/storage_root.h"
#include "util/fs/containment.h"
#include "util/fs/path_text.h"
#include "util/fs/plain_component.h"
#include "util/os_error.h"

namespace kelvaro {

namespace {

constexpr const char* kEvidenceFolder = "evidence";

Result<std::filesystem::path> evidence_folder_of(const App& app, const std::string& video_id) {
    // Checked before the storage root, so a bad id gets the same text whether or not an account is
    // available.
    if (!fs::is_plain_component(video_id)) return fail(kInvalidVideoIdText);
    auto root = TRY(account_storage_root(app));
    return root / kEvidenceFolder / video_id;
}

}  // namespace

Result<std::string> ensure_evidence_directory(const App& app, const std::string& video_id) {
    auto folder = TRY(evidence_folder_of(app, video_id));
    std::error_code error;
    // An existing folder is not an error here, and the files already in it stay.
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));
    return folder.string();
}

Result<std::string> reset_evidence_directory(const App& app, const std::string& video_id) {
    auto folder = TRY(evidence_folder_of(app, video_id));
    std::error_code error;
    // Only the parent is made here because the folder itself must be created by the single-level
    // mkdir below, after any old content is gone.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return fail(os_error_text(error));
    // remove_all never follows a link: a link in the folder's place goes, not what it points at.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
        std::filesystem::remove_all(folder, error);
        if (error) return fail("Could not clear old evidence: " + os_error_text(error));
    }
    // The mode is narrowed by the process umask; mkdir fails with EEXIST when something has
    // appeared at the place since the removal.
    if (::mkdir(folder.c_str(), 0777) != 0) return fail(os_error_text(errno));
    return folder.string();
}

Result<nlohmann::json> remove_analysis_audio(const App& app, const std::string& audio_path) {
    auto root = TRY(account_storage_root(app));
    auto evidence = TRY(fs::make_canonical(root / kEvidenceFolder));
    struct stat info {};
    // A path that fails the text check or names nothing counts as already removed, not as an
    // error.
    if (!fs::check_path_text(audio_path) || ::stat(audio_path.c_str(), &info) != 0)
        return nlohmann::json{{"ok", true}, {"removed", false}};
    // Both sides are canonical, so links or ".." inside audio_path cannot place the file somewhere
    // other than where the containment check looks.
    auto audio = TRY(fs::make_canonical(audio_path));
    if (!fs::is_within(audio, evidence)) return fail("Invalid analysis-audio path.");
    // unlink, not remove: a folder is refused with the system's text rather than deleted.
    if (::unlink(audio.c_str()) != 0) return fail(os_error_text(errno));
    return nlohmann::json{{"ok", true}, {"removed", true}};
}

void remove_evidence_folder(const std::filesystem::path& canonical_root, const std::string& video_id) {
    if (!fs::is_plain_component(video_id)) return;
    auto evidence = fs::make_canonical(canonical_root / kEvidenceFolder);
    // An evidence folder that is itself a link leading out of the root stops the call, and nothing
    // is removed.
    if (!evidence || !fs::is_within(*evidence, canonical_root)) return;
    // A plain component below the canonical evidence folder lies strictly inside it.
    std::error_code error;
    std::filesystem::remove_all(*evidence / video_id, error);
}

}  // namespace kelvaro
