// The joined command table: one row per name, and the window's permission set is exactly its
// plugin rows.
#include <gtest/gtest.h>

#include "app/command_table.h"
#include "command/answer.h"

namespace kelvaro {
namespace {

// Minimal handlers: the table checks look only at names, modes, permissions and whether handlers
// are present, so these bodies are never relevant to the outcome.
Result<std::string> nothing(const App&, const Args&) { return answer_null(); }
void later(const App&, const Args&, Reply reply) { reply.resolve(answer_null()); }

// The real table must pass `check_table`, and in each row a "plugin:" prefix and the main-window
// permission go together in both directions.
TEST(CommandTable, the_program_table_passes_its_own_check) {
    auto table = command_table();
    auto checked = check_table(table);
    EXPECT_TRUE(checked.has_value()) << checked.error();
    for (const auto& row : table)
        EXPECT_EQ(row.name.starts_with("plugin:"), row.permission == Permission::main_window) << row.name;
}

// Each faulty table breaks one rule, and the expected text names the offending row.
TEST(CommandTable, refuses_faulty_tables) {
    const CommandSpec one[] = {{"a", Mode::sync, nothing}};
    const CommandSpec same[] = {{"a", Mode::async, nothing}};
    const CommandSpec plugin_without_permission[] = {{"plugin:app|name", Mode::sync, nothing}};
    const CommandSpec permission_without_plugin[] = {{"b", Mode::sync, nothing, Permission::main_window}};
    const CommandSpec no_handler[] = {{"b", Mode::sync, nullptr}};
    // A row with no handler but a later answer, on an async row: refused because later answers are
    // accepted only on sync rows.
    const CommandSpec later_async[] = {{"b", Mode::async, nullptr, Permission::own_page, later}};
    struct {
        const char* what;
        std::vector<std::span<const CommandSpec>> areas;
        std::string error;
    } cases[] = {
        {"a name in two areas", {one, same}, "two rows for a"},
        {"a plugin name without a permission", {one, plugin_without_permission}, "no permission row for plugin:app|name"},
        {"a permission on a name that is no plugin's", {permission_without_plugin}, "a permission for b, which is no plugin command"},
        {"an own command without a handler", {no_handler}, "no handler for b"},
        {"a later answer on an async row", {later_async}, "a later answer for b, which is not sync"},
    };
    // `join_tables` returns a joined table even when a name appears in two areas; the duplicate is
    // reported by `check_table` on that result.
    for (const auto& c : cases) {
        auto joined = join_tables(c.areas);
        auto checked = check_table(joined);
        ASSERT_FALSE(checked.has_value()) << c.what;
        EXPECT_EQ(checked.error(), c.error) << c.what;
    }
}

// Lookup is exact and case-sensitive: a differently-cased name misses, as does a plugin command
// that has no row.
TEST(CommandTable, finds_rows_by_exact_name) {
    ASSERT_NE(find_command("list_local_videos"), nullptr);
    EXPECT_EQ(find_command("list_local_videos")->mode, Mode::sync);
    ASSERT_NE(find_command("plugin:shell|execute"), nullptr);
    EXPECT_EQ(find_command("plugin:shell|execute")->mode, Mode::blocking);
    EXPECT_EQ(find_command("List_local_videos"), nullptr);
    EXPECT_EQ(find_command("plugin:shell|spawn"), nullptr);
}

}  // namespace
}  // namespace kelvaro
