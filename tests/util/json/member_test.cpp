// The member readers on values of every kind: a missing member, a member of another kind and a
// value that is no object all read the same way, and nothing throws.
#include <gtest/gtest.h>

#include "util/json/member.h"

namespace kelvaro::json {
namespace {

using nlohmann::json;

// Parsed once during static initialisation. It holds one member of each JSON kind plus a null,
// which the tests look up by key.
const json kRecord = json::parse(R"({"text": "t", "int": 2, "float": 2.5, "yes": true, "none": null,
                                     "list": [1], "object": {"a": 1}})");

TEST(JsonMember, reads_each_kind_and_nothing_of_another_kind) {
    struct {
        const char* key;
        bool text, number, object, array;
    } cases[] = {
        {"text", true, false, false, false},  {"int", false, true, false, false},
        {"float", false, true, false, false}, {"yes", false, false, false, false},
        {"none", false, false, false, false}, {"list", false, false, false, true},
        {"object", false, false, true, false}, {"missing", false, false, false, false},
    };
    // number_member takes both integers and floats but not booleans. member finds every present
    // key, the null-valued one included, so only "missing" is absent.
    for (const auto& c : cases) {
        EXPECT_EQ(text_member(kRecord, c.key) != nullptr, c.text) << c.key;
        EXPECT_EQ(number_member(kRecord, c.key).has_value(), c.number) << c.key;
        EXPECT_EQ(object_member(kRecord, c.key) != nullptr, c.object) << c.key;
        EXPECT_EQ(array_member(kRecord, c.key) != nullptr, c.array) << c.key;
        EXPECT_EQ(member(kRecord, c.key) != nullptr, std::string_view(c.key) != "missing") << c.key;
    }
    EXPECT_EQ(*text_member(kRecord, "text"), "t");
    // The integer member is read as the double 2.0.
    EXPECT_EQ(*number_member(kRecord, "int"), 2.0);
    EXPECT_EQ(*number_member(kRecord, "float"), 2.5);
}

TEST(JsonMember, a_value_that_is_no_object_has_no_members) {
    // Null, string, number, array and boolean values all have no members, and on an array the key
    // "0" is not an index.
    for (const json& value : {json(nullptr), json("text"), json(5), json::array({"text"}), json(true)}) {
        EXPECT_EQ(member(value, "text"), nullptr) << value;
        EXPECT_EQ(text_member(value, "0"), nullptr) << value;
        EXPECT_EQ(member_or_null(value, "text"), nullptr) << value;
        EXPECT_FALSE(member_is(value, "text", "text")) << value;
        EXPECT_EQ(required_text(value, "text", "Text missing").error(), "Text missing") << value;
    }
}

TEST(JsonMember, compares_and_copies_members_as_they_stand) {
    EXPECT_EQ(member_or_null(kRecord, "object"), (json{{"a", 1}}));
    EXPECT_EQ(member_or_null(kRecord, "missing"), nullptr);
    // A missing member and a null member both give null here, whereas member_is below tells them
    // apart.
    EXPECT_EQ(member_or_null(kRecord, "none"), nullptr);
    EXPECT_TRUE(member_is(kRecord, "yes", true));
    // The integer 2 compares equal to 2.0 but not to true.
    EXPECT_TRUE(member_is(kRecord, "int", 2.0));
    EXPECT_FALSE(member_is(kRecord, "int", true));
    // A missing member equals nothing, not even null; only a member present with null matches
    // nullptr.
    EXPECT_FALSE(member_is(kRecord, "missing", nullptr));
    EXPECT_TRUE(member_is(kRecord, "none", nullptr));
    EXPECT_EQ(*required_text(kRecord, "text", "Text missing"), "t");
    EXPECT_EQ(text_or(kRecord, "text", "fallback"), "t");
    EXPECT_EQ(text_or(kRecord, "int", "fallback"), "fallback");
    // text_or gives the fallback both for a non-text member and for a value that is no object.
    EXPECT_EQ(text_or(json::array({"t"}), "0", ""), "");
    EXPECT_EQ(required_text(kRecord, "int", "Text missing").error(), "Text missing");
}

}  // namespace
}  // namespace kelvaro::json
