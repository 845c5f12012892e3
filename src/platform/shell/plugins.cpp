/*
 * Carries out the plugin commands the shell handles itself, chosen by exact command name. The
 * dialog commands go to the dialog functions, which answer when the dialog closes. The tool
 * command is answered later from the blocking pool. Listen and unlisten keep a per-name count in
 * the bridge's listener map, which decides which events reach the page. The app and window queries
 * answer at once from the setup's context or from GTK. A true result means the call was taken
 * over; false leaves the call untouched.
 */
#include "platform/shell/plugins.h"

#include <gtk/gtk.h>

#include <memory>

#include "command/answer.h"
#include "command/args.h"
#include "platform/shell/bridge.h"
#include "platform/shell/tool_runner.h"

namespace kelvaro::shell {

namespace {

// Event names end up in page script text (JSON-quoted); keep them to a plain alphabet.
Result<std::string> event_name(const CommandCall& call) {
    Args args(call.name, call.args);
    std::string event = TRY(args.text("event"));
    // An empty name fails, because plain starts out false.
    bool plain = !event.empty();
    // "job:done/1" passes this check; "job done" fails at the space.
    for (char c : event)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '/' || c == ':' || c == '_');
    if (!plain)
        return args.invalid("event", "an event name may hold only letters, digits, '-', '/', ':' and '_'");
    return event;
}

}  // namespace

bool run_plugin_command(Bridge& bridge, CommandCall& call) {
    const ShellSetup& setup = bridge.setup();
    const std::string& name = call.name;
    if (name == "plugin:dialog|open") {
        show_open_dialog(bridge, call);
    } else if (name == "plugin:dialog|save") {
        show_save_dialog(bridge, call);
    } else if (name == kExecuteCommand) {
        // The tool runs on the blocking pool; the page's promise waits for its end.
        auto task = std::make_shared<CommandCall>(std::move(call));
        // The call is moved into a shared task so its reply outlives this function; from here on
        // `call` is moved-from. The tool folder is read on the main thread and copied into the
        // task.
        auto tool_dir = setup.app->paths.tool_dir();
        // The task is noexcept, so every exception is caught inside it and becomes a rejection
        // instead of ending the program.
        setup.app->blocking.post([task, tool_dir]() noexcept {
            try {
                task->reply.answer(execute_companion_tool(tool_dir, task->args));
            } catch (const std::exception& error) {
                task->reply.reject(std::string("Unexpected error: ") + error.what());
            } catch (...) {
                task->reply.reject("Unexpected error.");
            }
        });
    } else if (name == "plugin:event|listen") {
        auto event = event_name(call);
        // Listens are counted per name: two listens to "a" give a count of 2, and the name is
        // dropped only after two unlistens.
        if (event) ++bridge.listeners()[*event];
        if (event) call.reply.resolve(answer_null()); else call.reply.reject(event.error());
    } else if (name == "plugin:event|unlisten") {
        auto event = event_name(call);
        if (event) {
            auto it = bridge.listeners().find(*event);
            // Unlistening a name with no entry changes nothing and still resolves.
            if (it != bridge.listeners().end() && --it->second <= 0) bridge.listeners().erase(it);
        }
        if (event) call.reply.resolve(answer_null()); else call.reply.reject(event.error());
    } else if (name == "plugin:app|name") {
        call.reply.resolve(answer_text(setup.context->product_name));
    } else if (name == "plugin:app|version") {
        call.reply.resolve(answer_text(setup.context->version));
    } else if (name == "plugin:app|identifier") {
        call.reply.resolve(answer_text(setup.context->identifier));
    } else if (name == "plugin:window|title") {
        // Without a window, or without a title, the answer is "".
        const char* title = bridge.window() ? gtk_window_get_title(bridge.window()) : nullptr;
        call.reply.resolve(answer_text(title ? title : ""));
    } else {
        return false;
    }
    return true;
}

}  // namespace kelvaro::shell
