// The window "main" with the embedded page, driven in-process under a private X display.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <thread>

#include "config/embedded_frontend.h"
#include "platform/shell/file_server.h"
#include "shell/window_harness.h"
#include "support/temp_home.h"
#include "util/crypto/sha256.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;


// The window opens at 1280 x 820, stops at 900 x 650 when shrunk, can still grow, and carries a
// 256 px icon.
TEST(Window, opens_with_title_and_sizes_of_main) {
    WindowHarness harness;
    EXPECT_STREQ(gtk_window_get_title(harness.window()), "Kelvaro");
    EXPECT_TRUE(gtk_window_get_resizable(harness.window()));
    // The size is polled through the main loop because the window system applies sizes
    // asynchronously; wait_until's default 20 s deadline applies.
    EXPECT_TRUE(wait_until([&] {
        int width = 0, height = 0;
        gtk_window_get_size(harness.window(), &width, &height);
        return width == 1280 && height == 820;
    })) << "inner size is not 1280 x 820";
    // The page sees the same inner size in CSS pixels.
    EXPECT_EQ(harness.value("return [innerWidth, innerHeight];"), json::parse("[1280,820]"));

    // Shrinking below the minimum stops at 900 x 650.
    gtk_window_resize(harness.window(), 400, 300);
    // A request for 400 x 300 must end at the minimum size rather than at the requested size.
    EXPECT_TRUE(wait_until([&] {
        int width = 0, height = 0;
        gtk_window_get_size(harness.window(), &width, &height);
        return width == 900 && height == 650;
    })) << "the window went below its minimum size";
    gtk_window_resize(harness.window(), 1500, 1000);
    EXPECT_TRUE(wait_until([&] {
        int width = 0, height = 0;
        gtk_window_get_size(harness.window(), &width, &height);
        return width == 1500 && height == 1000;
    })) << "the window cannot grow";

    // The icon may be set on the window itself or only in GTK's default list; the first default
    // icon is the fallback.
    GdkPixbuf* icon = gtk_window_get_icon(harness.window());
    if (!icon) {
        GList* icons = gtk_window_get_default_icon_list();
        ASSERT_NE(icons, nullptr) << "no default icon";
        icon = GDK_PIXBUF(icons->data);
        // g_list_free frees only the list cells; the pixbufs stay with GTK's default list, so
        // `icon` is still usable.
        g_list_free(icons);
    }
    EXPECT_EQ(gdk_pixbuf_get_width(icon), 256);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), 256);
}

// The page loads from the app scheme as a secure context. Web Crypto and randomUUID work, the
// module script has filled #app, and the bridge object is frozen.
TEST(Window, page_is_a_secure_context_with_its_module_script_run) {
    WindowHarness harness;
    EXPECT_EQ(harness.uri(), "kelvaro://app/index.html");
    // moduleRan polls up to 200 times at 10 ms, about 2 s in all, for #app to gain children before
    // it judges.
    auto facts = harness.value(R"(
        const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('kelvaro'));
        return {
          secure: isSecureContext,
          origin: location.origin,
          uuid: /^[0-9a-f-]{36}$/.test(crypto.randomUUID()),
          digest: digest.byteLength,
          // The page's module script builds everything inside #app.
          moduleRan: await (async () => {
            for (let i = 0; i < 200 && !document.getElementById('app')?.childElementCount; i += 1)
              await new Promise((resolve) => setTimeout(resolve, 10));
            return document.querySelector('script[type=module]') !== null && document.getElementById('app').childElementCount > 0;
          })(),
          bridge: typeof window.__kelvaro === 'object' && Object.isFrozen(window.__kelvaro),
        };)");
    EXPECT_EQ(facts["secure"], true) << facts.dump();
    EXPECT_EQ(facts["uuid"], true) << facts.dump();
    // A SHA-256 digest is 32 bytes.
    EXPECT_EQ(facts["digest"], 32) << facts.dump();
    EXPECT_EQ(facts["bridge"], true) << facts.dump();
    EXPECT_EQ(facts["moduleRan"], true) << facts.dump();
    EXPECT_EQ(facts["origin"], "kelvaro://app") << facts.dump();
}


// What a fetch of `path` from the page gets: status, content type and the body's SHA-256.
json fetch_facts(WindowHarness& harness, const std::string& path) {
    // The path is embedded as a JSON string literal, so quotes or backslashes in it cannot break
    // the script. The digest is turned into lowercase hex so it compares directly with sha256_hex.
    return harness.value("const response = await fetch(" + json(path).dump() + R"();
        const body = await response.arrayBuffer();
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
        return {status: response.status, type: response.headers.get('content-type'), size: body.byteLength,
                sha256: [...digest].map((b) => b.toString(16).padStart(2, '0')).join('')};)");
}

