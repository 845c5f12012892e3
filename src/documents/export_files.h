// Writing export files so that a failure never leaves half a file: every export goes to a
// temporary sibling, is flushed and renamed into place (an existing target stays untouched until
// the rename), and the answers the exports share. Thread-safe, no state.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "documents/replace_existing_zip.h"
#include "util/fs/file_calls.h"
#include "util/result.h"
#include "util/zip/zip_writer.h"

namespace kelvaro::documents {

// Puts `bytes` at `target` through a flushed temporary sibling; fails with `prefix` + the
// system's text.
Result<void> save_export_file(const std::filesystem::path& target, std::string_view bytes, std::string_view prefix);

// Creates the folder of a target the user chose, with its parents ("Could not create the selected
// folder: " + the system's text); a bare file name has none to create.
Result<void> create_selected_folder(const std::filesystem::path& target);

// The texts of one package's own steps: creating its file, finishing it and flushing it. An empty
// text leaves the error bare.
struct PackageTexts {
    std::string_view create;
    std::string_view finalize;
    std::string_view save;
};

// Creates a new file at `path` (it must not exist), hands a ZIP writer over it to `entries`,
// finishes the package and flushes the file. The file is closed on every path; the caller removes
// it after a failure (replace_existing_zip does).
Result<void> write_zip_file(const std::filesystem::path& path, const PackageTexts& texts,
                            const std::function<Result<void>(zip::Writer&)>& entries,
                            const fs::FileCalls& calls = fs::FileCalls::system());

// write_zip_file through replace_existing_zip: the package lands at `target` whole, or not at all.
Result<void> replace_with_zip(const std::filesystem::path& target, const PackageTexts& texts,
                              const std::function<Result<void>(zip::Writer&)>& entries,
                              const fs::FileCalls& calls = fs::FileCalls::system());

// {"ok":true,"path":...}
std::string answer_ok_path(const std::filesystem::path& path);

}  // namespace kelvaro::documents
