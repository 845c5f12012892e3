#include <glib.h>

#include "platform/shell/bridge.h"
#include "platform/shell/shell.h"
#include "util/json/write.h"

namespace kelvaro::shell {

namespace {

struct Delivery {
    Bridge** bridge;
    std::string name;
    std::string script;
};

}  // namespace

void PageEvents::emit(std::string_view name, std::string payload_json) {
    // The script text is made here, on the emitting thread; the main loop only hands it over.
    std::string script = "window.__kelvaroDeliver(";
    json::append_string(script, name);
    script += ',';
    script += payload_json;
    script += ')';
    auto* delivery = new Delivery{&bridge_, std::string(name), std::move(script)};
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* d = static_cast<Delivery*>(data);
            Bridge* bridge = *d->bridge;
            if (bridge && bridge->listening(d->name)) bridge->deliver(d->script);
            return G_SOURCE_REMOVE;
        },
        delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

}  // namespace kelvaro::shell
