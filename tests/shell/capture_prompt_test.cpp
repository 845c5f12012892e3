// The window's own capture prompt, answered as the user would: WebKit's mock devices stand in
// for a camera and a microphone, and the test presses the dialog's buttons.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/window_harness.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// The plain view, with mock devices on and nobody answering for the user.
shell::ShellSeams mock_devices() {
    shell::ShellSeams seams;
    seams.make_view = [](const shell::ViewParts& parts) {
        webkit_settings_set_enable_mock_capture_devices(parts.settings, TRUE);
        return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", parts.context, "user-content-manager",
                                            parts.content, "settings", parts.settings, "website-policies",
                                            parts.policies, nullptr));
    };
    return seams;
}

GtkMessageDialog* open_prompt() {
    GtkMessageDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_MESSAGE_DIALOG(item->data);
    }
    g_list_free(windows);
    return found;
}

std::string question_of(GtkMessageDialog* dialog) {
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    std::string question = text ? text : "";
    g_free(text);
    return question;
}

// Starts a capture in the page; its outcome is read later with `outcome`.
void start_capture(WindowHarness& window, const std::string& constraints) {
    window.value("window.__capture = navigator.mediaDevices.getUserMedia(" + constraints +
                 ").then((stream) => { const kinds = stream.getTracks().map((t) => t.kind).sort().join(' ');"
                 " stream.getTracks().forEach((t) => t.stop()); return kinds; }, (error) => error.name); return null;");
}

json outcome(WindowHarness& window) { return window.value("return await window.__capture;"); }

TEST(CapturePrompt, allow_grants_for_the_run_and_deny_is_asked_again) {
    WindowHarness window(mock_devices());

    start_capture(window, "{audio: true}");
    GtkMessageDialog* prompt = nullptr;
    ASSERT_TRUE(wait_until([&] { return (prompt = open_prompt()) != nullptr; }));
    EXPECT_EQ(question_of(prompt), "Allow Kelvaro to use your microphone?");
    gtk_dialog_response(GTK_DIALOG(prompt), GTK_RESPONSE_REJECT);
    EXPECT_EQ(outcome(window), "NotAllowedError");

    // Refused before: asked again, and this time allowed.
    start_capture(window, "{audio: true, video: true}");
    ASSERT_TRUE(wait_until([&] { return (prompt = open_prompt()) != nullptr; }));
    EXPECT_EQ(question_of(prompt), "Allow Kelvaro to use your camera and microphone?");
    gtk_dialog_response(GTK_DIALOG(prompt), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(outcome(window), "audio video");

    // Granted for the run: no prompt, and the devices carry their labels.
    start_capture(window, "{audio: true}");
    EXPECT_EQ(outcome(window), "audio");
    EXPECT_EQ(open_prompt(), nullptr);
    EXPECT_EQ(window.value("return (await navigator.mediaDevices.enumerateDevices()).every((d) => d.label !== '');"), true);
}

}  // namespace
}  // namespace kelvaro::test
