/*
 * A page call from the bridge becomes a command call, with its arguments read first. The plugin
 * permission is then checked and the row is found, and the call goes to run_row. command_call must
 * come before run_page_call; when it yields nothing, the page has already been answered through
 * the call's reply. Every path in run_page_call ends in exactly one answer, either a rejection or
 * run_row's.
 */
#include "app/page_calls.h"

#include <exception>

#include "app/command_table.h"
#include "app/dispatcher.h"
#include "command/call_args.h"

namespace kelvaro {

namespace {

std::string not_allowed_text(std::string_view name) { return "Command " + std::string(name) + " not allowed"; }

}  // namespace

void run_page_call(const App& app, std::string_view window_label, CommandCall& call) noexcept {
    try {
        const CommandSpec* spec = find_command(call.name);
        // The plugin check comes before the row test, so a plugin name the window may not use
        // answers "not allowed" even when no row for it exists.
        bool plugin = call.name.starts_with("plugin:");
        // The reject is returned from this void function, which ends the call here.
        if (plugin && !plugin_command_allowed(call.name, window_label)) return call.reply.reject(not_allowed_text(call.name));
        if (!spec || (!spec->handler && !spec->later)) return call.reply.reject(command_not_found_text(call.name));
        run_row(*spec, app, call);
    } catch (const std::exception& error) {
        call.reply.reject(std::string("Unexpected error: ") + error.what());
    } catch (...) {
        call.reply.reject("Unexpected error.");
    }
}

std::optional<CommandCall> command_call(shell::PageCall& page) {
    CommandCall call;
    // The reply is built first, holding the page's answer callback, so that the argument error
    // below can already answer through it.
    call.reply = Reply([answer = std::move(page.answer)](Answer outcome) { answer(outcome.ok, std::move(outcome.text)); });
    call.name = std::move(page.name);
    // A call without arguments gets an empty JSON object rather than null, so argument readers
    // always see an object.
    if (!page.has_args) {
        call.args = nlohmann::json::object();
        return call;
    }
    auto parsed = parse_call_args(call.name, page.args_json, "The call's arguments are not valid JSON: ", true);
    if (!parsed) {
        // The error text is taken out of the result and sent as the page's rejection; the caller
        // then skips the call.
        call.reply.reject(std::move(parsed).take_error().text);
        return std::nullopt;
    }
    call.args = std::move(parsed->value);
    call.deep_args = std::move(parsed->deep);
    return call;
}

shell::CallHandler page_call_handler(const App& app) {
    // The handler captures app by reference, so the App must outlive the window that calls it.
    return [&app](shell::PageCall page) {
        // A call whose arguments cannot be read is answered here already.
        if (auto call = command_call(page)) run_page_call(app, page.window_label, *call);
    };
}

}  // namespace kelvaro
