/*
 * Checks that a production guide record reads and writes the same way along two roads. by_value
 * parses text into a strict JSON value and converts it, while by_store reads a bracketed list
 * straight from text. On both roads the named fields come out in declaration order, with absent
 * optional ones written as null, and any further keys are kept and appended after them in byte
 * order. Refusals carry the same message on both roads, and the store road adds a line and column
 * position.
 */
#include "records/local_production_guide.h"

#include <gtest/gtest.h>

#include "util/json/reader.h"

namespace kelvaro {
namespace {

// The inside of an object with every required field set, with no braces, so tests can wrap it and
// add keys of their own.
const std::string named =
    R"("production_guide_id":"g1","blueprint_id":"b1","blueprint_title":"T","product_service_name":"P",)"
    R"("guide_type":"self_shoot","created_at":"c","job_uuid":"j","guide":{"s":1})";

// Turns success and failure into one string, so a single comparison checks either the compact
// output or the exact error message.
std::string by_value(const std::string& text) {
    auto value = json::parse_strict(text);
    if (!value) return "bad input: " + value.error();
    auto guide = production_guide_from_value(*value);
    return guide ? production_guide_to_compact(*guide) : "error: " + guide.error();
}

// Wraps the object in brackets so that the list parser, the road a stored file takes, reads it;
// its errors end with a position.
std::string by_store(const std::string& text) {
    auto list = parse_production_guide_list("[" + text + "]");
    return list ? production_guides_to_json(std::move(*list)) : "error: " + list.error();
}

// The compact output for named alone: each optional field missing from the input appears as null
// in its declared slot, and further keys follow guide. Tests drop the final brace with substr(size
// - 1) to append keys.
const std::string written_named =
    R"({"production_guide_id":"g1","blueprint_id":"b1","blueprint_title":"T","name":null,)"
    R"("product_service_name":"P","product_service_url":null,"guide_type":"self_shoot","platform_key":null,)"
    R"("platform_name":null,"visual_preferences":null,"references":null,"version_number":null,)"
    R"("created_at":"c","job_uuid":"j","guide":{"s":1}})";

TEST(LocalProductionGuideRecord, further_keys_follow_the_named_fields_in_byte_order) {
    std::string text = "{" + named +
                       R"(,"zeta":1,"scene_workspace":{"b":2,"a":1},"alpha":null,"Beta":[],"alphabet":"x",)"
                       R"("_blueprint_record":{"blueprint":null},"capcut":true})";
    // In byte order an uppercase letter sorts before "_", and "_" before any lowercase letter, so
    // "Beta" leads and "_blueprint_record" comes next. Nested free-form objects are sorted too, so
    // scene_workspace becomes {"a":1,"b":2}.
    std::string expected = written_named.substr(0, written_named.size() - 1) +
                           R"(,"Beta":[],"_blueprint_record":{"blueprint":null},"alpha":null,"alphabet":"x",)"
                           R"("capcut":true,"scene_workspace":{"a":1,"b":2},"zeta":1})";
    EXPECT_EQ(by_value(text), expected);
    EXPECT_EQ(by_store(text), "[" + expected + "]");
    // With no further keys nothing is appended, so the output is written_named exactly.
    EXPECT_EQ(by_value("{" + named + "}"), written_named);
}

TEST(LocalProductionGuideRecord, a_further_key_given_twice_keeps_its_last_value_a_named_key_fails) {
    // capcut appears twice with no error, and only the last value [3] is written, so the earlier
    // object with its own repeated "a" is dropped whole.
    EXPECT_EQ(by_store("{" + named + R"(,"capcut":{"a":1,"a":2},"capcut":[3]})"),
              "[" + written_named.substr(0, written_named.size() - 1) + R"(,"capcut":[3]}])");
    // A named field given twice is refused, and the column points just past the repeated key.
    EXPECT_EQ(by_store(R"({"name":null,"name":"x"})"), "error: duplicate field `name` at line 1 column 20");
    // A key that escapes to "name" is that field; "Name" is a further key.
    std::string escaped = by_store("{" + named + R"(,"n\u0061me":"N","Name":"other"})");
    // Keys are compared after unescaping, so this value fills name in its named slot.
    EXPECT_NE(escaped.find(R"("name":"N")"), std::string::npos) << escaped;
    // Matching is case-sensitive, so "Name" is a further key and is written after guide.
    EXPECT_NE(escaped.find(R"("guide":{"s":1},"Name":"other"})"), std::string::npos) << escaped;
}

TEST(LocalProductionGuideRecord, fields_and_refusals_on_both_roads) {
    // Each input is paired with either an exact refusal or a fragment the output must contain.
    // version_number takes any u64 up to 18446744073709551615, but refuses negatives, strings and
    // every float, even 3.0; 1e2 is reported as 100.0.
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"{" + named + R"(,"version_number":7})", R"("version_number":7,)"},
        {"{" + named + R"(,"version_number":18446744073709551615})", R"("version_number":18446744073709551615,)"},
        {"{" + named + R"(,"version_number":-1})", "error: invalid value: integer `-1`, expected u64"},
        {"{" + named + R"(,"version_number":2.5})", "error: invalid type: floating point `2.5`, expected u64"},
        {"{" + named + R"(,"version_number":3.0})", "error: invalid type: floating point `3.0`, expected u64"},
        {"{" + named + R"(,"version_number":1e2})", "error: invalid type: floating point `100.0`, expected u64"},
        {"{" + named + R"(,"version_number":"7"})", R"(error: invalid type: string "7", expected u64)"},
        {"{" + named + R"(,"visual_preferences":null})", R"("visual_preferences":null,)"},
        {"{" + named + R"(,"visual_preferences":{}})", R"("visual_preferences":{},)"},
        {"{" + named.substr(0, named.find(R"(,"guide")")) + R"(,"guide":null})", R"("guide":null})"},
        {"{" + named + R"(,"name":null})", R"("name":null,)"},
        {"{" + named.substr(named.find(',') + 1) + R"(,"production_guide_id":""})", R"({"production_guide_id":"",)"},
        {R"({"blueprint_title":5,"job_uuid":true})", "error: invalid type: integer `5`, expected a string"},
        {R"({"blueprint_id":7})", "error: invalid type: integer `7`, expected a string"},
        {R"({"productionGuideId":"g","blueprintId":"b"})", "error: missing field `production_guide_id`"},
        {"{}", "error: missing field `production_guide_id`"},
        {R"({"production_guide_id":"g1","blueprint_id":"b1","blueprint_title":"T","product_service_name":"P",)"
         R"("guide_type":"self_shoot","created_at":"c","job_uuid":"j","Guide":1})",
         "error: missing field `guide`"},
        {"[" + std::string(R"("g1")") + "]", "error: invalid type: sequence, expected struct LocalProductionGuide"},
        {"null", "error: invalid type: null, expected struct LocalProductionGuide"},
    };
    for (const auto& c : cases) {
        std::string got = by_value(c.input);
        // A prefix test: an expectation that starts with "error: " marks a refusal.
        if (c.expected.rfind("error: ", 0) == 0) {
            EXPECT_EQ(got, c.expected) << c.input;
            std::string stored = by_store(c.input);
            // The 9 extra characters are " at line ", so the store road must give the same message
            // followed by a position whose numbers are not checked.
            EXPECT_EQ(stored.substr(0, c.expected.size() + 9), c.expected + " at line ") << c.input;
        } else {
            EXPECT_NE(got.find(c.expected), std::string::npos) << c.input << " -> " << got;
            // On success the store road must write the value road's record, just inside brackets.
            EXPECT_EQ(by_store(c.input), "[" + got + "]") << c.input;
        }
    }
    // In text order the store road meets job_uuid's wrong value first.
    EXPECT_EQ(by_store(R"({"job_uuid":true,"blueprint_title":5})"),
              "error: invalid type: boolean `true`, expected a string at line 1 column 17");
}

