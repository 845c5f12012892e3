// The shell's parts that need no display: page-file rules, the permission set and execute
// scope, the envelope slicing, the tool runner and the configuration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "app/tool_runner.h"
#include "config/app_context.h"
#include "config/embedded_frontend.h"
#include "config/permissions.h"
#include "platform/shell/bridge.h"
#include "platform/shell/cpu_drawing.h"
#include "platform/shell/file_server.h"
#include "support/temp_home.h"
#include "util/base64.h"
#include "util/crypto/sha256.h"
#include "util/text/utf8.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// A device is software only when its extension string holds EGL_MESA_device_software as a whole
// word. The result is true only for a non-empty list in which every device is software. A GPU
// beside a software device, an empty string, names with extra letters and an empty list all count
// as having a GPU.
TEST(CpuDrawing, only_a_machine_whose_every_device_is_software_counts_as_without_a_gpu) {
    constexpr const char* kSoftware = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
    constexpr const char* kGpu = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
    struct Case {
        std::vector<std::string> devices;
        bool software;
    };
    for (const auto& [devices, software] : std::initializer_list<Case>{
             {{kSoftware}, true},
             {{kSoftware, "EGL_MESA_device_software"}, true},
             {{kGpu, kSoftware}, false},
             {{kSoftware, ""}, false},
             {{"EGL_MESA_device_software_x"}, false},
             {{"XEGL_MESA_device_software"}, false},
             {{}, false},
         })
        EXPECT_EQ(shell::only_software_devices(devices), software) << ::testing::PrintToString(devices);
    // Names match as whole space-separated words, with repeated or trailing spaces allowed;
    // "EGL_AB" does not contain "EGL_A", and an empty string contains nothing.
    EXPECT_TRUE(shell::has_extension("EGL_A EGL_B", "EGL_B"));
    EXPECT_TRUE(shell::has_extension("EGL_A  EGL_B ", "EGL_B"));
    EXPECT_FALSE(shell::has_extension("EGL_AB", "EGL_A"));
    EXPECT_FALSE(shell::has_extension("", "EGL_A"));
}

// Each regular file under the built folder must resolve under "/" plus its relative path with
// forward slashes, e.g. dist/assets/x.js as "/assets/x.js", and decode to its exact bytes. The
// count check then shows the table holds no extra key.
TEST(EmbeddedPage, every_built_file_is_a_key_with_its_exact_bytes) {
    auto table = config::embedded_frontend();
    std::filesystem::path dist = KELVARO_PAGE_DIST;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        std::string key = "/" + entry.path().lexically_relative(dist).generic_string();
        const config::EmbeddedFile* file = shell::resolve_page_file(table, key);
        ASSERT_NE(file, nullptr) << key;
        EXPECT_EQ(file->key, key);
        auto decoded = shell::decode_page_file(*file);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(*decoded, read_file(entry.path())) << key;
    }
    EXPECT_EQ(files, table.files.size());
    for (std::string_view key : {"/index.html", "/assets/kv-logo-F748mXG5.png"})
        EXPECT_NE(shell::resolve_page_file(table, key), nullptr) << key;
}

// Rebuilds the hash of the single script bundle under /assets/: the hex SHA-256 is turned back
// into raw bytes, base64 encoded and wrapped as 'sha256-...'.
TEST(EmbeddedPage, script_hash_is_the_bundles_sha256_in_base64) {
    auto table = config::embedded_frontend();
    std::vector<std::string> expected;
    for (const auto& file : table.files) {
        if (!file.key.starts_with("/assets/") || !file.key.ends_with(".js")) continue;
        auto bytes = shell::decode_page_file(file);
        ASSERT_TRUE(bytes.has_value());
        std::string digest;
        std::string hex = crypto::sha256_hex(*bytes);
        // Each pair of hex digits becomes one byte, e.g. "a3" gives 0xa3, so 64 hex digits give 32
        // bytes.
        for (std::size_t i = 0; i < hex.size(); i += 2)
            digest.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        expected.push_back("'sha256-" + base64::encode(digest) + "'");
    }
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(table.script_hashes.size(), 1u);
    EXPECT_EQ(table.script_hashes[0], expected[0]);
    // 32 bytes encode to 44 base64 characters with one "=" pad; adding "'sha256-" (8) and the
    // closing quote (1) gives 53.
    EXPECT_EQ(table.script_hashes[0].size(), 53u);
}

