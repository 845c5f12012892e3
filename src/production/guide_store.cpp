#include "production/guide_store.h"

#include <mutex>

#include "account/api_request.h"
#include "account/storage_root.h"
#include "production/list_store.h"
#include "util/fs/store_lock.h"
#include "util/text/unicode_text.h"

namespace kelvaro {

namespace {

// One lock for production-guides.json, held by every load-modify-write (never across a service
// call).
std::mutex guide_store_mutex;

constexpr std::size_t kGuideNameLimit = 120;

Result<std::filesystem::path> guide_store_path(const App& app) {
    auto root = TRY(account_storage_root(app));
    return root / kGuideStoreFileName;
}

store_list::Loaded<LocalProductionGuide> load_guides_from(const std::filesystem::path& file) {
    return store_list::load<LocalProductionGuide>(file, parse_production_guide_list);
}

// Appends the guides of the service's `items` that the list lacks, in their order; an element
// that is not a guide, or whose id the list already holds, is left out without a message.
void merge_service_guides(std::vector<LocalProductionGuide>& list, const nlohmann::json& items) {
    for (const auto& item : items) {
        if (!item.is_object()) continue;
        auto guide = production_guide_from_value(item);
        if (!guide) continue;
        bool known = false;
        for (const auto& stored : list) {
            if (stored.production_guide_id == guide->production_guide_id) {
                known = true;
                break;
            }
        }
        if (!known) list.push_back(std::move(guide).value());
    }
}

}  // namespace

std::vector<LocalProductionGuide> load_local_production_guides(const App& app) {
    auto file = guide_store_path(app);
    if (!file) return {};
    return load_guides_from(*file).records;
}

Result<void> write_local_production_guides(const App& app, const std::vector<LocalProductionGuide>& guides) {
    auto file = TRY(guide_store_path(app));
    auto lock = TRY(fs::lock_store(guide_store_mutex, file));
    auto current = load_guides_from(file);
    return store_list::write(lock, file, production_guides_to_pretty(guides), current.unreadable);
}

Result<void> save_local_production_guide(const App& app, const LocalProductionGuide& guide) {
    auto file = TRY(guide_store_path(app));
    auto lock = TRY(fs::lock_store(guide_store_mutex, file));
    auto loaded = load_guides_from(file);
    auto& list = loaded.records;
    bool replaced = false;
    for (auto& stored : list) {
        if (stored.production_guide_id == guide.production_guide_id) {
            stored = guide;
            replaced = true;
            break;
        }
    }
    if (!replaced) list.insert(list.begin(), guide);
    // Also after a replacement: a store that a merge let grow past the limit is cut back here.
    if (list.size() > kGuideStoreLimit) list.resize(kGuideStoreLimit);
    return store_list::write(lock, file, production_guides_to_pretty(list), loaded.unreadable);
}

Result<void> delete_local_production_guide(const App& app, std::string_view production_guide_id) {
    auto file = guide_store_path(app);
    if (!file) return fail(kGuideNotFoundText);  // without an account the store reads as empty
    auto lock = TRY(fs::lock_store(guide_store_mutex, *file));
    auto loaded = load_guides_from(*file);
    auto removed = std::erase_if(loaded.records, [&](const LocalProductionGuide& stored) {
        return stored.production_guide_id == production_guide_id;
    });
    if (removed == 0) return fail(kGuideNotFoundText);
    return store_list::write(lock, *file, production_guides_to_pretty(loaded.records), false);
}

Result<std::string> rename_local_production_guide(const App& app, std::string_view production_guide_id,
                                                  std::string_view name) {
    std::string trimmed(trim_white_space(name));
    if (trimmed.empty()) return fail("Production Guide name cannot be empty.");
    if (count_scalar_values(trimmed) > kGuideNameLimit) return fail("Production Guide name is too long.");

    auto file = guide_store_path(app);
    if (!file) return fail(kGuideNotFoundText);
    auto lock = TRY(fs::lock_store(guide_store_mutex, *file));
    auto loaded = load_guides_from(*file);
    for (auto& stored : loaded.records) {
        if (stored.production_guide_id == production_guide_id) {
            stored.name = trimmed;
            TRY(store_list::write(lock, *file, production_guides_to_pretty(loaded.records), false));
            return trimmed;
        }
    }
    return fail(kGuideNotFoundText);
}

Result<std::vector<LocalProductionGuide>> list_local_production_guides(const App& app, bool sync) {
    if (!sync) return load_local_production_guides(app);

    // The service is asked first, with no lock held; its failures leave the local list as it is.
    auto token = require_session_token(app);
    if (!token) return load_local_production_guides(app);
    auto reply = api_request(app, "GET", "/production-media/guides.php", *token, std::nullopt);
    if (!reply) return load_local_production_guides(app);
    if (!reply->is_object()) return load_local_production_guides(app);
    auto items = reply->find("items");
    if (items == reply->end() || !items->is_array()) return load_local_production_guides(app);

    // Re-read under the lock, so a save, rename or delete made during the wait is kept.
    auto file = TRY(guide_store_path(app));
    auto lock = TRY(fs::lock_store(guide_store_mutex, file));
    auto loaded = load_guides_from(file);
    merge_service_guides(loaded.records, *items);
    TRY(store_list::write(lock, file, production_guides_to_pretty(loaded.records), loaded.unreadable));
    return std::move(loaded.records);
}

}  // namespace kelvaro
