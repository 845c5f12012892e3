/*
 * Reads and writes blueprint records on two roads: the store road parses a pretty list from text
 * and must give it back byte for byte, and the value road reads an already parsed value, whose
 * refusals must match the store road's apart from the position. Further cases pin which fields are
 * required, the number kinds accepted, how unknown keys and free-form blueprint values are
 * written, and which lengths of the array form are accepted.
 */
#include "records/local_blueprint.h"

#include <gtest/gtest.h>

#include "util/json/reader.h"

namespace kelvaro {
namespace {

// The members come in the writer's order, not alphabetically; product_service_id holds the largest
// u64, and the free-form blueprint's keys are already in the sorted order the writer uses.
const char* const stored = R"([
  {
    "blueprint_id": "b1",
    "created_at": "2026-01-01T00:00:00.000Z",
    "source_type": "single_tessary",
    "source_video_ids": [
      "v1"
    ],
    "source_video_names": [],
    "comparison_id": null,
    "product_service_id": null,
    "product_service_mode": null,
    "product_service_name": "None",
    "format_id": null,
    "format_name": "Tessary recommended",
    "job_uuid": "j1",
    "blueprint": null,
    "references": null
  },
  {
    "blueprint_id": "b2",
    "created_at": "c",
    "source_type": "comparison",
    "source_video_ids": [
      "v1",
      "v2"
    ],
    "source_video_names": [
      "A",
      "B"
    ],
    "comparison_id": "cmp",
    "product_service_id": 18446744073709551615,
    "product_service_mode": "selected",
    "product_service_name": "Shoes",
    "format_id": 42,
    "format_name": "Talking head",
    "job_uuid": "j2",
    "blueprint": {
      "scenes": [
        {
          "n": 1,
          "t": 2.0
        }
      ],
      "title": "T"
    },
    "references": {
      "scene_images": []
    }
  }
])";

// The nine fields that must be present; the optional ones are written as null. Refusing cases also
// go through the store road, which refuses a repeated key, so cases that set source_video_ids
// start from base_without_ids instead.
const std::string base =
    R"("blueprint_id":"b","created_at":"c","source_type":"s","source_video_ids":[],"source_video_names":[],)"
    R"("product_service_name":"p","format_name":"f","job_uuid":"j","blueprint":{})";

// The same without source_video_ids, for cases that give it.
const std::string base_without_ids =
    R"("blueprint_id":"b","created_at":"c","source_type":"s","source_video_names":[],)"
    R"("product_service_name":"p","format_name":"f","job_uuid":"j","blueprint":{})";

std::string blueprint_outcome(const std::string& text) {
    auto value = json::parse_strict(text);
    // A malformed test input gets its own prefix so it cannot match an expected refusal.
    if (!value) return "bad input: " + value.error();
    auto blueprint = blueprint_from_value(*value);
    return blueprint ? blueprint_to_compact(*blueprint) : "error: " + blueprint.error();
}

TEST(LocalBlueprintRecord, store_text_round_trips_byte_for_byte) {
    auto list = parse_blueprint_list(stored);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_TRUE((*list)[0].blueprint.is_null());
    // The u suffix makes the literal unsigned, as the largest u64 needs.
    EXPECT_EQ((*list)[1].product_service_id, 18446744073709551615u);
    EXPECT_EQ(blueprints_to_pretty(*list), stored);
    // The compact answer read back by the value reader gives the same store.
    auto answer = *json::parse_strict(blueprints_to_json(*list));
    std::vector<LocalBlueprint> again;
    for (const auto& element : answer) again.push_back(*blueprint_from_value(element));
    EXPECT_EQ(blueprints_to_pretty(again), stored);
}

