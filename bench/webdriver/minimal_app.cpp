// The yardstick for driving Kelvaro's window through WebDriver: a minimal WebKitGTK app of the
// same window size, put under automation by the same layer as the test window, showing a page
// with an e-mail field and a button whose click asks the native side (a script message with
// reply) and shows the answer. Started by WebKitWebDriver with --automation; ends when the
// session closes its view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "window/automation.h"

namespace {

constexpr const char* kPage = R"(<!doctype html><html><head><title>Minimal</title></head><body>
<h1>Welcome back</h1>
<input id="login-email" type="email"><button id="send-code" type="button">Send login code</button>
<p id="login-status"></p>
<script>
document.getElementById('send-code').addEventListener('click', async () => {
  const email = document.getElementById('login-email').value;
  const answer = await window.webkit.messageHandlers.bench.postMessage({ cmd: 'send_login_code', args: { email } });
  document.getElementById('login-status').textContent = answer;
});
</script></body></html>)";

// Answers at once, on the main thread: the native round trip without any work behind it.
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(message), "Code sent. Check your email.");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), nullptr);
    WebKitSettings* settings = webkit_settings_new();
    WebKitWebsitePolicies* policies = webkit_website_policies_new();
    bool automation = argc > 1 && std::string(argv[1]) == "--automation";
    kelvaro::shell::ViewParts parts{context, content, settings, policies};
    GtkWidget* view = automation ? GTK_WIDGET(kelvaro::test::make_automated_view(parts))
                                 : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                           "user-content-manager", content, "settings", settings,
                                                           nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    g_object_unref(policies);
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);
}
