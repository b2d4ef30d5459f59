// The entry point of kestrane: builds the application object and hands
// control to its event loop with the program's menu bar and base name.
#include "apps/kestrane/xProjectApp.h"
#include "win32/win32.h"

int main(int argc, char** argv) {
    kst::win32::UseProgramHeap();
    xProjectApp app;
    app.Go(argc, argv, 9001, 0, "VEZUZ", "", "Kestrane");
    return 0;
}
