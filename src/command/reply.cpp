#include "command/reply.h"

namespace kelvaro {

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        if (sink_) send({false, kUnansweredText});
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

Reply::~Reply() {
    if (sink_) send({false, kUnansweredText});
}

void Reply::send(Answer answer) {
    auto sink = std::exchange(sink_, nullptr);
    if (!sink) return;
    try {
        sink(std::move(answer));
    } catch (...) {
        // The sink belongs to the caller's channel; a failure there has nobody left to tell.
    }
}

void Reply::resolve(std::string compact_json) { send({true, std::move(compact_json)}); }

void Reply::reject(std::string text) { send({false, std::move(text)}); }

void Reply::answer(Result<std::string> outcome) {
    if (outcome)
        resolve(std::move(outcome).value());
    else
        reject(outcome.error());
}

}  // namespace kelvaro
