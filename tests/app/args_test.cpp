/*
 * Tests the `Args` readers, which take one key of a parsed JSON payload and return either the
 * value or a refusal text naming the key and the command. A table of payloads and kind names
 * drives `read_as`, which calls the reader for that kind and reduces the outcome to "ok" or the
 * error text. A caller-supplied reader passed to `read` gets the same refusal frame.
 * `parse_call_args` turns argument text into a value plus a `deep` record under a depth limit,
 * optionally requiring an object. `Args` is given that record so that `stored_json` can refuse a
 * value a store would keep one level too deep.
 */
#include <gtest/gtest.h>

#include "command/args.h"
#include "command/call_args.h"

namespace kelvaro {
namespace {

// One table row: the payload is JSON text parsed fresh for each row, and `kind` selects the reader
// in `read_as`.
struct Case {
    const char* payload;
    const char* kind;
    const char* expected;  // the value's text, or the refusal text
};

// Reads `key` of the payload by the named kind and prints what came out.
std::string read_as(const Args& args, std::string_view kind) {
    // Collapses any result to "ok" or its error text, so the table compares only whether and how a
    // read was refused; the values read are checked separately in `reads_values_unchanged`.
    auto show = [](auto result) -> std::string {
        if (!result) return result.error();
        return "ok";
    };
    if (kind == "text") return show(args.text("key"));
    if (kind == "optional_text") return show(args.optional_text("key"));
    if (kind == "boolean") return show(args.boolean("key"));
    if (kind == "u8") return show(args.u8("key"));
    if (kind == "u32") return show(args.u32("key"));
    if (kind == "u64") return show(args.u64("key"));
    if (kind == "optional_u64") return show(args.optional_u64("key"));
    if (kind == "i64") return show(args.i64("key"));
    if (kind == "f64") return show(args.f64("key"));
    if (kind == "json") return show(args.json("key"));
    if (kind == "text_list") return show(args.text_list("key"));
    if (kind == "json_list") return show(args.json_list("key"));
    // A kind missing from this list gives a text no row expects, so a misspelt kind fails its row
    // instead of passing silently.
    return "unknown kind";
}

TEST(Args, each_kind_accepts_and_refuses_with_the_exact_text) {
    // Examples: an absent key, an array payload and a key differing only in case all give the same
    // missing-key text. A present null is a type refusal for `text` but "ok" for `optional_text`
    // and `json`. `1e2` is reported as floating point `100.0`, so exponent notation counts as a
    // float for u64 even when the value is whole. Bounds: 255 passes u8 and 256 fails; the u64
    // maximum passes; the i64 minimum passes but its negation fails.
    const Case cases[] = {
        {R"({"key":""})", "text", "ok"},
        {R"({})", "text", "command demo_command missing required key key"},
        {R"([])", "text", "command demo_command missing required key key"},
        {R"({"Key":"x"})", "text", "command demo_command missing required key key"},
        {R"({"key":null})", "text", "invalid args `key` for command `demo_command`: invalid type: null, expected a string"},
        {R"({"key":5})", "text", "invalid args `key` for command `demo_command`: invalid type: integer `5`, expected a string"},
        {R"({"key":null})", "optional_text", "ok"},
        {R"({})", "optional_text", "ok"},
        {R"({"key":true})", "optional_text", "invalid args `key` for command `demo_command`: invalid type: boolean `true`, expected a string"},
        {R"({"key":true})", "boolean", "ok"},
        {R"({"key":1})", "boolean", "invalid args `key` for command `demo_command`: invalid type: integer `1`, expected a boolean"},
        {R"({"key":"true"})", "boolean", "invalid args `key` for command `demo_command`: invalid type: string \"true\", expected a boolean"},
        {R"({"key":18446744073709551615})", "u64", "ok"},
        {R"({"key":3.0})", "u64", "invalid args `key` for command `demo_command`: invalid type: floating point `3.0`, expected u64"},
        {R"({"key":1e2})", "u64", "invalid args `key` for command `demo_command`: invalid type: floating point `100.0`, expected u64"},
        {R"({"key":-1})", "u64", "invalid args `key` for command `demo_command`: invalid value: integer `-1`, expected u64"},
        {R"({"key":"4"})", "u64", "invalid args `key` for command `demo_command`: invalid type: string \"4\", expected u64"},
        {R"({"key":255})", "u8", "ok"},
        {R"({"key":256})", "u8", "invalid args `key` for command `demo_command`: invalid value: integer `256`, expected u8"},
        {R"({"key":4294967296})", "u32", "invalid args `key` for command `demo_command`: invalid value: integer `4294967296`, expected u32"},
        {R"({"key":null})", "optional_u64", "ok"},
        {R"({"key":4.0})", "optional_u64", "invalid args `key` for command `demo_command`: invalid type: floating point `4.0`, expected u64"},
        {R"({"key":-9223372036854775808})", "i64", "ok"},
        {R"({"key":9223372036854775808})", "i64", "invalid args `key` for command `demo_command`: invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"key":3})", "f64", "ok"},
        {R"({"key":"3"})", "f64", "invalid args `key` for command `demo_command`: invalid type: string \"3\", expected f64"},
        {R"({"key":null})", "json", "ok"},
        {R"({})", "json", "command demo_command missing required key key"},
        {R"({"key":[]})", "text_list", "ok"},
        {R"({"key":["a",1]})", "text_list", "invalid args `key` for command `demo_command`: invalid type: integer `1`, expected a string"},
        {R"({"key":{}})", "text_list", "invalid args `key` for command `demo_command`: invalid type: map, expected a sequence"},
        {R"({"key":[1,null,{}]})", "json_list", "ok"},
        {R"({"key":{}})", "json_list", "invalid args `key` for command `demo_command`: invalid type: map, expected a sequence"},
    };
    // Each row gets its own `Args` over its own payload; the streamed kind and payload name the
    // failing row.
    for (const auto& c : cases) {
        auto payload = nlohmann::json::parse(c.payload);
        // The command name given here is the one that appears in every refusal text below.
        Args args("demo_command", payload);
        EXPECT_EQ(read_as(args, c.kind), c.expected) << c.kind << " of " << c.payload;
    }
}

// Escaped quotes and non-ASCII text come back decoded, and the integer 3 read as f64 gives 3.0.
TEST(Args, reads_values_unchanged) {
    auto payload = nlohmann::json::parse(R"({"t":"é \"q\"","n":3,"f":3,"list":["a","b"]})");
    Args args("demo_command", payload);
    EXPECT_EQ(args.text("t").value(), "é \"q\"");
    EXPECT_EQ(args.u64("n").value(), 3u);
    EXPECT_EQ(args.f64("f").value(), 3.0);
    EXPECT_EQ(args.text_list("list").value(), (std::vector<std::string>{"a", "b"}));
}

TEST(Args, record_reader_message_goes_into_the_frame) {
    auto payload = nlohmann::json::parse(R"({"video":"x"})");
    Args args("save_local_video", payload);
    // The reader always fails, so the two reads differ only in whether the key is present: present
    // gives the reader's message inside the args frame, absent gives the missing-key text.
    auto reader = [](const nlohmann::json&) -> Result<int> { return fail("missing field `video_id`"); };
    auto result = args.read("video", reader);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "invalid args `video` for command `save_local_video`: missing field `video_id`");
    auto absent = args.read("other", reader);
    EXPECT_EQ(absent.error(), "command save_local_video missing required key other");
}

}  // namespace
}  // namespace kelvaro

