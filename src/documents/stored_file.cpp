/*
 * Validates a file path taken from the account storage and resolves the canonical storage root.
 * check_stored_file runs in this order: checks the path text, asks lstat whether the given path is
 * itself a link, canonicalises it, checks containment, stats the resolved file, and then applies
 * one combined test for link, regular file and size.
 */
#include "documents/stored_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "account/storage_root.h"
#include "util/fs/containment.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"

namespace kelvaro::documents {

Result<StoredFile> check_stored_file(const std::filesystem::path& root, const std::string& path, std::uint64_t limit,
                                     const StoredFileTexts& texts) {
    if (auto usable = fs::check_path_text(path); !usable) return fail(std::string(texts.unavailable) + usable.error());
    struct stat own {};
    // When lstat fails, is_link stays false, and the canonicalisation below reports the problem
    // instead.
    bool is_link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    auto canonical = fs::make_canonical(path);
    if (!canonical) return fail(std::string(texts.unavailable) + canonical.error());
    if (!fs::is_within(*canonical, root)) return fail(std::string(texts.outside));
    struct stat info {};
    if (::stat(canonical->c_str(), &info) != 0) return fail(std::string(texts.inspect) + os_error_text(errno));
    auto size = static_cast<std::uint64_t>(info.st_size);
    // All four reasons share the invalid_size text. With a limit of 25,000,000, an empty file and
    // one of 25,000,001 bytes are both refused.
    if (is_link || !S_ISREG(info.st_mode) || size < 1 || size > limit) return fail(std::string(texts.invalid_size));
    return StoredFile{std::move(canonical).value(), size};
}

Result<std::filesystem::path> canonical_storage_root(const App& app, std::string_view prefix) {
    // A failure to find the root passes through TRY unchanged; only canonicalisation gets the
    // prefix.
    auto root = TRY(account_storage_root(app));
    auto canonical = fs::make_canonical(root);
    if (!canonical) return fail(std::string(prefix) + canonical.error());
    return std::move(canonical).value();
}

}  // namespace kelvaro::documents
