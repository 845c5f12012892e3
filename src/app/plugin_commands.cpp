/*
 * Holds the table of plugin command rows and the few handlers that do real work. Plain handlers
 * read their arguments and return the answer text or an error. The two dialog rows take the Reply
 * instead and answer later, when the window reports the chosen paths. Handlers that reach the
 * window test app.window first, because it is null where no window was made, as in the terminal
 * runner. Event names and dialog options are checked before anything is passed to the window.
 */
#include "app/plugin_commands.h"

#include <string>
#include <vector>

#include "app/tool_runner.h"
#include "command/answer.h"
#include "command/call.h"
#include "config/app_config.h"

namespace kelvaro {

namespace {

// Event names end up in page script text (JSON-quoted); keep them to a plain alphabet.
Result<std::string> event_name(const Args& args) {
    // TRY passes on the reader's error when "event" is missing or not text.
    std::string event = TRY(args.text("event"));
    // An empty name starts as not plain and is refused. Any byte outside the allowed set turns
    // plain false for good. For example "app:ready/1" passes, while "my event" fails on the space.
    // Non-ASCII letters fail too, since their UTF-8 bytes fall outside every range.
    bool plain = !event.empty();
    for (char c : event)
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '/' || c == ':' || c == '_');
    if (!plain)
        return args.invalid("event", "an event name may hold only letters, digits, '-', '/', ':' and '_'");
    return event;
}

Result<std::string> listen(const App& app, const Args& args) {
    // The name is checked even when there is no window, so a bad name is refused the same way in
    // both settings.
    std::string event = TRY(event_name(args));
    // Without a window the request does nothing, yet the call still answers null below rather than
    // failing.
    if (app.window) app.window->listen(event);
    return answer_null();
}

Result<std::string> unlisten(const App& app, const Args& args) {
    // Same rules as listen: the checked name is dropped from the window's listeners when there is
    // one, and the call answers null either way.
    std::string event = TRY(event_name(args));
    if (app.window) app.window->unlisten(event);
    return answer_null();
}

// These three answer fixed build constants and ignore their arguments, so any argument value is
// accepted.
Result<std::string> app_name(const App&, const Args&) { return answer_text(config::kProductName); }
Result<std::string> app_version(const App&, const Args&) { return answer_text(config::kVersion); }
Result<std::string> app_identifier(const App&, const Args&) { return answer_text(config::kIdentifier); }

// With no window the title answers as empty text, not as an error.
Result<std::string> window_title(const App& app, const Args&) {
    return answer_text(app.window ? app.window->title() : std::string());
}

// Its row is Mode::blocking, so the dispatcher runs it on app.blocking and never on the calling
// thread. The companion tool folder comes from the app's paths, and the call's arguments go
// through unchanged.
Result<std::string> execute(const App& app, const Args& args) {
    return execute_companion_tool(app.paths.tool_dir(), args);
}

// Starts from a default request with only save set by the caller. When "options" is absent, those
// defaults are returned untouched.
Result<platform::FileDialogRequest> dialog_request(const Args& args, bool save) {
    platform::FileDialogRequest options;
    options.save = save;
    auto value = TRY(args.optional_json("options"));
    if (!value) return options;
    // A list, text or number in place of the options object is refused as a whole.
    if (!value->is_object()) return args.invalid("options", "expected an object");
    // Reads one optional boolean key. A missing or null key leaves out at its default, while any
    // other type fails the whole request.
    auto flag = [&](const char* key, bool& out) -> Result<void> {
        auto it = value->find(key);
        if (it == value->end() || it->is_null()) return {};
        if (!it->is_boolean()) return args.invalid("options", std::string("`") + key + "` must be a boolean");
        out = it->get<bool>();
        return {};
    };
    // For example, {"multiple":true,"directory":null} sets multiple and keeps directory at its
    // default.
    TRY(flag("multiple", options.multiple));
    TRY(flag("directory", options.directory));
    // A null defaultPath is treated as absent. A string is copied as given and is not checked
    // against the file system.
    if (auto it = value->find("defaultPath"); it != value->end() && !it->is_null()) {
        if (!it->is_string()) return args.invalid("options", "`defaultPath` must be a string");
        options.default_path = it->get<std::string>();
    }
    // Each filter must be an object with a string name and a list of extensions. One bad entry
    // refuses the whole request, so no partial filter list reaches the dialog.
    if (auto it = value->find("filters"); it != value->end() && !it->is_null()) {
        if (!it->is_array()) return args.invalid("options", "`filters` must be a list");
        for (const auto& item : *it) {
            platform::FileFilter filter;
            if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
                !item.contains("extensions") || !item["extensions"].is_array())
                return args.invalid("options", "a filter needs a `name` and a list of `extensions`");
            filter.name = item["name"].get<std::string>();
            // For example, {"name":"Images","extensions":["png","jpg"]} gives one filter with two
            // extensions. The extensions are copied as text in their given order, and an empty
            // list is accepted.
            for (const auto& extension : item["extensions"]) {
                if (!extension.is_string()) return args.invalid("options", "a filter's extensions must be texts");
                filter.extensions.push_back(extension.get<std::string>());
            }
            options.filters.push_back(std::move(filter));
        }
    }
    return options;
}

