// Names of exported files and ZIP entries: a typed or suggested name made into a safe file name,
// the character sets allowed in entry names, and the extension tests the export commands share.
// Pure, thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvaro::documents {

// Keeps ASCII letters, digits, space, "-", "." and "_" (every other character becomes one space),
// collapses white space, strips dots and spaces from both ends, falls back to `fallback` when
// nothing is left and cuts the result to 100 bytes. Never empty while the fallback is not.
std::string sanitize_export_filename(std::string_view text, std::string_view fallback);

// True when the text holds anything but ASCII letters, digits, "-", ".", "/" and "_".
bool has_invalid_zip_entry_char(std::string_view text);
// The same without "/".
bool has_invalid_export_filename_char(std::string_view text);

// The extension of the last component without its dot ("" when there is none; ".zip" has none).
std::string extension_of(const std::filesystem::path& path);
// True when the extension equals `lower` ignoring ASCII case.
bool has_extension(const std::filesystem::path& path, std::string_view lower);
// Sets the extension to `lower` unless it already equals it in some letter case.
std::filesystem::path with_extension(std::filesystem::path path, std::string_view lower);

}  // namespace kelvaro::documents