TEST(PageFileRules, resolve_paths_by_the_fallback_rules) {
    // Every file has length 0, so only the keys take part in resolution.
    static const unsigned char none[] = {0};
    const config::EmbeddedFile files[] = {
        {"/assets/a b.js", none, 0},
        {"/docs.html", none, 0},
        {"/guide/index.html", none, 0},
        {"/index.html", none, 0},
    };
    config::FileTable table{files, {}};
    struct {
        std::string_view path;
        std::string_view key;  // "" when not served
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index.html/", "/index.html"},
        {"/index", "/index.html"},
        {"/docs", "/docs.html"},
        {"/docs/", "/docs.html"},
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/assets/a%20b.js", "/assets/a b.js"},
        {"/assets/a b.js", "/assets/a b.js"},
        {"/assets/a%20b.js/", "/assets/a b.js"},
        {"//", ""},             // only one "/" is stripped
        {"/index.html//", ""},
        {"/Index.html", ""},
        {"/assets", ""},
        {"/missing", ""},
        {"/%", ""},
        {"index.html", ""},
    };
    // From the cases: "" or "/" means /index.html, and one trailing "/" is dropped before
    // percent-decoding. An extensionless path tries NAME.html, then NAME/index.html. Matching is
    // case sensitive, a path without a leading "/" is refused, and a folder that is only a prefix
    // of keys ("/assets") has no file.
    for (const auto& c : cases) {
        const config::EmbeddedFile* file = shell::resolve_page_file(table, c.path);
        EXPECT_EQ(file ? file->key : std::string_view(), c.key) << "path: " << c.path;
    }
}

// A "%" not followed by two hex digits stays as written and decoding moves on by one character, so
// "%%41" keeps the first "%" and decodes "%41" to "A". Lower-case hex works, and "%2F" becomes a
// real "/".
TEST(PageFileRules, percent_decoding_keeps_malformed_escapes) {
    struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {{"%41%42", "AB"}, {"%4", "%4"}, {"%zz", "%zz"}, {"a%2Fb", "a/b"}, {"%e2%82%ac", "\xe2\x82\xac"}, {"%%41", "%A"}};
    for (const auto& c : cases) EXPECT_EQ(shell::percent_decode(c.in), c.out) << c.in;
}

TEST(PageFileRules, content_types_are_strict) {
    struct {
        std::string_view key;
        std::string_view type;
    } cases[] = {
        {"/index.html", "text/html"},        {"/assets/index-x.js", "text/javascript"},
        {"/a.mjs", "text/javascript"},       {"/assets/index-x.css", "text/css"},
        {"/assets/logo.png", "image/png"},   {"/a.svg", "image/svg+xml"},
        {"/a.json", "application/json"},     {"/a.woff2", "font/woff2"},
        {"/a.unknown", "application/octet-stream"}, {"/js", "application/octet-stream"},
    };
    // The type comes from the extension alone; an unknown extension, or a name with no dot such as
    // "/js", falls back to application/octet-stream.
    for (const auto& c : cases) EXPECT_EQ(shell::page_file_mime_type(c.key), c.type) << c.key;
}

// Entries must be sorted, unique and of the form "plugin:<module>|<command>", and the per-module
// counts below add up to 95.
TEST(PermissionSet, allows_exactly_the_95_commands_for_main) {
    auto allowed = allowed_plugin_commands();
    ASSERT_EQ(allowed.size(), 95u);
    EXPECT_TRUE(std::is_sorted(allowed.begin(), allowed.end()));
    EXPECT_EQ(std::adjacent_find(allowed.begin(), allowed.end()), allowed.end());
    std::map<std::string, int> per_module;
    for (auto name : allowed) {
        ASSERT_TRUE(name.starts_with("plugin:")) << name;
        auto bar = name.find('|');
        ASSERT_NE(bar, std::string_view::npos) << name;
        // Skips the 7 characters of "plugin:" and keeps what comes before the bar, e.g.
        // "plugin:window|title" gives "window".
        ++per_module[std::string(name.substr(7, bar - 7))];
    }
    std::map<std::string, int> expected = {{"app", 8},  {"dialog", 2}, {"event", 4}, {"image", 5},
                                           {"menu", 22}, {"path", 8},   {"resources", 1}, {"shell", 1},
                                           {"tray", 12}, {"webview", 4}, {"window", 28}};
    EXPECT_EQ(per_module, expected);

    struct {
        std::string_view name;
        std::string_view label;
        bool allowed;
    } cases[] = {
        {"plugin:window|title", "main", true},
        {"plugin:window|internal_toggle_maximize", "main", true},
        {"plugin:window|set_title", "main", false},
        {"plugin:window|close", "main", false},
        {"plugin:dialog|open", "main", true},
        {"plugin:dialog|save", "main", true},
        {"plugin:dialog|message", "main", false},
        {"plugin:shell|execute", "main", true},
        {"plugin:shell|spawn", "main", false},
        {"plugin:shell|open", "main", false},
        {"plugin:opener|open_url", "main", false},
        {"plugin:event|listen", "main", true},
        {"plugin:Event|listen", "main", false},
        {"plugin:event|listen", "pdf-1b9d6bcd-bbfd-4b2d-9b5d-ab8dfbbd4bed", false},
        {"plugin:event|listen", "Main", false},
        {"list_local_videos", "main", false},
    };
    // Name and window label both compare exactly and case sensitively; only "main" gets anything,
    // and a command without the plugin form is outside this set.
    for (const auto& c : cases)
        EXPECT_EQ(plugin_command_allowed(c.name, c.label), c.allowed) << c.name << " in " << c.label;
}

