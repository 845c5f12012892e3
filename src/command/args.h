// Readers of a command's keyed arguments, one per kind. A key is looked up exactly (a payload
// that is not an object has no keys); extra keys are ignored. The first refusal becomes the
// call's rejection, so handlers read their arguments in parameter order with TRY():
//   missing key:   "command {command} missing required key {key}"
//   refused value: "invalid args `{key}` for command `{command}`: {reason}"
// Thread-safe for reading; an Args lends the payload it was given and must not outlive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/call.h"
#include "util/result.h"

namespace kelvaro {

class Args {
public:
    Args(std::string_view command, const nlohmann::json& payload, const DeepArgs* deep = nullptr)
        : command_(command), payload_(payload), deep_(deep) {}

    Result<std::string> text(std::string_view key) const;
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    Result<std::optional<bool>> optional_boolean(std::string_view key) const;
    Result<std::uint8_t> u8(std::string_view key) const;
    // Absent or null gives none; any other value is read as by u8.
    Result<std::optional<std::uint8_t>> optional_u8(std::string_view key) const;
    Result<std::uint32_t> u32(std::string_view key) const;
    Result<std::uint64_t> u64(std::string_view key) const;
    Result<std::optional<std::uint64_t>> optional_u64(std::string_view key) const;
    Result<std::optional<std::uint32_t>> optional_u32(std::string_view key) const;
    Result<std::int64_t> i64(std::string_view key) const;
    // Absent or null gives none; any other value is read as by i64.
    Result<std::optional<std::int64_t>> optional_i64(std::string_view key) const;
    Result<double> f64(std::string_view key) const;
    // Any JSON value, null included.
    Result<nlohmann::json> json(std::string_view key) const;
    // Absent or null gives none.
    Result<std::optional<nlohmann::json>> optional_json(std::string_view key) const;
    // Any JSON value that a store keeps one level deeper than it arrives: one that reaches the
    // reader's last level is refused with the reader's message (call_args.h).
    Result<nlohmann::json> stored_json(std::string_view key) const;
    Result<std::vector<std::string>> text_list(std::string_view key) const;
    Result<std::optional<std::vector<std::string>>> optional_text_list(std::string_view key) const;
    Result<std::vector<nlohmann::json>> json_list(std::string_view key) const;

    // A value read by its own reader (records): the reader's message goes into the frame.
    template <typename Reader>
    auto read(std::string_view key, Reader reader) const -> decltype(reader(std::declval<const nlohmann::json&>())) {
        const nlohmann::json* value = find(key);
        if (!value) return missing(key);
        auto result = reader(*value);
        if (!result) return invalid(key, result.error());
        return result;
    }

    // nullptr when the key is absent.
    const nlohmann::json* find(std::string_view key) const;
    Error missing(std::string_view key) const;
    Error invalid(std::string_view key, std::string_view reason) const;
    std::string_view command() const { return command_; }

private:
    std::string_view command_;
    const nlohmann::json& payload_;
    const DeepArgs* deep_;
};

// The refusal reasons of the value kinds, shared with the record readers.
std::string expected_reason(const nlohmann::json& found, std::string_view expected);

}  // namespace kelvaro
