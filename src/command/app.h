// The application handle: what a command may use of the running program. The window and
// kelvaro-ipc each build one from the Linux layers; tests build one from fakes. It is shared
// by reference between threads; everything it points at is thread-safe.
#pragma once

#include <string>

#include "platform/event_sink.h"
#include "platform/opener.h"
#include "platform/page_window.h"
#include "platform/paths.h"
#include "platform/secret_store.h"
#include "util/task_pool.h"

namespace kelvaro {

struct App {
    const platform::Paths& paths;
    platform::Opener& opener;
    platform::SecretStore& secrets;
    platform::EventSink& events;
    // The service's API base URL: the build constant in the shipped program.
    std::string api_base_url;
    // Asynchronous commands run on tasks; blocking work (files, exports, media) on blocking.
    TaskPool& tasks;
    TaskPool& blocking;
    // The window whose page calls the plugin commands; none in kelvaro-ipc and most tests.
    platform::PageWindow* window = nullptr;
};

}  // namespace kelvaro
