// The window's camera and microphone permission. WebKitGTK has no prompt of its own, so the
// window asks the user in a dialog of its own: a getUserMedia request is granted only when the
// user chooses "Allow", otherwise denied (the page sees NotAllowedError). A grant lasts until
// the program closes; a refusal is not remembered, so the next attempt asks again. Device
// labels (device-info requests) are given only after a grant. Only the app's own page may ask.
// Main thread only.
#pragma once

#include <functional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace kelvaro::shell {

// What one request asks for.
struct CaptureAsk {
    bool audio = false;
    bool video = false;
    // Screen sharing: never granted, the page has no use for it.
    bool display = false;
};

// What the user has allowed during this run.
struct CaptureGrants {
    bool audio = false;
    bool video = false;
};

enum class CaptureAnswer { allow, deny, ask };

// Whether a capture request is answered at once or put to the user.
CaptureAnswer decide_capture(const CaptureAsk& ask, const CaptureGrants& grants, bool own_page);
// Whether the page may read device labels.
CaptureAnswer decide_device_info(const CaptureGrants& grants, bool own_page);
void remember_grant(CaptureGrants& grants, const CaptureAsk& ask);
// The dialog's question for a request.
std::string capture_question(const CaptureAsk& ask);

struct CapturePermission {
    CaptureGrants grants;
    // Test seam: answers in place of the dialog (true allows). Empty in the shipped program.
    std::function<bool(const CaptureAsk&)> answer;
};

// Handles the view's permission requests with `permission`, which must outlive the view.
void handle_capture_permission(WebKitWebView* view, CapturePermission* permission);

}  // namespace kelvaro::shell
