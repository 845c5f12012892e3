// One entry of the command table: the exact name, how it runs, and its handler. Handlers read
// their arguments through Args (in parameter order) and return the answer's compact JSON text
// or the error text. Sync handlers run on the GTK main thread; async ones on the task pool.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command/app.h"
#include "command/args.h"
#include "util/result.h"

namespace kelvaro {

enum class Mode { sync, async };

using Handler = Result<std::string> (*)(const App& app, const Args& args);

struct CommandSpec {
    std::string_view name;
    Mode mode;
    Handler handler;
};

}  // namespace kelvaro
