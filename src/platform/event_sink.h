// Native-to-page events ("capcut-local-progress"). emit() may be called from any thread; the
// window implementation posts to the main loop and never waits for the page.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::platform {

class EventSink {
public:
    virtual ~EventSink() = default;
    // payload_json is compact JSON text.
    virtual void emit(std::string_view name, std::string payload_json) = 0;
};

}  // namespace kelvaro::platform
