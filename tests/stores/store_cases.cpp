/*
 * Builds the table of store cases used by tests that drive kelvaro-ipc as a real process, plus the
 * helpers those tests share. Each StoreCase pairs save and rename calls, built as JSON text from
 * fixed record templates keyed by id, with readers that either run a list command or parse the
 * store file directly. A read that fails adds a test failure and answers "<unreadable>", so the
 * caller's comparison fails as well. Account stores resolve under accounts/kScope, the same scope
 * sign_in_locally writes, so it must run before any account store is used.
 */
#include "stores/store_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/temp_home.h"

namespace kelvaro::test {

namespace {

using nlohmann::json;

// The account scope shared by account_dir and sign_in_locally; both read this one constant, so the
// folder the tests inspect is the one the signed-in program writes to.
constexpr const char* kScope = "0000000000000000000000000000000000000000000000000000000000005707";
// Stands in for ids or labels when a read failed, so an expected list or label cannot match by
// accident.
constexpr const char* kUnreadable = "<unreadable>";

std::filesystem::path account_dir() { return app_data_dir() / "accounts" / kScope; }

// A list command's answer, or none when it failed (the failure is the test's).
std::optional<json> listed(const std::string& command, const std::string& args = "{}") {
    auto run = run_call({command, args});
    // Any nonzero exit counts as a failed list; on success the output must be JSON, or json::parse
    // throws out of the test.
    if (run.exit_code != 0) {
        ADD_FAILURE() << command << " failed: " << run.out;
        return std::nullopt;
    }
    return json::parse(run.out);
}

std::vector<std::string> field_of_each(const std::string& command, const json::json_pointer& field) {
    auto list = listed(command);
    // A failed list reads as the single entry "<unreadable>", which differs from any expected list
    // of ids.
    if (!list) return {kUnreadable};
    std::vector<std::string> ids;
    // Every listed record must carry a string at `field`; otherwise at() or get() throws.
    for (const auto& record : *list) ids.push_back(record.at(field).get<std::string>());
    return ids;
}

// The text at `label` in the listed record whose `id_field` is `id`.
std::string label_in(const std::string& command, const char* id_field, const std::string& id,
                     const json::json_pointer& label) {
    auto list = listed(command);
    if (list)
        for (const auto& record : *list)
            if (record.at(id_field) == id && record.contains(label) && record.at(label).is_string())
                return record.at(label).get<std::string>();
    // A missing id, a missing label and a label that is not a string all answer the same
    // "<unreadable>".
    return kUnreadable;
}

// A file the program reads directly: missing reads as no entries, text that does not parse
// fails the test.
std::optional<json> file_value(const std::filesystem::path& file) {
    // A missing file is a null value: the preferences reader iterates it as no keys, and the
    // desktop-state reader answers no fields.
    if (!std::filesystem::exists(file)) return json();
    try {
        return json::parse(read_file(file));
    } catch (const std::exception& error) {
        ADD_FAILURE() << file << " does not parse: " << error.what();
        return std::nullopt;
    }
}

json video(const std::string& id, const std::string& name) {
    // The id fixes the stored names, e.g. id "a" gives "a.mp4" and "/p/a.mp4"; `name` becomes
    // display_name, so saving the same id again is how the library case renames.
    return {{"video_id", id},      {"original_filename", "a.mp4"}, {"stored_filename", id + ".mp4"},
            {"display_name", name}, {"stored_path", "/p/" + id + ".mp4"}, {"imported_at", "2026-12-13T10:00:00Z"},
            {"status", "ready"}};
}

json blueprint(const std::string& id, const std::string& title) {
    // The label lives in the nested blueprint object as its title, read back from
    // /blueprint/title; job_uuid becomes "job-<id>".
    return {{"blueprint_id", id},
            {"created_at", "2026-12-13T10:00:00Z"},
            {"source_type", "single"},
            {"source_video_ids", {"v1"}},
            {"source_video_names", {"Clip"}},
            {"product_service_name", "Soap"},
            {"format_name", "Format"},
            {"job_uuid", "job-" + id},
            {"blueprint", {{"title", title}}}};
}

json guide(const std::string& id) {
    return {{"production_guide_id", id}, {"blueprint_id", "b1"},     {"blueprint_title", "T"},
            {"product_service_name", "Soap"}, {"guide_type", "self_shoot"}, {"created_at", "2026-12-13T10:00:00Z"},
            {"job_uuid", "job-" + id},  {"guide", {{"steps", json::array()}}}};
}

std::vector<StoreCase> make_cases() {
    std::vector<StoreCase> cases;
    cases.push_back({
        "library",
        [](const std::string& id) { return IpcCall{"save_local_video", json{{"video", video(id, id)}}.dump()}; },
        [](const std::string& id, const std::string& label) {
            return IpcCall{"save_local_video", json{{"video", video(id, label)}}.dump()};
        },
        [] { return field_of_each("list_local_videos", "/video_id"_json_pointer); },
        [](const std::string& id) { return id; },
        [](const std::string& id) { return label_in("list_local_videos", "video_id", id, "/display_name"_json_pointer); },
        [] { return account_dir() / "library.json"; },
    });
    cases.push_back({
        "blueprints",
        [](const std::string& id) {
            return IpcCall{"save_local_blueprint", json{{"blueprint", blueprint(id, id)}}.dump()};
        },
        [](const std::string& id, const std::string& label) {
            return IpcCall{"save_local_blueprint", json{{"blueprint", blueprint(id, label)}}.dump()};
        },
        [] { return field_of_each("list_local_blueprints", "/blueprint_id"_json_pointer); },
        [](const std::string& id) { return id; },
        [](const std::string& id) {
            return label_in("list_local_blueprints", "blueprint_id", id, "/blueprint/title"_json_pointer);
        },
        [] { return account_dir() / "blueprints.json"; },
    });
    cases.push_back({
        "guides",
        [](const std::string& id) {
            return IpcCall{"save_local_production_guide", json{{"guide", guide(id)}}.dump()};
        },
        [](const std::string& id, const std::string& label) {
            // Guides carry no label of their own in the template, so they are renamed by a
            // separate command and the label is read from the record's top-level "name".
            return IpcCall{"rename_local_production_guide", json{{"productionGuideId", id}, {"name", label}}.dump()};
        },
        [] { return field_of_each("list_local_production_guides", "/production_guide_id"_json_pointer); },
        [](const std::string& id) { return id; },
        [](const std::string& id) {
            return label_in("list_local_production_guides", "production_guide_id", id, "/name"_json_pointer);
        },
        [] { return account_dir() / "production-guides.json"; },
    });
    cases.push_back({
        "history",
        [](const std::string& id) {
            // History records have no id field, so the id travels as result.tag and read_back
            // collects /result/tag.
            json args = {{"videoIds", {"v1", "v2"}}, {"videoNames", {"One", "Two"}}, {"result", {{"tag", id}}}};
            return IpcCall{"save_comparison_history", args.dump()};
        },
        nullptr,  // comparisons are only ever added
        [] { return field_of_each("list_comparison_history", "/result/tag"_json_pointer); },
        [](const std::string& id) { return id; },
        nullptr,
        [] { return account_dir() / "comparison-history.json"; },
    });
    cases.push_back({
        "preferences",
        [](const std::string& id) {
            // The destination is the key of the preferences map in the file; read_back lists those
            // keys, while label_of asks the program for the tone saved under one destination.
            json args = {{"destination", id}, {"preferences", {{"tone", id}}}};
            return IpcCall{"save_production_guide_preferences", args.dump()};
        },
        [](const std::string& id, const std::string& label) {
            json args = {{"destination", id}, {"preferences", {{"tone", label}}}};
            return IpcCall{"save_production_guide_preferences", args.dump()};
        },
        [] {
            auto map = file_value(account_dir() / "production-guide-preferences.json");
            if (!map) return std::vector<std::string>{kUnreadable};
            std::vector<std::string> keys;
            for (const auto& [key, value] : map->items()) keys.push_back(key);
            return keys;
        },
        [](const std::string& id) { return id; },
        [](const std::string& id) {
            auto value = listed("load_production_guide_preferences", json{{"destination", id}}.dump());
            if (value && value->contains("tone")) return value->at("tone").get<std::string>();
            return std::string(kUnreadable);
        },
        [] { return account_dir() / "production-guide-preferences.json"; },
    });
    cases.push_back({
        "desktop_state",
        [](const std::string&) { return IpcCall{"logout", "{}"}; },
        nullptr,
        [] {
            auto state = file_value(app_data_dir() / "desktop-state.json");
            if (!state) return std::vector<std::string>{kUnreadable};
            std::vector<std::string> fields;
            if (state->is_null()) return fields;
            for (const auto& [key, value] : state->items())
                fields.push_back(key + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
            return fields;
        },
        // A sign-out leaves the account's scope empty.
        [](const std::string&) { return std::string("local_account_scope=null"); },
        nullptr,
        [] { return app_data_dir() / "desktop-state.json"; },
    });
    return cases;
}

}  // namespace

std::filesystem::path app_data_dir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Without XDG_DATA_HOME there is no private folder to use, so this throws instead of resolving
    // any other location.
    if (!data) throw std::runtime_error("XDG_DATA_HOME is not set: run under tests/harness/run-isolated");
    return std::filesystem::path(data) / "ai.kelvaro.desktop";
}

void sign_in_locally() {
    // Overwrites any earlier state with a fixed email, device id and the kScope scope.
    write_file(app_data_dir() / "desktop-state.json",
               std::string("{\n  \"email\": \"me@example.com\",\n  \"device_uuid\": \"3f1c1c4e-0d55-4bde-9a36-0c7a3e1f5e11\",\n"
                           "  \"local_account_scope\": \"") + kScope + "\"\n}");
}

std::vector<std::string> set_aside_files() {
    std::vector<std::string> names;
    // A folder not yet created answers no files; recursive_directory_iterator would throw on a
    // missing path.
    if (!std::filesystem::exists(app_data_dir())) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app_data_dir()))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

IpcRun run_call(const IpcCall& call, const std::vector<std::string>& wrapper) {
    std::vector<std::string> arguments = call.options;
    // Options go before the command, and "-" after it makes the program read the arguments from
    // standard input.
    arguments.insert(arguments.end(), {call.command, "-"});
    if (wrapper.empty()) return run_ipc(KELVARO_IPC, arguments, call.args);
    // The wrapper's first element is the program run; e.g. wrapper {"env", "A=1"} runs env A=1,
    // then KELVARO_IPC, the options, the command and "-".
    std::vector<std::string> wrapped(wrapper.begin() + 1, wrapper.end());
    wrapped.push_back(KELVARO_IPC);
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    return run_ipc(wrapper.front(), wrapped, call.args);
}

const std::vector<StoreCase>& store_cases() {
    // Built once, on the first call; the static's initialisation is thread-safe and the references
    // handed out stay valid for the whole run.
    static const std::vector<StoreCase> cases = make_cases();
    return cases;
}

const StoreCase& store_case(const std::string& name) {
    for (const auto& store : store_cases())
        if (store.name == name) return store;
    // An unknown name throws out_of_range instead of returning a default case.
    throw std::out_of_range("no store case " + name);
}

}  // namespace kelvaro::test