// Every embedded file is fetched by its key and must match its decoded bytes in status, size and
// hash. Content types are checked only for the four listed extensions.
TEST(PageFiles, each_key_answers_exactly_its_decoded_file_with_its_type) {
    WindowHarness harness;
    int checked = 0;
    for (const auto& file : config::embedded_frontend().files) {
        std::string key(file.key);
        // ASSERT ends the test at the first file that cannot be decoded.
        auto bytes = shell::decode_page_file(file);
        ASSERT_TRUE(bytes.has_value()) << bytes.error();
        auto facts = fetch_facts(harness, key);
        EXPECT_EQ(facts["status"], 200) << key;
        EXPECT_EQ(facts["size"], bytes->size()) << key;
        EXPECT_EQ(facts["sha256"], crypto::sha256_hex(*bytes)) << key;
        // Any other extension maps to "", and its content type is not checked.
        std::string type = key.ends_with(".js")     ? "text/javascript"
                           : key.ends_with(".css")  ? "text/css"
                           : key.ends_with(".html") ? "text/html"
                           : key.ends_with(".png")  ? "image/png"
                                                    : "";
        if (!type.empty()) {
            EXPECT_EQ(facts["type"], type) << key;
        }
        ++checked;
    }
    // Requiring at least four files keeps an empty or near-empty table from passing unnoticed.
    EXPECT_GE(checked, 4);
}

TEST(PageFiles, root_and_fallbacks_serve_the_page_and_nothing_else_is_served) {
    WindowHarness harness;
    // The expected body is index.html decoded from the embedded table, the same bytes the scheme
    // handler should serve.
    auto index = shell::decode_page_file(*shell::resolve_page_file(config::embedded_frontend(), "/index.html")).value();
    struct {
        std::string path;
        bool is_index;
    } cases[] = {
        {"/", true},
        {"kelvaro://app", true},
        {"/index", true},          // ".html" appended
        {"/index.html/", true},    // one trailing "/" stripped
        {"/%69ndex.html", true},   // percent-decoded
        {"/index.html?x=1", true}, // the query is not part of the path
        {"/missing.js", false},
        {"/assets", false},
        {"/assets/", false},
        {"/INDEX.HTML", false},
        {"/../index.html", true},  // the URL parser resolves the dot segment before the request
        {"kelvaro://other/index.html", false},
    };
    for (const auto& c : cases) {
        auto facts = harness.run(R"(const response = await fetch()" + json(c.path).dump() + R"();
            return {status: response.status, size: (await response.arrayBuffer()).byteLength};)");
        if (c.is_index) {
            EXPECT_EQ(facts["value"]["status"], 200) << c.path << " " << facts.dump();
            EXPECT_EQ(facts["value"]["size"], index.size()) << c.path;
        } else {
            // A refusal can show up as a thrown fetch (ok false) or as a 404. The ||
            // short-circuits, so "value" is not read when the fetch threw.
            bool refused = !facts["ok"].get<bool>() || facts["value"]["status"] == 404;
            EXPECT_TRUE(refused) << c.path << " was served: " << facts.dump();
        }
    }
}

// Arguments make a JSON round trip intact on both the synchronous and the pooled path. Non-ASCII
// text, quotes, backslashes, mixed lists and a nested empty value all come back equal.
TEST(Bridge, round_trips_a_value_and_an_error_text) {
    WindowHarness harness;
    json args = {{"text", "Grüße \"quoted\" \\ ✓"}, {"list", {1, 2.5, nullptr, true}}, {"nested", {{"a", {}}}}};
    EXPECT_EQ(harness.value("return await window.__kelvaro.invoke('echo', " + args.dump() + ");"), args);
    EXPECT_EQ(harness.value("return await window.__kelvaro.invoke('echo_async', " + args.dump() + ");"), args);
    // With no arguments given, the command sees and echoes an empty object.
    EXPECT_EQ(harness.value("return await window.__kelvaro.invoke('echo');"), json::object());

    auto failed = harness.run("return await window.__kelvaro.invoke('fail', {text: 'No desktop session is stored. Sign in again.'});");
    EXPECT_EQ(failed["ok"], false);
    // run's catch applies String() to the rejection, which for a string rejection is the text
    // itself.
    EXPECT_EQ(failed["error"], "No desktop session is stored. Sign in again.");
    // The rejection is the plain string itself, not an Error.
    EXPECT_EQ(harness.value("try { await window.__kelvaro.invoke('fail', {text: 'x'}); } catch (e) { return typeof e; }"),
              "string");

    // Real commands of the program's table, through the real dispatcher.
    EXPECT_EQ(harness.value("return await window.__kelvaro.invoke('list_comparison_history', {});"), json::array());
    // A real command missing a required key is refused with the dispatcher's text, which names
    // that key.
    EXPECT_EQ(harness.run("return await window.__kelvaro.invoke('save_comparison_history', {videoIds: ['a']});")["error"],
              "command save_comparison_history missing required key videoNames");
    // Unknown names go through the real dispatcher and come back with the shell's text.
    for (std::string name : {"Logout", "logout ", "no_such_command", ""}) {
        auto result = harness.run("return await window.__kelvaro.invoke(" + json(name).dump() + ", {});");
        EXPECT_EQ(result["error"], "Command " + name + " not found") << name;
    }
}

