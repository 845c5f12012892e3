#include "platform/shell/bridge.h"

#include <webkit2/webkit2.h>

#include <mutex>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "platform/glib/owned.h"
#include "platform/shell/shell_scripts.h"

#include "util/crypto/random.h"
#include "util/crypto/sha256.h"
#include "util/json/write.h"

namespace kelvaro::shell {

struct SliceStore {
    std::mutex mutex;
    std::uint64_t next_id = 1;
    std::map<std::string, std::vector<std::string>, std::less<>> parts;
};

namespace {

constexpr std::string_view kPartCommand = "__kelvaro_part";
constexpr std::string_view kKeyMarker = "__KELVARO_KEY__";

std::string random_key() {
    unsigned char bytes[32];
    crypto::random_bytes(bytes, sizeof bytes);
    return crypto::to_hex(bytes, sizeof bytes);
}

// Constant time, so the key cannot be guessed byte by byte from answer timings.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string not_allowed_text(std::string_view name) { return "Command " + std::string(name) + " not allowed"; }

using Value = glib::Object<JSCValue>;
using ReplyRef = glib::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref>;

// WebKit turns a reply value into the page's value only in its one shared JavaScript context,
// the one each message arrives in; after 10 s without use it drops that context and makes a new
// one. A value built in a dropped context corrupts WebKit's heap (the program aborted with a
// memory-allocator panic when a minutes-long preparation answered). So the context is used only
// while it is known to be current: seen less than kContextFresh ago (WebKit keeps it at least
// 10 s after any use); otherwise an empty page evaluation first hands over the current one.
constexpr gint64 kContextFreshUs = 5 * G_USEC_PER_SEC;

}  // namespace

// The shared context as last seen, and the view that can hand over the current one. Owned by
// the bridge; main thread only.
struct ContextClock {
    JSCContext* context = nullptr;  // one reference
    gint64 seen_at = 0;
    WebKitWebView* view = nullptr;

