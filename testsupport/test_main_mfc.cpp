// Entry point of the unit-test programs of windows on the class framework:
// as the windowed main, and the framework's seam is on too, its modal
// scripts are cleared after every test and the screen's capabilities are
// fixed.
#include "mfc/seam.h"
#include "mfc/testkit.h"
#include "xvt/xvt_test.h"

#include "testsupport.h"

namespace {
void SetUpWindows() {
    xvt::test::SetFixedFontMetrics(true);
    xvt::test::UseVirtualClock(true);
    mfc::seam::Enable();
    mfc::test::FixDeviceCaps(true);
}
void AfterEachTest() {
    xvt::test::SetModalHandler(nullptr);
    xvt::test::SetAdvancePerPass(0);
    mfc::seam::Enable();
    mfc::test::ClearModals();
}
} // namespace

int main(int argc, char** argv) { return kst::test::RunAllTests(argc, argv, &SetUpWindows, &AfterEachTest); }