namespace kelvaro {
namespace {

// Builds a bare array nested `levels` deep: for example, 3 gives "[[[]]]".
std::string nested_array(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The window's bridge (an object required) and kelvaro-ipc (any value) read argument text
// strictly, with the store reader's depth limit, before any value is built.
TEST(CallArgs, argument_text_is_read_strictly_before_any_value_is_built) {
    // `deep_member` is an object plus 127 arrays, 128 levels in all. Its refusal column 141 is the
    // 127th bracket, after the 14 characters before it. `at_limit` is an object plus 126 arrays,
    // 127 levels, and is accepted.
    const std::string deep_member = R"({"a":1,"deep":)" + nested_array(127) + "}";
    const std::string at_limit = R"({"kept":)" + nested_array(126) + "}";
    struct {
        std::string text;
        bool require_object;
        std::string expected;  // "ok" or the refusal
    } cases[] = {
        {R"({"key":"v","n":[1,{"x":null}]})", true, "ok"},
        {at_limit, true, "ok"},
        {"[1,2,3]", true, "The call's arguments are not a JSON object."},
        {"null", true, "The call's arguments are not a JSON object."},
        {"\"text\"", true, "The call's arguments are not a JSON object."},
        {nested_array(1000000), true, "The call's arguments are not a JSON object."},
        {"[1,2,3]", false, "ok"},
        {nested_array(1000000), false, "bad: recursion limit exceeded at line 1 column 128"},
        {deep_member, true, "invalid args `deep` for command `demo`: recursion limit exceeded at line 1 column 141"},
        {R"({"deep":)" + nested_array(1000000) + "}", false,
         "invalid args `deep` for command `demo`: recursion limit exceeded at line 1 column 135"},
        {R"({"a":1,})", true, "bad: trailing comma at line 1 column 8"},
        {"", true, "bad: EOF while parsing a value at line 1 column 0"},
        {"{} x", true, "bad: trailing characters at line 1 column 4"},
    };
    // Syntax errors and top-level depth errors carry the caller's "bad: " prefix, a member's depth
    // error uses the args frame for that key, and the object refusal has its own text. A
    // million-deep array with an object required gets the object refusal, not the depth one.
    for (const auto& c : cases) {
        auto parsed = parse_call_args("demo", c.text, "bad: ", c.require_object);
        // Long inputs are cut to 60 characters in the failure message, so a million-bracket text
        // does not flood the log.
        std::string shown = c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text;
        EXPECT_EQ(parsed ? std::string("ok") : parsed.error(), c.expected) << shown;
    }

    // A value that reaches the reader's last level is kept, and refused only where a store
    // would keep it one level deeper than it arrives.
    auto parsed = parse_call_args("demo", at_limit, "bad: ", true);
    ASSERT_TRUE(parsed);
    // The pointer refers into `parsed`, which stays in scope for every use of `args` below.
    Args args("demo", parsed->value, &parsed->deep);
    // `json` accepts the value at the reader's last level. `stored_json` refuses it at column 134,
    // the 126th and deepest bracket after the 8-character prefix.
    EXPECT_TRUE(args.json("kept"));
    EXPECT_EQ(args.stored_json("kept").error(),
              "invalid args `kept` for command `demo`: recursion limit exceeded at line 1 column 134");
    // With 125 levels, one fewer, `stored_json` accepts the value.
    auto shallower = parse_call_args("demo", R"({"kept":)" + nested_array(125) + "}", "bad: ", true);
    ASSERT_TRUE(shallower);
    EXPECT_TRUE(Args("demo", shallower->value, &shallower->deep).stored_json("kept"));
}

}  // namespace
}  // namespace kelvaro
