// Waiting for events: the call returns once an event has arrived and ran.
#include "xvt/xvt_win.h"

#include <gtest/gtest.h>

TEST(Events, WaitingReturnsWithThePostedCallRun) {
    static int ran = 0;
    ran = 0;
    xvt::Post([](void*) { ++ran; }, nullptr);
    xvt::WaitForEvents();
    EXPECT_EQ(ran, 1);
}
