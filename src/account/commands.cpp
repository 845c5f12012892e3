#include "account/commands.h"

#include "account/handlers.h"

namespace kelvaro {

std::span<const CommandSpec> account_commands() {
    using namespace account_handlers;
    static const CommandSpec commands[] = {
        {"send_login_code", Mode::async, send_login_code},
        {"verify_login_code", Mode::async, verify_login_code},
        {"restore_session", Mode::async, restore_session},
        {"logout", Mode::async, logout},
        {"open_authenticated_console", Mode::async, open_authenticated_console},
        {"verify_local_file", Mode::sync, verify_local_file},
        {"authorize_blueprint_generation", Mode::async, authorize_blueprint_generation},
        {"authorize_production_guide", Mode::async, authorize_production_guide},
        {"authorize_reference_image", Mode::async, authorize_reference_image},
        {"authorize_tessary_comparison", Mode::async, authorize_tessary_comparison},
        {"settle_tessary_comparison", Mode::async, settle_tessary_comparison},
        {"quote_video_plan", Mode::async, quote_video_plan},
        {"desktop_update_policy", Mode::async, desktop_update_policy},
    };
    return commands;
}

}  // namespace kelvaro
