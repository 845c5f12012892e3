/*
 * Measures nesting with an explicit stack of (node, level) pairs, so a deep value cannot exhaust
 * the call stack. Each container raises deepest to its own level and pushes only its container
 * members.
 */
#include "util/json/depth.h"

#include <utility>
#include <vector>

namespace kelvaro::json {

// Only the root can be a scalar, which is popped and skipped, leaving 0. For [[1],{}] the root
// counts 1 and both inner containers 2, giving 2.
int nesting_depth(const nlohmann::json& value) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        auto [at, level] = pending.back();
        pending.pop_back();
        if (!at->is_structured()) continue;
        if (level > deepest) deepest = level;
        for (const auto& member : *at)
            if (member.is_structured()) pending.emplace_back(&member, level + 1);
    }
    return deepest;
}

}  // namespace kelvaro::json
