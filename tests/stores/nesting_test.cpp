// Free-form arguments nested to the depth their store can read back, one level more, and a
// million levels, through kelvaro-ipc: the deepest value the store can hold is saved and read
// back whole; one level more is refused with the strict reader's message in the shell's frame
// and nothing is written; a million levels (2 MB of brackets) is refused the same way, without a
// crash. A value kept one level deeper in its store than in the call (comparison results) stops
// one level earlier.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "stores/store_cases.h"
#include "support/temp_home.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// The strict reader's limit on nesting in a whole text.
constexpr int kReaderLimit = 127;

struct NestingCase {
    const char* command;
    const char* key;     // the argument that carries the value
    std::string prefix;  // the arguments' text up to the value
    std::string suffix;  // and after it
    int kept_deeper;     // how many levels deeper than in the call its store keeps the value
    // The store file it lands in (in the account folder) and how to find it again: the list
    // command, the member and text that mark the saved record, the pointer to the value in it.
    // Not stored: no file.
    const char* file;
    const char* list;
    std::string record_key;
    std::string record_value;
    const char* value_at;
};

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Where the strict reader stops in `text`: the column (from 1, one line) of the bracket that
// opens level `level`.
std::size_t column_of_level(const std::string& text, int level) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[' || text[i] == '{') {
            if (++depth == level) return i + 1;
        } else if (text[i] == ']' || text[i] == '}') {
            --depth;
        }
    }
    return 0;
}

// Brackets opened and not closed in `text`.
int open_levels(const std::string& text) {
    int depth = 0;
    for (char ch : text) depth += (ch == '[' || ch == '{') - (ch == ']' || ch == '}');
    return depth;
}

int depth_of(const json& value) {
    int depth = 0;
    for (const json* at = &value; at->is_array(); at = &(*at)[0]) {
        ++depth;
        if (at->empty()) break;
    }
    return depth;
}

const std::string kVideo =
    R"("video_id":"deep","original_filename":"a.mp4","stored_filename":"deep.mp4","display_name":"Deep",)"
    R"("stored_path":"/p/deep.mp4","imported_at":"2026-12-13T10:00:00Z","status":"ready")";
const std::string kBlueprint =
    R"("blueprint_id":"deep","created_at":"2026-12-13T10:00:00Z","source_type":"single",)"
    R"("source_video_ids":["v1"],"source_video_names":["Clip"],"product_service_name":"Soap",)"
    R"("format_name":"Format","job_uuid":"job")";
const std::string kGuide =
    R"("production_guide_id":"deep","blueprint_id":"b1","blueprint_title":"T","product_service_name":"Soap",)"
    R"("guide_type":"self_shoot","created_at":"2026-12-13T10:00:00Z","job_uuid":"job")";

const NestingCase kCases[] = {
    {"save_local_video", "video", "{\"video\":{" + kVideo + ",\"tessary\":", "}}", 0, "library.json",
     "list_local_videos", "video_id", "deep", "/tessary"},
    {"save_local_video", "video", "{\"video\":{" + kVideo + ",\"frames\":[", "]}}", 0, "library.json",
     "list_local_videos", "video_id", "deep", "/frames/0"},
    {"import_web_tessary", "item", R"({"item":{"job_uuid":"deep","title":"Deep","tessary":)", "}}", 0,
     "library.json", "list_local_videos", "analysis_job_uuid", "web:deep", "/tessary"},
    {"save_local_blueprint", "blueprint", "{\"blueprint\":{" + kBlueprint + ",\"blueprint\":", "}}", 0,
     "blueprints.json", "list_local_blueprints", "blueprint_id", "deep", "/blueprint"},
    {"save_local_blueprint", "blueprint",
     "{\"blueprint\":{" + kBlueprint + ",\"blueprint\":null,\"references\":", "}}", 0, "blueprints.json",
     "list_local_blueprints", "blueprint_id", "deep", "/references"},
    {"save_local_production_guide", "guide", "{\"guide\":{" + kGuide + ",\"guide\":", "}}", 0,
     "production-guides.json", "list_local_production_guides", "production_guide_id", "deep", "/guide"},
    {"save_local_production_guide", "guide",
     "{\"guide\":{" + kGuide + ",\"guide\":null,\"visual_preferences\":", "}}", 0, "production-guides.json",
     "list_local_production_guides", "production_guide_id", "deep", "/visual_preferences"},
    {"save_local_production_guide", "guide",
     "{\"guide\":{" + kGuide + ",\"guide\":null,\"scene_workspace\":", "}}", 0, "production-guides.json",
     "list_local_production_guides", "production_guide_id", "deep", "/scene_workspace"},
    // Kept inside a record of the history's list: one level deeper than it arrives.
    {"save_comparison_history", "result", R"({"videoIds":["v1","v2"],"videoNames":["One","Two"],"result":)", "}",
     1, "comparison-history.json", "list_comparison_history", "", "", "/result"},
    {"save_production_guide_preferences", "preferences", R"({"destination":"deep","preferences":)", "}", 0,
     "production-guide-preferences.json", "load_production_guide_preferences", "", "", ""},
    // Sent to the service, never stored: held to the reader's limit only.
    {"create_blueprint_job", "source", R"({"requestUuid":"r1","sourceType":"single","source":)", "}", 0, nullptr,
     nullptr, "", "", nullptr},
};

