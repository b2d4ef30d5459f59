/*
 * Builds the message for a step that cannot run and shows it either as a passing note or in a
 * window of the process document.
 */
#include "shell/project/xProcessStub.h"

#include "powerpp/shapes.h"
#include "shell/project/xObject.h"
#include "xvt/xvt_dm.h"

RWCString NotImplementedText(const RWCString& where, const RWCString& title) {
    return where + ": " + title + " not implemented";
}

void ReportNotImplemented(const RWCString& where, const RWCString& title) {
    xvt_dm_post_note("%s", NotImplementedText(where, title).data());
}

xNotImplementedWin::xNotImplementedWin(xObject* process, const RWCString& where, const RWCString& title)
    : xDataWin(process, CRect(120, 120, 520, 240), title, WSF_DECORATED | WSF_CLOSE | WSF_SIZE, W_DOC, 9001,
               NULL_WIN) {
    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetBrushColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);
    // The window is 400 by 120 units (520 - 120, 240 - 120), so the text keeps 15 units free at
    // each side and 20 above and below.
    text_ = new CText(this, CRect(15, 20, 385, 100),
                      NotImplementedText(where, title) + ".\nClose this window to go on with the chain.");
    text_->SetPlacement(PLACE_CENTER);
}
