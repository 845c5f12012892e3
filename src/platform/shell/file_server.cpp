/*
 * Serves the page's files from an embedded table. A request path is mapped to a table key, the
 * entry's Brotli data is decompressed to its recorded size, and a content type is chosen from the
 * key's extension.
 */
#include "platform/shell/file_server.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "util/text/ascii.h"

namespace kelvaro::shell {

namespace {

const config::EmbeddedFile* find_key(const config::FileTable& table, std::string_view key) {
    auto it = std::find_if(table.files.begin(), table.files.end(), [&](const auto& file) { return file.key == key; });
    return it == table.files.end() ? nullptr : &*it;
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    // Only the key's letters are lowered, so "/LOGO.PNG" matches ".png" and the table's suffixes
    // must be lowercase.
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == text::ascii_lower(b); });
}

}  // namespace

const config::EmbeddedFile* resolve_page_file(const config::FileTable& table, std::string_view request_path) {
    // Only one trailing slash is removed, so "/docs/" is looked up like "/docs".
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    // The root path "/" is empty by now and serves "/index.html".
    if (path.empty()) path = "/index.html";
    // The exact key is tried first, then with ".html", then as a folder: "/docs" tries "/docs",
    // "/docs.html" and "/docs/index.html".
    if (auto* file = find_key(table, path)) return file;
    if (auto* file = find_key(table, path + ".html")) return file;
    return find_key(table, path + "/index.html");
}

Result<std::string> decode_page_file(const config::EmbeddedFile& file) {
    // The buffer is exactly the recorded size: data that decodes longer fails here, and shorter
    // output fails the size check below.
    std::string out(file.decoded_size, '\0');
    std::size_t size = out.size();
    auto status = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size,
                                          reinterpret_cast<uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || size != file.decoded_size)
        return fail("The embedded file " + std::string(file.key) + " could not be decompressed.");
    return out;
}

std::string_view page_file_mime_type(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".webp", "image/webp"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [extension, type] : kTypes)
        if (ends_with_ci(key, extension)) return type;
    return "application/octet-stream";
}

}  // namespace kelvaro::shell
