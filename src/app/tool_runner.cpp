/*
 * Runs one of the configured companion tools to completion and answers its outcome as compact
 * JSON. The payload overload wraps the JSON in Args under the execute command's name and hands on
 * to the Args overload. That overload reads program, args and the optional sidecar flag, checks
 * the program against the execute scope, runs the file of that name from tool_dir, and writes
 * code, signal, stdout and stderr.
 */
#include "app/tool_runner.h"

#include "config/permissions.h"
#include "platform/process/child_process.h"
#include "util/json/write.h"
#include "util/text/utf8.h"

namespace kelvaro {

Result<std::string> execute_companion_tool(const std::filesystem::path& tool_dir, const nlohmann::json& payload) {
    return execute_companion_tool(tool_dir, Args(kExecuteCommand, payload));
}

Result<std::string> execute_companion_tool(const std::filesystem::path& tool_dir, const Args& args) {
    std::string program = TRY(args.text("program"));
    std::vector<std::string> tool_args = TRY(args.text_list("args"));
    bool sidecar = false;
    // Missing options, or options that are not an object, leave sidecar false; a null sidecar
    // counts as absent, while any other non-boolean is refused.
    if (auto options = TRY(args.optional_json("options")); options && options->is_object()) {
        auto it = options->find("sidecar");
        if (it != options->end() && !it->is_null()) {
            if (!it->is_boolean()) return args.invalid("options", "`sidecar` must be a boolean");
            sidecar = it->get<bool>();
        }
    }
    // Only the four configured tools, asked for by their configured name as companion tools:
    // a bare name or a program on the search path never runs.
    const config::ExecuteScopeEntry* entry = config::execute_scope_entry(program, sidecar);
    if (!entry) return fail("The program " + program + " is not allowed to run.");

    // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so "binaries/ffprobe"
    // becomes "ffprobe" and a bare "ffprobe" stays whole.
    std::string file_name = program.substr(program.rfind('/') + 1);
    auto outcome = platform::run_process(tool_dir / file_name, tool_args);
    if (!outcome) return fail("Failed to start " + program + ": " + outcome.error());

    json::Writer out(json::Style::compact);
    out.begin_object();
    out.key("code");
    // A missing exit code or signal is written as null, so the answer always carries all four
    // keys.
    if (outcome->code) out.integer(*outcome->code); else out.null();
    out.key("signal");
    if (outcome->signal) out.integer(*outcome->signal); else out.null();
    // The tool's raw output bytes are repaired into valid UTF-8 before they become JSON strings.
    out.key("stdout").string(text::utf8_repair_each_byte(outcome->out));
    out.key("stderr").string(text::utf8_repair_each_byte(outcome->err));
    out.end_object();
    return out.take();
}

}  // namespace kelvaro
