// The shared codec rules, worked with LocalVideo (the other records use the same machinery).
#include <gtest/gtest.h>

#include <string>

#include "records/codec/record_read.h"
#include "records/codec/record_write.h"
#include "records/local_video.h"
#include "util/json/reader.h"

namespace kelvaro {
namespace {

// The seven required fields as bare members without braces, so video() can add more after them.
const std::string required =
    R"("video_id":"v1","original_filename":"a.mp4","stored_filename":"vid_1.mp4","display_name":"A",)"
    R"("stored_path":"/p/vid_1.mp4","imported_at":"2026-01-01T00:00:00+00:00","status":"ready")";

// An empty `more` adds no comma, so video() alone is exactly the seven required members in braces.
std::string video(const std::string& more = "") { return "{" + required + (more.empty() ? "" : "," + more) + "}"; }

// The store road for one record inside a list, as library.json holds it.
std::string store_outcome(const std::string& list_text) {
    // The store road reads the whole list as text, so its errors end with " at line L column C"; a
    // list that reads is written back as one compact line.
    auto list = parse_video_list(list_text);
    return list ? videos_to_json(std::move(*list)) : "error: " + list.error();
}

// The argument road: the shell has already parsed the text (a repeated key keeps its last value).
std::string value_outcome(const std::string& text) {
    // A failure here means the test's own text is malformed, and its distinct prefix keeps it from
    // matching any expected "error: " outcome.
    auto value = json::parse_strict(text);
    if (!value) return "bad test input: " + value.error();
    // The value road has no text to point into, so its errors carry no position.
    auto record = video_from_value(*value);
    return record ? video_to_compact(*record) : "error: " + record.error();
}

// The writer emits every field in declaration order whether set or not: the 18 optional fields
// after status come out as null, except frames and shot_boundaries, which are written as empty
// lists.
std::string all_fields_null_after(const std::string& head) {
    return head +
           R"(,"duration_seconds":null,"width":null,"height":null,"codec":null,"fps":null,)"
           R"("file_size_bytes":null,"content_sha256":null,"frames":[],"thumbnail_path":null,)"
           R"("prepared_at":null,"shot_boundaries":[],"analysis_request_uuid":null,"analysis_job_uuid":null,)"
           R"("analysis_pricing_duration_seconds":null,"analysis_payment_source":null,"analysis_error":null,)"
           R"("analyzed_at":null,"tessary":null})";
}

// source_url is written null between stored_path and imported_at though the input never gives it,
// which with the 7 required fields and the 18 after status makes 26 keys.
const std::string minimal_written = all_fields_null_after(
    R"({"video_id":"v1","original_filename":"a.mp4","stored_filename":"vid_1.mp4","display_name":"A",)"
    R"("stored_path":"/p/vid_1.mp4","source_url":null,"imported_at":"2026-01-01T00:00:00+00:00","status":"ready")");

TEST(RecordCodec, seven_required_texts_read_and_write_back_all_26_keys) {
    // Both roads must produce the same record text; the store road only wraps it in the list's
    // brackets.
    EXPECT_EQ(value_outcome(video()), minimal_written);
    EXPECT_EQ(store_outcome("[" + video() + "]"), "[" + minimal_written + "]");
}

TEST(RecordCodec, field_kinds_accept_and_refuse_on_both_roads) {
    // Each case adds one member to the required seven and is run through both roads.
    struct {
        std::string member;    // added to the seven required texts
        std::string expected;  // a member of the written record, or the refusal without position
    } cases[] = {
        {R"("width":1920)", R"("width":1920)"},
        {R"("width":null)", R"("width":null)"},
        {R"("width":18446744073709551615)", R"("width":18446744073709551615)"},
        {R"("width":1920.0)", "invalid type: floating point `1920.0`, expected u64"},
        {R"("width":1.92e3)", "invalid type: floating point `1920.0`, expected u64"},
        {R"("width":18446744073709551616)", "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        {R"("width":-1)", "invalid value: integer `-1`, expected u64"},
        {R"("width":"1920")", R"(invalid type: string "1920", expected u64)"},
        {R"("width":true)", "invalid type: boolean `true`, expected u64"},
        {R"("duration_seconds":12)", R"("duration_seconds":12.0)"},
        {R"("duration_seconds":-3)", R"("duration_seconds":-3.0)"},
        {R"("duration_seconds":"12.5")", R"(invalid type: string "12.5", expected f64)"},
        {R"("fps":[30])", "invalid type: sequence, expected f64"},
        {R"("frames":null)", "invalid type: null, expected a sequence"},
        {R"("frames":{})", "invalid type: map, expected a sequence"},
        {R"("frames":[null,3,"x",1.0,{"b":1,"a":2}])", R"("frames":[null,3,"x",1.0,{"a":2,"b":1}])"},
        {R"("shot_boundaries":null)", "invalid type: null, expected a sequence"},
        {R"("shot_boundaries":[0,2.5,7])", R"("shot_boundaries":[0.0,2.5,7.0])"},
        {R"("shot_boundaries":[0,"1"])", R"(invalid type: string "1", expected f64)"},
        {R"("shot_boundaries":[0,null])", "invalid type: null, expected f64"},
        {R"("tessary":null)", R"("tessary":null)"},
        {R"("tessary":{"b":1,"a":[1,1.0,1e2,0.000001]})", R"("tessary":{"a":[1,1.0,100.0,1e-6],"b":1})"},
        {R"("tessary":false)", R"("tessary":false)"},
        {R"("codec":5)", "invalid type: integer `5`, expected a string"},
        {R"("source_url":["x"])", "invalid type: sequence, expected a string"},
        {R"("videoId":"ignored")", R"("video_id":"v1")"},
    };
    // Worked cases: a u64 field refuses any number written with a fraction or exponent even when
    // whole (1920.0, 1.92e3), accepts 18446744073709551615 and refuses one more, which is read as
    // a float; f64 fields write whole numbers with ".0", so 12 becomes 12.0; object keys inside
    // frames come out sorted; an unknown key such as videoId is dropped.
    for (const auto& c : cases) {
        // A refusal is recognized by the expected text starting with "invalid"; anything else is a
        // fragment of the written record.
        bool refusal = c.expected.rfind("invalid", 0) == 0;
        std::string by_value = value_outcome(video(c.member));
        std::string by_store = store_outcome("[" + video(c.member) + "]");
        if (refusal) {
            EXPECT_EQ(by_value, "error: " + c.expected) << c.member;
            // 7 is the length of "error: " and 9 of " at line ", so the store road's message must
            // match exactly and be followed by a position whose numbers are not pinned.
            EXPECT_EQ(by_store.substr(0, 7 + c.expected.size() + 9), "error: " + c.expected + " at line ")
                << c.member << " -> " << by_store;
        } else {
            // The value road only has to contain the expected member; the store road must then
            // write that same record byte for byte.
            EXPECT_NE(by_value.find(c.expected), std::string::npos) << c.member << " -> " << by_value;
            EXPECT_EQ(by_store, "[" + by_value + "]") << c.member;
        }
    }
    // A key that is not a field is gone when the record is written back.
    EXPECT_EQ(value_outcome(video(R"("videoId":"x")")).find("videoId"), std::string::npos);
}

// A wrong value is reported even when a required field is also missing, as the null display_name
// and numeric status cases show; among missing fields the first in declaration order is named, so
// {} names video_id.
TEST(RecordCodec, required_fields_are_reported_in_declaration_order_after_wrong_values) {
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {R"({"original_filename":"a"})", "missing field `video_id`"},
        {R"({})", "missing field `video_id`"},
        {R"({"video_id":"v","original_filename":"a","stored_filename":"s","display_name":"d","imported_at":"t","status":"s"})",
         "missing field `stored_path`"},
        {R"({"display_name":null})", "invalid type: null, expected a string"},
        {R"({"status":1})", "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_outcome(c.input), "error: " + c.expected) << c.input;
        // Only the message is compared on the store road; 7 covers "error: ", and the position
        // that follows is left unchecked.
        EXPECT_EQ(store_outcome("[" + c.input + "]").substr(0, 7 + c.expected.size()), "error: " + c.expected)
            << c.input;
    }
}

TEST(RecordCodec, store_road_reports_first_wrong_value_in_text_value_road_in_key_order) {
    // width comes first in the text; codec sorts first among the keys.
    std::string text = video(R"("width":-1,"codec":5)");
    // The parsed value's keys are visited in sorted order, so codec's wrong type is met before
    // width's.
    EXPECT_EQ(value_outcome(text), "error: invalid type: integer `5`, expected a string");
    // Fifty characters take in the 48 of "error: " and width's message plus the " a" that opens "
    // at line", showing the store road stops at the first wrong value in the text.
    EXPECT_EQ(store_outcome("[" + text + "]").substr(0, 50), "error: invalid value: integer `-1`, expected u64 a");
}

TEST(RecordCodec, repeated_field_fails_in_store_text_before_its_second_value_is_read) {
    // The second record sits on the third line of the list, so the position of its repeated status
    // points into that line.
    std::string list = "[\n" + video() + ",\n" + video(R"("status":"again")") + "\n]";
    EXPECT_EQ(store_outcome(list), "error: duplicate field `status` at line 3 column 190");
    // Also when the first value was null, and before a second value that is itself malformed.
    EXPECT_EQ(store_outcome(R"([{"codec":null,"codec":)"), "error: duplicate field `codec` at line 1 column 22");
    // Another key may repeat; a repeated key inside a free-form object keeps its last value.
    EXPECT_EQ(store_outcome("[" + video(R"("x":1,"x":2,"tessary":{"a":1,"a":2})") + "]"),
              "[" + value_outcome(video(R"("tessary":{"a":2})")) + "]");
}

TEST(RecordCodec, values_that_are_not_records_are_refused) {
    // Values that are neither object nor array are refused with the record's name in the message.
    EXPECT_EQ(value_outcome(R"("x")"), R"(error: invalid type: string "x", expected struct LocalVideo)");
    EXPECT_EQ(value_outcome("null"), "error: invalid type: null, expected struct LocalVideo");
    EXPECT_EQ(value_outcome("5"), "error: invalid type: integer `5`, expected struct LocalVideo");
    // On the store road the same refusal carries the position just past the value true.
    EXPECT_EQ(store_outcome("[true]"), "error: invalid type: boolean `true`, expected struct LocalVideo at line 1 column 5");
}

// Values in declaration order for all 26 fields, with a 27th extra; element 5 is source_url, 7 is
// status, 18 is shot_boundaries and 25 is tessary.
std::string array_of(int count) {
    const char* values[] = {R"("v1")", R"("a.mp4")", R"("vid_1.mp4")", R"("A")", R"("/p/vid_1.mp4")", "null",
                            R"("2026-01-01T00:00:00+00:00")", R"("ready")", "12", "1920", "1080", R"("h264")", "30",
                            "100", R"("abc")", "[]", "null", "null", "[0]", "null", "null", "null", "null", "null",
                            "null", R"({"t":1})", R"("extra")"};
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::string(values[i]);
    return text + "]";
}

TEST(RecordCodec, array_form_lengths) {
    // Eight elements reach status, the last required field, so an array may stop there and the
    // remaining fields default as in the object form.
    EXPECT_EQ(value_outcome(array_of(8)), minimal_written);
    EXPECT_EQ(store_outcome("[" + array_of(8) + "]"), "[" + minimal_written + "]");
    // The whole numbers 12 and 30 in the duration and fps slots come back as 12.0 and 30.0.
    std::string full = value_outcome(array_of(26));
    EXPECT_NE(full.find(R"("duration_seconds":12.0,"width":1920,"height":1080,"codec":"h264","fps":30.0)"),
              std::string::npos)
        << full;
    EXPECT_NE(full.find(R"("shot_boundaries":[0.0],)"), std::string::npos) << full;
    EXPECT_NE(full.find(R"("tessary":{"t":1}})"), std::string::npos) << full;
    EXPECT_EQ(store_outcome("[" + array_of(26) + "]"), "[" + full + "]");

    struct {
        std::string input;
        std::string value_road;
        std::string store_road;
    } cases[] = {
        {array_of(7), "invalid length 7, expected struct LocalVideo with 26 elements",
         "invalid length 7, expected struct LocalVideo with 26 elements at line 1 column 79"},
        {array_of(5), "invalid length 5, expected struct LocalVideo with 26 elements",
         "invalid length 5, expected struct LocalVideo with 26 elements at line 1 column 46"},
        {"[]", "invalid length 0, expected struct LocalVideo with 26 elements",
         "invalid length 0, expected struct LocalVideo with 26 elements at line 1 column 3"},
        {array_of(27), "invalid length 27, expected fewer elements in array", "trailing characters at line 1 column 176"},
    };
    // With seven elements the array stops before status and is refused with its length; with 27
    // the value road says the array is too long, while the store road reports trailing characters
    // at the extra element.
    for (const auto& c : cases) {
        EXPECT_EQ(value_outcome(c.input), "error: " + c.value_road) << c.input;
        EXPECT_EQ(store_outcome("[" + c.input + "]"), "error: " + c.store_road) << c.input;
    }
    std::string extra_comma = array_of(26);
    // The comma goes just before the inner array's closing bracket, after its 26th element.
    extra_comma.insert(extra_comma.size() - 1, ",");
    EXPECT_EQ(store_outcome("[" + extra_comma + "]"), "error: trailing comma at line 1 column 176");
}

TEST(RecordCodec, store_lists_read_all_or_nothing) {
    struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"[]", "[]"},
        {"[ ]\n", "[]"},
        {"\n\t[\r\n]  ", "[]"},
        {"", "error: EOF while parsing a value at line 1 column 0"},
        {"null", "error: invalid type: null, expected a sequence at line 1 column 4"},
        {"{}", "error: invalid type: map, expected a sequence at line 1 column 1"},
        {"\xEF\xBB\xBF[]", "error: expected value at line 1 column 1"},
        {"[" + video() + "," + video() + "," + R"({"video_id":"v3"})" + "]",
         "error: missing field `original_filename` at line 1 column 384"},
        {"[" + video() + ",]", "error: trailing comma at line 1 column 185"},
        {"[" + video() + "] []", "error: trailing characters at line 1 column 186"},
        {"[" + video() + "", "error: EOF while parsing a list at line 1 column 183"},
    };
    // A list with one bad record, here the third, is refused whole with no partial list;
    // whitespace around the list is allowed, but a byte order mark before it is refused.
    for (const auto& c : cases) EXPECT_EQ(store_outcome(c.input), c.expected) << c.input;
}

TEST(RecordCodec, nesting_limit_counts_the_list_and_the_record) {
    // List (1) + record (2) + tessary levels: 125 more make 127 in all.
    auto deep = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "[";
        for (int i = 0; i < levels; ++i) text += "]";
        return text;
    };
    // An outcome starting with "[" is a written list, meaning 125 levels were accepted.
    EXPECT_EQ(store_outcome("[" + video(R"("tessary":)" + deep(125)) + "]").substr(0, 1), "[");
    std::string refused = store_outcome("[" + video(R"("tessary":)" + deep(126)) + "]");
    // Thirty-eight characters cover the message and the start of " at line", leaving the position
    // unchecked.
    EXPECT_EQ(refused.substr(0, 38), "error: recursion limit exceeded at lin") << refused;
    // The limit also holds inside a key that is skipped.
    refused = store_outcome("[" + video(R"("skipped":)" + deep(126)) + "]");
    EXPECT_EQ(refused.substr(0, 38), "error: recursion limit exceeded at lin") << refused;
}

