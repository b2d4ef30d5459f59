// Entry point of every unit-test program: the dialog layer runs through its
// test seam, so a question nobody queued an answer for fails the test and a
// fatal exit becomes an exception a test can expect.
#include "xvt/xvt_seam.h"
#ifndef KST_TEST_WINDOWLESS
#include "xvt/xvt_test.h"
#endif

#include <gtest/gtest.h>

namespace {
class SeamListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { xvt::seam::Enable(); }
    void OnTestEnd(const testing::TestInfo&) override {
#ifndef KST_TEST_WINDOWLESS
        xvt::test::SetModalHandler(nullptr);
        xvt::test::SetAdvancePerPass(0);
#endif
    }
};
} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SeamListener);
    xvt::seam::Enable();
    // Layouts measured in tests do not depend on the machine's fonts, and
    // timers fire on a clock the tests move.
#ifndef KST_TEST_WINDOWLESS
    xvt::test::SetFixedFontMetrics(true);
    xvt::test::UseVirtualClock(true);
#endif
    return RUN_ALL_TESTS();
}
