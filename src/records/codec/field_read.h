// Reading one field's value by its kind, on the two roads a record travels:
//   read_field(reader, out): from store text at the reader's position; failures end with the
//     reader's position suffix;
//   take_field(value, out): from a JSON value already parsed (the argument road); failures
//     carry no position.
// The kind is the type of `out` (see field.h). Thread-safe, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/json/reader.h"
#include "util/result.h"

namespace kelvaro::records {

// "invalid type: {found}, expected {expected}"
std::string invalid_type(std::string_view found, std::string_view expected);
// The same for the value the reader stands on (a scalar is consumed to name it).
Error invalid_type_here(json::Reader& reader, std::string_view expected);

Result<void> read_field(json::Reader& reader, std::string& out);
Result<void> read_field(json::Reader& reader, bool& out);
Result<void> read_field(json::Reader& reader, std::optional<std::string>& out);
Result<void> read_field(json::Reader& reader, std::optional<std::uint64_t>& out);
Result<void> read_field(json::Reader& reader, std::optional<double>& out);
Result<void> read_field(json::Reader& reader, std::vector<std::string>& out);
Result<void> read_field(json::Reader& reader, std::vector<double>& out);
Result<void> read_field(json::Reader& reader, std::vector<nlohmann::json>& out);
Result<void> read_field(json::Reader& reader, nlohmann::json& out);
Result<void> read_field(json::Reader& reader, std::optional<nlohmann::json>& out);

Result<void> take_field(const nlohmann::json& value, std::string& out);
Result<void> take_field(const nlohmann::json& value, bool& out);
Result<void> take_field(const nlohmann::json& value, std::optional<std::string>& out);
Result<void> take_field(const nlohmann::json& value, std::optional<std::uint64_t>& out);
Result<void> take_field(const nlohmann::json& value, std::optional<double>& out);
Result<void> take_field(const nlohmann::json& value, std::vector<std::string>& out);
Result<void> take_field(const nlohmann::json& value, std::vector<double>& out);
Result<void> take_field(const nlohmann::json& value, std::vector<nlohmann::json>& out);
Result<void> take_field(const nlohmann::json& value, nlohmann::json& out);
Result<void> take_field(const nlohmann::json& value, std::optional<nlohmann::json>& out);

}  // namespace kelvaro::records
