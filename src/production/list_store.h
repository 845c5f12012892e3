// The shared shape of the Blueprint and Production Guide stores: a JSON array of records in one
// file of the account storage root, read tolerantly, changed under the store's lock
// (util/fs/store_lock.h) and replaced through a flushed temporary file. Internal to the production area.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/fs/store_io.h"
#include "util/result.h"

namespace kelvaro::store_list {

template <typename Record>
struct Loaded {
    std::vector<Record> records;
    // The file is there but did not read as a list of valid records.
    bool unreadable = false;
};

// Parse: Result<std::vector<Record>>(std::string_view).
template <typename Record, typename Parse>
Loaded<Record> load(const std::filesystem::path& file, Parse parse) {
    auto text = fs::read_store_file(file);
    if (text.state == fs::StoreFileState::missing) return {};
    if (text.state == fs::StoreFileState::unreadable) return {{}, true};
    auto records = parse(text.text);
    if (!records) return {{}, true};
    return {std::move(records).value(), false};
}

// Under the store's lock (`held`): sets an unreadable file aside, then replaces the file with
// `text`. Errors: the system's text.
inline Result<void> write(const fs::StoreLock& held, const std::filesystem::path& file, std::string_view text,
                          bool set_aside_first) {
    if (set_aside_first) TRY(fs::set_aside_unreadable(file));
    return fs::replace_store_file(held, file, text);
}

}  // namespace kelvaro::store_list
