// The parts of a picked file's path that product requests and the conversion cache name: the
// final component, its extension and its stem, read from the path's text as the page sent it.
// "." components and repeated or trailing separators are skipped; a path that ends in ".." or
// has no component at all has no final component. Thread-safe, no state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvaro::products {

// The final component's bytes, whatever they hold.
std::optional<std::string_view> final_component(std::string_view path);

// The final component as text, or `fallback` when there is none or it is not valid UTF-8.
std::string final_component_text(std::string_view path, std::string_view fallback);

// The text after the last "." of the final component, ASCII letters lower-cased; none when the
// component has no "." or its only "." leads (".svg"), or when the extension is not valid UTF-8.
std::optional<std::string> lower_case_extension(std::string_view path);

// The final component without "." and its extension (the whole component when it has none), or
// `fallback` when there is none or it is not valid UTF-8.
std::string file_stem_text(std::string_view path, std::string_view fallback);

}  // namespace kelvaro::products