// Argument depth is bounded by the reader. Just under the limit the call reaches the command. At
// the limit it is refused with a column. A huge depth fails without bringing the window down.
TEST(Bridge, arguments_nested_too_deep_are_refused_without_a_crash) {
    WindowHarness harness;
    // The page's arguments arrive as {"destination":"x","preferences":[[...]]}: the value opens
    // level 2, so 126 levels are the most the reader takes and the 128th level's bracket is
    // refused. Nothing is built from a refused call, so the signed-out store is never reached.
    const std::string prefix = R"({"destination":"x","preferences":)";
    // Wraps 0 in `levels` arrays inside the page, so deep(126) puts 126 brackets in the
    // preferences value.
    auto deep = [&](int levels) {
        return harness.run("let v = 0; for (let i = 0; i < " + std::to_string(levels) +
                           "; i += 1) v = [v];"
                           "return await window.__kelvaro.invoke('save_production_guide_preferences', "
                           "{destination: 'x', preferences: v});");
    };
    // 126 levels pass the reader, so the command runs and fails later at the store that is not
    // initialized.
    EXPECT_EQ(deep(126)["error"], "Local account storage is not initialized. Sign in again.");
    // The column is the 128th bracket's: after the destination member, or before it when the
    // arguments' text puts "preferences" first.
    const std::string refusal =
        "invalid args `preferences` for command `save_production_guide_preferences`: recursion limit exceeded at line 1 column ";
    const std::string first = std::string(R"({"preferences":)");
    auto refused = deep(127)["error"];
    // With the destination first, the 33 characters of `prefix` come before the array, so the
    // refused 127th bracket is at column 33 + 127 = 160. With preferences first it is at column 15
    // + 127 = 142.
    EXPECT_TRUE(refused == refusal + std::to_string(prefix.size() + 127) ||
                refused == refusal + std::to_string(first.size() + 127))
        << refused;
    // A million levels: refused (by the reader, or as text the page could not even write out),
    // and the window goes on answering.
    auto million = deep(1000000);
    // A million levels may fail in the page's own serialisation instead of in the reader, so only
    // a string error is required.
    EXPECT_EQ(million["ok"], false);
    EXPECT_TRUE(million["error"].is_string());
    // The echo proves the window still answers calls after the refusal.
    EXPECT_EQ(harness.value("return await window.__kelvaro.invoke('echo', {after: 1});"), json({{"after", 1}}));
    // Arguments that are not an object are refused as a whole.
    EXPECT_EQ(harness.run("return await window.__kelvaro.invoke('echo', [1, 2]);")["error"],
              "The call's arguments are not a JSON object.");
}

// Every invoke settles exactly once. A throw becomes a rejection, and so does a reply dropped on
// the main thread or on the pool. A doubled answer keeps the first. 200 overlapping calls each get
// their own result.
TEST(Bridge, answers_every_call_exactly_once) {
    WindowHarness harness;
    auto thrown = harness.run("return await window.__kelvaro.invoke('throws', {});");
    EXPECT_EQ(thrown["error"], "Unexpected error: boom");
    for (std::string name : {"drops", "drops_async"}) {
        auto dropped = harness.run("return await window.__kelvaro.invoke('" + name + "', {});");
        // A reply destroyed without an answer, on either thread, reaches the page as this fixed
        // rejection text.
        EXPECT_EQ(dropped["error"], "The command ended without an answer.") << name;
    }
    // Only the first answer counts; later ones go nowhere and break nothing.
    EXPECT_EQ(harness.value("return await window.__kelvaro.invoke('twice', {});"), 1);
    // Many overlapping calls, each with its own answer.
    auto many = harness.value(R"(
        const calls = [];
        for (let i = 0; i < 200; i += 1) calls.push(window.__kelvaro.invoke(i % 2 ? 'echo_async' : 'echo', {i}));
        const answers = await Promise.all(calls);
        return answers.every((answer, i) => answer.i === i);)");
    // Even indices use echo and odd ones echo_async. every() checks that answer i carries i, so
    // any reply delivered to the wrong promise would make this false.
    EXPECT_EQ(many, true);
}

