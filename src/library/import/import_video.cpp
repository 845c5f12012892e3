/*
 * Imports a picked video file into the account storage. The source must be an existing regular
 * file whose extension, matched case-insensitively, is one of the four accepted ones. A fresh id
 * gives the stored name, and the file is copied and hashed into today's local-date folder through
 * the injectable FileCalls. Only after the copy succeeds are the record's fields filled in and the
 * record appended; each later failure unlinks the copy made here.
 */
#include "library/import/import_video.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "account/storage_root.h"
#include "library/store.h"
#include "util/crypto/uuid.h"
#include "util/fs/fd.h"
#include "util/fs/path_text.h"
#include "util/os_error.h"
#include "util/text/ascii.h"
#include "util/text/utf8_text.h"
#include "util/time/rfc3339.h"

namespace kelvaro {

namespace {

constexpr const char* kAcceptedExtensions[] = {"mp4", "mov", "m4v", "webm"};

// The part after the last full stop, when something comes before that full stop.
std::optional<std::string> extension_of(const std::string& name) {
    auto dot = name.rfind('.');
    // No dot, or only a leading one as in ".mp4", gives no extension, so such names are refused as
    // unsupported.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

using text::ascii_lower;

std::string local_date_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r uses the machine's time zone, so the folder date can differ from the UTC date in
    // imported_at.
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string display_name_for(const std::string& file_name, const std::optional<std::string>& title) {
    if (title) {
        auto trimmed = trim_unicode_white_space(*title);
        // A title that is blank after trimming falls back to the file name; a kept title is cut to
        // kDisplayNameMaxCharacters characters.
        if (!trimmed.empty()) return std::string(first_characters(trimmed, kDisplayNameMaxCharacters));
    }
    auto dot = file_name.rfind('.');
    // Example: "clip.final.mov" gives "clip.final", because only the part after the last full stop
    // is removed.
    return dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

}  // namespace

Result<LocalVideo> import_local_video(const App& app, const std::string& source_path,
                                      const std::optional<std::string>& source_url,
                                      const std::optional<std::string>& source_title, const fs::FileCalls& calls) {
    std::error_code error;
    if (!fs::check_path_text(source_path) || !std::filesystem::is_regular_file(source_path, error))
        return fail("Selected video file does not exist.");

    std::string file_name = std::filesystem::path(source_path).filename().string();
    auto extension = extension_of(file_name);
    if (!extension || !is_valid_utf8(*extension)) return fail("Unsupported video type.");
    std::string ext = ascii_lower(*extension);
    bool accepted = false;
    for (const char* known : kAcceptedExtensions) accepted = accepted || ext == known;
    if (!accepted) return fail("Unsupported video type.");
    if (!is_valid_utf8(file_name)) return fail("Invalid filename");

    LocalVideo video;
    video.video_id = crypto::new_uuid_v4();
    std::string hex;
    // The stored name uses the id text with its dashes removed.
    for (char c : video.video_id)
        if (c != '-') hex += c;
    video.stored_filename = "vid_" + hex + "." + ext;

    auto root = TRY(account_storage_root(app));
    auto folder = root / "videos" / local_date_today();
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));

    fs::Fd source(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.valid()) return fail("Could not open video: " + os_error_text(errno));
    auto destination = folder / video.stored_filename;
    // O_TRUNC means an existing file of this name would be overwritten; the name comes from a
    // fresh id.
    fs::Fd copy(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!copy.valid()) return fail("Could not create local video: " + os_error_text(errno));

    auto digest = copy_and_hash(source.get(), copy.get(), {"Could not read video: ", "Could not copy video: "}, calls);
    source.close();
    // Some file systems report a failed write only when the file is closed.
    if (copy.close() != 0 && digest) digest = fail("Could not copy video: " + os_error_text(errno));
    if (!digest) {
        // A partial copy that no record names would only take up space.
        ::unlink(destination.c_str());
        // take_error hands on the copy's failure text unchanged.
        return std::move(digest).take_error();
    }

    video.original_filename = file_name;
    video.display_name = display_name_for(file_name, source_title);
    video.stored_path = destination.string();
    video.source_url = source_url;
    video.imported_at = time::now_rfc3339_utc();
    // Every new record starts in "preparing", whatever the source.
    video.status = "preparing";
    video.content_sha256 = std::move(*digest);

    if (auto appended = append_local_video(app, video, calls); !appended) {
        ::unlink(destination.c_str());
        return std::move(appended).take_error();
    }
    return video;
}

}  // namespace kelvaro
