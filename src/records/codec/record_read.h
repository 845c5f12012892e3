// Reading whole records by their shape (field.h), on both roads:
//   read_record(reader, shape)      one record from store text at the reader's position;
//   record_from_value(value, shape) one record from a JSON value (no positions, keys visited in
//                                   ascending byte order, so "duplicate field" cannot occur);
//   parse_record_list(text, shape)  the whole text of a store file: an array of records, all or
//                                   nothing;
//   parse_record(text, shape)       the whole text as one record.
// The first failure ends a read and no partial record is given. Thread-safe, no state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/codec/field.h"
#include "records/codec/field_read.h"
#include "util/json/describe.h"
#include "util/json/reader.h"
#include "util/result.h"

namespace kelvaro::records {

std::string too_short_text(std::size_t position, std::string_view name, std::size_t count);
std::string too_long_text(std::size_t length);

// Linear search over the shape's fields by exact key; -1 means the key belongs to no field.
template <typename R>
int field_index(const Shape<R>& shape, std::string_view key) {
    for (std::size_t i = 0; i < shape.fields.size(); ++i)
        if (shape.fields[i].key == key) return static_cast<int>(i);
    return -1;
}

// std::visit takes the member pointer's alternative, and overload resolution on the member's type
// picks the matching read_field, so the field's kind alone drives the read.
template <typename R>
Result<void> read_record_field(json::Reader& reader, const Field<R>& field, R& record) {
    return std::visit([&](auto member) { return read_field(reader, record.*member); }, field.member);
}

template <typename R>
Result<void> take_record_field(const nlohmann::json& value, const Field<R>& field, R& record) {
    return std::visit([&](auto member) { return take_field(value, record.*member); }, field.member);
}

// The first required field not seen, in declaration order.
template <typename R>
const Field<R>* first_missing(const Shape<R>& shape, const std::vector<bool>& seen) {
    // seen has one slot per field in shape order, and optional kinds are never reported as
    // missing.
    for (std::size_t i = 0; i < shape.fields.size(); ++i)
        if (!seen[i] && is_required(shape.fields[i])) return &shape.fields[i];
    return nullptr;
}

template <typename R>
Result<R> read_record(json::Reader& reader, const Shape<R>& shape) {
    // Value-initialized, so a field left out of the input keeps its initial value: an empty list,
    // an absent optional and so on.
    R record{};
    const std::string expected = "struct " + std::string(shape.name);
    char c = TRY(reader.peek());
    if (c == '{') {
        TRY(reader.begin_object());
        std::vector<bool> seen(shape.fields.size());
        std::string key;
        while (TRY(reader.next_key(key))) {
            int index = field_index(shape, key);
            if (index >= 0) {
                // Refused before the second value is read.
                if (seen[index]) return reader.error("duplicate field `" + key + "`");
                seen[index] = true;
                TRY(reader.colon());
                TRY(read_record_field(reader, shape.fields[index], record));
            } else if (shape.extra_fields) {
                TRY(reader.colon());
                auto slot = (record.*shape.extra_fields).try_emplace(std::move(key)).first;
                TRY(reader.value_into(slot->second));  // a repeated further key: the last wins
            } else {
                TRY(reader.colon());
                // Without an extra_fields member, an unknown key's value is skipped whole,
                // whatever its shape.
                TRY(reader.skip());
            }
        }
        // Checked only after the whole object is read, so a duplicate key or a bad value anywhere
        // in it is reported before any missing field.
        if (const Field<R>* missing = first_missing(shape, seen))
            return reader.error("missing field `" + std::string(missing->key) + "`");
        return record;
    }
    if (c == '[' && shape.array_form) {
        TRY(reader.begin_array());
        bool ended = false;
        // Fields are walked by position. For a 3-field shape and "[a]", field 0 reads a, and ended
        // turns true at position 1. Positions 1 and 2 are then skipped if they may end before;
        // otherwise the error names position 1.
        for (std::size_t i = 0; i < shape.fields.size(); ++i) {
            // Once the array has ended, next_element is not asked again.
            if (!ended) ended = !TRY(reader.next_element());
            if (ended) {
                if (shape.fields[i].may_end_before) continue;
                return reader.error(too_short_text(i, shape.name, shape.fields.size()));
            }
            TRY(read_record_field(reader, shape.fields[i], record));
        }
        // Only a fully filled array still has its end to read; an early end was already met by
        // next_element.
        if (!ended) TRY(reader.end_fixed_array());
        return record;
    }
    // Neither an object nor an accepted array, so a type error naming the struct, such as
    // "expected struct LocalVideo".
    return invalid_type_here(reader, expected);
}

template <typename R>
Result<R> record_from_value(const nlohmann::json& value, const Shape<R>& shape) {
    R record{};
    if (value.is_object()) {
        std::vector<bool> seen(shape.fields.size());
        // Extras arrive already sorted, so emplace_hint at end() appends each one without
        // searching.
        for (const auto& [key, member] : value.items()) {
            int index = field_index(shape, key);
            if (index >= 0) {
                seen[index] = true;
                TRY(take_record_field(member, shape.fields[index], record));
            } else if (shape.extra_fields) {
                (record.*shape.extra_fields).emplace_hint((record.*shape.extra_fields).end(), key, member);
            }
        }
        if (const Field<R>* missing = first_missing(shape, seen))
            return fail("missing field `" + std::string(missing->key) + "`");
        return record;
    }
    if (value.is_array() && shape.array_form) {
        const auto& elements = value.get_ref<const nlohmann::json::array_t&>();
        for (std::size_t i = 0; i < shape.fields.size(); ++i) {
            // Same positional rule as the store road: a short array fails at the first missing
            // position that may not be absent.
            if (i >= elements.size()) {
                if (shape.fields[i].may_end_before) continue;
                return fail(too_short_text(i, shape.name, shape.fields.size()));
            }
            TRY(take_record_field(elements[i], shape.fields[i], record));
        }
        // Extra elements are checked only after every field is read, so a bad element inside the
        // shape is reported first. For example, 4 elements for 3 fields gives "invalid length 4,
        // ...".
        if (elements.size() > shape.fields.size()) return fail(too_long_text(elements.size()));
        return record;
    }
    return fail(invalid_type(json::describe(value), "struct " + std::string(shape.name)));
}

template <typename R>
Result<std::vector<R>> parse_record_list(std::string_view text, const Shape<R>& shape) {
    json::Reader reader(text);
    char c = TRY(reader.peek());
    // A store file must be an array of records; any other top-level value is a type error.
    if (c != '[') return invalid_type_here(reader, "a sequence");
    TRY(reader.begin_array());
    std::vector<R> records;
    while (TRY(reader.next_element())) records.push_back(TRY(read_record(reader, shape)));
    // finish runs after the last record, so a failure there also discards every record.
    TRY(reader.finish());
    return records;
}

template <typename R>
Result<R> parse_record(std::string_view text, const Shape<R>& shape) {
    json::Reader reader(text);
    R record = TRY(read_record(reader, shape));
    // The record is given only if finish accepts what follows it in the text.
    TRY(reader.finish());
    return record;
}

}  // namespace kelvaro::records
