/*
 * Decides WebKit permission requests for one view: device-info and getUserMedia requests go
 * through the pure deciders at the top, and every other kind is denied. A request the deciders
 * leave open is put to the test seam when one is set, else to a modal dialog whose response
 * settles it later. Only an allowed answer widens the shared CaptureGrants, so later requests for
 * the same devices pass without asking. handle_capture_permission connects all of this to the
 * view's permission-request signal.
 */
#include "platform/shell/capture_permission.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/shell/shell.h"

namespace kelvaro::shell {

CaptureAnswer decide_capture(const CaptureAsk& ask, const CaptureGrants& grants, bool own_page) {
    // A screen-sharing request, or one asking for neither device, is refused outright, even on the
    // app's own page.
    if (!own_page || ask.display || (!ask.audio && !ask.video)) return CaptureAnswer::deny;
    // Each requested kind must already be granted. With only audio granted, an audio-and-video ask
    // goes to the user, while an audio-only ask is allowed at once.
    bool granted = (!ask.audio || grants.audio) && (!ask.video || grants.video);
    return granted ? CaptureAnswer::allow : CaptureAnswer::ask;
}

CaptureAnswer decide_device_info(const CaptureGrants& grants, bool own_page) {
    // Device labels follow any earlier grant, audio or video.
    return own_page && (grants.audio || grants.video) ? CaptureAnswer::allow : CaptureAnswer::deny;
}

void remember_grant(CaptureGrants& grants, const CaptureAsk& ask) {
    // Grants only grow during the run; nothing here takes one back.
    grants.audio = grants.audio || ask.audio;
    grants.video = grants.video || ask.video;
}

std::string capture_question(const CaptureAsk& ask) {
    if (ask.video && ask.audio) return "Allow Kelvaro to use your camera and microphone?";
    if (ask.video) return "Allow Kelvaro to use your camera?";
    return "Allow Kelvaro to use your microphone?";
}

namespace {

constexpr const char* kRequestKey = "kelvaro-capture-request";
constexpr const char* kAskKey = "kelvaro-capture-ask";

// A view with no URI yet counts as not showing the app's page.
bool shows_own_page(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    return uri && std::string_view(uri).starts_with(app_origin_prefix());
}

void settle(WebKitPermissionRequest* request, CapturePermission* permission, const CaptureAsk& ask, bool allowed) {
    if (!allowed) {
        webkit_permission_request_deny(request);
        return;
    }
    remember_grant(permission->grants, ask);
    webkit_permission_request_allow(request);
}

void on_prompt_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* permission = static_cast<CapturePermission*>(data);
    auto* request = static_cast<WebKitPermissionRequest*>(g_object_get_data(G_OBJECT(dialog), kRequestKey));
    auto* ask = static_cast<CaptureAsk*>(g_object_get_data(G_OBJECT(dialog), kAskKey));
    // Any response other than Allow denies, including Escape or closing the dialog through the
    // window manager.
    if (request && ask) settle(request, permission, *ask, response == GTK_RESPONSE_ACCEPT);
    // Destroying the dialog drops its reference to the request, which is settled by now.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void ask_user(WebKitWebView* view, WebKitPermissionRequest* request, CapturePermission* permission,
              const CaptureAsk& ask) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // Without a toplevel window, the dialog is shown unparented.
    GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    std::string question = capture_question(ask);
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             "You can allow it again whenever a recording asks.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Deny", GTK_RESPONSE_REJECT, "Allow", GTK_RESPONSE_ACCEPT, nullptr);
    // Enter on its own never grants access.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
    // A dialog destroyed unanswered (its window closed) drops the request, and WebKit denies a
    // request that is dropped undecided.
    g_object_set_data_full(G_OBJECT(dialog), kRequestKey, g_object_ref(request), g_object_unref);
    // The dialog keeps its own copy of the ask, because the caller's copy lives only for the
    // signal handler; the copy is deleted with the dialog.
    g_object_set_data_full(G_OBJECT(dialog), kAskKey, new CaptureAsk(ask),
                           [](gpointer value) { delete static_cast<CaptureAsk*>(value); });
    // The permission struct is passed unowned, so it must outlive the view and any dialog still
    // open.
    g_signal_connect(dialog, "response", G_CALLBACK(on_prompt_response), permission);
    gtk_widget_show_all(dialog);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto* permission = static_cast<CapturePermission*>(data);
    bool own_page = shows_own_page(view);
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        if (decide_device_info(permission->grants, own_page) == CaptureAnswer::allow)
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        // Returning TRUE tells WebKit the request is handled here, so its default handling never
        // runs.
        return TRUE;
    }
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        // Notifications, geolocation, pointer lock and the rest: the page asks for none of them.
        webkit_permission_request_deny(request);
        return TRUE;
    }
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    CaptureAsk ask{webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                   webkit_user_media_permission_is_for_video_device(media) != FALSE,
                   webkit_user_media_permission_is_for_display_device(media) != FALSE};
    switch (decide_capture(ask, permission->grants, own_page)) {
        case CaptureAnswer::allow: webkit_permission_request_allow(request); break;
        case CaptureAnswer::deny: webkit_permission_request_deny(request); break;
        case CaptureAnswer::ask:
            // The seam answers at once, so the request is settled before this handler returns.
            if (permission->answer)
                settle(request, permission, ask, permission->answer(ask));
            else
                ask_user(view, request, permission, ask);
            break;
    }
    return TRUE;
}

}  // namespace

void handle_capture_permission(WebKitWebView* view, CapturePermission* permission) {
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), permission);
}

}  // namespace kelvaro::shell
