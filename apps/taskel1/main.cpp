// taskel1: the second descriptor editor.
#include "apps/taskel1/Taskel1App.h"
#include "win32/win32.h"

CTaskel1App theApp;

int main(int argc, char** argv) {
    kst::win32::UseProgramHeap();
    return mfc::AfxWinMain(argc, argv);
}
