/*
 * Checks parse_strict and the pull Reader against exact texts: each input gives either its compact
 * form or an error text with line and column. The cases cover number kinds at the 64-bit limits,
 * string escapes and UTF-8 checks, key order and duplicate keys, the 127-level nesting limit, and
 * the 16-byte plain-text scan at every offset. The Reader tests call begin_object, next_key,
 * colon, skip and finish in the order a caller drives them.
 */
#include "util/json/reader.h"

#include <gtest/gtest.h>

#include <string>

#include "util/json/write.h"

namespace kelvaro::json {
namespace {

// Gives levels copies of open followed by levels copies of close; nested(2, "[", "]") is "[[]]".
std::string nested(int levels, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += open;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

// What parse_strict gives: the compact text of the value, or the error text.
std::string outcome(std::string_view text) {
    auto parsed = parse_strict(text);
    // The "error: " prefix keeps an error text from ever matching a value's compact text.
    return parsed ? to_compact(*parsed) : "error: " + parsed.error();
}

TEST(JsonReader, reads_values_and_keeps_number_kinds) {
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"null", "null"},
        {" \t\r\n true \n", "true"},
        {"[1, 1.0, 1e2, -1, -0, 0.000001]", "[1,1.0,100.0,-1,-0.0,1e-6]"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "1.8446744073709552e+19"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"-9223372036854775809", "-9.223372036854776e+18"},
        {"1e-400", "0.0"},
        {"-1e-400", "-0.0"},
        {"1E+2", "100.0"},
        {"\"a\\u00e9\\ud83d\\ude00\\/\\b\\f\\n\\r\\t\"", "\"a\xC3\xA9\xF0\x9F\x98\x80/\\b\\f\\n\\r\\t\""},
        {"\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"{\"b\":1,\"a\":2}", "{\"a\":2,\"b\":1}"},
        {"{\"a\":1,\"a\":{\"x\":2}}", "{\"a\":{\"x\":2}}"},
        {"{\"alpha\":1,\"Beta\":2,\"alphabet\":3}", "{\"Beta\":2,\"alpha\":1,\"alphabet\":3}"},
        {"[]", "[]"},
        {"{ }", "{}"},
    };
    // 1.0 and 1e2 stay floats and -0 becomes -0.0. 2^64-1 and -2^63 stay integers, while one past
    // either becomes a double. 1e-400 underflows to zero without error. Keys come out sorted
    // bytewise ("Beta" before "alpha", "alpha" before "alphabet"), and the last of a duplicated
    // key wins.
    for (const auto& c : cases) EXPECT_EQ(outcome(c.input), c.expected) << c.input;
}

TEST(JsonReader, refuses_with_exact_text_and_position) {
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"[1]\n\n  2", "trailing characters at line 3 column 3"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\xC3\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xC0\x80\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"},
        {"\xFF", "expected value at line 1 column 1"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulL", "expected ident at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e5", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"1e400", "number out of range at line 1 column 5"},
        {"[-1e400]", "number out of range at line 1 column 7"},
        {"+1", "expected value at line 1 column 1"},
        {"[\n  1,\n  NaN]", "expected value at line 3 column 3"},
        // The first fault in text order wins over a later one.
        {"[1e400, ]", "number out of range at line 1 column 6"},
    };
    // Columns are 1-based and point at the offending byte, so the "]" of "[1,]" is column 4. At
    // end of input they point at the last byte read, and empty input reports column 0. A range
    // error is reported after the whole number, column 5 for "1e400".
    for (const auto& c : cases) EXPECT_EQ(outcome(c.input), "error: " + c.expected) << c.input;
}

TEST(JsonReader, long_strings_and_indents_are_read_at_every_offset) {
    // The plain-text scan works 16 bytes at a time: put each special byte at every offset.
    for (int at = 0; at < 48; ++at) {
        // 48 bytes span three 16-byte blocks, so at = 0..47 puts each special byte at every
        // position within a block and on each block edge.
        std::string plain(48, 'a');
        std::string head = plain.substr(0, at), tail = plain.substr(at);
        EXPECT_EQ(outcome("\"" + head + "\\n" + tail + "\""), "\"" + head + "\\n" + tail + "\"") << at;
        EXPECT_EQ(outcome("\"" + head + "\xC3\xA9" + tail + "\""), "\"" + head + "\xC3\xA9" + tail + "\"") << at;
        // The opening quote is column 1 and head fills columns 2..at+1. The early closing quote is
        // therefore at at+2, and the first trailing byte is at at+3.
        EXPECT_EQ(outcome("\"" + head + "\"" + tail), "error: trailing characters at line 1 column " + std::to_string(at + 3))
            << at;
        // The control byte here, and the 0xFF byte below, both sit right after head, at column
        // at+2.
        EXPECT_EQ(outcome("\"" + head + "\x01" + tail + "\""),
                  "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                      std::to_string(at + 2))
            << at;
        EXPECT_EQ(outcome("\"" + head + "\xFF" + tail + "\""),
                  "error: invalid unicode code point at line 1 column " + std::to_string(at + 2))
            << at;
        std::string indent(at, ' ');
        // Spaces, a tab and CR LF between tokens are all skipped, whatever their length.
        EXPECT_EQ(outcome("[\n" + indent + "1,\n" + indent + "\t" + indent + "2\r\n" + indent + "]"), "[1,2]") << at;
        EXPECT_EQ(outcome("[\n" + indent + "x]"), "error: expected value at line 2 column " + std::to_string(at + 1)) << at;
    }
}

TEST(JsonReader, nests_127_levels_and_refuses_the_128th) {
    EXPECT_TRUE(parse_strict(nested(127, "[", "]")).has_value());
    // 127 arrays parse, and the 128th "[" at column 128 is refused.
    EXPECT_EQ(outcome(nested(128, "[", "]")), "error: recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 127; ++i) objects += "{\"a\":";
    objects += "1";
    for (int i = 0; i < 127; ++i) objects += "}";
    EXPECT_TRUE(parse_strict(objects).has_value());
    // Wrapping 127 objects in one array makes 128 levels, so arrays and objects count toward the
    // same limit. Only the message prefix is compared.
    EXPECT_EQ(outcome("[" + objects + "]").substr(0, 32), "error: recursion limit exceeded ");
}

TEST(JsonReader, pulls_members_and_skips_values_strictly) {
    // "c" holds 1e400, which parse_strict would refuse as out of range.
    Reader reader(R"({"a": [1, {"x": "y"}], "b": "two", "c": 1e400})");
    ASSERT_EQ(*reader.peek(), '{');
    ASSERT_TRUE(reader.begin_object().has_value());
    std::string key;
    // next_key yields true when it has read a key into key. Each key is followed by colon() before
    // its value is read or skipped.
    ASSERT_TRUE(*reader.next_key(key));
    EXPECT_EQ(key, "a");
    ASSERT_TRUE(reader.colon().has_value());
    ASSERT_TRUE(reader.skip().has_value());
    ASSERT_TRUE(*reader.next_key(key));
    EXPECT_EQ(key, "b");
    ASSERT_TRUE(reader.colon().has_value());
    EXPECT_EQ(*reader.string(), "two");
    ASSERT_TRUE(*reader.next_key(key));
    ASSERT_TRUE(reader.colon().has_value());
    // A skipped value must still be well-formed, but its number is not converted.
    ASSERT_TRUE(reader.skip().has_value());
    // next_key yields false at the closing brace, and finish then accepts because nothing follows
    // the object.
    EXPECT_FALSE(*reader.next_key(key));
    EXPECT_TRUE(reader.finish().has_value());

    Reader bad(R"(["ok", "bad\x"])");
    ASSERT_TRUE(bad.begin_array().has_value());
    ASSERT_TRUE(*bad.next_element());
    ASSERT_TRUE(bad.skip().has_value());
    ASSERT_TRUE(*bad.next_element());
    // The first element skips cleanly; skipping the second reports the invalid escape at column
    // 13, where the x stands.
    EXPECT_EQ(bad.skip().error(), "invalid escape at line 1 column 13");
}

TEST(JsonReader, describes_the_next_value_for_refusals) {
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"3.0", "floating point `3.0`"},
        {"1e20", "floating point `1e+20`"},
        {R"("a\"b\\c")", R"(string "a\"b\\c")"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases) {
        Reader reader(c.input);
        // describe_next names the next value's kind and quotes its text; 1e20 is shown as the
        // float 1e+20, not as it was written.
        EXPECT_EQ(*reader.describe_next(), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace kelvaro::json
