// Test seams of the window. The shipped program leaves them empty (a plain web view, the
// desktop's file chooser); only the test build's window program sets them, so that a test can
// drive the real window from outside and answer its file dialogs with paths it chose.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "util/result.h"

// Opaque here; only .cpp files see WebKit.
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitWebsitePolicies WebKitWebsitePolicies;

namespace kelvaro::shell {

// What the window's web view is built from; a view maker hands each to the new view.
struct ViewParts {
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitSettings* settings = nullptr;
    WebKitWebsitePolicies* policies = nullptr;
};

struct ShellSeams {
    // Builds the web view (a floating reference) in place of the plain one. Called once, right
    // after the web context exists and before the main loop runs.
    std::function<WebKitWebView*(const ViewParts&)> make_view;
    // Answers the open and save dialogs in place of the chooser, once the dialog's options have
    // been read: the JSON text the dialog answers with (a path, a list of paths, or null), or an
    // error text.
    std::function<Result<std::string>(bool save)> answer_dialog;
    // Turns on WebKit's mock camera and microphone (a generated picture and tone) and answers
    // the capture prompt in place of the user: true allows. `video` is whether the camera is
    // asked for too.
    std::function<bool(bool video)> answer_capture;
};

}  // namespace kelvaro::shell
