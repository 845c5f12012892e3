#include "app/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "desktop/bootstrap/commands.h"
#include "account/commands.h"
#include "desktop/commands.h"
#include "app/plugin_commands.h"
#include "capcut/prep/commands.h"
#include "capcut/project/commands.h"
#include "config/permissions.h"
#include "documents/commands.h"
#include "library/commands.h"
#include "library/video/commands.h"
#include "production/commands.h"
#include "production/work/commands.h"
#include "library/history/commands.h"
#include "products/commands.h"

namespace kelvaro {

namespace {

// Every area's rows; adding an area is one line here.
std::vector<CommandSpec> all_rows() {
    const std::span<const CommandSpec> areas[] = {
        desktop_commands(),
        account_commands(),
        bootstrap_commands(),
        library_commands(),
        video_commands(),
        production_commands(),
        production_work_commands(),
        products_commands(),
        history_commands(),
        capcut_prep_commands(),
        capcut_project_commands(),
        documents_commands(),
        plugin_commands(),
    };
    return join_tables(areas);
}

// Built once, on first use. A faulty table is a programming error that the table test
// catches; the program refuses to start with one rather than pick a row by sort order.
const std::vector<CommandSpec>& table() {
    static const std::vector<CommandSpec> commands = [] {
        auto rows = all_rows();
        if (auto checked = check_table(rows); !checked) {
            std::fprintf(stderr, "kelvaro: the command table is faulty: %s\n", checked.error().c_str());
            std::abort();
        }
        return rows;
    }();
    return commands;
}

}  // namespace

std::span<const CommandSpec> command_table() { return table(); }

const CommandSpec* find_command(std::string_view name) { return find_in(table(), name); }

const CommandSpec* find_in(std::span<const CommandSpec> commands, std::string_view name) {
    auto it = std::lower_bound(commands.begin(), commands.end(), name,
                               [](const CommandSpec& spec, std::string_view wanted) { return spec.name < wanted; });
    return it != commands.end() && it->name == name ? &*it : nullptr;
}

std::vector<CommandSpec> join_tables(std::span<const std::span<const CommandSpec>> areas) {
    std::vector<CommandSpec> all;
    for (auto area : areas) all.insert(all.end(), area.begin(), area.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return all;
}

Result<void> check_table(std::span<const CommandSpec> sorted) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const CommandSpec& row = sorted[i];
        std::string name(row.name);
        if (i > 0 && sorted[i - 1].name >= row.name)
            return fail(sorted[i - 1].name == row.name ? "two rows for " + name : "rows out of order at " + name);
        bool plugin = row.name.starts_with("plugin:");
        if (plugin && row.permission != Permission::main_window) return fail("no permission row for " + name);
        if (!plugin && row.permission == Permission::main_window) return fail("a permission for " + name + ", which is no plugin command");
        if (!plugin && !row.handler && !row.later) return fail("no handler for " + name);
        if (row.handler && row.later) return fail("two handlers for " + name);
        if (row.later && row.mode != Mode::sync) return fail("a later answer for " + name + ", which is not sync");
    }
    return {};
}

std::vector<std::string_view> allowed_plugin_commands() {
    std::vector<std::string_view> names;
    for (const auto& row : table())
        if (row.permission == Permission::main_window) names.push_back(row.name);
    return names;
}

bool plugin_command_allowed(std::string_view full_name, std::string_view window_label) {
    if (window_label != config::kPermittedWindow) return false;
    const CommandSpec* row = find_command(full_name);
    return row && row->permission == Permission::main_window;
}

}  // namespace kelvaro
