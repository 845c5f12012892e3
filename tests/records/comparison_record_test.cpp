/*
 * Reads and writes comparison records: a stored list of two, one with a null result, must read and
 * come back byte for byte in the pretty form, and a single record must come out in compact form.
 * Every field is required, the array form takes exactly five elements, and a repeated key in
 * stored text is refused with its position.
 */
#include "records/comparison_record.h"

#include <gtest/gtest.h>

#include "util/json/reader.h"

namespace kelvaro {
namespace {

TEST(ComparisonRecordCodec, store_text_round_trips_and_keeps_a_null_result) {
    // Members appear in the writer's order rather than alphabetically, each list element on its
    // own line; video_ids and video_names need not be the same length.
    const char* const stored = R"([
  {
    "comparison_id": "c1",
    "created_at": "2026-01-01T00:00:00+00:00",
    "video_ids": [
      "a",
      "b",
      "c"
    ],
    "video_names": [
      "A",
      "B"
    ],
    "result": null
  },
  {
    "comparison_id": "c0",
    "created_at": "t",
    "video_ids": [],
    "video_names": [],
    "result": {
      "score": 0.5
    }
  }
])";
    auto list = parse_comparison_list(stored);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_TRUE((*list)[0].result.is_null());
    EXPECT_EQ(comparisons_to_pretty(*list), stored);
    EXPECT_EQ(comparison_to_compact((*list)[0]),
              R"({"comparison_id":"c1","created_at":"2026-01-01T00:00:00+00:00","video_ids":["a","b","c"],)"
              R"("video_names":["A","B"],"result":null})");
    EXPECT_EQ(comparisons_to_json({}), "[]");
}

TEST(ComparisonRecordCodec, every_field_is_required_and_the_array_form_has_exactly_five) {
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {R"({"comparison_id":"c","created_at":"t","video_ids":[],"video_names":[]})", "missing field `result`"},
        {R"({"comparison_id":"c","created_at":"t","video_ids":[],"result":1})", "missing field `video_names`"},
        {R"(["c","t",[],[],null])", ""},
        {R"(["c","t",[],[]])", "invalid length 4, expected struct ComparisonRecord with 5 elements"},
        {R"(["c","t",[],[],null,1])", "invalid length 6, expected fewer elements in array"},
    };
    // result is required though it may be null; an empty expected text marks the one input that
    // must be accepted.
    for (const auto& c : cases) {
        auto record = comparison_from_value(*json::parse_strict(c.input));
        if (c.expected.empty()) {
            EXPECT_TRUE(record.has_value()) << c.input;
        } else {
            ASSERT_FALSE(record.has_value()) << c.input;
            EXPECT_EQ(record.error(), c.expected) << c.input;
        }
    }
    // The duplicate is refused where the second comparison_id is read, before the record's missing
    // fields come up.
    EXPECT_EQ(parse_comparison_list(R"([{"comparison_id":"c","comparison_id":"d"}])").error(),
              "duplicate field `comparison_id` at line 1 column 37");
}

}  // namespace
}  // namespace kelvaro