    ~ContextClock() {
        if (context) g_object_unref(context);
    }
    void seen(JSCContext* current) {
        g_object_ref(current);
        if (context) g_object_unref(context);
        context = current;
        seen_at = g_get_monotonic_time();
    }
    JSCContext* fresh() const { return context && g_get_monotonic_time() - seen_at < kContextFreshUs ? context : nullptr; }
};

namespace {

constexpr const char* kGoneText = "The page that asked has gone.";

// The WebKit reply of one call. Touched on the main thread only: answered (and released) by
// complete_on_main, never by whichever thread drops the last copy of the answer callback.
struct ReplyTarget {
    WebKitScriptMessageReply* reply = nullptr;
    std::weak_ptr<ContextClock> clock;
};

struct Completion {
    std::shared_ptr<ReplyTarget> target;
    Envelope envelope;
};

void set(JSCValue* object, const char* name, Value value) {
    jsc_value_object_set_property(object, name, value.get());
}

// The envelope object {ok, json} | {ok, parts, id} | {ok: false, error}. The answer's JSON
// text goes over as one string and the page parses it: building the value here and handing
// WebKit an object graph to copy into the page cost far more, on this thread, than the
// page's own JSON.parse (a 200-video library answer: hundreds of milliseconds against a few).
Value envelope_value(JSCContext* context, const Envelope& envelope) {
    Value object(jsc_value_new_object(context, nullptr, nullptr));
    bool ok = envelope.kind != Envelope::Kind::error;
    set(object.get(), "ok", Value(jsc_value_new_boolean(context, ok)));
    if (envelope.kind == Envelope::Kind::value) {
        glib::Owned<GBytes, g_bytes_unref> bytes(g_bytes_new_static(envelope.text.data(), envelope.text.size()));
        set(object.get(), "json", Value(jsc_value_new_string_from_bytes(context, bytes.get())));
    } else if (!ok) {
        set(object.get(), "error", Value(jsc_value_new_string(context, envelope.text.c_str())));
    } else {
        set(object.get(), "parts", Value(jsc_value_new_number(context, static_cast<double>(envelope.parts))));
        set(object.get(), "id", Value(jsc_value_new_string(context, envelope.id.c_str())));
    }
    return object;
}

// Answers in `context`, which must be WebKit's current shared context; with none, the page
// that asked is gone and the call is closed with the text alone.
void answer_in(ReplyTarget& target, const Envelope& envelope, JSCContext* context) {
    ReplyRef reply(std::exchange(target.reply, nullptr));
    if (!reply) return;
    if (!context) {
        webkit_script_message_reply_return_error_message(reply.get(), kGoneText);
        return;
    }
    Value value = envelope_value(context, envelope);
    webkit_script_message_reply_return_value(reply.get(), value.get());
}

void on_current_context(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
    Value value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
    auto clock = completion->target->clock.lock();
    JSCContext* context = value && clock ? jsc_value_get_context(value.get()) : nullptr;
    if (context) clock->seen(context);
    answer_in(*completion->target, completion->envelope, context);
}

gboolean complete_on_main(gpointer data) {
    std::unique_ptr<Completion> completion(static_cast<Completion*>(data));
    ReplyTarget& target = *completion->target;
    if (!target.reply) return G_SOURCE_REMOVE;
    auto clock = target.clock.lock();
    if (!clock || !clock->view) {
        answer_in(target, completion->envelope, nullptr);
    } else if (JSCContext* context = clock->fresh()) {
        answer_in(target, completion->envelope, context);
    } else {
        webkit_web_view_evaluate_javascript(clock->view, "0", -1, nullptr, nullptr, nullptr, on_current_context,
                                            completion.release());
    }
    return G_SOURCE_REMOVE;
}

void post_completion(std::shared_ptr<ReplyTarget> target, Envelope envelope) {
    auto* completion = new Completion{std::move(target), std::move(envelope)};
    // Runs at once when called on the main thread (sync commands), else on the next turn of
    // the main loop. complete_on_main takes the completion over.
    g_main_context_invoke(nullptr, complete_on_main, completion);
}

std::string property_text(JSCValue* object, const char* name) {
    Value value(jsc_value_object_get_property(object, name));
    std::string out;
    if (value && jsc_value_is_string(value.get())) {
        glib::Text text(jsc_value_to_string(value.get()));
        out = text ? text.get() : "";
    }
    return out;
}

}  // namespace

std::shared_ptr<SliceStore> make_slice_store() { return std::make_shared<SliceStore>(); }

Envelope make_envelope(bool ok, std::string text, SliceStore& store) {
    if (!ok) return {Envelope::Kind::error, std::move(text), 0, {}};
    if (text.size() <= kSliceThreshold) return {Envelope::Kind::value, std::move(text), 0, {}};
    // Slices end on UTF-8 character boundaries, so each is valid text on its own. Each is
    // stored as a JSON string; its request answers it as its value.
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = std::min(pos + kSliceSize, text.size());
        while (end < text.size() && end > pos && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        std::string part;
        part.reserve(end - pos + 16);
        json::append_string(part, std::string_view(text).substr(pos, end - pos));
        parts.push_back(std::move(part));
        pos = end;
    }
    Envelope head{Envelope::Kind::parts, {}, parts.size(), {}};
    std::lock_guard lock(store.mutex);
    head.id = std::to_string(store.next_id++);
    store.parts.emplace(head.id, std::move(parts));
    return head;
}

std::string take_slice(SliceStore& store, std::string_view id, std::size_t index) {
    std::lock_guard lock(store.mutex);
    auto it = store.parts.find(id);
    if (it == store.parts.end() || index >= it->second.size()) return {};
    std::string part = std::move(it->second[index]);
    // The page fetches the slices in order; after the last one nothing is kept.
    if (index + 1 == it->second.size()) store.parts.erase(it);
    return part;
}

Bridge::Bridge(const ShellSetup& setup, std::string window_label)
    : setup_(setup),
      label_(std::move(window_label)),
      key_(random_key()),
      slices_(make_slice_store()),
      clock_(std::make_shared<ContextClock>()) {}

Bridge::~Bridge() = default;

std::string_view bridge_script_source() { return embedded_bytes(shell_scripts(), "bridge.js"); }

std::string Bridge::page_script() const {
    std::string script(bridge_script_source());
    auto at = script.find(kKeyMarker);
    if (at != std::string::npos) script.replace(at, kKeyMarker.size(), key_);
    return script;
}

namespace {

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    static_cast<Bridge*>(data)->on_message(message, reply);
    return TRUE;
}

}  // namespace

