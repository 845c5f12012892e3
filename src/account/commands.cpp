/*
 * Connects each account command name to a handler that reads its named arguments from Args, calls
 * the matching account operation and turns what it returns into an answer string through
 * answer_json, answer_ok or answer_null. The handlers share no state; each one only reads its
 * arguments, makes one operation call and encodes the result. The kCommands table pairs each name
 * with its Mode and handler, and account_commands hands that table out as a span.
 */
#include "account/commands.h"

#include "account/console_handoff.h"
#include "account/local_file.h"
#include "account/session.h"
#include "account/update_policy.h"
#include "account/usage.h"
#include "command/answer.h"

namespace kelvaro {

namespace {

// Arguments are read in parameter order before anything else runs, so a refused argument wins
// over every check of the operation, the missing session included.

Result<std::string> send_login_code_command(const App& app, const Args& args) {
    auto email = TRY(args.text("email"));
    return answer_json(TRY(send_login_code(app, email)));
}

Result<std::string> verify_login_code_command(const App& app, const Args& args) {
    auto email = TRY(args.text("email"));
    auto code = TRY(args.text("code"));
    return answer_json(TRY(verify_login_code(app, email, code)));
}

// restore_session is passed straight to answer_json without TRY, so this command has no failure
// path from the operation itself; whatever it returns is encoded as is.
Result<std::string> restore_session_command(const App& app, const Args&) {
    return answer_json(restore_session(app));
}

// logout is called only for its effect; nothing it returns is looked at, and the command always
// answers ok.
Result<std::string> logout_command(const App& app, const Args&) {
    logout(app);
    return answer_ok();
}

Result<std::string> open_authenticated_console_command(const App& app, const Args& args) {
    auto path = TRY(args.text("path"));
    TRY(open_authenticated_console(app, path));
    return answer_null();
}

Result<std::string> verify_local_file_command(const App& app, const Args& args) {
    auto path = TRY(args.text("path"));
    // Only the exists and size members of the file record reach the caller, under those two keys.
    auto file = TRY(verify_local_file(app, path));
    return answer_json({{"exists", file.exists}, {"size", file.size}});
}

Result<std::string> authorize_blueprint_generation_command(const App& app, const Args&) {
    return answer_json(TRY(authorize_blueprint_generation(app)));
}

Result<std::string> authorize_production_guide_command(const App& app, const Args& args) {
    auto guide_type = TRY(args.text("guideType"));
    auto platform_key = TRY(args.optional_text("platformKey"));
    return answer_json(TRY(authorize_production_guide(app, guide_type, platform_key)));
}

Result<std::string> authorize_reference_image_command(const App& app, const Args& args) {
    auto reference_type = TRY(args.text("referenceType"));
    std::optional<std::uint8_t> candidate;
    // An absent avatarCandidateNumber and an explicit null both leave candidate empty. Only a
    // present, non-null value goes through args.u8, so a value of the wrong kind is refused while
    // null is not.
    if (const nlohmann::json* value = args.find("avatarCandidateNumber"); value && !value->is_null())
        candidate = TRY(args.u8("avatarCandidateNumber"));
    return answer_json(TRY(authorize_reference_image(app, reference_type, candidate)));
}

Result<std::string> authorize_tessary_comparison_command(const App& app, const Args& args) {
    auto count = TRY(args.u8("tessaryCount"));
    return answer_json(TRY(authorize_tessary_comparison(app, count)));
}

Result<std::string> settle_tessary_comparison_command(const App& app, const Args& args) {
    ComparisonSettlement settlement;
    settlement.request_uuid = TRY(args.text("requestUuid"));
    settlement.success = TRY(args.boolean("success"));
    settlement.error_code = TRY(args.optional_text("errorCode"));
    settlement.processing_time_ms = TRY(args.optional_u64("processingTimeMs"));
    return answer_json(TRY(settle_tessary_comparison(app, settlement)));
}

Result<std::string> quote_video_plan_command(const App& app, const Args& args) {
    VideoPlan plan;
    // The nine fields read with plain accessors come first, then includeGuide and
    // avatarOptionCount through optional accessors. Under the rule above, an error in a required
    // field is reported before any error in those two.
    plan.duration_seconds = TRY(args.f64("durationSeconds"));
    plan.platform_key = TRY(args.text("platformKey"));
    plan.presenter = TRY(args.text("presenter"));
    plan.master_visual = TRY(args.boolean("masterVisual"));
    plan.scene_references = TRY(args.boolean("sceneReferences"));
    plan.scene_count = TRY(args.u32("sceneCount"));
    plan.include_analysis = TRY(args.boolean("includeAnalysis"));
    plan.include_blueprint = TRY(args.boolean("includeBlueprint"));
    plan.reuse_avatar = TRY(args.boolean("reuseAvatar"));
    plan.include_guide = TRY(args.optional_boolean("includeGuide"));
    plan.avatar_option_count = TRY(args.optional_u32("avatarOptionCount"));
    return answer_json(TRY(quote_video_plan(app, plan)));
}

Result<std::string> desktop_update_policy_command(const App& app, const Args&) {
    return answer_json(TRY(desktop_update_policy(app)));
}

// The first string of each entry is the name the caller sends. verify_local_file is the one entry
// marked Mode::sync; every other entry is Mode::async.
constexpr CommandSpec kCommands[] = {
    {"send_login_code", Mode::async, send_login_code_command},
    {"verify_login_code", Mode::async, verify_login_code_command},
    {"restore_session", Mode::async, restore_session_command},
    {"logout", Mode::async, logout_command},
    {"open_authenticated_console", Mode::async, open_authenticated_console_command},
    {"verify_local_file", Mode::sync, verify_local_file_command},
    {"authorize_blueprint_generation", Mode::async, authorize_blueprint_generation_command},
    {"authorize_production_guide", Mode::async, authorize_production_guide_command},
    {"authorize_reference_image", Mode::async, authorize_reference_image_command},
    {"authorize_tessary_comparison", Mode::async, authorize_tessary_comparison_command},
    {"settle_tessary_comparison", Mode::async, settle_tessary_comparison_command},
    {"quote_video_plan", Mode::async, quote_video_plan_command},
    {"desktop_update_policy", Mode::async, desktop_update_policy_command},
};

}  // namespace

// The span points at the constexpr array above, which has static storage, so it stays valid for
// the whole run and never needs to be copied.
std::span<const CommandSpec> account_commands() { return kCommands; }

}  // namespace kelvaro
