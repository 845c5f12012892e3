// The baseline: a bare WebKitGTK window with the same page and a script message handler with
// reply that answers directly, with no permission check, key, dispatcher or slicing.
// Usage: bench-bare-window startup|bridge
#include <brotli/decode.h>

#include <cstring>
#include <string>
#include <thread>

#include "bench_common.h"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    // The table is fetched on every request, and the lookup is a linear scan by key.
    auto table = bench::bench_frontend();
    for (const auto& file : table.files) {
        if (file.key != path) continue;
        auto* bytes = static_cast<char*>(g_malloc(file.decoded_size));
        // size goes in as the buffer's capacity and comes back as the number of bytes actually
        // decoded, which is what the stream and the finish call then report.
        size_t size = file.decoded_size;
        BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size, reinterpret_cast<uint8_t*>(bytes));
        GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
        webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size),
                                         path.ends_with(".js") ? "text/javascript" : "text/html");
        // Drops this function's own reference to the stream once it has been handed to the
        // request.
        g_object_unref(stream);
        return;
    }
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Parses the envelope text as JSON in the page's JS context and returns the resulting value as the
// message's reply.
void answer(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& envelope) {
    JSCValue* value = jsc_value_new_from_json(context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// Carries a "data" reply to the worker thread and back. It holds an added reference to the reply
// and to the JS context so both outlive on_message's return, plus the envelope the worker fills
// in. The main-thread callback drops both references and deletes it.
struct Pending {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    std::string envelope;
};

// Dispatches on the message's "cmd" string and answers with an envelope {"ok":true,"value":...};
// unknown commands get {"ok":false,"error":"unknown"}. Every branch except "data" answers before
// returning. Returning TRUE marks the reply as handled, which lets "data" answer later from the
// main loop.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    JSCContext* context = jsc_value_get_context(message);
    JSCValue* cmd_value = jsc_value_object_get_property(message, "cmd");
    char* cmd_text = jsc_value_to_string(cmd_value);
    std::string cmd = cmd_text;
    g_free(cmd_text);
    g_object_unref(cmd_value);
    JSCValue* args = jsc_value_object_get_property(message, "args");
    if (cmd == "ping") {
        bench::ping_arrived();
        // Echoes the arguments back unchanged: they are serialized to JSON and spliced in as
        // "value", so args {"n":3} yield {"ok":true,"value":{"n":3}}.
        char* json = jsc_value_to_json(args, 0);
        answer(reply, context, std::string("{\"ok\":true,\"value\":") + json + "}");
        g_free(json);
    } else if (cmd == "ping_start") {
        bench::ping_start();
        answer(reply, context, "{\"ok\":true,\"value\":null}");
    } else if (cmd == "ping_stats") {
        // ping_stats already returns JSON text, or "null" when fewer than two pings arrived, so it
        // is spliced in without quoting.
        answer(reply, context, "{\"ok\":true,\"value\":" + bench::ping_stats() + "}");
    } else if (cmd == "stall_start") {
        bench::stall_meter_start();
        answer(reply, context, "{\"ok\":true,\"value\":null}");
    } else if (cmd == "stall_stop") {
        answer(reply, context, "{\"ok\":true,\"value\":" + std::to_string(bench::stall_meter_stop()) + "}");
    } else if (cmd == "data") {
        JSCValue* size_value = jsc_value_object_get_property(args, "size");
        // The size arrives as a JS number and is truncated, so 16.7 becomes 16.
        std::size_t size = static_cast<std::size_t>(jsc_value_to_double(size_value));
        g_object_unref(size_value);
        // Made on a worker, answered on the main thread, like the shell's async commands.
        auto* pending = new Pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)), {}};
        // The worker builds `size` 'A' characters after a base64 data URL prefix. For example,
        // size 3 gives the value "data:application/octet-stream;base64,AAA".
        std::thread([pending, size] {
            std::string envelope = "{\"ok\":true,\"value\":\"data:application/octet-stream;base64,";
            envelope.append(size, 'A');
            envelope += "\"}";
            pending->envelope = std::move(envelope);
            // With a null context this targets the default main context. Called from a worker that
            // does not own that context, the callback is queued and later runs on the main thread,
            // where the reply and JS context may be used. It answers first, then drops both
            // references, then frees the Pending.
            g_main_context_invoke(nullptr, [](gpointer data) -> gboolean {
                auto* p = static_cast<Pending*>(data);
                answer(p->reply, p->context, p->envelope);
                webkit_script_message_reply_unref(p->reply);
                g_object_unref(p->context);
                delete p;
                return G_SOURCE_REMOVE;
            }, pending);
        }).detach();
    } else {
        answer(reply, context, "{\"ok\":false,\"error\":\"unknown\"}");
    }
    // args is released after every branch; the "data" branch has already copied size out of it.
    g_object_unref(args);
    return TRUE;
}

}  // namespace

// mode defaults to "bridge", and any value other than "startup" takes the benchmark path in
// finish_when_loaded. The stall meter's timer is installed before the main loop starts, but it
// records gaps only after a stall_start message arms it.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "bridge";
    gtk_init(nullptr, nullptr);
    bench::stall_meter_install();
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
    // The "::bench" detail limits the signal to messages for the handler named "bench" registered
    // just above.
    g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), view);
    bench::finish_when_loaded(WEBKIT_WEB_VIEW(view), mode);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://app/index.html");
    gtk_widget_show_all(window);
    gtk_main();
}
