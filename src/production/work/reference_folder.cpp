/*
 * Validation and path helpers for reference images: a character whitelist for file names,
 * size-bounded Base64 decoding, creation of a record's references folder with a containment check
 * after every level, and the 9:16 ratio and centred-strip arithmetic. No function keeps state;
 * each answers from its arguments and the file system alone.
 */
#include "production/work/reference_folder.h"

#include <cmath>
#include <system_error>

#include "util/base64.h"
#include "util/fs/containment.h"
#include "util/fs/plain_component.h"
#include "util/os_error.h"

namespace kelvaro::production_work {

namespace stdfs = std::filesystem;

// Each byte is tested against the ASCII set, so a space, a slash or any byte of a multi-byte UTF-8
// character fails; an empty name has no byte to fail and passes.
bool is_reference_filename(std::string_view filename) {
    for (char c : filename) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

Result<std::string> decode_reference_data(std::string_view b64) {
    auto bytes = base64::decode(b64);
    if (!bytes) return fail("Invalid reference image data.");
    // The Base64 may decode, yet still be refused: zero bytes or more than kReferenceImageLimit
    // bytes give the size text instead of the data text.
    if (bytes->empty() || bytes->size() > kReferenceImageLimit) return fail("Invalid reference image size.");
    return std::move(bytes).value();
}

Result<stdfs::path> make_reference_folder(const stdfs::path& root, std::string_view area, std::string_view id,
                                          const std::string& invalid_id_text) {
    // The id is judged before create_directories runs, so a refused id leaves nothing behind.
    if (!fs::is_plain_component(id)) return fail(invalid_id_text);
    const stdfs::path base = root / area;
    std::error_code error;
    stdfs::create_directories(base, error);
    if (error) return fail(os_error_text(error));
    const stdfs::path canonical_base = TRY(fs::make_canonical(base));

    // One level at a time, each checked before the next is made inside it.
    stdfs::path folder = base;
    for (std::string_view component : {id, std::string_view("references")}) {
        folder /= component;
        stdfs::create_directory(folder, error);
        if (error) return fail(os_error_text(error));
        stdfs::path canonical = TRY(fs::make_canonical(folder));
        // Equality is refused as well as escape, so an id that resolves back to <root>/<area>
        // itself fails like one leading outside it.
        if (canonical == canonical_base || !fs::is_within(canonical, canonical_base)) return fail(invalid_id_text);
    }
    return folder;
}

bool is_vertical_9_16(std::uint64_t width, std::uint64_t height) {
    double ratio = static_cast<double>(width) / static_cast<double>(height);
    return !(std::fabs(ratio - 0.5625) > 0.025);
}

std::optional<Strip> vertical_9_16_strip(std::uint64_t width, std::uint64_t height) {
    // Decoded sizes are far below 2^60, so 9 * height cannot overflow.
    std::uint64_t strip = 9 * height / 16;
    if (strip < 1 || width < strip) return std::nullopt;
    return Strip{(width - strip) / 2, strip};
}

std::optional<std::string> file_stem(std::string_view filename) {
    if (filename.empty() || filename == "." || filename == "..") return std::nullopt;
    auto dot = filename.rfind('.');
    // A leading dot is not an extension: ".env" keeps ".env", while "a.b.jpg" gives "a.b".
    if (dot == std::string_view::npos || dot == 0) return std::string(filename);
    return std::string(filename.substr(0, dot));
}

}  // namespace kelvaro::production_work
