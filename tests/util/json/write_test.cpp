/*
 * Checks the writer's output texts. float_text picks the shortest digits that read back to the
 * same double, and switches to exponent form below 1e-5 and from 1e16 upward. Strings escape only
 * quotes, backslashes and control bytes. to_compact and to_pretty sort keys bytewise, while Writer
 * keeps keys in call order and writes non-finite numbers as null.
 */
#include "util/json/write.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "util/json/number_text.h"
#include "util/json/reader.h"

namespace kelvaro::json {
namespace {

TEST(JsonWrite, writes_floats_in_the_shortest_form) {
    struct {
        double input;
        std::string expected;
    } cases[] = {
        {12.0, "12.0"},
        {45, "45.0"},
        {0.5, "0.5"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {2.5e-7, "2.5e-7"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e20, "1.5e+20"},
        {18446744073709551616.0, "1.8446744073709552e+19"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-1.25, "-1.25"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123.456, "123.456"},
        {1e-5 * 0.99, "9.9e-6"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-1e100, "-1e+100"},
        {100.0, "100.0"},
    };
    // Integral values keep a ".0" so they read back as floats. Exponents carry "+" when positive
    // and have no leading zeros.
    for (const auto& c : cases) EXPECT_EQ(float_text(c.input), c.expected) << c.expected;
}

TEST(JsonWrite, float_text_reads_back_to_the_same_double) {
    // Includes the smallest normal double and the subnormal 4e-320.
    double values[] = {3.141592653589793, 1e-7, 6.02214076e23, 0.1, 2.2250738585072014e-308, 4e-320};
    for (double v : values) {
        auto back = parse_strict(float_text(v));
        ASSERT_TRUE(back.has_value()) << float_text(v);
        EXPECT_EQ(back->get<double>(), v) << float_text(v);
    }
}

TEST(JsonWrite, escapes_only_quote_backslash_and_controls) {
    std::string text = "line\nfeed\ttab\x01 \xC3\xA9 / \x7F \" \\ \b\f\r\x1F";
    EXPECT_EQ(to_compact(nlohmann::json(text)),
              "\"line\\nfeed\\ttab\\u0001 \xC3\xA9 / \x7F \\\" \\\\ \\b\\f\\r\\u001f\"");
}

TEST(JsonWrite, compact_and_pretty_forms) {
    auto value = *parse_strict(R"({"b": [1, 2.5, {}, []], "a": {"x": null, "y": [true]}, "Z": "s"})");
    // Bytewise order puts "Z" before "a".
    EXPECT_EQ(to_compact(value), R"({"Z":"s","a":{"x":null,"y":[true]},"b":[1,2.5,{},[]]})");
    EXPECT_EQ(to_pretty(value),
              "{\n"
              "  \"Z\": \"s\",\n"
              "  \"a\": {\n"
              "    \"x\": null,\n"
              "    \"y\": [\n"
              "      true\n"
              "    ]\n"
              "  },\n"
              "  \"b\": [\n"
              "    1,\n"
              "    2.5,\n"
              "    {},\n"
              "    []\n"
              "  ]\n"
              "}");
    // Empty containers and scalars print on a single line.
    EXPECT_EQ(to_pretty(nlohmann::json::array()), "[]");
    EXPECT_EQ(to_pretty(nlohmann::json(5)), "5");
}

TEST(JsonWrite, writer_keeps_declared_order_and_writes_non_finite_as_null) {
    Writer writer(Style::compact);
    writer.begin_object()
        .key("z").integer(-3)
        .key("a").unsigned_integer(18446744073709551615u)
        .key("n").floating(std::numeric_limits<double>::infinity())
        .key("f").floating(std::nan(""))
        .end_object();
    // Keys stay in call order, the largest unsigned value is written exactly, and infinity and NaN
    // both become null.
    EXPECT_EQ(writer.text(), R"({"z":-3,"a":18446744073709551615,"n":null,"f":null})");
}

}  // namespace
}  // namespace kelvaro::json

namespace kelvaro::json {
namespace {

// Long texts are scanned a word at a time: an escape is found at every offset of a word, next
// to multi-byte characters, and at the end of a text whose length is no multiple of eight.
TEST(JsonWrite, escapes_at_every_offset_of_long_texts) {
    // The NUL needs std::string(1, '\0'), because a literal "\0" would give an empty string. "é"
    // is two bytes, so the bytes after it shift across word edges.
    const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\x7f", "é"};
    const std::string expected_forms[] = {"\\\"", "\\\\", "\\n", "\\u0000", "\\u001f", "\x7f", "é"};
    for (std::size_t kind = 0; kind < std::size(specials); ++kind) {
        // Lengths 1..24 cover three 8-byte words and every partial last word. ASSERT stops at the
        // first failure among the 2100 combinations.
        for (std::size_t length = 1; length <= 24; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'x');
                text.replace(at, 1, specials[kind]);
                std::string expected = "\"" + std::string(at, 'x') + expected_forms[kind] + std::string(length - at - 1, 'x') + "\"";
                std::string out;
                append_string(out, text);
                ASSERT_EQ(out, expected) << "kind " << kind << " length " << length << " at " << at;
            }
        }
    }
}

}  // namespace
}  // namespace kelvaro::json
