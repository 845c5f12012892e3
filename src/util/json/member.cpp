/*
 * Every accessor goes through member, which returns null for a value that is not an object or
 * lacks the key, and then narrows by type. The pointers returned point into `value`, so they must
 * not outlive it or survive a change to it.
 */
#include "util/json/member.h"

namespace kelvaro::json {

const nlohmann::json* member(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

const nlohmann::json* member_of_type(const nlohmann::json& value, std::string_view key, nlohmann::json::value_t type) {
    auto found = member(value, key);
    return found && found->type() == type ? found : nullptr;
}

const nlohmann::json* object_member(const nlohmann::json& value, std::string_view key) {
    return member_of_type(value, key, nlohmann::json::value_t::object);
}

const nlohmann::json* array_member(const nlohmann::json& value, std::string_view key) {
    return member_of_type(value, key, nlohmann::json::value_t::array);
}

const std::string* text_member(const nlohmann::json& value, std::string_view key) {
    auto found = member_of_type(value, key, nlohmann::json::value_t::string);
    // get_ref hands back the stored string itself rather than a copy.
    return found ? &found->get_ref<const std::string&>() : nullptr;
}

std::string text_or(const nlohmann::json& value, std::string_view key, std::string_view fallback) {
    auto text = text_member(value, key);
    return text ? *text : std::string(fallback);
}

std::optional<double> number_member(const nlohmann::json& value, std::string_view key) {
    auto found = member(value, key);
    if (!found || !found->is_number()) return std::nullopt;
    // Integers convert to double here, so one above 2^53 can round: 9007199254740993 reads as
    // 9007199254740992.
    return found->get<double>();
}

nlohmann::json member_or_null(const nlohmann::json& value, std::string_view key) {
    auto found = member(value, key);
    // Copies the member whole, arrays and objects included.
    return found ? *found : nlohmann::json(nullptr);
}

bool member_is(const nlohmann::json& value, std::string_view key, const nlohmann::json& expected) {
    auto found = member(value, key);
    // A missing member gives false even when `expected` is null.
    return found && *found == expected;
}

Result<std::string> required_text(const nlohmann::json& value, std::string_view key, std::string_view failure) {
    auto text = text_member(value, key);
    // A member that is present but not text fails the same way as a missing one.
    if (!text) return fail(std::string(failure));
    return *text;
}

}  // namespace kelvaro::json
