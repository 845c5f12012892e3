#include "app/tool_runner.h"

#include "config/permissions.h"
#include "platform/process/child_process.h"
#include "util/json/write.h"

namespace kelvaro {

namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8_sequence(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t n = utf8_sequence(bytes, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out;
}

Result<std::string> execute_companion_tool(const std::filesystem::path& tool_dir, const nlohmann::json& payload) {
    return execute_companion_tool(tool_dir, Args(kExecuteCommand, payload));
}

Result<std::string> execute_companion_tool(const std::filesystem::path& tool_dir, const Args& args) {
    std::string program = TRY(args.text("program"));
    std::vector<std::string> tool_args = TRY(args.text_list("args"));
    bool sidecar = false;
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

    std::string file_name = program.substr(program.rfind('/') + 1);
    auto outcome = platform::run_process(tool_dir / file_name, tool_args);
    if (!outcome) return fail("Failed to start " + program + ": " + outcome.error());

    json::Writer out(json::Style::compact);
    out.begin_object();
    out.key("code");
    if (outcome->code) out.integer(*outcome->code); else out.null();
    out.key("signal");
    if (outcome->signal) out.integer(*outcome->signal); else out.null();
    out.key("stdout").string(utf8_lossy(outcome->out));
    out.key("stderr").string(utf8_lossy(outcome->err));
    out.end_object();
    return out.take();
}

}  // namespace kelvaro
