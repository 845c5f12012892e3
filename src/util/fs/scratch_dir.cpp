/*
 * Creates a uniquely named folder with mkdtemp and ties its removal to one owning ScratchDir. An
 * empty path_ marks an owner that no longer holds a folder, after a move or keep().
 */
#include "util/fs/scratch_dir.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "util/fs/create_dirs.h"
#include "util/os_error.h"

namespace kelvaro::fs {

Result<ScratchDir> ScratchDir::create(const std::filesystem::path& root, std::string_view prefix) {
    TRY(create_dir_all(root));
    std::string pattern = (root / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp writes the generated name into pattern's buffer in place, so pattern then holds the
    // created path.
    if (!mkdtemp(pattern.data())) return fail(os_error_text(errno));
    return ScratchDir(std::filesystem::path(pattern));
}

ScratchDir::ScratchDir(ScratchDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept {
    if (this != &other) {
        // The folder this object already owns is removed before it takes over the other one.
        remove_now();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

ScratchDir::~ScratchDir() { remove_now(); }

std::filesystem::path ScratchDir::keep() { return std::exchange(path_, {}); }

void ScratchDir::remove_now() {
    if (path_.empty()) return;
    // Best effort: a folder that cannot be removed must not turn a finished job into a failure.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

}  // namespace kelvaro::fs
