/*
 * True only when crypto::parse_uuid_text can parse the text.
 */
#include "production/work/uuid_text.h"

#include "util/crypto/uuid.h"

namespace kelvaro::production_work {

bool is_uuid_text(std::string_view text) { return crypto::parse_uuid_text(text).has_value(); }

}  // namespace kelvaro::production_work
