/*
 * Keeps the comparison history file under the account storage root. load_from reads and parses it,
 * telling a missing file, which is simply an empty list, from an unreadable or unparsable one. A
 * save takes history_mutex together with a store lock on the file, reloads under that lock, puts
 * the new record first, trims the list and replaces the file whole.
 */
#include "library/history/comparison_history.h"

#include "account/storage_root.h"
#include "util/fs/store_io.h"
#include "util/fs/store_lock.h"
#include "util/crypto/uuid.h"
#include "util/time/rfc3339.h"

namespace kelvaro {

namespace {

// One lock for the history file, held by every read-modify-write.
std::mutex history_mutex;

struct Loaded {
    std::vector<ComparisonRecord> records;
    // Set when the file exists but could not be read or parsed; a save then sets it aside rather
    // than writing over it.
    bool unreadable = false;
};

Loaded load_from(const std::filesystem::path& file) {
    auto text = fs::read_store_file(file);
    if (text.state == fs::StoreFileState::missing) return {};
    if (text.state == fs::StoreFileState::unreadable) return {{}, true};
    auto records = parse_comparison_list(text.text);
    if (!records) return {{}, true};
    return {std::move(records).value(), false};
}

}  // namespace

std::vector<ComparisonRecord> load_comparison_history(const App& app) {
    auto root = account_storage_root(app);
    if (!root) return {};
    return load_from(*root / kComparisonHistoryFileName).records;
}

Result<ComparisonRecord> save_comparison_history(const App& app, std::vector<std::string> video_ids,
                                                 std::vector<std::string> video_names, nlohmann::json result) {
    // Checked before the account root is looked up, so a wrong count fails without any file
    // access.
    if (video_ids.size() != 2 && video_ids.size() != 3) return fail("A comparison must contain 2 or 3 videos.");
    auto root = TRY(account_storage_root(app));
    auto file = root / kComparisonHistoryFileName;
    auto lock = TRY(fs::lock_store(history_mutex, file));
    auto loaded = load_from(file);

    ComparisonRecord record{crypto::new_uuid_v4(), time::now_rfc3339_utc(), std::move(video_ids),
                            std::move(video_names), std::move(result)};
    auto& list = loaded.records;
    // Example: with 100 records stored, the new one goes to index 0 and the resize drops the
    // former last record.
    list.insert(list.begin(), record);
    if (list.size() > kComparisonHistoryLimit) list.resize(kComparisonHistoryLimit);

    if (loaded.unreadable) {
        auto moved = fs::set_aside_unreadable(file);
        if (!moved) return fail("Could not replace comparison history: " + moved.error());
    }
    TRY(fs::replace_store_file(lock, file, comparisons_to_pretty(list), "Could not write comparison history temp file: ",
                               "Could not finalize comparison history: "));
    return record;
}

}  // namespace kelvaro
