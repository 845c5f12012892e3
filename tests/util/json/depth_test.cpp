/*
 * Checks that nesting_depth counts container levels the way parse_strict limits them: numbers and
 * strings count 0, even a string full of brackets, and each array or object adds one level. A
 * value built in memory far deeper than the parser's 127-level limit must still be measured.
 */
#include "util/json/depth.h"

#include <gtest/gtest.h>

#include <string>

#include "util/json/reader.h"

namespace kelvaro::json {
namespace {

TEST(JsonDepth, counts_levels_as_the_reader_does) {
    struct {
        std::string text;
        int depth;
    } cases[] = {
        {"1", 0},
        {R"("[{")", 0},
        {"[]", 1},
        {"{}", 1},
        {R"([1,[2],{}])", 2},
        {R"({"a":[{},[[]]],"b":{"c":1}})", 4},
        {R"([[[1]],[[[{"x":[]}]]]])", 6},
        {std::string(127, '[') + std::string(127, ']'), 127},
    };
    for (const auto& c : cases) {
        auto value = parse_strict(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(nesting_depth(*value), c.depth) << c.text;
    }
}

TEST(JsonDepth, measures_a_value_far_deeper_than_any_text_may_nest) {
    nlohmann::json root = nlohmann::json::array();
    nlohmann::json* at = &root;
    // The root plus 199999 nested arrays make 200000 levels. Each new array is the only element of
    // its parent, so the pointer taken from back() stays valid while the next level is pushed into
    // it.
    for (int level = 1; level < 200000; ++level) {
        at->push_back(nlohmann::json::array());
        at = &at->back();
    }
    EXPECT_EQ(nesting_depth(root), 200000);
}

}  // namespace
}  // namespace kelvaro::json
