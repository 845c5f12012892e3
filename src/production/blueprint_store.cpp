/*
 * Keeps the account's local blueprints in one JSON file under the account storage root. Each
 * change goes through modify_blueprint_file. That function takes the process mutex and the file
 * lock, loads the records together with their unreadable flag, and lets a change callback edit the
 * list. It writes the list back only when the callback returns true. Saving replaces the record
 * with the same id or adds a new one at the front. Deleting removes every record with that id or
 * fails as not found.
 */
#include "production/blueprint_store.h"

#include <mutex>

#include "account/storage_root.h"
#include "production/list_store.h"
#include "util/fs/store_lock.h"

namespace kelvaro {

namespace {

// One lock for blueprints.json, held by every load-modify-write (never across a service call).
std::mutex blueprint_store_mutex;

// Fails when there is no account storage root; loads then read an empty list, deletes fail as not
// found, and saves return the error.
Result<std::filesystem::path> store_path(const App& app) {
    auto root = TRY(account_storage_root(app));
    return root / kBlueprintStoreFileName;
}

store_list::Loaded<LocalBlueprint> load_from(const std::filesystem::path& file) {
    return store_list::load<LocalBlueprint>(file, parse_blueprint_list);
}

}  // namespace

std::vector<LocalBlueprint> load_local_blueprints(const App& app) {
    auto file = store_path(app);
    if (!file) return {};
    return load_from(*file).records;
}

Result<void> modify_blueprint_file(const std::filesystem::path& file, const BlueprintChange& change) {
    // The lock covers the load, the change and the write, so two concurrent saves cannot drop each
    // other's records.
    auto lock = TRY(fs::lock_store(blueprint_store_mutex, file));
    auto loaded = load_from(file);
    // When the change fails, its error is returned before any write and the file stays as it was.
    bool write = TRY(change(loaded.records, loaded.unreadable));
    if (!write) return {};
    return store_list::write(file, blueprints_to_pretty(loaded.records), loaded.unreadable);
}

Result<void> save_local_blueprint(const App& app, const LocalBlueprint& blueprint) {
    auto file = TRY(store_path(app));
    return modify_blueprint_file(file, [&](std::vector<LocalBlueprint>& list, bool) -> Result<bool> {
        for (auto& stored : list) {
            if (stored.blueprint_id == blueprint.blueprint_id) {
                stored = blueprint;
                return true;
            }
        }
        // Saving A and then B stores [B, A]; saving A again keeps A at its place.
        list.insert(list.begin(), blueprint);
        return true;
    });
}

Result<void> delete_local_blueprint(const App& app, std::string_view blueprint_id) {
    // Without an account the store reads as empty, so nothing can be found.
    auto file = store_path(app);
    if (!file) return fail(kBlueprintNotFoundText);
    return modify_blueprint_file(*file, [&](std::vector<LocalBlueprint>& list, bool) -> Result<bool> {
        // erase_if removes every entry with this id, so one delete clears all duplicates.
        auto removed = std::erase_if(list, [&](const LocalBlueprint& stored) { return stored.blueprint_id == blueprint_id; });
        if (removed == 0) return fail(kBlueprintNotFoundText);
        return true;
    });
}

}  // namespace kelvaro
