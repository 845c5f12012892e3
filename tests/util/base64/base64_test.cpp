/*
 * Tests util/base64.h. The RFC 4648 vectors are checked in both directions, every length from 0 to
 * 299 and every byte value must round-trip, and a table of malformed inputs must each give
 * decode's exact error text.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro::base64 {
namespace {

TEST(Base64, encodes_the_rfc_4648_vectors) {
    // The last case uses bytes whose six-bit groups are 62, 63, 62, 63, so it checks the
    // alphabet's '+' and '/' rather than '-' and '_'.
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
    };
    for (const auto& c : cases) {
        // Each vector is checked both ways: encoding gives the text, and decoding that text gives
        // back the input.
        EXPECT_EQ(encode(c.input), c.expected) << c.input;
        auto back = decode(c.expected);
        ASSERT_TRUE(back.has_value()) << c.expected << ": " << back.error();
        EXPECT_EQ(*back, c.input) << c.expected;
    }
}

TEST(Base64, round_trips_every_byte_value_and_length) {
    std::string bytes;
    // Since 7 and 256 share no factor, the byte values i * 7 + 3 over 256 steps take every value
    // once, and the lengths cover all three remainders mod 3, so every padding form is used.
    for (int i = 0; i < 300; ++i) {
        auto back = decode(encode(bytes));
        ASSERT_TRUE(back.has_value()) << i << ": " << back.error();
        ASSERT_EQ(*back, bytes) << i;
        // The byte is appended after the check, so the first round trip is of the empty string.
        bytes += static_cast<char>(i * 7 + 3);
    }
}

TEST(Base64, refuses_non_canonical_text_with_the_decoders_words) {
    // The expected texts name the byte's decimal value and zero-based offset; "Zh==" is refused
    // because 'h' is 33, 100001 in binary, and its low four bits, which one output byte does not
    // use, are not zero.
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"Zg", "Invalid padding"},
        {"Zg=", "Invalid padding"},
        {"Zm8", "Invalid padding"},
        {"Zg===", "Invalid symbol 61, offset 2."},
        {"Z", "Invalid input length: 1"},
        {"Zm9vY", "Invalid input length: 5"},
        {"Zm9v\n", "Invalid symbol 10, offset 4."},
        {"Zm 9v", "Invalid symbol 32, offset 2."},
        {"Zm9v Zm9v", "Invalid symbol 32, offset 4."},
        {"Zh==", "Invalid last symbol 104, offset 1."},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
        {"Zm9v-_==", "Invalid symbol 45, offset 4."},
        {"=AAA", "Invalid symbol 61, offset 0."},
        {"A=AA", "Invalid symbol 61, offset 1."},
        {"AA=A", "Invalid symbol 61, offset 2."},
        {"Zg==Zg==", "Invalid symbol 61, offset 2."},
        {"data:image/png;base64,AAAA", "Invalid symbol 58, offset 4."},
        {"Zm9v\xC3\xA9", "Invalid symbol 195, offset 4."},
        {"Zm9v\xC3\xA9==", "Invalid symbol 195, offset 4."},
    };
    // "Zg==Zg==" has a valid length but stops at offset 2, so padding is refused anywhere before
    // the end.
    for (const auto& c : cases) {
        auto result = decode(c.input);
        ASSERT_FALSE(result.has_value()) << c.input;
        EXPECT_EQ(result.error(), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace kelvaro::base64
