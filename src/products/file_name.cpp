/*
 * Splits a path's text on '/' to find its last meaningful component. The name, the lower-cased
 * extension and the stem all come from that component, and each is checked as UTF-8 before it is
 * returned as text.
 */
#include "products/file_name.h"

#include "util/text/ascii.h"
#include "util/text/utf8_text.h"

namespace kelvaro::products {

namespace {

// Where the extension's "." stands in a component, or npos when it has no extension.
std::size_t extension_dot(std::string_view component) {
    auto dot = component.rfind('.');
    // A dot at index 0 is not an extension, so '.svg' has none and its stem is '.svg'; 'a.tar.gz'
    // gives 'gz'.
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::optional<std::string_view> final_component(std::string_view path) {
    std::optional<std::string_view> last;
    while (!path.empty()) {
        auto slash = path.find('/');
        auto component = path.substr(0, slash);
        // For 'a//b/./' the components are 'a', '', 'b', '.', '', so the last one kept is 'b'. A
        // '..' is kept here and refused only when it ends up last.
        if (!component.empty() && component != ".") last = component;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (last && *last == "..") return std::nullopt;
    return last;
}

std::string final_component_text(std::string_view path, std::string_view fallback) {
    auto component = final_component(path);
    if (!component || !is_valid_utf8(*component)) return std::string(fallback);
    return std::string(*component);
}

std::optional<std::string> lower_case_extension(std::string_view path) {
    auto component = final_component(path);
    if (!component) return std::nullopt;
    auto dot = extension_dot(*component);
    if (dot == std::string_view::npos) return std::nullopt;
    // For 'photo.' the extension is an empty string, which is returned as a value, not as none.
    std::string_view extension = component->substr(dot + 1);
    if (!is_valid_utf8(extension)) return std::nullopt;
    return text::ascii_lower(extension);
}

std::string file_stem_text(std::string_view path, std::string_view fallback) {
    auto component = final_component(path);
    if (!component || !is_valid_utf8(*component)) return std::string(fallback);
    return std::string(component->substr(0, extension_dot(*component)));
}

}  // namespace kelvaro::products
