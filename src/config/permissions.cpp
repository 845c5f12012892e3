#include "config/permissions.h"

#include <algorithm>

#include "config/app_config.h"

namespace kelvaro::config {

const ExecuteScopeEntry* execute_scope_entry(std::string_view name, bool sidecar) {
    // A scope entry only counts for a name the configuration lists as a companion tool.
    if (std::find(kCompanionTools.begin(), kCompanionTools.end(), name) == kCompanionTools.end()) return nullptr;
    for (const auto& entry : kExecuteScope)
        if (entry.name == name && entry.sidecar == sidecar) return &entry;
    return nullptr;
}

}  // namespace kelvaro::config