// A 30 MiB answer is sliced on its way to the page and must come back complete and in order.
TEST(Bridge, big_answers_arrive_whole_through_slices) {
    WindowHarness harness;
    // 30 MiB (beyond the slicing threshold) with a three-byte character, so slice edges fall
    // inside characters. The check walks the text in place: spreading 30 million characters
    // into an array took over a minute on a busy machine.
    auto facts = harness.value(R"(
        const text = await window.__kelvaro.invoke('big', {size: 30 * 1024 * 1024, fill: 'ab€'});
        const fill = 'ab€';
        let bad = false;
        for (let i = 37; i < text.length && !bad; i += 1) bad = text[i] !== fill[(i - 37) % 3];
        return {length: text.length, prefix: text.slice(0, 37), bad};)");
    // The data URL prefix is 37 characters and must arrive first and unchanged.
    EXPECT_EQ(facts["prefix"], "data:application/octet-stream;base64,");
    // bad turns true at the first character after the prefix that breaks the a, b, € cycle; index
    // 37 maps to fill[0].
    EXPECT_EQ(facts["bad"], false);
    // 31457280 bytes in 5-byte "ab€" groups make 3 characters per 5 bytes. A length above 31457280
    // / 5 * 3 = 18874368 characters shows that the text was not cut short.
    EXPECT_GT(facts["length"].get<std::size_t>(), 30u * 1024 * 1024 / 5 * 3);
    // Slices are served once; asking again for a finished answer finds nothing.
    auto again = harness.run("return await window.webkit.messageHandlers.kelvaro.postMessage({cmd: '__kelvaro_part', args: {id: '1', index: 0}, key: 'x'});");
    // The part request uses a made-up id and key; its answer arrives as an object whose ok is
    // false.
    EXPECT_EQ(again["value"]["ok"], false);
}

// Raw messages that go around the bridge do not carry this start's key, so they are refused as
// "not allowed". A bare string message is refused as well. Afterwards, no 64-hex-digit value may
// show in window's properties, the bridge's JSON form or the page markup.
TEST(Bridge, refuses_calls_without_this_starts_key) {
    WindowHarness harness;
    // A wrong key, an undefined key and an empty key are each refused with the same envelope.
    for (std::string key : {"'wrong'", "undefined", "''"}) {
        auto envelope = harness.value("return await window.webkit.messageHandlers.kelvaro.postMessage({cmd: 'echo', args: {}, key: " + key + "});");
        EXPECT_EQ(envelope, json({{"ok", false}, {"error", "Command echo not allowed"}})) << key;
    }
    auto envelope = harness.value("return await window.webkit.messageHandlers.kelvaro.postMessage('echo');");
    EXPECT_EQ(envelope["ok"], false);
    // The key stays inside the bridge's closure.
    EXPECT_EQ(harness.value(R"(
        const exposed = Object.getOwnPropertyNames(window).filter((name) => {
          try { return /^[0-9a-f]{64}$/.test(String(window[name])); } catch { return false; }
        });
        return JSON.stringify(window.__kelvaro) + exposed.join() +
               (/[0-9a-f]{64}/.test(document.documentElement.outerHTML) ? 'in the page' : '');)"),
              "{}");
}

// A frame that loads the app's own page gets no bridge object; the frame's load is awaited before
// its window is read.
TEST(Bridge, frames_get_no_bridge) {
    WindowHarness harness;
    auto facts = harness.value(R"(
        const frame = document.createElement('iframe');
        frame.src = '/index.html';
        const loaded = new Promise((resolve) => frame.addEventListener('load', resolve));
        document.body.append(frame);
        await loaded;
        return {bridge: typeof frame.contentWindow.__kelvaro, href: frame.contentWindow.location.href};)");
    // Only the bridge is checked; href is returned so it shows in the failure message.
    EXPECT_EQ(facts["bridge"], "undefined") << facts.dump();
}