void PrintTo(const NestingCase& c, std::ostream* out) { *out << c.command << " " << c.key; }

class Nesting : public ::testing::TestWithParam<NestingCase> {};

std::filesystem::path account_file(const char* name) {
    for (const auto& entry : std::filesystem::directory_iterator(app_data_dir() / "accounts")) return entry.path() / name;
    return {};
}

std::string bytes_or_missing(const std::filesystem::path& file) {
    return std::filesystem::exists(file) ? read_file(file) : std::string("<missing>");
}

// The saved value as the program reads it back.
json read_back(const NestingCase& c) {
    if (std::string(c.list) == "load_production_guide_preferences")
        return json::parse(run_call({c.list, R"({"destination":"deep"})"}).out);
    auto listed = json::parse(run_call({c.list, "{}"}).out);
    for (const auto& record : listed)
        if (c.record_key.empty() || record.value(c.record_key, json()) == c.record_value)
            return record.at(json::json_pointer(c.value_at));
    ADD_FAILURE() << "the saved record is not listed";
    return json();
}

TEST_P(Nesting, deepest_value_is_kept_and_deeper_ones_are_refused_unwritten) {
    const NestingCase& c = GetParam();
    sign_in_locally();
    const std::string frame = std::string("invalid args `") + c.key + "` for command `" + c.command + "`: ";
    // The level of the value's outer bracket in the call's text, and the most levels the value
    // may have for its store to read it back.
    const int level = open_levels(c.prefix) + 1;
    const int deepest = kReaderLimit + 1 - level - c.kept_deeper;

    // One level more than the store can read back, and far more: the reader's refusal at the
    // first bracket past the limit (where the text itself still reads, the bracket that would be
    // past it in the store), nothing written.
    // A shallow record of another id first, so that the store file exists to stay unchanged.
    std::string seed = c.prefix;
    for (auto at = seed.find("\"deep\""); at != std::string::npos; at = seed.find("\"deep\"")) seed.replace(at, 6, "\"seed\"");
    ASSERT_NE(run_call({c.command, seed + nested(1) + c.suffix}).out.rfind(frame, 0), 0u);
    const auto before = c.file ? bytes_or_missing(account_file(c.file)) : std::string();
    for (int levels : {deepest + 1, 1000000}) {
        SCOPED_TRACE(levels);
        const std::string args = c.prefix + nested(levels) + c.suffix;
        const bool text_reads = level + levels - 1 <= kReaderLimit;
        const int refused_level = text_reads ? kReaderLimit + 1 - c.kept_deeper : kReaderLimit + 1;
        auto run = run_call({c.command, args});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, frame + "recursion limit exceeded at line 1 column " +
                               std::to_string(column_of_level(args, refused_level)));
        if (c.file) {
            EXPECT_EQ(bytes_or_missing(account_file(c.file)), before);
        }
    }

    // The deepest value the store holds: taken, and read back whole.
    auto kept = run_call({c.command, c.prefix + nested(deepest) + c.suffix});
    EXPECT_EQ(kept.signal, 0);
    EXPECT_NE(kept.out.rfind(frame, 0), 0u) << kept.out;
    if (c.file) {
        EXPECT_EQ(depth_of(read_back(c)), deepest);
        EXPECT_EQ(set_aside_files(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Arguments, Nesting, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.command;
    if (info.param.value_at) name += std::string(info.param.value_at);
    for (auto& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
}  // namespace kelvaro::test
