/*
 * Edits one caller-owned integer through a check box: SetFlag keeps its address and loads the box,
 * and DoCommand stores the box on the done command before the base class closes the window.
 */
#include "cdi/xCdiDepthWin.h"

const char* const xCdiDepthWin::kExplanation =
    "If this checkbox is set the following range\n of depths: 1,2,3,5,7,10, 20,30,50,70,100,\n 200,300,500,700,1000,"
    "2000 (m) will be\n used to procees for CDI. Otherwise the\n content of MaxDepth & DepthResolution\nwill define 30 "
    "equally spaced depth\n levels.";

xCdiDepthWin::xCdiDepthWin(CDocument* doc, const CRect& frame, const RWCString& title)
    : xDoneHelpWin(doc, frame, title) {
    box_ = new NCheckBox(this, CRect(5, 25, frame.Width() - 5, 45), "Depth from 1 to 2000m in log scale.");
    SetText(kExplanation);
    Show();
}

xCdiDepthWin::~xCdiDepthWin() = default;

void xCdiDepthWin::SetFlag(std::int32_t* flag) {
    flag_ = flag;
    // A nonzero flag shows as selected, but DoCommand writes back just 1 or 0, so 5 returns as 1.
    if (flag_ && box_) box_->Select(*flag_ != 0 ? TRUE : FALSE);
}

BOOLEAN xCdiDepthWin::DoCommand(long command, void* data) {
    if (command == kDoneCmd && flag_ && box_) *flag_ = box_->IsSelected() ? 1 : 0;
    return xDoneHelpWin::DoCommand(command, data);
}
