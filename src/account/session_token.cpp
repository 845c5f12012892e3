#include "account/session_token.h"

#include <cstddef>
#include <string_view>

namespace kelvaro {

namespace {

// Every store the program has run on keeps at most 2,560 bytes of UTF-16 for this secret; a
// token that one store refuses is refused by all, so a session never works on one only.
constexpr std::size_t kMaxTokenUtf16Units = 1280;

std::size_t utf16_units(std::string_view utf8) {
    std::size_t units = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        units += byte >= 0xF0 ? 2 : 1;        // four-byte sequences need a surrogate pair
    }
    return units;
}

}  // namespace

Result<std::string> require_session_token(const App& app) {
    TRY(app.secrets.connect());
    auto token = app.secrets.read(kSessionService, kSessionUser);
    // Whatever keeps the token from being read (none stored, a locked store), the session is
    // gone as far as the user can act on it.
    if (!token || !token->has_value()) return fail(kNoSessionText);
    return std::move(**token);
}

Result<void> store_session_token(const App& app, const std::string& token) {
    if (utf16_units(token) > kMaxTokenUtf16Units)
        return fail("Platform secure storage failure: the session token is longer than the 1280 UTF-16 code "
                    "units the store keeps");
    TRY(app.secrets.connect());
    return app.secrets.write(kSessionService, kSessionUser, token);
}

void clear_session_token(const App& app) {
    if (!app.secrets.connect()) return;
    (void)app.secrets.remove(kSessionService, kSessionUser);
}

}  // namespace kelvaro
