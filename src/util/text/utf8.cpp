/*
 * Checks, decodes and repairs UTF-8. decode_utf8, is_valid_utf8 and utf8_repair_each_byte rest on
 * utf8_sequence_length, where 0 means a bad sequence. utf8_repair instead checks bytes itself,
 * with bounds on the second byte set by the lead. The two repairers differ in how many
 * kReplacement sequences one broken sequence yields.
 */
#include "util/text/utf8.h"

namespace kelvaro::text {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::optional<Decoded> decode_utf8(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const unsigned char* p = bytes_of(text);
    std::size_t length = utf8_sequence_length(p, p + text.size());
    if (length == 0) return std::nullopt;
    // Indexed by sequence length, this keeps the lead's payload bits; each continuation byte then
    // adds six bits. Index 0 is never used, because a length of 0 returned above.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t value = p[0] & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (p[i] & 0x3F);
    return Decoded{value, length};
}

bool is_valid_utf8(std::string_view text) {
    const unsigned char* p = bytes_of(text);
    const unsigned char* end = p + text.size();
    while (p < end) {
        std::size_t n = utf8_sequence_length(p, end);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

std::string utf8_repair(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    while (i < bytes.size()) {
        unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The Encoding Standard's UTF-8 decoder: the bounds of the second byte depend on the
        // first (no overlongs, no surrogates, nothing above U+10FFFF); a sequence that breaks
        // off yields one U+FFFD and the offending byte is looked at again.
        std::size_t needed = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lower = 0x90;
            if (lead == 0xF4) upper = 0x8F;
        } else {
            // Leads outside C2..F4, stray continuation bytes included, each become one
            // kReplacement.
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t seen = 0;
        while (seen < needed && i + 1 + seen < bytes.size()) {
            unsigned char next = byte(i + 1 + seen);
            if (next < lower || next > upper) break;
            // The narrowed range holds for the second byte only; later bytes take the default
            // range.
            lower = 0x80;
            upper = 0xBF;
            ++seen;
        }
        if (seen == needed) {
            out.append(bytes.substr(i, needed + 1));
        } else {
            out += kReplacement;
        }
        // Skips the lead and the bytes that matched, but not the byte that broke, so that byte is
        // read again as a new lead. Example: E2 82 41 accepts 82, stops at 41, writes one
        // kReplacement, then copies 41.
        i += 1 + seen;
    }
    return out;
}

std::string utf8_decode_without_bom(std::string_view bytes) {
    // Only one leading byte-order mark is dropped; a second one is valid text and is kept.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return utf8_repair(bytes);
}

std::string utf8_repair_each_byte(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const unsigned char* p = bytes_of(bytes);
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        std::size_t n = utf8_sequence_length(p, end);
        // Unlike utf8_repair, this skips just one byte and tries the next byte as a new start.
        if (n == 0) {
            out += kReplacement;
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    return out;
}

}  // namespace kelvaro::text
