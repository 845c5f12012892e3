// Rewriting the JSON files of a staged CapCut project: every UUID text gets a fresh upper-case
// id, the same old text the same new id in every file (so timeline and material references stay
// consistent), and the two path placeholders become the project's final folder texts.
// Free-text values (scripts, prompts, on-screen text) are never touched by the id pass.
// Thread-safe; the map belongs to one install.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro::capcut {

// Old id text exactly as it stood (case and form kept) → new upper-case hyphenated UUID.
using ProjectIdMap = std::map<std::string, std::string, std::less<>>;

inline constexpr const char* kProjectFolderPlaceholder = "__PROJECT_FOLDER__";
inline constexpr const char* kProjectsRootPlaceholder = "__PROJECTS_ROOT__";

// 32 hexadecimal digits, the 8-4-4-4-12 form, that form in braces, or "urn:uuid:" and it.
bool is_uuid_text(std::string_view text);

void regenerate_project_ids(nlohmann::json& value, ProjectIdMap& ids);

void replace_project_placeholders(nlohmann::json& value, std::string_view project_folder,
                                  std::string_view projects_root);

// Every file named *.json below `folder` (lower-case extension) is parsed, given fresh ids and
// filled placeholders, and written back pretty-printed without a final line break. Stops at the
// first failure: the system's message, or the JSON parser's message.
Result<void> rewrite_project_json_files(const std::filesystem::path& folder, ProjectIdMap& ids,
                                        std::string_view project_folder, std::string_view projects_root);

}  // namespace kelvaro::capcut