// App and window reading commands answer, while writing, opener, dialog, shell and fs commands are
// refused as "not allowed". A wrong-case plugin name is also "not allowed", but an unknown plugin
// is "not found". event|listen checks its name's characters and its required key.
TEST(Permissions, plugin_commands_follow_the_permission_set) {
    WindowHarness harness;
    struct {
        std::string call;
        json expected;  // the answer, or {"error": text}
    } cases[] = {
        {"'plugin:app|name'", "Kelvaro"},
        {"'plugin:app|version'", "0.2.3"},
        {"'plugin:app|identifier'", "ai.kelvaro.desktop"},
        {"'plugin:window|title'", "Kelvaro"},
        {"'plugin:window|set_title', {title: 'x'}", {{"error", "Command plugin:window|set_title not allowed"}}},
        {"'plugin:opener|open_url', {url: 'https://example.com'}", {{"error", "Command plugin:opener|open_url not allowed"}}},
        {"'plugin:dialog|message', {message: 'x'}", {{"error", "Command plugin:dialog|message not allowed"}}},
        {"'plugin:shell|spawn', {program: 'binaries/ffmpeg', args: []}", {{"error", "Command plugin:shell|spawn not allowed"}}},
        {"'plugin:shell|kill', {pid: 1}", {{"error", "Command plugin:shell|kill not allowed"}}},
        {"'plugin:shell|stdin_write', {pid: 1}", {{"error", "Command plugin:shell|stdin_write not allowed"}}},
        {"'plugin:shell|open', {path: 'x'}", {{"error", "Command plugin:shell|open not allowed"}}},
        {"'plugin:fs|read_file', {path: '/etc/passwd'}", {{"error", "Command plugin:fs|read_file not allowed"}}},
        {"'plugin:App|name'", {{"error", "Command plugin:App|name not allowed"}}},
        {"'plugin:menu|new'", {{"error", "Command plugin:menu|new not found"}}},
        {"'plugin:event|listen', {event: 'bad name!'}", {{"error", "invalid args `event` for command `plugin:event|listen`: an event name may hold only letters, digits, '-', '/', ':' and '_'"}}},
        {"'plugin:event|listen', {}", {{"error", "command plugin:event|listen missing required key event"}}},
    };
    for (const auto& c : cases) {
        auto result = harness.run("return await window.__kelvaro.invoke(" + c.call + ");");
        // An object expectation holds the expected error text; any other value is the expected
        // resolved answer.
        if (c.expected.is_object())
            EXPECT_EQ(result["error"], c.expected["error"]) << c.call << " -> " << result.dump();
        else
            EXPECT_EQ(result["value"], c.expected) << c.call << " -> " << result.dump();
    }
}

// plugin:shell|execute runs only the binaries/ffprobe sidecar beside the executable, and answers
// with its exit code, signal and output.
TEST(Tools, shell_execute_runs_ffprobe_beside_the_executable) {
    WindowHarness harness;
    auto run = harness.value(
        "return await window.__kelvaro.invoke('plugin:shell|execute', {program: 'binaries/ffprobe', args: ['-version'], options: {sidecar: true}});");
    // A successful run answers with exactly four keys: code, a null signal, and the two output
    // streams.
    EXPECT_EQ(run["code"], 0) << run.dump();
    EXPECT_TRUE(run["signal"].is_null());
    EXPECT_TRUE(run["stdout"].get<std::string>().starts_with("ffprobe version")) << run.dump();
    EXPECT_EQ(run.size(), 4u);

    auto failing = harness.value(
        "return await window.__kelvaro.invoke('plugin:shell|execute', {program: 'binaries/ffprobe', args: ['/no/such/file.mp4'], options: {sidecar: true}});");
    // A missing input file gives exit code 1 and the system's error text on stderr.
    EXPECT_EQ(failing["code"], 1);
    EXPECT_NE(failing["stderr"].get<std::string>().find("No such file or directory"), std::string::npos);

    struct {
        std::string program;
        std::string sidecar;
    } refused[] = {
        {"binaries/ffprobe", "false"}, {"ffprobe", "true"}, {"/usr/bin/ffprobe", "true"},
        {"binaries/kelvaro", "true"},  {"binaries/sh", "true"}, {"binaries/FFPROBE", "true"},
    };
    // Refused cases: sidecar false, a bare name, an absolute path, other names under binaries/,
    // and a different letter case. Each is refused with the program named as it was given.
    for (const auto& c : refused) {
        auto result = harness.run("return await window.__kelvaro.invoke('plugin:shell|execute', {program: " +
                                  json(c.program).dump() + ", args: [], options: {sidecar: " + c.sidecar + "}});");
        EXPECT_EQ(result["error"], "The program " + c.program + " is not allowed to run.") << c.program;
    }
}