void Bridge::attach(GtkWindow* window, WebKitWebView* view, WebKitUserContentManager* content) {
    window_ = window;
    view_ = view;
    clock_->view = view;
    if (!content) return;
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "kelvaro", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::kelvaro", G_CALLBACK(on_script_message), this);
    std::string origin_pattern = app_origin_prefix() + "*";
    const char* allow[] = {origin_pattern.c_str(), nullptr};
    std::string source = page_script();
    // The top frame of the app's own pages only; frames never see the key.
    glib::Owned<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow,
        nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

void Bridge::page_changed() {
    listeners_.clear();
    std::lock_guard lock(slices_->mutex);
    slices_->parts.clear();
}

bool Bridge::shows_own_page() const {
    if (!view_) return false;
    const char* uri = webkit_web_view_get_uri(view_);
    return uri && std::string_view(uri).starts_with(app_origin_prefix());
}

std::string Bridge::title() const {
    const char* title = window_ ? gtk_window_get_title(window_) : nullptr;
    return title ? title : "";
}

void Bridge::listen(const std::string& event) { ++listeners_[event]; }

void Bridge::unlisten(const std::string& event) {
    auto it = listeners_.find(event);
    if (it != listeners_.end() && --it->second <= 0) listeners_.erase(it);
}

bool Bridge::listening(std::string_view event) const {
    auto it = listeners_.find(event);
    return it != listeners_.end() && it->second > 0;
}

void Bridge::deliver(const std::string& script) {
    if (!shows_own_page()) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void Bridge::on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    auto target = std::make_shared<ReplyTarget>();
    target->reply = webkit_script_message_reply_ref(reply);
    target->clock = clock_;
    // The message was just read in WebKit's current context: a prompt answer is built in it.
    clock_->seen(jsc_value_get_context(message));

    // The answer's envelope is made by whoever answers (a worker for async commands), so
    // the main thread only hands finished JSON text to the page.
    std::weak_ptr<SliceStore> slices = slices_;
    PageCall call;
    call.window_label = label_;
    call.answer = [target, slices](bool ok, std::string text) {
        Envelope envelope;
        if (auto store = slices.lock())
            envelope = make_envelope(ok, std::move(text), *store);
        else
            envelope = {Envelope::Kind::error, "The page that asked has gone.", 0, {}};
        post_completion(target, std::move(envelope));
    };

    if (!jsc_value_is_object(message)) {
        call.answer(false, "The call is not a command message.");
        return;
    }
    call.name = property_text(message, "cmd");
    std::string key = property_text(message, "key");
    // Nothing runs for a page that is not the app's own or a caller without this start's key.
    if (!shows_own_page() || !same_key(key, key_)) {
        call.answer(false, not_allowed_text(call.name));
        return;
    }

    if (call.name == kPartCommand) {
        Value args(jsc_value_object_get_property(message, "args"));
        std::string id = args ? property_text(args.get(), "id") : "";
        std::size_t index = 0;
        if (args) {
            Value index_value(jsc_value_object_get_property(args.get(), "index"));
            if (index_value && jsc_value_is_number(index_value.get())) {
                double number = jsc_value_to_double(index_value.get());
                index = number >= 0 ? static_cast<std::size_t>(number) : SIZE_MAX;
            }
        }
        std::string part = take_slice(*slices_, id, index);
        if (part.empty())
            call.answer(false, "The answer was lost.");
        else
            call.answer(true, std::move(part));
        return;
    }

    if (Value args(jsc_value_object_get_property(message, "args")); args && !jsc_value_is_undefined(args.get())) {
        glib::Text text(jsc_value_to_json(args.get(), 0));
        // Kept as text: the handler reads it strictly, before any value is built.
        call.args_json = text ? text.get() : "";
        call.has_args = true;
    }

    // The handler answers every call it takes, also one it cannot run.
    if (setup_.handler)
        setup_.handler(std::move(call));
    else
        call.answer(false, "Command " + call.name + " not found");
}

}  // namespace kelvaro::shell