TEST(RecordCodec, numbers_and_strings_inside_free_form_values_keep_their_form) {
    std::string text = video(R"("tessary":[1,1.0,1e2,0.000001,18446744073709551615,18446744073709551616,-5,-0.0,)"
                             R"("line\nfeed\ttab\u0001 é /"])");
    EXPECT_EQ(value_outcome(text).substr(value_outcome(text).find("\"tessary\"")),
              R"("tessary":[1,1.0,100.0,1e-6,18446744073709551615,1.8446744073709552e+19,-5,-0.0,)"
              R"("line\nfeed\ttab\u0001 é /"]})");
}

// A record with the kinds LocalVideo lacks: a boolean, and an optional text left out when absent.
struct Flagged {
    std::string name;
    bool on = false;
    // The cases show note accepted as null or absent on reading and left out of the written text
    // when empty.
    std::optional<std::string> note;
};
// The order here is the order written, so the input note, on, name comes out as name then on; name
// and on take no extra arguments and both are required, as the missing `on` case shows.
const records::Field<Flagged> flagged_fields[] = {
    {"name", &Flagged::name},
    {"on", &Flagged::on},
    {"note", &Flagged::note, false, true},
};
const records::Shape<Flagged> flagged_shape{"Flagged", flagged_fields, false};

