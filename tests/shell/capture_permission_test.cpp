// The window's capture permission rules: what is answered at once, what is put to the user, and
// what a grant or a refusal leaves behind for the next request.
#include <gtest/gtest.h>

#include "platform/shell/capture_permission.h"

namespace kelvaro::test {
namespace {

using shell::CaptureAnswer;
using shell::CaptureAsk;
using shell::CaptureGrants;

// Maps each answer to a fixed string so that EXPECT_STREQ prints a readable name on a mismatch
// instead of an enum value; the final "?" is returned only for a value outside the three cases.
const char* name(CaptureAnswer answer) {
    switch (answer) {
        case CaptureAnswer::allow: return "allow";
        case CaptureAnswer::deny: return "deny";
        case CaptureAnswer::ask: return "ask";
    }
    return "?";
}

// Judging by the case labels, an ask reads as (microphone, camera, screen) and grants as
// (microphone, camera). A grant answers at once only when it covers every device asked for, so
// after a microphone-only grant a camera-and-microphone request still asks. Screen sharing, a
// request for no device, and any page but the app's own are denied whatever was granted.
TEST(CapturePermission, answers_each_request_by_what_it_asks_and_what_was_granted) {
    struct {
        const char* what;
        CaptureAsk ask;
        CaptureGrants grants;
        bool own_page;
        CaptureAnswer expected;
    } cases[] = {
        {"microphone, nothing granted", {true, false, false}, {}, true, CaptureAnswer::ask},
        {"camera and microphone, nothing granted", {true, true, false}, {}, true, CaptureAnswer::ask},
        {"microphone after a microphone grant", {true, false, false}, {true, false}, true, CaptureAnswer::allow},
        {"camera too after a microphone grant", {true, true, false}, {true, false}, true, CaptureAnswer::ask},
        {"microphone after a camera and microphone grant", {true, false, false}, {true, true}, true, CaptureAnswer::allow},
        {"camera and microphone after both were granted", {true, true, false}, {true, true}, true, CaptureAnswer::allow},
        {"screen sharing, even after grants", {false, false, true}, {true, true}, true, CaptureAnswer::deny},
        {"a request for no device", {false, false, false}, {true, true}, true, CaptureAnswer::deny},
        {"another page than the app's own", {true, false, false}, {true, true}, false, CaptureAnswer::deny},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(name(shell::decide_capture(c.ask, c.grants, c.own_page)), name(c.expected)) << c.what;
}

// Device labels are tied to grants: with nothing granted, device info is denied. After a
// microphone grant it is allowed on the app's own page but still denied elsewhere. The camera
// keeps asking until a grant names it too.
TEST(CapturePermission, device_labels_follow_a_grant_and_a_refusal_leaves_nothing_behind) {
    CaptureGrants grants;
    EXPECT_EQ(shell::decide_device_info(grants, true), CaptureAnswer::deny);
    // A refusal changes nothing: the next request asks again.
    EXPECT_EQ(shell::decide_capture({true, true, false}, grants, true), CaptureAnswer::ask);
    shell::remember_grant(grants, {true, false, false});
    EXPECT_EQ(shell::decide_device_info(grants, true), CaptureAnswer::allow);
    EXPECT_EQ(shell::decide_device_info(grants, false), CaptureAnswer::deny);
    EXPECT_EQ(shell::decide_capture({true, true, false}, grants, true), CaptureAnswer::ask);
    shell::remember_grant(grants, {true, true, false});
    EXPECT_EQ(shell::decide_capture({true, true, false}, grants, true), CaptureAnswer::allow);
}

TEST(CapturePermission, the_question_names_the_devices_asked_for) {
    EXPECT_EQ(shell::capture_question({true, true, false}), "Allow Kelvaro to use your camera and microphone?");
    EXPECT_EQ(shell::capture_question({true, false, false}), "Allow Kelvaro to use your microphone?");
}

}  // namespace
}  // namespace kelvaro::test
