// The page's only door to the native side: the "kelvaro" script message handler with reply.
// A call {cmd, args, key} is accepted only while the view shows the app's own page and only
// with this start's key; accepted calls go to the call handler, which checks them against the
// permission set. Every accepted or refused call is answered exactly once, with an
// envelope {ok, json} | {ok, parts, id} | {ok: false, error} (see bridge.js).
// Main thread only, except the reply sinks, which any thread may run.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shell/shell.h"

typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace kelvaro::shell {

// Answers longer than this travel in slices that the page fetches one by one: handing a long
// text to the page blocks the main thread, so a whole answer stays short and a sliced one
// costs at most one slice per main-loop turn.
inline constexpr std::size_t kSliceThreshold = 24u << 20;
inline constexpr std::size_t kSliceSize = 8u << 20;

struct SliceStore;
struct ContextClock;

class Bridge final : public platform::PageWindow {
public:
    Bridge(const ShellSetup& setup, std::string window_label);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Registers the handler and the document-start script on the view's content manager.
    void attach(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content);
    // A new page was committed: slices and event subscriptions of the old page are dropped.
    void page_changed();

    // Events (main thread).
    bool listening(std::string_view event) const;
    void deliver(const std::string& script);

    // The bridge script with this start's key in place.
    std::string page_script() const;

    // The message handler (main thread).
    void on_message(JSCValue* message, WebKitScriptMessageReply* reply);

    // The plugin commands' window (main thread).
    std::string title() const override;
    void listen(const std::string& event) override;
    void unlisten(const std::string& event) override;
    void choose_file(platform::FileDialogRequest request, std::function<void(ChosenPaths)> done) override;

    const ShellSetup& setup() const { return setup_; }
    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }

private:
    bool shows_own_page() const;

    ShellSetup setup_;
    std::string label_;
    std::string key_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::shared_ptr<SliceStore> slices_;
    std::shared_ptr<ContextClock> clock_;
    std::map<std::string, int, std::less<>> listeners_;
};

// The page-side script (bridge.js) as built into the program; "__KELVARO_KEY__" marks the key.
std::string_view bridge_script_source();

// What a call is answered with, made by whoever answers (off the main thread for async
// commands); the main thread only turns it into the page's envelope object.
struct Envelope {
    enum class Kind { value, error, parts };
    Kind kind = Kind::error;
    // value: the answer's JSON text; error: the error text itself.
    std::string text;
    // parts: how many slices wait in the store under id.
    std::size_t parts = 0;
    std::string id;
};

// An answer's envelope; a long answer is sliced into the store.
Envelope make_envelope(bool ok, std::string text, SliceStore& store);
std::shared_ptr<SliceStore> make_slice_store();
// One slice (a JSON string), taken out of the store; empty when there is none.
std::string take_slice(SliceStore& store, std::string_view id, std::size_t index);

}  // namespace kelvaro::shell
