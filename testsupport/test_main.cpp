// Entry point of the unit-test programs of windows: the dialog seam as in
// every test program, and layouts measured in tests do not depend on the
// machine's fonts, and timers fire on a clock the tests move.
#include "xvt/xvt_test.h"

#include "testsupport.h"

namespace {
void SetUpWindows() {
    xvt::test::SetFixedFontMetrics(true);
    xvt::test::UseVirtualClock(true);
}
void AfterEachTest() {
    xvt::test::SetModalHandler(nullptr);
    xvt::test::SetAdvancePerPass(0);
}
} // namespace

int main(int argc, char** argv) { return kst::test::RunAllTests(argc, argv, &SetUpWindows, &AfterEachTest); }
