// The one-shot way back to a caller. A Reply answers exactly once: the first resolve or reject
// wins, and a Reply destroyed unanswered (a handler that threw or dropped it) rejects the call,
// so no page promise is left waiting. Move-only; owned by one thread at a time.
#pragma once

#include <functional>
#include <string>

#include "util/result.h"

namespace kelvaro {

struct Answer {
    bool ok = false;
    // ok: the answer value as compact JSON text; otherwise the error text itself.
    std::string text;
};

class Reply {
public:
    using Sink = std::function<void(Answer)>;

    Reply() = default;
    explicit Reply(Sink sink) : sink_(std::move(sink)) {}
    Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    void resolve(std::string compact_json);
    void reject(std::string text);
    // A command's outcome: its answer's JSON text, or its error text.
    void answer(Result<std::string> outcome);
    bool pending() const { return static_cast<bool>(sink_); }

private:
    void send(Answer answer);
    Sink sink_;
};

// The text of a call whose handler ended without answering.
inline constexpr const char* kUnansweredText = "The command ended without an answer.";

}  // namespace kelvaro
