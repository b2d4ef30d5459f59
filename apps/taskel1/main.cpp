// taskel1: the second descriptor editor.
#include "apps/taskel1/Taskel1App.h"

CTaskel1App theApp;

int main(int argc, char** argv) { return mfc::AfxWinMain(argc, argv); }
