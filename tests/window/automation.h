// The test build's automation layer: puts the window's web view under a WebDriver session, so
// WebKitWebDriver (which starts this program with --automation) can script the real window.
// Never linked into the shipped program: automation lets another local process drive the window.
// Main thread only.
#pragma once

#include "platform/shell/seams.h"

namespace kelvaro::test {

// A view maker for ShellSeams::make_view: allows automation on the context, answers the
// session's request for a view with this one view, and ends the program when the session
// closes the view, as when the user closes the window.
WebKitWebView* make_automated_view(const shell::ViewParts& parts);

}  // namespace kelvaro::test
