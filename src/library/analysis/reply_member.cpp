/*
 * Walks a reply's nested objects by member name.
 */
#include "library/analysis/reply_member.h"

namespace kelvaro {

const nlohmann::json* reply_member(const nlohmann::json& reply, std::initializer_list<std::string_view> path) {
    const nlohmann::json* at = &reply;
    for (auto name : path) {
        // An array or scalar on the way ends the walk, so {"job": []} with path {"job", "status"}
        // gives nullptr; an empty path answers the reply itself.
        if (!at->is_object()) return nullptr;
        auto it = at->find(name);
        if (it == at->end()) return nullptr;
        at = &*it;
    }
    return at;
}

std::optional<std::string> reply_text(const nlohmann::json& reply, std::initializer_list<std::string_view> path) {
    const nlohmann::json* value = reply_member(reply, path);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace kelvaro
