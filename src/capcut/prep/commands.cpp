/*
 * Turns the page's CapCut preparation commands into calls on the preparation functions. Each
 * handler reads its named arguments from Args, calls one function and answers its result as JSON
 * or text. A malformed argument returns through TRY before that function runs. The table registers
 * the handlers by command name; only the runtime path lookup is synchronous.
 */
#include "capcut/prep/commands.h"

#include "capcut/prep/authorize_prep.h"
#include "capcut/prep/prep_job.h"
#include "capcut/prep/prep_status.h"
#include "capcut/prep/settlement.h"
#include "capcut/prep/tools.h"
#include "command/answer.h"
#include "util/text/utf8.h"

namespace kelvaro {

namespace {

using namespace capcut;

// The runtime's path for the page, which hands it to yt-dlp as its JavaScript runtime.
Result<std::string> bundled_deno_path_command(const App& app, const Args&) {
    // The path is repaired into valid UTF-8 before it is answered as text.
    auto path = TRY(bundled_deno_path(app));
    return answer_text(text::utf8_repair(path.string()));
}

Result<std::string> capcut_prep_request_command(const App& app, const Args& args) {
    PrepRequest request;
    request.production_guide_id = TRY(args.text("productionGuideId"));
    request.asset_uuids = TRY(args.text_list("assetUuids"));
    // requestUuid may be absent; productionGuideId, assetUuids and quoteOnly must all be present.
    request.request_uuid = TRY(args.optional_text("requestUuid"));
    request.quote_only = TRY(args.boolean("quoteOnly"));
    return answer_json(TRY(run_capcut_prep_job(app, request)));
}

Result<std::string> capcut_authorize_prep_command(const App& app, const Args& args) {
    double duration = TRY(args.f64("durationSeconds"));
    auto assets = TRY(args.optional_json("assets"));
    return answer_json(TRY(capcut_authorize_prep(app, duration, assets)));
}

Result<std::string> capcut_prep_status_command(const App& app, const Args& args) {
    std::string job_uuid = TRY(args.text("jobUuid"));
    return answer_json(TRY(capcut_prep_status(app, job_uuid)));
}

Result<std::string> capcut_cancel_prep_command(const App& app, const Args& args) {
    std::string request_uuid = TRY(args.text("requestUuid"));
    // Cancelling is answered as a settlement of the local preparation under the request id, with
    // the flag false.
    return answer_json(TRY(settle_local_prep(app, request_uuid, false)));
}

// The names here are the command names the page sends; each maps to exactly one handler and its
// mode.
constexpr CommandSpec kCommands[] = {
    {"bundled_deno_path", Mode::sync, bundled_deno_path_command},
    {"capcut_authorize_prep", Mode::async, capcut_authorize_prep_command},
    {"capcut_cancel_prep", Mode::async, capcut_cancel_prep_command},
    {"capcut_prep_request", Mode::async, capcut_prep_request_command},
    {"capcut_prep_status", Mode::async, capcut_prep_status_command},
};

}  // namespace

std::span<const CommandSpec> capcut_prep_commands() { return kCommands; }

}  // namespace kelvaro