TEST(PermissionSet, execute_scope_admits_the_four_tools_as_sidecars_only) {
    struct {
        std::string_view name;
        bool sidecar;
        bool admitted;
    } cases[] = {
        {"binaries/ffmpeg", true, true},   {"binaries/ffprobe", true, true}, {"binaries/yt-dlp", true, true},
        {"binaries/deno", true, true},     {"binaries/ffmpeg", false, false}, {"ffmpeg", true, false},
        {"binaries/sh", true, false},      {"binaries/ffmpeg.exe", true, false}, {"Binaries/ffmpeg", true, false},
        {"binaries/../ffmpeg", true, false},
    };
    // Only the four "binaries/" names run as sidecars are admitted. The same name without the
    // sidecar flag, another folder, a suffix, other case or a ".." segment is refused.
    for (const auto& c : cases)
        EXPECT_EQ(config::execute_scope_entry(c.name, c.sidecar) != nullptr, c.admitted) << c.name << " " << c.sidecar;
}

TEST(Configuration, context_holds_the_built_in_values) {
    auto context = config::build_app_context(config::embedded_frontend(), config::window_icon_png());
    ASSERT_TRUE(context.has_value()) << context.error();
    EXPECT_EQ(context->product_name, "Kelvaro");
    EXPECT_EQ(context->version, "0.2.3");
    EXPECT_EQ(context->identifier, "ai.kelvaro.desktop");
    EXPECT_EQ(context->package.version.major, 0u);
    EXPECT_EQ(context->package.version.minor, 2u);
    EXPECT_EQ(context->package.version.patch, 3u);
    const auto& window = context->main_window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Kelvaro");
    EXPECT_EQ(window.page, "index.html");
    EXPECT_EQ(window.width, 1280);
    EXPECT_EQ(window.height, 820);
    EXPECT_EQ(window.min_width, 900);
    EXPECT_EQ(window.min_height, 650);
    EXPECT_TRUE(window.resizable);
    EXPECT_FALSE(window.zoom_hotkeys);
    ASSERT_EQ(context->companion_tools.size(), 4u);
    EXPECT_EQ(context->companion_tools[3], "binaries/deno");
    // The icon is a 256 x 256 PNG.
    auto icon = context->icon_png;
    // A PNG begins with an 8-byte signature whose bytes 1 to 3 read "PNG". The IHDR width and
    // height follow as big-endian 32-bit values at offsets 16 and 20, so at least 24 bytes are
    // needed.
    ASSERT_GT(icon.size(), 24u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon.data()) + 1, 3), "PNG");
    auto be32 = [&](std::size_t at) { return (icon[at] << 24) | (icon[at + 1] << 16) | (icon[at + 2] << 8) | icon[at + 3]; };
    EXPECT_EQ(be32(16), 256);
    EXPECT_EQ(be32(20), 256);
}

TEST(Configuration, semantic_versions_parse_strictly) {
    struct {
        std::string_view text;
        bool ok;
    } cases[] = {{"0.2.3", true}, {"10.20.30", true}, {"0.2", false}, {"0.2.3.4", false}, {"01.2.3", false},
                 {"0.2.3-beta", false}, {"", false}, {"a.b.c", false}};
    for (const auto& c : cases) EXPECT_EQ(config::parse_semantic_version(c.text).has_value(), c.ok) << c.text;
}

TEST(Envelopes, short_answers_travel_whole_and_errors_as_text) {
    auto store = shell::make_slice_store();
    using Kind = shell::Envelope::Kind;
    auto value = shell::make_envelope(true, "{\"a\":1}", *store);
    EXPECT_EQ(value.kind, Kind::value);
    EXPECT_EQ(value.text, "{\"a\":1}");
    auto error = shell::make_envelope(false, "Bad \"x\"\n", *store);
    EXPECT_EQ(error.kind, Kind::error);
    EXPECT_EQ(error.text, "Bad \"x\"\n");
    // Up to the threshold an answer is not sliced.
    auto whole = shell::make_envelope(true, std::string(shell::kSliceThreshold, '1'), *store);
    EXPECT_EQ(whole.kind, Kind::value);
}

