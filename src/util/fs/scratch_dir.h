// A private scratch folder (mode 0700, made by mkdtemp so its name cannot be guessed or taken
// first) that is removed with everything in it when its owner goes away, unless kept.
// Not thread-safe; one owner at a time (movable, not copyable).
#pragma once

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace kelvaro::fs {

class ScratchDir {
public:
    // Makes "<root>/<prefix>XXXXXX", creating root (and its parents) when missing.
    // Fails with the system's message.
    static Result<ScratchDir> create(const std::filesystem::path& root, std::string_view prefix);

    ScratchDir(ScratchDir&& other) noexcept;
    ScratchDir& operator=(ScratchDir&& other) noexcept;
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();

    const std::filesystem::path& path() const { return path_; }
    // Leaves the folder on disk (a failed render keeps its diagnostics) and gives up ownership.
    std::filesystem::path keep();

private:
    explicit ScratchDir(std::filesystem::path path) : path_(std::move(path)) {}
    void remove_now();

    std::filesystem::path path_;
};

}  // namespace kelvaro::fs
