/*
 * Turns each page command of the Blueprint store, the Production Guide store and the guide
 * preferences into one call of that store, reading the named arguments first and answering JSON
 * text. The table pairs each command name with its handler and a mode; only
 * list_local_production_guides is async, since only it can wait on the service.
 * production_commands hands the table to whoever registers commands.
 */
#include "production/commands.h"

#include "command/answer.h"
#include "production/blueprint_store.h"
#include "production/guide_preferences.h"
#include "production/guide_store.h"

namespace kelvaro {

namespace {

// The store read has no failure case: with no account, no file or an unreadable file the answer is
// the JSON of an empty list.
Result<std::string> list_local_blueprints_command(const App& app, const Args&) {
    return blueprints_to_json(load_local_blueprints(app));
}

// The record is parsed by blueprint_from_value before the store is touched, so a malformed
// blueprint fails the command and writes nothing.
Result<std::string> save_local_blueprint_command(const App& app, const Args& args) {
    auto blueprint = TRY(args.read("blueprint", blueprint_from_value));
    TRY(save_local_blueprint(app, blueprint));
    return answer_ok();
}

// The store's not-found failure is passed through as this command's error, so the page gets the
// same text whether the id never existed or was already deleted.
Result<std::string> delete_local_blueprint_command(const App& app, const Args& args) {
    auto id = TRY(args.text("blueprintId"));
    TRY(delete_local_blueprint(app, id));
    return answer_ok();
}

// Async: with `sync` it waits for the service.
Result<std::string> list_local_production_guides_command(const App& app, const Args& args) {
    // A missing sync argument counts as false, so the plain call only reads the local file and
    // never asks the service.
    auto sync = TRY(args.optional_boolean("sync"));
    auto guides = TRY(list_local_production_guides(app, sync.value_or(false)));
    return production_guides_to_json(std::move(guides));
}

Result<std::string> save_local_production_guide_command(const App& app, const Args& args) {
    auto guide = TRY(args.read("guide", production_guide_from_value));
    TRY(save_local_production_guide(app, guide));
    return answer_ok();
}

Result<std::string> delete_local_production_guide_command(const App& app, const Args& args) {
    auto id = TRY(args.text("productionGuideId"));
    TRY(delete_local_production_guide(app, id));
    return answer_ok();
}

// The answer carries the name as stored, not as sent: "  Launch plan " answers "Launch plan", so
// the page should show the returned name.
Result<std::string> rename_local_production_guide_command(const App& app, const Args& args) {
    auto id = TRY(args.text("productionGuideId"));
    auto name = TRY(args.text("name"));
    auto stored = TRY(rename_local_production_guide(app, id, name));
    return answer_json({{"name", stored}, {"ok", true}});
}

// The lookup goes through destination_key, so " Shop " and "shop" read the same entry; a
// destination with nothing stored answers JSON null.
Result<std::string> load_production_guide_preferences_command(const App& app, const Args& args) {
    auto destination = TRY(args.text("destination"));
    return answer_json(load_production_guide_preferences(app, destination));
}

// The preferences may be any JSON value; the answer's destination is the normalized key under
// which it was stored.
Result<std::string> save_production_guide_preferences_command(const App& app, const Args& args) {
    auto destination = TRY(args.text("destination"));
    auto preferences = TRY(args.json("preferences"));
    auto key = TRY(save_production_guide_preferences(app, destination, preferences));
    return answer_json({{"destination", key}, {"ok", true}});
}

// Entries are kept in ascending name order.
constexpr CommandSpec kCommands[] = {
    {"delete_local_blueprint", Mode::sync, delete_local_blueprint_command},
    {"delete_local_production_guide", Mode::sync, delete_local_production_guide_command},
    {"list_local_blueprints", Mode::sync, list_local_blueprints_command},
    {"list_local_production_guides", Mode::async, list_local_production_guides_command},
    {"load_production_guide_preferences", Mode::sync, load_production_guide_preferences_command},
    {"rename_local_production_guide", Mode::sync, rename_local_production_guide_command},
    {"save_local_blueprint", Mode::sync, save_local_blueprint_command},
    {"save_local_production_guide", Mode::sync, save_local_production_guide_command},
    {"save_production_guide_preferences", Mode::sync, save_production_guide_preferences_command},
};

}  // namespace

// The span views a static table, so it stays valid for the whole run of the program.
std::span<const CommandSpec> production_commands() { return kCommands; }

}  // namespace kelvaro