TEST(Events, reach_the_page_only_while_it_listens) {
    WindowHarness harness;
    // The "late" event is sent after stop(). The barrier event, sent after it on a name still
    // being listened to, shows the late one had its chance, so seen must hold only the first
    // progress event.
    auto facts = harness.value(R"(
        const seen = [];
        const stop = await window.__kelvaro.listen('capcut-local-progress', (event) => seen.push(event));
        await window.__kelvaro.invoke('emit', {event: 'capcut-local-progress',
                                               payload: {production_guide_id: 'g1', message: 'Aligning…'}});
        await window.__kelvaro.invoke('emit', {event: 'other-event', payload: 1});
        for (let i = 0; i < 100 && seen.length < 1; i += 1) await new Promise((r) => setTimeout(r, 10));
        stop();
        // Events reach the page in the order they were sent: once a later event on a name still
        // listened to has arrived, the late one has had its chance.
        let barrier;
        const arrived = new Promise((resolve) => { barrier = resolve; });
        const stopBarrier = await window.__kelvaro.listen('barrier', () => barrier());
        await window.__kelvaro.invoke('emit', {event: 'capcut-local-progress', payload: {message: 'late'}});
        await window.__kelvaro.invoke('emit', {event: 'barrier', payload: null});
        await arrived;
        stopBarrier();
        return seen;)");
    // json equality ignores key order, so the payload's members may arrive in any order.
    EXPECT_EQ(facts, json::parse(R"([{"event":"capcut-local-progress","payload":{"message":"Aligning…","production_guide_id":"g1"}}])"));
}

// Waits until the shell has been asked about `uri` (and so has decided on it).
bool asked_about(WindowHarness& harness, const std::string& uri) {
    // Polls the recorded decide-policy addresses with the default 20 s deadline and requires an
    // exact string match.
    return wait_until([&] {
        const auto& asked = harness.policy_requests();
        return std::find(asked.begin(), asked.end(), uri) != asked.end();
    });
}

// Each attempt to leave is asked about, unless WebKit stops it first. Afterwards the view is still
// on the app page with a working bridge. Only a clicked target="_blank" web link reaches the
// opener.
TEST(Navigation, the_view_never_leaves_the_app_origin) {
    WindowHarness harness;
    struct {
        std::string script;
        std::string target;  // the address the attempt asks the shell about; "" when WebKit
                             // itself stops it first (local files, pop-ups without a click)
        bool opened;         // whether it reaches the default browser
    } cases[] = {
        {"location.href = 'https://example.com/';", "https://example.com/", false},
        {"location.href = 'file:///etc/passwd';", "", false},
        {"location.href = 'kelvaro://other/index.html';", "kelvaro://other/index.html", false},
        {"location.href = 'data:text/html,x';", "data:text/html,x", false},
        {"const a = document.createElement('a'); a.href = 'https://example.com/same'; document.body.append(a); a.click();",
         "https://example.com/same", false},
        {"const a = document.createElement('a'); a.href = 'https://example.com/source'; a.target = '_blank';"
         " document.body.append(a); a.click();",
         "https://example.com/source", true},
        {"window.open('https://example.com/popup');", "", false},
        {"const a = document.createElement('a'); a.href = 'mailto:someone@example.com'; a.target = '_blank';"
         " document.body.append(a); a.click();",
         "mailto:someone@example.com", false},
    };
    for (const auto& c : cases) {
        // Counted first, so only openings caused by this case are compared.
        std::size_t opened_before = harness.opener().opened().size();
        // The script's own result is not checked; only the state afterwards counts.
        harness.run(c.script + " return null;");
        if (!c.target.empty()) {
            EXPECT_TRUE(asked_about(harness, c.target)) << c.script;
        }
        // Still the app's own page, and its calls are still answered.
        EXPECT_EQ(harness.value("return location.href;"), "kelvaro://app/index.html") << c.script;
        // Checks the URI WebKit reports as well as the page's own location.href.
        EXPECT_EQ(harness.uri(), "kelvaro://app/index.html") << c.script;
        // The bridge must still answer after the attempt.
        EXPECT_EQ(harness.value("return await window.__kelvaro.invoke('plugin:app|name');"), "Kelvaro") << c.script;
        auto opened = harness.opener().opened();
        if (!c.opened) {
            EXPECT_EQ(opened.size(), opened_before) << c.script;
        } else {
            ASSERT_EQ(opened.size(), opened_before + 1) << c.script;
            // The opener must have received exactly the target address.
            EXPECT_EQ(opened.back(), c.target);
        }
    }
}

