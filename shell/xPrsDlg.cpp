#include "shell/xPrsCont.h"

#include "xvt/xvt_dm.h"

// The process parameter dialog is built on the multi-plane dialog, which
// the program does not have yet: the parameters keep their values.
std::int32_t xPrsCont::EditParameters(std::int32_t) {
    if (!GetRecord()) return 0;
    xvt_dm_post_note("xPrsCont::EditParameters: the parameter dialog of %s not implemented", GetTitle().data());
    return 0;
}

void xPrsCont::SetUpFileSelection(xPrsDlg*) {}
