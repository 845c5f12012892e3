/*
 * Turns nlohmann::json values and records built call by call into JSON text. to_compact and
 * to_pretty walk a value through write_value, which calls the same Writer methods a record writer
 * calls directly, so both paths share the same separators, indentation and escaping. Writer keeps
 * one member count per open container in counts_ and an after_key_ flag. Each value method first
 * calls before_value, which uses that state to decide on a comma and a line break.
 */
#include "util/json/write.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "util/json/number_text.h"

namespace kelvaro::json {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Maps each nlohmann type to one Writer call. A discarded value is written as null, and a binary
// value as an array of its bytes as unsigned integers. Object members come out in the iteration
// order of object_t.
void write_value(Writer& writer, const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        writer.null();
        break;
    case Type::boolean:
        writer.boolean(value.get<bool>());
        break;
    case Type::number_unsigned:
        writer.unsigned_integer(value.get<std::uint64_t>());
        break;
    case Type::number_integer:
        writer.integer(value.get<std::int64_t>());
        break;
    case Type::number_float:
        writer.floating(value.get<double>());
        break;
    case Type::string:
        writer.string(value.get_ref<const std::string&>());
        break;
    case Type::array:
        writer.begin_array();
        for (const auto& element : value.get_ref<const nlohmann::json::array_t&>()) write_value(writer, element);
        writer.end_array();
        break;
    case Type::binary:
        writer.begin_array();
        for (auto byte : value.get_binary()) writer.unsigned_integer(byte);
        writer.end_array();
        break;
    case Type::object:
        writer.begin_object();
        for (const auto& [name, member] : value.get_ref<const nlohmann::json::object_t&>()) {
            writer.key(name);
            write_value(writer, member);
        }
        writer.end_object();
        break;
    }
}

// True when any of the eight bytes of `word` needs an escape: below 0x20, '"' or '\\'.
// The usual bit tricks for "has a zero byte" and "has a byte below n" on a whole word, so long
// texts (data URLs) are scanned eight bytes at a time.
bool word_needs_escape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // A byte below 0x20 borrows when 0x20 is subtracted and, having its high bit clear, survives
    // the ~word mask; bytes of 0x80 and above are masked out, so UTF-8 is never flagged.
    std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
    return (below_space | has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\'))) != 0;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    std::size_t run = 0;  // start of the run of bytes copied unchanged
    std::size_t i = 0;
    while (i < text.size()) {
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            // A flagged word only sends byte i to the byte check below. The next pass tries a
            // whole word again from i + 1, so a false flag costs time but never changes the
            // output.
            if (!word_needs_escape(word)) {
                i += 8;
                continue;
            }
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        // c is unsigned, so bytes 0x80 and above count as plain, and multi-byte UTF-8 and 0x7F are
        // copied unchanged.
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        // Flushes the unchanged run, then starts the next run after this byte. Example: the text
        // a"b flushes a, writes \" and finally appends b, giving "a\"b".
        out.append(text, run, i - run);
        run = ++i;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex_digits[c >> 4];
            out += hex_digits[c & 0xf];
        }
    }
    out.append(text, run, text.size() - run);
    out += '"';
}

std::string to_compact(const nlohmann::json& value) {
    Writer writer(Style::compact);
    write_value(writer, value);
    return writer.take();
}

std::string to_pretty(const nlohmann::json& value) {
    Writer writer(Style::pretty);
    write_value(writer, value);
    return writer.take();
}

// Indents two spaces per open container, so callers push or pop counts_ before calling it.
void Writer::newline() {
    out_ += '\n';
    out_.append(counts_.size() * 2, ' ');
}

void Writer::before_value() {
    // A value right after key() stays on the key's line, and the key already counted the member.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (counts_.empty()) return;
    // The post-increment tests the count before this member, so every member but the first gets a
    // comma. In pretty style, {"a":1} is written as follows: the key sees count 0, adds no comma
    // and breaks to indent 2, then the 1 follows ": " directly. end_object breaks back to indent
    // 0.
    if (counts_.back()++ > 0) out_ += ',';
    if (style_ == Style::pretty) newline();
}

Writer& Writer::begin_object() {
    before_value();
    out_ += '{';
    counts_.push_back(0);
    return *this;
}

Writer& Writer::end_object() {
    // Popping before newline() puts the closing brace at the parent's indent. An empty container
    // stays {} with no line break.
    bool had_members = counts_.back() > 0;
    counts_.pop_back();
    if (had_members && style_ == Style::pretty) newline();
    out_ += '}';
    return *this;
}

Writer& Writer::begin_array() {
    before_value();
    out_ += '[';
    counts_.push_back(0);
    return *this;
}

Writer& Writer::end_array() {
    bool had_members = counts_.back() > 0;
    counts_.pop_back();
    if (had_members && style_ == Style::pretty) newline();
    out_ += ']';
    return *this;
}

Writer& Writer::key(std::string_view name) {
    before_value();
    append_string(out_, name);
    out_ += style_ == Style::pretty ? ": " : ":";
    after_key_ = true;
    return *this;
}

Writer& Writer::string(std::string_view text) {
    before_value();
    append_string(out_, text);
    return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t number) {
    before_value();
    // 24 bytes hold the 20 digits of the largest uint64, or the sign and 19 digits of the smallest
    // int64.
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    return *this;
}

Writer& Writer::integer(std::int64_t number) {
    before_value();
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    return *this;
}

Writer& Writer::floating(double number) {
    before_value();
    // JSON has no spelling for infinity or NaN.
    if (std::isfinite(number))
        append_float(out_, number);
    else
        out_ += "null";
    return *this;
}

Writer& Writer::boolean(bool flag) {
    before_value();
    out_ += flag ? "true" : "false";
    return *this;
}

Writer& Writer::null() {
    before_value();
    out_ += "null";
    return *this;
}

Writer& Writer::value(const nlohmann::json& any) {
    write_value(*this, any);
    return *this;
}

}  // namespace kelvaro::json
