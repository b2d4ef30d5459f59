// Entry point of the tests on a real display: the dialog seam and the
// virtual clock as in every test of windows, but texts measured with the
// fonts the display really has, since what these tests check is what the
// user sees.
#include "xvt/xvt_test.h"

#include "testsupport.h"

namespace {
void SetUpWindows() {
    xvt::test::SetFixedFontMetrics(false);
    xvt::test::UseVirtualClock(true);
}
void AfterEachTest() {
    xvt::test::SetModalHandler(nullptr);
    xvt::test::SetAdvancePerPass(0);
}
} // namespace

int main(int argc, char** argv) { return kst::test::RunAllTests(argc, argv, &SetUpWindows, &AfterEachTest); }