// A web link that asks for a new window reaches the browser as the serialisation of the
// address the shell checked, whatever odd form the page wrote it in.
TEST(Navigation, new_window_links_open_the_address_that_was_checked) {
    WindowHarness harness;
    struct {
        std::string href;
        const char* opened;  // nullptr: nothing opens
    } cases[] = {
        {"https://www.kelvaro.ai\\@evil.example/", "https://www.kelvaro.ai/@evil.example/"},
        {"https:\\\\www.kelvaro.ai\\pricing", "https://www.kelvaro.ai/pricing"},
        {"https://evil.example@www.kelvaro.ai/", "https://evil.example@www.kelvaro.ai/"},
        {"https://www.kel\tvaro.ai/pri\ncing", "https://www.kelvaro.ai/pricing"},
        {"https://www%2Ekelvaro%2Eai/", "https://www.kelvaro.ai/"},
        {"HTTPS://WWW.HEYGEN.COM/Pricing", "https://www.heygen.com/Pricing"},
        {"HTTP://Example.COM", "http://example.com/"},
        {"http://2130706433/clip", "http://127.0.0.1/clip"},
        {"http://0177.0.0.1/", "http://127.0.0.1/"},
        {"http://0x7f.1:8080/x", "http://127.0.0.1:8080/x"},
        {"https://example.com/a b", "https://example.com/a%20b"},
        {"mailto:someone@example.com", nullptr},
    };
    // Each odd href goes into a _blank link. The view is asked about the page's serialised a.href,
    // and the opener must get the expected normalised form, or nothing for mailto.
    for (const auto& c : cases) {
        // Quoting the href as JSON makes tabs, newlines and backslashes readable in failure
        // output.
        SCOPED_TRACE(json(c.href).dump());
        std::size_t opened_before = harness.opener().opened().size();
        // The page's own serialisation is what the view asks the shell about.
        auto asked = harness.value("const a = document.createElement('a'); a.href = " + json(c.href).dump() +
                                   "; a.target = '_blank'; document.body.append(a); a.click(); a.remove();"
                                   " return a.href;");
        ASSERT_TRUE(asked.is_string());
        // The address looked for is a.href as the page serialised it, not the raw string the test
        // wrote.
        EXPECT_TRUE(asked_about(harness, asked.get<std::string>()));
        auto opened = harness.opener().opened();
        if (!c.opened) {
            EXPECT_EQ(opened.size(), opened_before);
        } else {
            ASSERT_EQ(opened.size(), opened_before + 1);
            EXPECT_EQ(opened.back(), c.opened);
        }
    }
    // After all cases the view is still on the app page.
    EXPECT_EQ(harness.uri(), "kelvaro://app/index.html");
}

// A page loaded into the view straight from native code, with a foreign base URI, is asked about.
// The view then returns to the app page, and the bridge is present again.
TEST(Navigation, a_foreign_page_loaded_into_the_view_is_refused) {
    WindowHarness harness;
    webkit_web_view_load_html(harness.view(), "<p>foreign</p>", "https://foreign.example/");
    EXPECT_TRUE(asked_about(harness, "https://foreign.example/"));
    // Waits for both an idle view and the app URI, so a load still in progress cannot count.
    EXPECT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(harness.view()) && harness.uri() == "kelvaro://app/index.html"; }))
        << harness.uri();
    EXPECT_EQ(harness.value("return location.href + ' ' + typeof window.__kelvaro;"), "kelvaro://app/index.html object");
}

// The chooser GTK shows when no desktop portal is there; the test answers it like a user.
GtkFileChooser* wait_for_chooser() {
    // Scans GTK's toplevels for a visible file chooser dialog; when several match, the last one in
    // the list wins.
    GtkFileChooser* found = nullptr;
    wait_until([&] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
                found = GTK_FILE_CHOOSER(item->data);
        // g_list_free frees only the list; the windows themselves stay with GTK.
        g_list_free(windows);
        return found != nullptr;
    });
    // Gives nullptr once the 20 s default deadline passes with no dialog shown.
    return found;
}

