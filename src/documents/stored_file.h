// Checking a file that an export takes from the account storage: made canonical, inside the
// canonical storage root by whole components, a regular file (a path that is itself a symbolic
// link counts as a link, checked before it is resolved) of 1 byte up to a limit. Each export
// keeps its own sentences. Thread-safe, no state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::documents {

struct StoredFileTexts {
    std::string_view unavailable;  // prefix of the canonicalisation failure
    std::string_view outside;
    std::string_view inspect;  // prefix of a failed stat
    std::string_view invalid_size;
};

struct StoredFile {
    std::filesystem::path canonical;
    std::uint64_t size = 0;
};

Result<StoredFile> check_stored_file(const std::filesystem::path& root, const std::string& path, std::uint64_t limit,
                                     const StoredFileTexts& texts);

// The storage root of the signed-in account, canonical; `prefix` goes before a canonicalisation
// failure, the root's own failures pass unchanged.
Result<std::filesystem::path> canonical_storage_root(const App& app, std::string_view prefix);

}  // namespace kelvaro::documents
