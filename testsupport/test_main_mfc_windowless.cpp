// Entry point of the unit-test programs of window-free code on the class
// framework: the framework's own test seam is on besides the dialog layer's.
#include "mfc/seam.h"

#include "testsupport.h"

namespace {
void SetUp() { mfc::seam::Enable(); }
} // namespace

int main(int argc, char** argv) { return kst::test::RunAllTests(argc, argv, &SetUp, &SetUp); }
