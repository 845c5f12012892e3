/*
 * Registers the two comparison-history commands as synchronous command specs, turning page
 * arguments into calls on the history store and its answers into JSON text.
 */
#include "library/history/commands.h"

#include "library/history/comparison_history.h"

namespace kelvaro {

namespace {

// Every argument is read before anything is saved, so a missing or malformed one fails without
// touching the history file.
Result<std::string> save_comparison_history_command(const App& app, const Args& args) {
    auto video_ids = TRY(args.text_list("videoIds"));
    auto video_names = TRY(args.text_list("videoNames"));
    auto result = TRY(args.stored_json("result"));
    auto record = TRY(save_comparison_history(app, std::move(video_ids), std::move(video_names), std::move(result)));
    // The saved record, with its new id and time, is answered in compact JSON.
    return comparison_to_compact(record);
}

// Never fails: without an account or a readable history the answer is [].
Result<std::string> list_comparison_history_command(const App& app, const Args&) {
    return comparisons_to_json(load_comparison_history(app));
}

constexpr CommandSpec kCommands[] = {
    {"list_comparison_history", Mode::sync, list_comparison_history_command},
    {"save_comparison_history", Mode::sync, save_comparison_history_command},
};

}  // namespace

std::span<const CommandSpec> history_commands() { return kCommands; }

}  // namespace kelvaro
