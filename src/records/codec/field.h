// The shape of a record: its fields in declaration order, each with its key and the member it
// fills, and the record's name and array form. The member's type is the field's kind:
//   std::string                    text                      required, never null
//   bool                           boolean                   required, never null
//   std::optional<std::string>     optional text             missing or null: absent
//   std::optional<std::uint64_t>   optional unsigned integer missing or null: absent
//   std::optional<double>          optional float            missing or null: absent
//   std::vector<std::string>       list of texts             required, never null
//   std::vector<double>            list of floats            missing: empty; never null
//   std::vector<nlohmann::json>    list of free-form values  missing: empty; never null
//   nlohmann::json                 free-form value           required, null kept
//   std::optional<nlohmann::json>  optional free-form value  missing or null: absent
// An absent field is written as null, or left out when the field says so.
// Shapes are constant tables; everything here is read-only and thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelvaro::records {

template <typename R>
using FieldMember = std::variant<std::string R::*, bool R::*, std::optional<std::string> R::*,
                                 std::optional<std::uint64_t> R::*, std::optional<double> R::*,
                                 std::vector<std::string> R::*, std::vector<double> R::*,
                                 std::vector<nlohmann::json> R::*, nlohmann::json R::*,
                                 std::optional<nlohmann::json> R::*>;

// Further top-level keys that a record keeps (ascending byte order of the key).
using ExtraFields = std::map<std::string, nlohmann::json, std::less<>>;

template <typename R>
struct Field {
    std::string_view key;
    FieldMember<R> member;
    // In the array form, the array may end before this position; the field is then absent.
    bool may_end_before = false;
    // An absent optional field is left out of the written object instead of written as null.
    bool left_out_when_absent = false;
};

template <typename R>
struct Shape {
    std::string_view name;  // "LocalVideo": messages say "struct LocalVideo"
    std::span<const Field<R>> fields;
    bool array_form = true;
    ExtraFields R::*extra_fields = nullptr;  // null: other keys are skipped and lost
};

// Kinds that must be given (object form): text, boolean, list of texts, free-form value.
template <typename R>
bool is_required(const Field<R>& field) {
    return std::holds_alternative<std::string R::*>(field.member) || std::holds_alternative<bool R::*>(field.member) ||
           std::holds_alternative<std::vector<std::string> R::*>(field.member) ||
           std::holds_alternative<nlohmann::json R::*>(field.member);
}

}  // namespace kelvaro::records
