#include "documents/export_names.h"

#include "util/text/ascii.h"

namespace kelvaro::documents {

namespace {

bool is_name_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

std::string sanitize_export_filename(std::string_view text, std::string_view fallback) {
    // 1. One space per character (scalar value) outside the allowed set.
    std::string mapped;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // the rest of a multi-byte character
        mapped += is_name_char(c) || c == ' ' ? static_cast<char>(c) : ' ';
    }
    // 2. Words joined by one space.
    std::string joined;
    std::size_t at = 0;
    while (at < mapped.size()) {
        while (at < mapped.size() && mapped[at] == ' ') ++at;
        std::size_t end = mapped.find(' ', at);
        if (end == std::string::npos) end = mapped.size();
        if (end > at) {
            if (!joined.empty()) joined += ' ';
            joined.append(mapped, at, end - at);
        }
        at = end;
    }
    // 3. No dots or spaces at either end.
    std::size_t begin = joined.find_first_not_of(". ");
    std::string result = begin == std::string::npos ? "" : joined.substr(begin, joined.find_last_not_of(". ") - begin + 1);
    // 4. The fallback as given.
    if (result.empty()) result = std::string(fallback);
    // 5. At most 100 bytes, without white space at the end after the cut.
    if (result.size() > 100) {
        result.resize(100);
        while (!result.empty() && (result.back() == ' ' || (result.back() >= '\t' && result.back() <= '\r')))
            result.pop_back();
    }
    return result;
}

bool has_invalid_zip_entry_char(std::string_view text) {
    for (unsigned char c : text)
        if (!is_name_char(c) && c != '/') return true;
    return false;
}

bool has_invalid_export_filename_char(std::string_view text) {
    for (unsigned char c : text)
        if (!is_name_char(c)) return true;
    return false;
}

std::string extension_of(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

bool has_extension(const std::filesystem::path& path, std::string_view lower) {
    std::string ext = extension_of(path);
    return !ext.empty() && text::ascii_equal_ignoring_case(ext, lower);
}

std::filesystem::path with_extension(std::filesystem::path path, std::string_view lower) {
    if (!has_extension(path, lower)) path.replace_extension(std::string(lower));
    return path;
}

}  // namespace kelvaro::documents