TEST(Envelopes, long_answers_are_sliced_on_character_boundaries) {
    auto store = shell::make_slice_store();
    // A JSON string of 3.5 slices of three-byte characters, with an escape at the end.
    std::string text = "\"";
    while (text.size() < shell::kSliceSize * 7 / 2) text += "\xe2\x82\xac";
    text += "\\\"end\"";
    ASSERT_GT(text.size(), shell::kSliceThreshold);
    auto head = shell::make_envelope(true, text, *store);
    ASSERT_EQ(head.kind, shell::Envelope::Kind::parts);
    ASSERT_EQ(head.parts, 4u);
    std::string joined;
    for (std::size_t i = 0; i < head.parts; ++i) {
        std::string part = shell::take_slice(*store, head.id, i);
        ASSERT_FALSE(part.empty()) << i;
        // Parsing rejects a slice cut inside a character, since nlohmann rejects invalid UTF-8.
        // Each part is a JSON string holding one piece of the raw text, and the pieces joined give
        // it back byte for byte.
        joined += json::parse(part).get<std::string>();  // each slice is valid JSON on its own
    }
    EXPECT_EQ(joined, text);
    // A slice is handed out once: taking it again, or taking from an unknown id, gives an empty
    // string.
    EXPECT_TRUE(shell::take_slice(*store, head.id, 0).empty()) << "slices are kept after use";
    EXPECT_TRUE(shell::take_slice(*store, "nope", 0).empty());
}

TEST(ToolRunner, tool_output_is_made_valid_utf8) {
    struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},
        {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a UTF-16 surrogate
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    // Each byte that cannot start or continue a valid sequence becomes its own U+FFFD: a truncated
    // E2 82 gives two, an encoded surrogate three, an overlong C0 AF two. A NUL byte passes
    // unchanged.
    for (const auto& c : cases) EXPECT_EQ(text::utf8_repair_each_byte(c.in), c.out) << json(c.out).dump();
}

TEST(ToolRunner, runs_the_tool_beside_the_executable_and_refuses_others) {
    std::filesystem::path bin = KELVARO_BIN_DIR;
    // A short silent input sent to a null output, so the tool must end with code 0, no signal and
    // empty standard output.
    auto ok = execute_companion_tool(
        bin, json::parse(R"({"program":"binaries/ffmpeg","args":["-hide_banner","-f","lavfi","-i","anullsrc","-t","0.1","-f","null","-"],"options":{"sidecar":true}})"));
    ASSERT_TRUE(ok.has_value()) << ok.error();
    auto run = json::parse(*ok);
    EXPECT_EQ(run["code"], 0) << *ok;
    EXPECT_TRUE(run["signal"].is_null());
    EXPECT_EQ(run["stdout"], "");

    // deno is admitted like the other three.
    auto deno = execute_companion_tool(bin, json::parse(R"({"program":"binaries/deno","args":["--version"],"options":{"sidecar":true}})"));
    ASSERT_TRUE(deno.has_value()) << deno.error();
    EXPECT_NE(json::parse(*deno)["stdout"].get<std::string>().find("deno"), std::string::npos);

    struct {
        std::string payload;
        std::string error;
    } cases[] = {
        {R"({"program":"binaries/ffmpeg","args":[]})", "The program binaries/ffmpeg is not allowed to run."},
        {R"({"program":"binaries/ffmpeg","args":[],"options":{"sidecar":false}})", "The program binaries/ffmpeg is not allowed to run."},
        {R"({"program":"/bin/sh","args":["-c","true"],"options":{"sidecar":true}})", "The program /bin/sh is not allowed to run."},
        {R"({"args":[],"options":{"sidecar":true}})", "command plugin:shell|execute missing required key program"},
        {R"({"program":"binaries/ffmpeg","args":"-version","options":{"sidecar":true}})",
         "invalid args `args` for command `plugin:shell|execute`: invalid type: string \"-version\", expected a sequence"},
    };
    // Refusals come before anything starts: no sidecar option, sidecar false, or a program outside
    // the scope gets the same message. A missing or wrongly typed argument gets the command's
    // argument error.
    for (const auto& c : cases) {
        auto result = execute_companion_tool(bin, json::parse(c.payload));
        ASSERT_FALSE(result.has_value()) << c.payload;
        EXPECT_EQ(result.error(), c.error) << c.payload;
    }

    // A tool missing from the folder cannot start: the system's message.
    auto empty = make_temp_dir("no-tools");
    auto missing = execute_companion_tool(empty, json::parse(R"({"program":"binaries/yt-dlp","args":[],"options":{"sidecar":true}})"));
    ASSERT_FALSE(missing.has_value());
    // The scope check passes in an empty folder, so the failure comes from starting the tool,
    // prefixed with "Failed to start" and the program name.
    EXPECT_EQ(missing.error(), "Failed to start binaries/yt-dlp: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kelvaro::test
