// Handing work to the UI thread (the thread that runs the default GLib main context). Include
// from .cpp files of src/platform only.
#pragma once

#include <glib.h>

#include <functional>

namespace kelvaro::platform {

// Runs `job` on the UI thread: always queued on the default main context, never run in place
// (g_main_context_invoke would run it on the calling thread while no loop owns the context).
inline void on_ui_thread(std::function<void()> job) {
    auto* task = new std::function<void()>(std::move(job));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kelvaro::platform
