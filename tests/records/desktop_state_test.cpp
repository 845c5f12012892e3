/*
 * desktop_state_from_text reads the desktop state from text, as an object or as an array of two or
 * three, and reports errors with a position. The compact and pretty writers give email,
 * device_uuid and local_account_scope in that order, with null for any that is absent.
 */
#include "records/desktop_state.h"

#include <gtest/gtest.h>

namespace kelvaro {
namespace {

std::string state_outcome(const std::string& text) {
    auto state = desktop_state_from_text(text);
    // Outcomes are compared as text: the state written compactly, or the error after its prefix.
    return state ? desktop_state_to_compact(*state) : "error: " + state.error();
}

TEST(DesktopStateCodec, reads_objects_and_arrays_of_two_or_three) {
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"{}", R"({"email":null,"device_uuid":null,"local_account_scope":null})"},
        {R"({"email":"A@x.com "})", R"({"email":"A@x.com ","device_uuid":null,"local_account_scope":null})"},
        {R"({"email":"e","extra":1,"device_uuid":"d","local_account_scope":"s"})",
         R"({"email":"e","device_uuid":"d","local_account_scope":"s"})"},
        {R"({"email":null,"device_uuid":null,"local_account_scope":null})",
         R"({"email":null,"device_uuid":null,"local_account_scope":null})"},
        {R"(["e","d"])", R"({"email":"e","device_uuid":"d","local_account_scope":null})"},
        {R"(["e","d","s"])", R"({"email":"e","device_uuid":"d","local_account_scope":"s"})"},
        {R"(["e"])", "error: invalid length 1, expected struct DesktopState with 3 elements at line 1 column 5"},
        {R"({"email":"a","email":"b"})", "error: duplicate field `email` at line 1 column 20"},
        {R"({"device_uuid":5})", "error: invalid type: integer `5`, expected a string at line 1 column 16"},
        {R"({"email":"a"} x)", "error: trailing characters at line 1 column 15"},
        {"", "error: EOF while parsing a value at line 1 column 0"},
        {"\"e\xFF\"", "error: invalid unicode code point at line 1 column 3"},
    };
    // Absent members and unknown keys are accepted; email is kept exactly, with no trimming or
    // lower-casing; an array needs at least two elements and a missing third becomes null; a byte
    // that is not valid UTF-8 is refused.
    for (const auto& c : cases) EXPECT_EQ(state_outcome(c.input), c.expected) << c.input;
}

TEST(DesktopStateCodec, file_text_has_three_members_in_order_and_no_final_line_break) {
    // The pretty text uses two-space indents and ends at the closing brace.
    EXPECT_EQ(desktop_state_to_pretty(DesktopState{"me@x.com", std::nullopt, "ab"}),
              "{\n  \"email\": \"me@x.com\",\n  \"device_uuid\": null,\n  \"local_account_scope\": \"ab\"\n}");
    EXPECT_EQ(desktop_state_to_pretty({}),
              "{\n  \"email\": null,\n  \"device_uuid\": null,\n  \"local_account_scope\": null\n}");
}

}  // namespace
}  // namespace kelvaro
