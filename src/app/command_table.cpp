/*
 * Builds the joined command table once and answers lookups by exact name. table() gathers every
 * area's rows into one vector, sorted by name in a static initializer. command_table and
 * find_command both read that vector, and find_in searches any span sorted the same way.
 */
#include "app/command_table.h"

#include <algorithm>
#include <vector>

#include "account/bootstrap/commands.h"
#include "account/commands.h"
#include "app/desktop/commands.h"
#include "capcut/prep/commands.h"
#include "capcut/project/commands.h"
#include "documents/commands.h"
#include "library/commands.h"
#include "library/video/commands.h"
#include "production/commands.h"
#include "production/work/commands.h"
#include "products/commands.h"
#include "records/history/commands.h"

namespace kelvaro {

namespace {

// Sorted by name so a lookup is a binary search; built once, on first use.
const std::vector<CommandSpec>& table() {
    // A function-local static is initialised once, on the first call, even when threads call at
    // once.
    static const std::vector<CommandSpec> commands = [] {
        std::vector<CommandSpec> all;
        for (auto area : {desktop_commands(), account_commands(), bootstrap_commands(), library_commands(), video_commands(),
                           production_commands(), production_work_commands(), products_commands(), history_commands(),
                           capcut_prep_commands(), capcut_project_commands(), documents_commands()})
            all.insert(all.end(), area.begin(), area.end());
        // Rows with the same name are kept, and their order after sorting is not fixed.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return all;
    }();
    return commands;
}

}  // namespace

std::span<const CommandSpec> command_table() { return table(); }

const CommandSpec* find_command(std::string_view name) { return find_in(table(), name); }

const CommandSpec* find_in(std::span<const CommandSpec> commands, std::string_view name) {
    // Needs the span sorted by the same name ordering; on unsorted input a present name can come
    // back as nullptr.
    auto it = std::lower_bound(commands.begin(), commands.end(), name,
                               [](const CommandSpec& spec, std::string_view wanted) { return spec.name < wanted; });
    // lower_bound stops at the first name not less than the one wanted, so looking up "a" in a
    // table holding "ab" lands on "ab" and returns nullptr.
    return it != commands.end() && it->name == name ? &*it : nullptr;
}

}  // namespace kelvaro
