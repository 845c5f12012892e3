// Serving the embedded page files on the app's own origin: which table entry a request path
// names, its decoded bytes and its content type. No GTK; thread-safe, no state.
#pragma once

#include <string>
#include <string_view>

#include "config/file_table.h"
#include "util/result.h"
#include "util/url/percent_encode.h"

namespace kelvaro::shell {

// One trailing "/" is stripped, the rest percent-decoded; an empty path stands for
// "/index.html". A path that is no key is tried with ".html" and then "/index.html" appended.
// nullptr when nothing matches: such a path is not served.
const config::EmbeddedFile* resolve_page_file(const config::FileTable& table, std::string_view request_path);

// The file's bytes, Brotli-decoded.
Result<std::string> decode_page_file(const config::EmbeddedFile& file);

// The content type by the key's extension; module scripts must be served as text/javascript.
std::string_view page_file_mime_type(std::string_view key);

// %XX sequences become their byte; a '%' not followed by two hex digits stays as it is: the
// program's one percent-decoding, that of its URL code.
using url::percent_decode;

}  // namespace kelvaro::shell
