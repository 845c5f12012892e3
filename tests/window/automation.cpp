/*
 * Gives the test build a web view that WebKitWebDriver can drive. make_automated_view allows
 * automation on the shared context, builds the view marked as automation-controlled, and connects
 * two signals. When a session starts, on_automation_started reports the name and the parsed build
 * version, then answers every request for a view with this same view. When the session closes the
 * view, the whole window is destroyed.
 */
#include "window/automation.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "config/build_constants.h"

namespace kelvaro::test {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
    unsigned major = 0, minor = 0, micro = 0;
    // A part that does not parse stays 0, so "1.2" gives 1, 2, 0.
    std::sscanf(config::kVersion, "%u.%u.%u", &major, &minor, &micro);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Kelvaro");
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // Every create-web-view request gets the one existing view, so the session never opens a
    // second window.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

// Deleting the session closes the view; the window goes with it and the program ends the way
// it does when the user closes the window.
void on_close(WebKitWebView* view, gpointer) { gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view))); }

}  // namespace

WebKitWebView* make_automated_view(const shell::ViewParts& parts) {
    webkit_web_context_set_automation_allowed(parts.context, TRUE);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", parts.context,
                                              "user-content-manager", parts.content, "settings", parts.settings,
                                              "website-policies", parts.policies, "is-controlled-by-automation", TRUE,
                                              nullptr));
    g_signal_connect(parts.context, "automation-started", G_CALLBACK(on_automation_started), view);
    g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
    return view;
}

}  // namespace kelvaro::test
