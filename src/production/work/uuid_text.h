// Whether a text reads as a UUID in one of its four common text forms: 32 hexadecimal digits;
// the hyphenated 8-4-4-4-12 form; that form in braces; or the URN form (RFC 9562, "urn:uuid:"
// followed by the hyphenated form). Digits of either case. The text is used as sent afterwards,
// so every accepted form is one plain file-name component (no separator, no dot).
// Thread-safe, no state.
#pragma once

#include <string_view>

namespace kelvaro::production_work {

bool is_uuid_text(std::string_view text);

}  // namespace kelvaro::production_work