TEST(RecordCodec, a_boolean_field_and_a_field_left_out_when_absent_on_every_road) {
    struct {
        std::string input;
        std::string expected;  // the compact text written back, or the refusal without position
    } cases[] = {
        {R"({"name":"a","on":true})", R"({"name":"a","on":true})"},
        {R"({"note":null,"on":false,"name":"a"})", R"({"name":"a","on":false})"},
        {R"({"name":"a","on":true,"note":"n"})", R"({"name":"a","on":true,"note":"n"})"},
        {R"({"name":"a"})", "missing field `on`"},
        {R"({"name":"a","on":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"name":"a","on":"true"})", R"(invalid type: string "true", expected a boolean)"},
        {R"({"name":"a","on":null})", "invalid type: null, expected a boolean"},
    };
    for (const auto& c : cases) {
        // parse_record is the store road and reports positions; record_from_value is the value
        // road. Every input is well-formed JSON, so parse_strict's result is dereferenced
        // unchecked.
        auto stored = records::parse_record(c.input, flagged_shape);
        auto value = records::record_from_value(*json::parse_strict(c.input), flagged_shape);
        if (c.expected.starts_with("{")) {
            ASSERT_TRUE(stored && value) << c.input;
            auto written = records::record_text(*stored, flagged_shape, json::Style::compact);
            EXPECT_EQ(written, c.expected) << c.input;
            EXPECT_EQ(records::record_text(*value, flagged_shape, json::Style::compact), c.expected) << c.input;
            // The value road writes the same value.
            EXPECT_EQ(records::record_value(*stored, flagged_shape), *json::parse_strict(written)) << c.input;
        } else {
            ASSERT_FALSE(stored) << c.input;
            // The store road's message is the same refusal followed by a position.
            EXPECT_TRUE(stored.error().starts_with(c.expected + " at line 1 column ")) << stored.error();
            ASSERT_FALSE(value) << c.input;
            EXPECT_EQ(value.error(), c.expected) << c.input;
        }
    }
}

}  // namespace
}  // namespace kelvaro