// The dialog's answer: null when cancelled, a path, or a list of paths when several were allowed.
void show_dialog(const App& app, const Args& args, Reply reply, bool save) {
    // The options are read before the window test, so malformed options answer their own error
    // even where no window exists.
    auto request = dialog_request(args, save);
    if (!request) return reply.reject(request.error());
    // Without a window the dialog answers as if the command did not exist, matching the text for
    // unknown names.
    if (!app.window) return reply.reject(command_not_found_text(args.command()));
    // Only an open dialog with multiple set answers a list. A save dialog answers a single path
    // even when multiple was passed.
    bool list = !save && request->multiple;
    // The reply is held in a shared_ptr captured by the callback, which the window calls with its
    // result once the user has chosen.
    app.window->choose_file(std::move(*request), [reply = std::make_shared<Reply>(std::move(reply)), list](
                                                      platform::PageWindow::ChosenPaths chosen) {
        // The outer result carries the window's own error. An empty inner value means the dialog
        // was cancelled and answers null.
        if (!chosen) return reply->reject(chosen.error());
        if (!*chosen) return reply->resolve(answer_null());
        // In single mode only the first chosen path is answered, even if the window returned more.
        if (!list) return reply->resolve(answer_text((*chosen)->front()));
        // The list is built by hand. A comma goes before every item except the first, which is
        // detected by out still holding only "[". Two paths a and b give "[" + answer_text(a) +
        // "," + answer_text(b) + "]", and an empty selection gives "[]".
        std::string out = "[";
        for (const auto& path : **chosen) {
            if (out.size() > 1) out += ',';
            out += answer_text(path);
        }
        out += ']';
        reply->resolve(std::move(out));
    });
}

// The open and save rows share show_dialog and differ only in the save flag. That flag also
// decides whether a list can be answered.
void open_dialog(const App& app, const Args& args, Reply reply) { show_dialog(app, args, std::move(reply), false); }
void save_dialog(const App& app, const Args& args, Reply reply) { show_dialog(app, args, std::move(reply), true); }

