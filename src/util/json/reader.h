// The strict reader of the JSON text the program stores. A pull reader: a record reader drives
// it token by token (so a repeated field is refused before its second value is read), and
// free-form parts are read whole into nlohmann::json.
//
// Rules that library parsers do not keep: a byte-order mark is not white space (white space is
// blank, tab, line feed and carriage return only); arrays and objects nest at most 127 deep in
// the whole text (the 128th level fails with "recursion limit exceeded"); numbers come in three
// kinds (unsigned integer, negative integer, finite double; 1e400 fails); strings must be UTF-8;
// inside a free-form object a repeated key keeps its last value. Every failure is one text ending
// in " at line {line} column {column}" (lines from 1; the column counts bytes up to and
// including the offending one), and the first failure in text order is the one reported.
//
// A Reader lends the text it was given and must not outlive it. Not thread-safe; the free
// function parse_strict() is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kelvaro::json {

inline constexpr int max_depth = 127;

struct Number {
    enum class Kind { unsigned_integer, negative_integer, floating };
    Kind kind = Kind::unsigned_integer;
    std::uint64_t unsigned_value = 0;
    std::int64_t negative_value = 0;
    double float_value = 0;

    double as_double() const;
};

class Reader {
public:
    explicit Reader(std::string_view text);

    // The first byte of the next value, after white space; white space is skipped. At the end of
    // the text: "EOF while parsing a value".
    Result<char> peek();

    // Containers. begin_* consumes the opening bracket the caller has peeked and counts one level.
    Result<void> begin_object();
    // The next member's key (escapes resolved), or false after consuming the closing brace.
    // The caller then reads ':' with colon() and the member's value.
    Result<bool> next_key(std::string& key);
    Result<void> colon();
    Result<void> begin_array();
    // True when another element follows (its separator consumed), false after consuming "]".
    Result<bool> next_element();
    // After the last element a fixed-length reader expects: "]", else "trailing comma" (a ","
    // followed by "]") or "trailing characters".
    Result<void> end_fixed_array();

    // Scalars at the next value (white space skipped); a value of another kind is a syntax error,
    // so callers that refuse by kind peek() first.
    Result<std::string> string();
    Result<Number> number();
    Result<bool> boolean();
    Result<void> null();

    // Any value, whole. Free-form objects keep a repeated key's last value.
    Result<nlohmann::json> value();
    Result<void> value_into(nlohmann::json& out);
    // Any value, checked for well-formedness and dropped.
    Result<void> skip();

    // How a refusal names the next value (describe() wording): a scalar is consumed, a container
    // is named "sequence" or "map" and left in place.
    Result<std::string> describe_next();

    // After the top-level value: only white space may follow ("trailing characters").
    Result<void> finish();

    // A failure text for the current position: message + " at line L column C". With
    // at_next_byte the position is that of the byte the reader stands on (a value not consumed).
    Error error(std::string_view message, bool at_next_byte = false) const;

    // Whether the last failure was the depth limit ("recursion limit exceeded").
    bool too_deep() const { return too_deep_; }

    // Notes the first bracket from here on that opens level `depth` (counted from the top of the
    // text), for callers that hold part of the text to a lower limit than the reader's own;
    // watched_refusal() is then the reader's refusal had `depth` been past its limit.
    void watch_depth(int depth);
    std::optional<Error> watched_refusal() const;

private:
    friend struct ReaderAccess;
    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = 0;
    int watch_depth_ = max_depth + 1;
    const char* watched_at_ = nullptr;
    bool too_deep_ = false;
    bool fresh_container_ = false;  // begin_* was the last call: the next member is the first
    std::string failure_;
};

// The whole text as one free-form value, strictly.
Result<nlohmann::json> parse_strict(std::string_view text);

}  // namespace kelvaro::json
