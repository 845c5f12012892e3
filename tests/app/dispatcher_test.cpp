/*
 * Tests `dispatch_in`, which routes a call to the row with its exact name in a sorted table and
 * reports whether it handled it. Sync handlers answer before dispatch returns; async handlers
 * answer later from a task, and a handler that throws still answers "Unexpected error:" with the
 * exception's message. `Answers` gathers replies from any thread under a mutex, and tests that
 * expect async answers wait on it. `Reply` delivers one answer and sends a rejection if it is
 * destroyed unanswered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "command/answer.h"
#include "app/dispatcher.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace kelvaro {
namespace {

// Collects the answers of calls, from any thread.
struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Answer> received;

    // Each reply appends under the mutex and wakes waiters, because async answers arrive from task
    // threads while the test thread may be reading `received`.
    Reply reply() {
        return Reply([this](Answer answer) {
            std::lock_guard lock(mutex);
            received.push_back(std::move(answer));
            changed.notify_all();
        });
    }
    // Waits up to ten seconds for at least `count` answers and returns false on timeout, so a lost
    // answer fails an assertion instead of hanging the test.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return received.size() >= count; });
    }
};

Result<std::string> echo_name(const App&, const Args& args) { return answer_text(TRY(args.text("name"))); }
Result<std::string> refuse(const App&, const Args&) { return fail("Nope: \"quoted\" \\ é"); }
Result<std::string> throw_error(const App&, const Args&) { throw std::runtime_error("boom"); }
Result<std::string> no_args(const App&, const Args&) { return answer_null(); }

// While `gate` is 0, every `async_wait` handler spins, so both calls are still pending when the
// test checks that dispatch returned without an answer.
std::atomic<int> gate{0};
Result<std::string> wait_for_gate(const App&, const Args& args) {
    auto id = TRY(args.u64("id"));
    while (gate.load() == 0) std::this_thread::yield();
    return answer_json(id);
}

// Sorted by name, as the dispatcher requires.
const CommandSpec kTable[] = {
    {"async_echo", Mode::async, echo_name},
    {"async_no_args", Mode::async, no_args},
    {"async_throw", Mode::async, throw_error},
    {"async_wait", Mode::async, wait_for_gate},
    {"sync_echo", Mode::sync, echo_name},
    {"sync_refuse", Mode::sync, refuse},
    {"sync_throw", Mode::sync, throw_error},
};

class Dispatcher : public ::testing::Test {
protected:
    test::FakeApp fake{test::make_temp_dir()};
    Answers answers;

    // If the name was not handled, its reply must still be pending: an unhandled call is left for
    // another dispatcher and must not be answered here.
    bool call(const std::string& name, const char* args) {
        CommandCall c{name, nlohmann::json::parse(args), answers.reply()};
        bool handled = dispatch_in(kTable, fake.app, c);
        if (!handled) {
            EXPECT_TRUE(c.reply.pending()) << name << " was answered although not handled";
        }
        return handled;
    }
};

// Covers a case change, a trailing space, a doubled underscore, a prefix, an extra suffix and the
// empty name; all are unhandled.
TEST_F(Dispatcher, selects_only_the_exact_name) {
    for (const char* name : {"Sync_echo", "sync_echo ", "sync__echo", "sync", "sync_echo_", ""})
        EXPECT_FALSE(call(name, "{}")) << name;
    EXPECT_TRUE(call("sync_echo", R"({"name":"x"})"));
}

// Reading `received` without waiting is valid only because sync answers arrive before dispatch
// returns. A successful answer is JSON text, so "a\"b" comes back quoted and escaped, while a
// refusal's text is passed unchanged.
TEST_F(Dispatcher, sync_commands_answer_before_returning) {
    ASSERT_TRUE(call("sync_echo", R"({"name":"a\"b"})"));
    ASSERT_TRUE(call("sync_refuse", "{}"));
    ASSERT_TRUE(call("sync_echo", "{}"));
    ASSERT_EQ(answers.received.size(), 3u);
    EXPECT_TRUE(answers.received[0].ok);
    EXPECT_EQ(answers.received[0].text, R"("a\"b")");
    EXPECT_FALSE(answers.received[1].ok);
    EXPECT_EQ(answers.received[1].text, "Nope: \"quoted\" \\ é");
    EXPECT_EQ(answers.received[2].text, "command sync_echo missing required key name");
}

TEST_F(Dispatcher, a_throwing_handler_still_answers_exactly_once) {
    ASSERT_TRUE(call("sync_throw", "{}"));
    ASSERT_TRUE(call("async_throw", "{}"));
    ASSERT_TRUE(answers.wait_for(2));
    for (const auto& answer : answers.received) {
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, "Unexpected error: boom");
    }
}

// An array payload is still handled, and the no-argument handler answers "null", so argument shape
// is not checked before the task runs; the missing-key refusal comes from inside the task.
TEST_F(Dispatcher, async_commands_read_their_arguments_inside_the_task) {
    ASSERT_TRUE(call("async_echo", "{}"));  // handled, then refused from the task
    ASSERT_TRUE(call("async_no_args", "[1,2]"));
    ASSERT_TRUE(answers.wait_for(2));
    std::vector<std::string> texts;
    for (const auto& answer : answers.received) texts.push_back(answer.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "command async_echo missing required key name"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "null"), texts.end());
}

// Two overlapping tasks may finish in either order, so their answers are sorted before comparing.
TEST_F(Dispatcher, overlapping_async_calls_each_get_their_own_answer) {
    gate = 0;
    ASSERT_TRUE(call("async_wait", R"({"id":1})"));
    ASSERT_TRUE(call("async_wait", R"({"id":2})"));
    EXPECT_TRUE(answers.received.empty());  // the dispatcher did not wait for the tasks
    gate = 1;
    ASSERT_TRUE(answers.wait_for(2));
    std::vector<std::string> texts{answers.received[0].text, answers.received[1].text};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2"}));
}

// After `resolve`, a later `reject` is ignored. A `Reply` dropped without an answer delivers a
// rejection with `kUnansweredText` when destroyed, which gives two answers in all.
TEST(Reply, answers_once_and_rejects_when_dropped) {
    std::vector<Answer> seen;
    {
        Reply reply([&](Answer a) { seen.push_back(std::move(a)); });
        reply.resolve("1");
        reply.reject("second answer is ignored");
    }
    { Reply dropped([&](Answer a) { seen.push_back(std::move(a)); }); }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].ok);
    EXPECT_FALSE(seen[1].ok);
    EXPECT_EQ(seen[1].text, kUnansweredText);
}

}  // namespace
}  // namespace kelvaro