TEST(Dialogs, open_and_save_answer_paths_or_null) {
    WindowHarness harness;
    // The folder mixes letter cases and a non-matching extension so the filter can be checked.
    auto folder = make_temp_dir("dialog");
    write_file(folder / "clip.MP4", "x");
    write_file(folder / "other.mp4", "y");
    write_file(folder / "notes.txt", "z");

    // The call starts in the page without being awaited; the test then answers the dialog.
    auto start = [&](const std::string& body) {
        // The call is started without being awaited, so run returns while the dialog is still
        // open. The outcome is stored in window.__dialogResult for finished() to read.
        std::string wrapped = "(async () => { try { window.__dialogResult = {ok: true, value: await (async () => { " + body +
                              " })()}; } catch (e) { window.__dialogResult = {ok: false, error: String(e)}; } })(); return null;";
        // The slot is cleared first, so an earlier case's result cannot be read as this one's.
        harness.run("window.__dialogResult = undefined; " + wrapped);
    };
    // Open, single: one path.
    auto finished = [&]() -> json {
        json result;
        wait_until([&] {
            // undefined is mapped to null, so null means "not settled yet". A settled call is
            // always an object, even when the dialog answered null.
            result = harness.value("return window.__dialogResult === undefined ? null : window.__dialogResult;");
            return !result.is_null();
        });
        return result;
    };

    start("return await window.__kelvaro.invoke('plugin:dialog|open', {options: {multiple: false, directory: false,"
          " filters: [{name: 'Videos — MP4', extensions: ['mp4']}]}});");
    GtkFileChooser* chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    // The filter matches extensions in any letter case.
    GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
    ASSERT_NE(filter, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(filter), "Videos — MP4");
    // With only a display name filled in, gtk_file_filter_filter tests the filter's name patterns
    // and nothing else.
    auto matches = [&](const char* name) {
        GtkFileFilterInfo info{};
        info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
        info.display_name = name;
        return gtk_file_filter_filter(filter, &info);
    };
    EXPECT_TRUE(matches("clip.MP4"));
    EXPECT_TRUE(matches("other.mp4"));
    EXPECT_FALSE(matches("notes.txt"));
    // The selection applies asynchronously, so the test waits up to 5 s for it before accepting.
    gtk_file_chooser_select_filename(chooser, (folder / "clip.MP4").c_str());
    wait_until([&] { return gtk_file_chooser_get_filename(chooser) != nullptr; }, std::chrono::seconds(5));
    // The response ends the dialog the way a user's click on accept would.
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(finished(), json({{"ok", true}, {"value", (folder / "clip.MP4").string()}}));

    // Open, cancelled: null.
    start("return await window.__kelvaro.invoke('plugin:dialog|open', {options: {multiple: true}});");
    chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    // Cancelling must resolve the call with null rather than reject it.
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    EXPECT_EQ(finished(), json({{"ok", true}, {"value", nullptr}}));

    // Save: the proposed name, answered with the full path.
    start("return await window.__kelvaro.invoke('plugin:dialog|save', {options: {defaultPath: 'Kelvaro Script.txt',"
          " filters: [{name: 'Text', extensions: ['txt']}]}});");
    chooser = wait_for_chooser();
    ASSERT_NE(chooser, nullptr);
    // g_autofree frees the string at the end of the scope.
    g_autofree char* proposed = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(proposed, "Kelvaro Script.txt");
    // The folder is set and then waited for, so the accepted path is built inside `folder`.
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    wait_until([&] {
        g_autofree char* current = gtk_file_chooser_get_current_folder(chooser);
        return current && folder == current;
    });
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    // Save answers with the chosen folder joined to the proposed name.
    EXPECT_EQ(finished(), json({{"ok", true}, {"value", (folder / "Kelvaro Script.txt").string()}}));
}

// Ctrl with plus, equals, minus or keypad add leaves the zoom at 1.0 and the page's CSS size
// unchanged.
TEST(Window, zoom_shortcuts_do_not_zoom) {
    WindowHarness harness;
    GtkWidget* view = GTK_WIDGET(harness.view());
    for (guint key : {GDK_KEY_plus, GDK_KEY_equal, GDK_KEY_minus, GDK_KEY_KP_Add})
        gtk_test_widget_send_key(view, key, GDK_CONTROL_MASK);
    // A round trip through the page after the keys; WebKitGTK binds no zoom keys, so nothing
    // may have changed.
    harness.value("return null;");
    // The round trip through the page before this check lets the key events be handled first.
    EXPECT_DOUBLE_EQ(webkit_web_view_get_zoom_level(harness.view()), 1.0);
    EXPECT_EQ(harness.value("return [devicePixelRatio, innerWidth];"), json::parse("[1,1280]"));
}

}  // namespace
}  // namespace kelvaro::test
