// The handlers of the account area's commands (see commands.cpp for the table). Each reads its
// arguments in parameter order and answers compact JSON text or the error text. The service
// calls block their task's thread; none may run on the GTK main thread but verify_local_file.
#pragma once

#include <string>

#include "command/app.h"
#include "command/args.h"
#include "util/result.h"

namespace kelvaro::account_handlers {

Result<std::string> send_login_code(const App& app, const Args& args);
Result<std::string> verify_login_code(const App& app, const Args& args);
Result<std::string> restore_session(const App& app, const Args& args);
Result<std::string> logout(const App& app, const Args& args);

Result<std::string> open_authenticated_console(const App& app, const Args& args);
Result<std::string> verify_local_file(const App& app, const Args& args);

Result<std::string> authorize_blueprint_generation(const App& app, const Args& args);
Result<std::string> authorize_production_guide(const App& app, const Args& args);
Result<std::string> authorize_reference_image(const App& app, const Args& args);
Result<std::string> authorize_tessary_comparison(const App& app, const Args& args);
Result<std::string> settle_tessary_comparison(const App& app, const Args& args);
Result<std::string> quote_video_plan(const App& app, const Args& args);

Result<std::string> desktop_update_policy(const App& app, const Args& args);

}  // namespace kelvaro::account_handlers
