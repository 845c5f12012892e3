// The one UTF-8 decoder and its repair modes, the White_Space table and the ASCII case map.
#include <gtest/gtest.h>

#include <string>

#include "util/text/ascii.h"
#include "util/text/utf8.h"
#include "util/text/white_space.h"

namespace kelvaro::text {
namespace {

// Replacement text that both repair modes put in place of each broken piece; the expectations
// below are counted in copies of it.
const std::string kFffd = "\xEF\xBF\xBD";

// Each row either decodes to one code point with its byte length or is refused; refused rows must
// also fail is_valid_utf8, and accepted rows must pass it.
TEST(Utf8, decodes_by_rfc_3629_and_refuses_everything_else) {
    struct {
        std::string in;
        char32_t code_point;  // 0: refused
        // Refusal is marked by length 0, not by code point 0, since the NUL row decodes to code
        // point 0 with length 1.
        std::size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {std::string("\0", 1), 0x00, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE0\xA0\x80", 0x800, 3},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},        // a noncharacter is still a scalar value
        {"\xEF\xB7\x90", 0xFDD0, 3},        // so is this one
        {"\xF0\x90\x80\x80", 0x10000, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC0\xAF", 0, 0},                 // overlong '/'
        {"\xC1\xBF", 0, 0},                 // overlong
        {"\xE0\x9F\xBF", 0, 0},             // overlong
        {"\xF0\x8F\xBF\xBF", 0, 0},         // overlong
        {"\xED\xA0\x80", 0, 0},             // surrogate U+D800
        {"\xED\xBF\xBF", 0, 0},             // surrogate U+DFFF
        {"\xF4\x90\x80\x80", 0, 0},         // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\xFF", 0, 0},
        {"\x80", 0, 0},                     // a continuation byte alone
        {"\xE2\x82", 0, 0},                 // truncated
        {"\xF0\x90\x80", 0, 0},             // truncated
        {"\xE2\x28\xA1", 0, 0},             // broken continuation
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        // decode_utf8 answers only the first code point; every accepted row here is exactly one
        // sequence, so its expected length equals the input size.
        auto decoded = decode_utf8(c.in);
        if (c.length == 0) {
            EXPECT_FALSE(decoded.has_value()) << ::testing::PrintToString(c.in);
            // The nonempty guard leaves the empty row out of the is_valid_utf8 check; every other
            // refused row must be rejected by it as well.
            EXPECT_FALSE(!c.in.empty() && is_valid_utf8(c.in)) << ::testing::PrintToString(c.in);
        } else {
            ASSERT_TRUE(decoded.has_value()) << ::testing::PrintToString(c.in);
            EXPECT_EQ(decoded->code_point, c.code_point) << ::testing::PrintToString(c.in);
            EXPECT_EQ(decoded->length, c.length) << ::testing::PrintToString(c.in);
            EXPECT_TRUE(is_valid_utf8(c.in)) << ::testing::PrintToString(c.in);
        }
    }
}

// A truncated prefix, such as the first three bytes of a four-byte sequence, gets one replacement
// under utf8_repair and one per byte under utf8_repair_each_byte; bytes that no lead can extend,
// as in the surrogate and overlong rows, get one per byte in both modes.
TEST(Utf8, the_two_repair_modes_differ_only_in_how_many_replacements_a_broken_sequence_gets) {
    struct {
        std::string in;
        std::string maximal_subpart;  // utf8_repair (URLs, service replies)
        std::string each_byte;        // utf8_repair_each_byte (tool output)
    } cases[] = {
        {"plain", "plain", "plain"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"a\xFF" "b", "a" + kFffd + "b", "a" + kFffd + "b"},
        {"\xE2\x82", kFffd, kFffd + kFffd},
        {"\xED\xA0\x80", kFffd + kFffd + kFffd, kFffd + kFffd + kFffd},
        {"\xC0\xAF", kFffd + kFffd, kFffd + kFffd},
        {"\xF0\x90\x80" "A", kFffd + "A", kFffd + kFffd + kFffd + "A"},
        {std::string("a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_repair(c.in), c.maximal_subpart) << ::testing::PrintToString(c.in);
        EXPECT_EQ(utf8_repair_each_byte(c.in), c.each_byte) << ::testing::PrintToString(c.in);
    }
    // utf8_decode_without_bom drops the leading three-byte mark that both repair modes keep in the
    // last row.
    EXPECT_EQ(utf8_decode_without_bom("\xEF\xBB\xBFx"), "x");
}

TEST(WhiteSpace, trims_the_unicode_white_space_set_from_both_ends) {
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\t\n\v\f\r a \xC2\x85", "a"},
        {"\xC2\xA0" "a" "\xE3\x80\x80", "a"},                 // U+00A0, U+3000
        {"\xE2\x80\x80" "a" "\xE2\x80\x8A", "a"},             // U+2000, U+200A
        {"\xE2\x80\x8B" "a" "\xE2\x80\x8B", "\xE2\x80\x8B" "a" "\xE2\x80\x8B"},  // U+200B is not White_Space
        {"\xE1\xA0\x8E" "a", "\xE1\xA0\x8E" "a"},             // nor is U+180E
        {"\xC0\xA0" "a", "\xC0\xA0" "a"},                     // an overlong space is no space
        {" \xFF ", "\xFF"},
        {"   ", ""},
    };
    // Code points are trimmed only at the ends and are matched after decoding, so the overlong
    // two-byte form is not a space; an invalid byte between spaces stays unrepaired while the
    // spaces around it go.
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(Ascii, maps_only_ascii_letters) {
    // Bytes above 0x7F pass through untouched, so the two-byte letter stays as it is in both of
    // its spellings.
    EXPECT_EQ(ascii_lower("HeLLo-Ä-\xC3\x84"), "hello-Ä-\xC3\x84");
    EXPECT_TRUE(ascii_equal_ignoring_case("HTTP://", "http://"));
    // Non-ASCII letters are compared byte for byte, so these two spellings differ.
    EXPECT_FALSE(ascii_equal_ignoring_case("\xC3\x84", "\xC3\xA4"));
    EXPECT_TRUE(ascii_starts_with_ignoring_case("Content-Type: x", "content-type:"));
    // A prefix longer than the text never matches.
    EXPECT_FALSE(ascii_starts_with_ignoring_case("Content", "content-type:"));
    EXPECT_EQ(ascii_upper('z'), 'Z');
    // Punctuation comes back as it is; only the letters 'a' to 'z' move.
    EXPECT_EQ(ascii_upper('['), '[');
}

}  // namespace
}  // namespace kelvaro::text
