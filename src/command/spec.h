// One row of the command table: the exact name, how it runs, its handler and who may call it.
// Every area lists its rows in its commands.cpp; app/ joins them into the one table that the
// dispatcher, the permission check and kelvaro-ipc read.
// Handlers read their arguments through Args (in parameter order) in commands.cpp, call the
// typed operation of the feature file named after them, and return the answer's compact JSON
// text or the error text. Sync handlers run on the GTK main thread; async ones on the task
// pool; blocking ones on the blocking pool.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command/app.h"
#include "command/args.h"
#include "command/reply.h"
#include "util/result.h"

namespace kelvaro {

enum class Mode { sync, async, blocking };

// Who may call a command. The program's own commands answer any page of the app's own origin
// (and kelvaro-ipc); a plugin command ("plugin:" + module + "|" + command) only the window
// "main", whose permission set is exactly the rows that carry main_window.
enum class Permission { own_page, main_window };

using Handler = Result<std::string> (*)(const App& app, const Args& args);

// For the few calls answered later from the main loop (a dialog the user closes): the handler
// takes the reply over. Sync rows only.
using LaterHandler = void (*)(const App& app, const Args& args, Reply reply);

struct CommandSpec {
    std::string_view name;
    Mode mode;
    // nullptr in a permission row whose command the program does not carry out: the call is
    // permitted but answered "not found".
    Handler handler;
    Permission permission = Permission::own_page;
    LaterHandler later = nullptr;
};

}  // namespace kelvaro