TEST(LocalBlueprintRecord, fields_and_refusals) {
    struct {
        std::string input;
        std::string expected;  // part of the written record, or the refusal
    } cases[] = {
        {"{" + base + "}", R"("comparison_id":null,"product_service_id":null,"product_service_mode":null,)"},
        {"{" + base + R"(,"blueprint_uuid":"x","name":"n"})", R"("job_uuid":"j","blueprint":{},"references":null})"},
        {"{" + base + R"(,"format_id":42})", R"("format_id":42,)"},
        {"{" + base + R"(,"format_id":-1})", "error: invalid value: integer `-1`, expected u64"},
        {"{" + base + R"(,"format_id":42.5})", "error: invalid type: floating point `42.5`, expected u64"},
        {"{" + base + R"(,"format_id":4.2e1})", "error: invalid type: floating point `42.0`, expected u64"},
        {"{" + base + R"(,"format_id":"42"})", R"(error: invalid type: string "42", expected u64)"},
        {"{" + base + R"(,"format_id":18446744073709551616})",
         "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        {"{" + base_without_ids + R"(,"source_video_ids":null})", "error: invalid type: null, expected a sequence"},
        {"{" + base_without_ids + R"(,"source_video_ids":["a",1]})", "error: invalid type: integer `1`, expected a string"},
        {"{" + base + R"(,"blueprint":null})", R"("blueprint":null,"references":null})"},
        {"{" + base + R"(,"blueprint":{"z":1,"a":[2]}})", R"("blueprint":{"a":[2],"z":1},)"},
        {R"({"created_at":"c"})", "error: missing field `blueprint_id`"},
        {R"({"Blueprint_id":"b"})", "error: missing field `blueprint_id`"},
        {"{}", "error: missing field `blueprint_id`"},
        {R"({"blueprint_id":"b","created_at":"c","source_type":"s","source_video_ids":[],"source_video_names":[],)"
         R"("format_name":"f","job_uuid":"j","blueprint":{}})",
         "error: missing field `product_service_name`"},
        {R"({"blueprint_id":"b","created_at":"c","source_type":"s","source_video_ids":[],"source_video_names":[],)"
         R"("product_service_name":"p","format_name":"f","job_uuid":"j"})",
         "error: missing field `blueprint`"},
        {R"("b")", R"(error: invalid type: string "b", expected struct LocalBlueprint)"},
        {"7", "error: invalid type: integer `7`, expected struct LocalBlueprint"},
    };
    // The blueprint cases repeat a key already in base, and the value road sees only the last
    // value, so "blueprint" ends as null or as the sorted object. Unknown keys such as
    // blueprint_uuid are dropped and key names are matched with case, so Blueprint_id counts as
    // missing. format_id refuses negatives, any fraction or exponent and numbers past the u64
    // range.
    for (const auto& c : cases) {
        std::string got = blueprint_outcome(c.input);
        // Only refusals also take the store road; an accepted case may repeat a key, which that
        // road would refuse.
        if (c.expected.rfind("error: ", 0) == 0) {
            EXPECT_EQ(got, c.expected) << c.input;
            // The store road gives the same text with a position.
            auto stored_result = parse_blueprint_list("[" + c.input + "]");
            ASSERT_FALSE(stored_result.has_value()) << c.input;
            // The expected text less "error: " (7 characters) plus " at line " (9), so the
            // position's numbers are left unchecked.
            EXPECT_EQ(stored_result.error().substr(0, c.expected.size() - 7 + 9),
                      c.expected.substr(7) + " at line ")
                << c.input;
        } else {
            EXPECT_NE(got.find(c.expected), std::string::npos) << c.input << " -> " << got;
        }
    }
}

TEST(LocalBlueprintRecord, array_form_may_leave_off_mode_and_references) {
    const char* values[] = {R"("b")", R"("c")", R"("s")", "[]", "[]", "null", "5", R"("m")", R"("p")", "null",
                            R"("f")", R"("j")", "null", R"({"r":1})", "0"};
    // Builds the positional form from the first count values; element 13 is references, and the
    // 15th value is one too many.
    auto array_of = [&](int count) {
        std::string text = "[";
        for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string(values[i]);
        return text + "]";
    };
    EXPECT_NE(blueprint_outcome(array_of(14)).find(R"("product_service_mode":"m",)"), std::string::npos);
    EXPECT_NE(blueprint_outcome(array_of(14)).find(R"("references":{"r":1}})"), std::string::npos);
    // Thirteen elements leave off references, which is written as null.
    EXPECT_NE(blueprint_outcome(array_of(13)).find(R"("blueprint":null,"references":null})"), std::string::npos);
    struct {
        int count;
        std::string expected;
    } cases[] = {
        {12, "invalid length 12, expected struct LocalBlueprint with 14 elements"},
        {8, "invalid length 8, expected struct LocalBlueprint with 14 elements"},
        {7, "invalid length 8, expected struct LocalBlueprint with 14 elements"},
        {0, "invalid length 0, expected struct LocalBlueprint with 14 elements"},
        {15, "invalid length 15, expected fewer elements in array"},
    };
    // Twelve elements, ending before blueprint, are refused; a seven-element array is reported as
    // length 8, on this road and with a position on the store road.
    for (const auto& c : cases) EXPECT_EQ(blueprint_outcome(array_of(c.count)), "error: " + c.expected) << c.count;
    EXPECT_EQ(parse_blueprint_list("[" + array_of(7) + "]").error(),
              "invalid length 8, expected struct LocalBlueprint with 14 elements at line 1 column 27");
    // As with the video list, an extra element is reported by the store road as trailing
    // characters rather than as a length error.
    EXPECT_EQ(parse_blueprint_list("[" + array_of(15) + "]").error(), "trailing characters at line 1 column 62");
}

}  // namespace
}  // namespace kelvaro
