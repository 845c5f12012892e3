/*
 * Reads the built-in version text and builds the start-up context from the configuration
 * constants, the page's file table and the icon bytes. Only the version parse can fail, so a
 * malformed kVersion is the one thing that stops a context from being built.
 */
#include "config/app_context.h"

#include <charconv>

namespace kelvaro::config {

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    unsigned parts[3] = {0, 0, 0};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return fail("invalid version: " + std::string(text));
            ++at;
        }
        // No leading zeros, as semantic versions require.
        if (at != end && *at == '0' && at + 1 != end && *(at + 1) >= '0' && *(at + 1) <= '9')
            return fail("invalid version: " + std::string(text));
        // from_chars on an unsigned accepts no sign and fails when a part is too large for it, so
        // "1.-2.3" and "1.2.99999999999" are refused. The leading-zero check above refuses
        // "1.02.3" but lets a lone "0" through.
        auto [next, ec] = std::from_chars(at, end, parts[i]);
        if (ec != std::errc() || next == at) return fail("invalid version: " + std::string(text));
        at = next;
    }
    if (at != end) return fail("invalid version: " + std::string(text));
    return SemanticVersion{parts[0], parts[1], parts[2]};
}

Result<AppContext> build_app_context(FileTable frontend, std::span<const unsigned char> icon_png) {
    SemanticVersion version = TRY(parse_semantic_version(kVersion));
    return AppContext{
        .product_name = kProductName,
        .version = kVersion,
        .identifier = kIdentifier,
        .package = {kProductName, version, "Kelvaro", kDescription, kPackageName},
        .main_window = kMainWindow,
        .frontend = frontend,
        .icon_png = icon_png,
        .companion_tools = kCompanionTools,
    };
}

}  // namespace kelvaro::config
