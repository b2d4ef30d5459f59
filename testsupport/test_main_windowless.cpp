// Entry point of the unit-test programs of window-free libraries: they link
// without the window toolkit, which proves that they do not need it.
#include "testsupport.h"

int main(int argc, char** argv) { return kst::test::RunAllTests(argc, argv, nullptr, nullptr); }
