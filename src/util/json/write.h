// The JSON text the program writes: compact for answers and request bodies, pretty (two-space
// indent) for store files. Objects of free-form values come out in ascending byte order of their
// keys (nlohmann's std::map order); records use Writer to keep their declared field order.
// Strings escape only '"', '\\' and U+0000..U+001F; numbers keep their kind (1 stays 1, 1.0
// stays 1.0). Thread-safe, no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvaro::json {

enum class Style { compact, pretty };

std::string to_compact(const nlohmann::json& value);
std::string to_pretty(const nlohmann::json& value);
void append_string(std::string& out, std::string_view text);

// A streaming writer for values whose member order is not the byte order of their keys.
// Calls must nest properly; key() comes before each member of an object.
class Writer {
public:
    explicit Writer(Style style) : style_(style) {}

    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    Writer& key(std::string_view name);
    Writer& string(std::string_view text);
    Writer& unsigned_integer(std::uint64_t number);
    Writer& integer(std::int64_t number);
    Writer& floating(double number);  // a non-finite value is written as null
    Writer& boolean(bool flag);
    Writer& null();
    Writer& value(const nlohmann::json& any);

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void before_value();
    void newline();

    Style style_;
    std::string out_;
    // One entry per open container: how many members it has so far.
    std::basic_string<std::uint32_t> counts_;
    bool after_key_ = false;
};

}  // namespace kelvaro::json
