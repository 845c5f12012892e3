// Blocking work handed to the blocking pool: its answer comes back as it was, and work that
// throws ends with the caller's failure prefix and the exception's description.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "command/blocking.h"
#include "support/fake_platform.h"
#include "support/temp_home.h"

namespace kelvaro {
namespace {

constexpr BlockingFailure kExportFailure{"PDF export worker failed: ", "the worker ended abnormally"};

TEST(RunBlocking, answers_the_work_or_the_failure_text_with_its_prefix) {
    test::FakeApp fake(test::make_temp_dir("blocking"));
    struct {
        const char* name;
        int throws;  // 0: answers, 1: a standard exception, 2: something else
        const BlockingFailure* failure;
        std::string expected;
    } cases[] = {
        {"answer", 0, nullptr, "done"},
        {"standard exception", 1, nullptr, "The background task failed: disk on fire"},
        {"other exception", 2, nullptr, "The background task failed: unknown error"},
        {"export answer", 0, &kExportFailure, "done"},
        {"export standard exception", 1, &kExportFailure, "PDF export worker failed: disk on fire"},
        {"export other exception", 2, &kExportFailure, "PDF export worker failed: the worker ended abnormally"},
    };
    for (const auto& c : cases) {
        auto work = [throws = c.throws]() -> Result<std::string> {
            if (throws == 1) throw std::runtime_error("disk on fire");
            if (throws == 2) throw 42;
            return std::string("done");
        };
        auto answer = c.failure ? run_blocking(fake.app, *c.failure, work) : run_blocking(fake.app, work);
        EXPECT_EQ(answer ? *answer : answer.error(), c.expected) << c.name;
        EXPECT_EQ(answer.has_value(), c.throws == 0) << c.name;
    }
}

}  // namespace
}  // namespace kelvaro
