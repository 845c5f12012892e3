#include "app/dispatcher.h"

#include <exception>

#include "app/command_table.h"

namespace kelvaro {

namespace {

// Runs a handler so that nothing escapes: a stray exception becomes the call's error text.
void run_handler(const App& app, const CommandSpec& spec, CommandCall& call) noexcept {
    try {
        Args args(spec.name, call.args, &call.deep_args);
        if (spec.later)
            spec.later(app, args, std::move(call.reply));
        else
            call.reply.answer(spec.handler(app, args));
    } catch (const std::exception& error) {
        call.reply.reject(std::string("Unexpected error: ") + error.what());
    } catch (...) {
        call.reply.reject("Unexpected error.");
    }
}

}  // namespace

void run_row(const CommandSpec& spec, const App& app, CommandCall& call) {
    if (spec.mode == Mode::sync) {
        run_handler(app, spec, call);
        return;
    }
    // The task owns the call; the dispatcher returns at once and keeps no handle on it.
    TaskPool& pool = spec.mode == Mode::blocking ? app.blocking : app.tasks;
    pool.post([&app, &spec, task_call = std::make_shared<CommandCall>(std::move(call))]() noexcept {
        run_handler(app, spec, *task_call);
    });
}

bool dispatch_command(const App& app, CommandCall& call) { return dispatch_in(command_table(), app, call); }

bool dispatch_in(std::span<const CommandSpec> table, const App& app, CommandCall& call) {
    const CommandSpec* spec = find_in(table, call.name);
    if (!spec || spec->permission != Permission::own_page) return false;
    run_row(*spec, app, call);
    return true;
}

}  // namespace kelvaro
