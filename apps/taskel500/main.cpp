// The entry point of taskel500: builds the editor's application object and
// hands control to its event loop.
#include "apps/taskel500/xEdit2App.h"
#include "win32/win32.h"

int main(int argc, char** argv) {
    kst::win32::UseProgramHeap();
    xEdit2App app;
    app.Go(argc, argv, 9001, 0, "xEdit2App", "xEdit2App", kEditorTaskTitle);
    return 0;
}