TEST(LocalProductionGuideRecord, pretty_store_text_is_exact) {
    // A further key with a nested value, used to check how pretty output indents free-form
    // content.
    auto guide = *production_guide_from_value(*json::parse_strict("{" + named + R"(,"version_number":2,"capcut":{"k":[1]}})"));
    // Pretty output uses a two-space indent and ": " between key and value, expands nested objects
    // and arrays, and places further keys after guide.
    EXPECT_EQ(production_guides_to_pretty({guide}), R"([
  {
    "production_guide_id": "g1",
    "blueprint_id": "b1",
    "blueprint_title": "T",
    "name": null,
    "product_service_name": "P",
    "product_service_url": null,
    "guide_type": "self_shoot",
    "platform_key": null,
    "platform_name": null,
    "visual_preferences": null,
    "references": null,
    "version_number": 2,
    "created_at": "c",
    "job_uuid": "j",
    "guide": {
      "s": 1
    },
    "capcut": {
      "k": [
        1
      ]
    }
  }
])");
    // Reading the pretty text back must give records whose compact form matches the original's, so
    // the pretty form loses nothing.
    auto back = parse_production_guide_list(production_guides_to_pretty({guide}));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(production_guides_to_json(std::move(*back)), production_guides_to_json({guide}));
}

}  // namespace
}  // namespace kelvaro
