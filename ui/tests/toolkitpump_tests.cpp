// The program's event pump: a waiting call runs the events that arrive,
// ordinary calls run them at most every 5 ms.
#include "ui/xToolkitPump.h"

#include "powerpp/testkit.h"
#include "xvt/xvt_win.h"

#include <gtest/gtest.h>

TEST(ToolkitPump, WaitingRunsEventsAndOrdinaryCallsRunThemNowAndThen) {
    pp::test::AppFixture fx;
    using namespace std::chrono_literals;
    static int ran = 0;
    ran = 0;
    auto post = [] { xvt::Post([](void*) { ++ran; }, nullptr); };
    const auto t0 = std::chrono::steady_clock::now();
    post();
    ToolkitEventPumpAt(true, t0);
    EXPECT_EQ(ran, 1);
    // Within 5 ms of a pass an ordinary call leaves the events for later...
    post();
    ToolkitEventPumpAt(false, t0 + 4ms);
    EXPECT_EQ(ran, 1);
    // ... and runs them once 5 ms have passed.
    ToolkitEventPumpAt(false, t0 + 5ms);
    EXPECT_EQ(ran, 2);
    post();
    ToolkitEventPumpAt(false, t0 + 9ms);
    EXPECT_EQ(ran, 2);
}
