// The Done and Help window.
#include "ui/xDoneHelpWin.h"

namespace {
WINDOW TaskWindow() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }
constexpr float kHelpHeight = 200;
} // namespace

xDoneHelpWin::xDoneHelpWin(CDocument* doc, const CRect& frame, const RWCString& title)
    : CWindow(doc, frame, title, 2064, W_MODAL, 9001, TaskWindow()) {
    const CRect f = GetLocalFrame();
    const float W = f.Width(), H = f.Height();
    // In a window 400 wide the work area ends at 316 and the buttons begin at 338.
    workArea_ = CRect(20, 20, W - 84, H - 20);
    // The buttons keep to the window's right edge.
    done_ = new NButton(this, CRect(W - 62, 5, W - 2, 30), "Done", 0);
    done_->SetCommand(kDoneCmd);
    help_ = new NCheckBox(this, CRect(W - 62, 30, W - 2, 55), "Help", 0);
    help_->SetSelectCommand(kHelpOnCmd);
    help_->SetDeselectCommand(kHelpOffCmd);
    help_->Deselect();
    // The text starts at the client area's bottom edge, so it stays out of sight until Grow adds
    // kHelpHeight.
    helpText_ = new NScrollText(this, CRect(workArea_.left, H, workArea_.right, H + kHelpHeight - 2), TX_ENABLED,
                                1000, 1000);
    helpText_->SetText("");
    helpText_->SetEnvironment(CEnvironment(), FALSE);   // white brush, black pen
}

xDoneHelpWin::~xDoneHelpWin() = default;

void xDoneHelpWin::SetText(const RWCString& text) {
    if (helpText_) helpText_->SetText(text);
}

void xDoneHelpWin::Grow(float d) {
    // The client rectangle where the window stands now, d taller.
    RCT r{};
    // Asking the toolkit for the present frame, instead of using the one given at construction,
    // keeps a window the user has moved in its place. A negative d shrinks it.
    xvt_vobj_get_frame_rect(GetOwnXVTWindow(), &r);
    CRect f(r);
    f.bottom += d;
    Size(f);
    Invalidate();
}

BOOLEAN xDoneHelpWin::DoCommand(long command, void*) {
    switch (command) {
    case kDoneCmd: Close(); break;
    case kHelpOnCmd: Grow(kHelpHeight); break;
    case kHelpOffCmd: Grow(-kHelpHeight); break;
    default: break;
    }
    // Unknown commands also return TRUE and are not passed on to CWindow.
    return TRUE;
}
