// Events of a command run from the terminal: each goes to standard error as
// "event NAME JSON" on one line. Thread-safe.
#pragma once

#include <mutex>

#include "platform/event_sink.h"

namespace kelvaro {

class StderrEventSink final : public platform::EventSink {
public:
    void emit(std::string_view name, std::string payload_json) override;

private:
    std::mutex mutex_;
};

}  // namespace kelvaro
