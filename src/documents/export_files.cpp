/*
 * Writes export files and the shared answers. save_export_file stores bytes through an atomic
 * write. write_zip_file creates a fresh file, lets the caller add entries, finishes the ZIP and
 * then flushes it. replace_with_zip hands that writer to replace_existing_zip, which supplies the
 * temporary path.
 */
#include "documents/export_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/fs/atomic_replace.h"
#include "util/fs/create_dirs.h"
#include "util/fs/fd.h"
#include "util/json/write.h"
#include "util/os_error.h"

namespace kelvaro::documents {

Result<void> save_export_file(const std::filesystem::path& target, std::string_view bytes, std::string_view prefix) {
    auto written = fs::write_file_atomically(target, bytes);
    if (!written) return fail(std::string(prefix) + written.error());
    return {};
}

// A bare file name returns success without creating anything.
Result<void> create_selected_folder(const std::filesystem::path& target) {
    if (target.parent_path().empty()) return {};
    if (auto made = fs::create_dir_all(target.parent_path()); !made)
        return fail("Could not create the selected folder: " + made.error());
    return {};
}

Result<void> write_zip_file(const std::filesystem::path& path, const PackageTexts& texts,
                            const std::function<Result<void>(zip::Writer&)>& entries, const fs::FileCalls& calls) {
    // O_EXCL makes creation fail if the path already exists, so no existing file is ever opened.
    // Fd closes the descriptor on every return path.
    fs::Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file.valid()) return fail(std::string(texts.create) + os_error_text(errno));
    int fd = file.get();
    auto writer = zip::Writer::create(fd, calls);
    if (!writer) return fail(std::string(texts.create) + writer.error());
    // An error from entries is passed on as it is, without any of the package texts.
    TRY(entries(*writer));
    if (auto finished = writer->finish(); !finished) return fail(std::string(texts.finalize) + finished.error());
    // The fsync comes after finish, so the complete archive is on disk before replace_existing_zip
    // moves it into place.
    if (::fsync(fd) != 0) return fail(std::string(texts.save) + os_error_text(errno));
    return {};
}

Result<void> replace_with_zip(const std::filesystem::path& target, const PackageTexts& texts,
                              const std::function<Result<void>(zip::Writer&)>& entries, const fs::FileCalls& calls) {
    return replace_existing_zip(
        target, [&](const std::filesystem::path& temp) { return write_zip_file(temp, texts, entries, calls); },
        calls);
}

std::string answer_ok_path(const std::filesystem::path& path) {
    json::Writer writer(json::Style::compact);
    writer.begin_object().key("ok").boolean(true).key("path").string(path.string()).end_object();
    return writer.take();
}

}  // namespace kelvaro::documents
