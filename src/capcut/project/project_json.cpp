#include "capcut/project/project_json.h"

#include <array>
#include <system_error>
#include <vector>

#include "util/crypto/uuid.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/read_file.h"
#include "util/json/reader.h"
#include "util/json/write.h"
#include "util/os_error.h"

namespace kelvaro::capcut {

namespace {

// Values under these keys are the user's own words; a UUID-looking text there is left alone.
constexpr std::array<std::string_view, 7> kFreeTextKeys = {"script",         "spoken_text",    "image_brief",
                                                           "image_prompt",   "motion_prompt",  "on_screen_text",
                                                           "audio_instructions"};

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool all_hex(std::string_view text) {
    for (char c : text)
        if (!is_hex(c)) return false;
    return true;
}

bool is_hyphenated(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? text[i] != '-' : !is_hex(text[i])) return false;
    }
    return true;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (auto found = text.find(from); found != std::string::npos; found = text.find(from, start)) {
        out.append(text, start, found - start);
        out.append(to);
        start = found + from.size();
    }
    if (start == 0) return;
    out.append(text, start);
    text = std::move(out);
}

}  // namespace

bool is_uuid_text(std::string_view text) {
    if (text.size() == 32) return all_hex(text);
    if (text.size() == 36) return is_hyphenated(text);
    if (text.size() == 38) return text.front() == '{' && text.back() == '}' && is_hyphenated(text.substr(1, 36));
    constexpr std::string_view urn = "urn:uuid:";
    if (text.size() == 45) return text.starts_with(urn) && is_hyphenated(text.substr(urn.size()));
    return false;
}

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
            for (auto name : kFreeTextKeys) free_text = free_text || key == name;
            if (!free_text) regenerate_project_ids(member, ids);
        }
    }
}

void replace_project_placeholders(nlohmann::json& value, std::string_view project_folder,
                                  std::string_view projects_root) {
    if (value.is_string()) {
        auto& text = value.get_ref<std::string&>();
        replace_all(text, kProjectFolderPlaceholder, project_folder);
        replace_all(text, kProjectsRootPlaceholder, projects_root);
    } else if (value.is_array() || value.is_object()) {
        for (auto& member : value) replace_project_placeholders(member, project_folder, projects_root);
    }
}

Result<void> rewrite_project_json_files(const std::filesystem::path& folder, ProjectIdMap& ids,
                                        std::string_view project_folder, std::string_view projects_root) {
    // The listing is taken whole first: each rewrite renames a new file into this folder, which
    // a running listing might show again, and a second pass would renew the new ids.
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    for (auto end = std::filesystem::directory_iterator(); !error && listing != end; listing.increment(error))
        entries.push_back(listing->path());
    if (error) return fail(os_error_text(error));
    for (const auto& path : entries) {
        bool is_folder = std::filesystem::is_directory(path, error);
        if (error) return fail(os_error_text(error));
        if (is_folder) {
            TRY(rewrite_project_json_files(path, ids, project_folder, projects_root));
            continue;
        }
        if (path.extension() != ".json") continue;
        auto text = TRY(fs::read_whole_file(path));
        auto value = TRY(json::parse_strict(text));
        regenerate_project_ids(value, ids);
        replace_project_placeholders(value, project_folder, projects_root);
        TRY(fs::write_file_atomically(path, json::to_pretty(value)));
    }
    return {};
}

}  // namespace kelvaro::capcut