// The window "main"'s permission set: the core's defaults (app, event, image, menu, path,
// resources, tray, webview, window), the open and save dialogs, and the runner's execute.
// Nothing of the opener, no message dialog, no spawning, feeding or stopping of a running
// tool. Rows without a handler are permitted but not carried out here ("not found").
constexpr CommandSpec kCommands[] = {
    {"plugin:app|bundle_type", Mode::sync, nullptr, Permission::main_window},
    {"plugin:app|identifier", Mode::sync, app_identifier, Permission::main_window},
    {"plugin:app|name", Mode::sync, app_name, Permission::main_window},
    {"plugin:app|register_listener", Mode::sync, nullptr, Permission::main_window},
    {"plugin:app|remove_listener", Mode::sync, nullptr, Permission::main_window},
    {"plugin:app|shell_version", Mode::sync, nullptr, Permission::main_window},
    {"plugin:app|supports_multiple_windows", Mode::sync, nullptr, Permission::main_window},
    {"plugin:app|version", Mode::sync, app_version, Permission::main_window},
    {"plugin:dialog|open", Mode::sync, nullptr, Permission::main_window, open_dialog},
    {"plugin:dialog|save", Mode::sync, nullptr, Permission::main_window, save_dialog},
    {"plugin:event|emit", Mode::sync, nullptr, Permission::main_window},
    {"plugin:event|emit_to", Mode::sync, nullptr, Permission::main_window},
    {"plugin:event|listen", Mode::sync, listen, Permission::main_window},
    {"plugin:event|unlisten", Mode::sync, unlisten, Permission::main_window},
    {"plugin:image|from_bytes", Mode::sync, nullptr, Permission::main_window},
    {"plugin:image|from_path", Mode::sync, nullptr, Permission::main_window},
    {"plugin:image|new", Mode::sync, nullptr, Permission::main_window},
    {"plugin:image|rgba", Mode::sync, nullptr, Permission::main_window},
    {"plugin:image|size", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|append", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|create_default", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|get", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|insert", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|is_checked", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|is_enabled", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|items", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|new", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|popup", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|prepend", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|remove", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|remove_at", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_accelerator", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_as_app_menu", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_as_help_menu_for_nsapp", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_as_window_menu", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_as_windows_menu_for_nsapp", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_checked", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_enabled", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_icon", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|set_text", Mode::sync, nullptr, Permission::main_window},
    {"plugin:menu|text", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|basename", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|dirname", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|extname", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|is_absolute", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|join", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|normalize", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|resolve", Mode::sync, nullptr, Permission::main_window},
    {"plugin:path|resolve_directory", Mode::sync, nullptr, Permission::main_window},
    {"plugin:resources|close", Mode::sync, nullptr, Permission::main_window},
    {"plugin:shell|execute", Mode::blocking, execute, Permission::main_window},
    {"plugin:tray|get_by_id", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|new", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|remove_by_id", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_icon", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_icon_as_template", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_icon_with_as_template", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_menu", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_show_menu_on_left_click", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_temp_dir_path", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_title", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_tooltip", Mode::sync, nullptr, Permission::main_window},
    {"plugin:tray|set_visible", Mode::sync, nullptr, Permission::main_window},
    {"plugin:webview|get_all_webviews", Mode::sync, nullptr, Permission::main_window},
    {"plugin:webview|internal_toggle_devtools", Mode::sync, nullptr, Permission::main_window},
    {"plugin:webview|webview_position", Mode::sync, nullptr, Permission::main_window},
    {"plugin:webview|webview_size", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|activity_name", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|available_monitors", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|current_monitor", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|cursor_position", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|get_all_windows", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|inner_position", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|inner_size", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|internal_toggle_maximize", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_always_on_top", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_closable", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_decorated", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_enabled", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_focused", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_fullscreen", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_maximizable", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_maximized", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_minimizable", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_minimized", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_resizable", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|is_visible", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|monitor_from_point", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|outer_position", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|outer_size", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|primary_monitor", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|scale_factor", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|scene_identifier", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|theme", Mode::sync, nullptr, Permission::main_window},
    {"plugin:window|title", Mode::sync, window_title, Permission::main_window},
};

}  // namespace

// Every row is Permission::main_window, and dispatch_in skips any row that is not own_page, so
// these rows run only through run_page_call for the window. The rows stand in byte order of their
// names, the order dispatch_in requires of a table. Rows with neither a handler nor a later
// function are accepted names that run_page_call answers "not found". Only plugin:shell|execute is
// Mode::blocking, and every other row runs synchronously.
std::span<const CommandSpec> plugin_commands() { return kCommands; }

}  // namespace kelvaro
