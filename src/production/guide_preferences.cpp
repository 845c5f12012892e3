/*
 * Keeps the guide preference map as one JSON object per account. Reads go straight to the file
 * without the lock and fall back to an empty object. A save takes preferences_mutex, re-reads the
 * map, sets one key, moves an unreadable file aside and replaces the file. read_map serves both
 * paths, so both treat the same file as unreadable.
 */
#include "production/guide_preferences.h"

#include "account/storage_root.h"
#include "util/fs/store_io.h"
#include "util/fs/store_lock.h"
#include "util/json/reader.h"
#include "util/json/write.h"
#include "util/text/unicode_text.h"

namespace kelvaro {

namespace {

// One lock for the preferences file, held by every read-modify-write.
std::mutex preferences_mutex;

// The map read from the file, plus a flag that tells a save to move the old file aside before
// replacing it.
struct PreferenceMap {
    nlohmann::json map = nlohmann::json::object();
    bool unreadable = false;  // there, but not a JSON object
};

// A missing file gives an empty, readable map. A file that cannot be read, fails the strict parse
// or holds a non-object such as an array gives an empty map marked unreadable. An object comes
// back as it is.
PreferenceMap read_map(const std::filesystem::path& file) {
    auto text = fs::read_store_file(file);
    if (text.state == fs::StoreFileState::missing) return {};
    PreferenceMap result;
    result.unreadable = true;
    if (text.state == fs::StoreFileState::unreadable) return result;
    auto value = json::parse_strict(text.text);
    if (value && value->is_object()) return {std::move(value).value(), false};
    return result;
}

}  // namespace

// "  Shop  " becomes "shop"; a destination of white space only becomes the empty key, which a save
// refuses.
std::string destination_key(std::string_view destination) { return to_lower_full(trim_white_space(destination)); }

nlohmann::json load_production_guide_preference_map(const App& app) {
    auto root = account_storage_root(app);
    if (!root) return nlohmann::json::object();
    return read_map(*root / kGuidePreferencesFileName).map;
}

nlohmann::json load_production_guide_preferences(const App& app, std::string_view destination) {
    auto map = load_production_guide_preference_map(app);
    auto found = map.find(destination_key(destination));
    return found == map.end() ? nlohmann::json() : *found;
}

Result<std::string> save_production_guide_preferences(const App& app, std::string_view destination,
                                                      const nlohmann::json& preferences) {
    auto key = destination_key(destination);
    if (key.empty()) return fail("Production Guide destination is required.");
    // The key is checked before the account is looked up, so an empty destination fails with the
    // same text with or without an account.
    auto root = TRY(account_storage_root(app));
    auto file = root / kGuidePreferencesFileName;
    auto lock = TRY(fs::lock_store(preferences_mutex, file));
    // Re-read under the lock, so a key stored by a save that finished while this one waited is
    // kept.
    auto current = read_map(file);
    current.map[key] = preferences;
    // An unreadable file gave nothing to the map, so the file written after it holds only this
    // key.
    if (current.unreadable) TRY(fs::set_aside_unreadable(file));
    TRY(fs::replace_store_file(lock, file, json::to_pretty(current.map)));
    return key;
}

}  // namespace kelvaro
