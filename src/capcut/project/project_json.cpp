/*
 * Renews ids and fills path placeholders in every .json file under a staged project folder.
 * rewrite_project_json_files walks the tree from one fixed listing per folder. For each file it
 * parses strictly, runs regenerate_project_ids and then replace_project_placeholders, and writes
 * the result back atomically. The ids map is shared by all files of one install, so an old id text
 * maps to the same new id wherever it appears.
 */
#include "capcut/project/project_json.h"

#include <array>
#include <system_error>
#include <utility>
#include <vector>

#include "util/crypto/uuid.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/list_folder.h"
#include "util/fs/read_file.h"
#include "util/json/reader.h"
#include "util/json/write.h"
#include "util/os_error.h"
#include "util/text/replace.h"

namespace kelvaro::capcut {

namespace {

// Values under these keys are the user's own words; a UUID-looking text there is left alone.
constexpr std::array<std::string_view, 7> kFreeTextKeys = {"script",         "spoken_text",    "image_brief",
                                                           "image_prompt",   "motion_prompt",  "on_screen_text",
                                                           "audio_instructions"};


}  // namespace

bool is_uuid_text(std::string_view text) { return crypto::parse_uuid_text(text).has_value(); }

// Only a string that is wholly a UUID is renewed; object keys and texts that merely contain a UUID
// stay as they are. The map key is the exact old text, so the same id written once in lower case
// and once in upper case gets two different new ids.
void regenerate_project_ids(nlohmann::json& value, ProjectIdMap& ids) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (!is_uuid_text(text)) return;
        auto found = ids.find(text);
        if (found == ids.end()) found = ids.emplace(text, crypto::new_uuid_v4_upper()).first;
        value = found->second;
    } else if (value.is_array()) {
        for (auto& element : value) regenerate_project_ids(element, ids);
    } else if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            bool free_text = false;
            // A free-text key skips its whole value, nested arrays and objects included, at any
            // depth.
            for (auto name : kFreeTextKeys) free_text = free_text || key == name;
            if (!free_text) regenerate_project_ids(member, ids);
        }
    }
}

// Touches string values only, never keys; every occurrence of either placeholder is replaced.
void replace_project_placeholders(nlohmann::json& value, std::string_view project_folder,
                                  std::string_view projects_root) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        text = replace_all(std::move(text), kProjectFolderPlaceholder, project_folder);
        text = replace_all(std::move(text), kProjectsRootPlaceholder, projects_root);
    } else if (value.is_array() || value.is_object()) {
        for (auto& member : value) replace_project_placeholders(member, project_folder, projects_root);
    }
}

Result<void> rewrite_project_json_files(const std::filesystem::path& folder, ProjectIdMap& ids,
                                        std::string_view project_folder, std::string_view projects_root) {
    // The listing is taken whole first: each rewrite renames a new file into this folder, which
    // a running listing might show again, and a second pass would renew the new ids.
    auto entries = TRY(fs::list_folder(folder));
    std::error_code error;
    for (const auto& path : entries) {
        bool is_folder = std::filesystem::is_directory(path, error);
        if (error) return fail(os_error_text(error));
        if (is_folder) {
            TRY(rewrite_project_json_files(path, ids, project_folder, projects_root));
            continue;
        }
        // The comparison is case-sensitive, so a file ending in .JSON is left unchanged.
        if (path.extension() != ".json") continue;
        auto text = TRY(fs::read_whole_file(path));
        auto value = TRY(json::parse_strict(text));
        regenerate_project_ids(value, ids);
        replace_project_placeholders(value, project_folder, projects_root);
        // A later failure leaves the earlier files already rewritten.
        TRY(fs::write_file_atomically(path, json::to_pretty(value)));
    }
    return {};
}

}  // namespace kelvaro::capcut
