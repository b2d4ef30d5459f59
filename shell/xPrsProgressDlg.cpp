/*
 * Shows the progress of a run in a window laid out at fixed coordinates and lets the user stop it.
 * Commands and model events both end in the setters, and steps arrive at SetPosition, which lets
 * pending events run, clamps the position and resizes the bar. A click on Stop can be handled
 * during that event processing; it reaches stop(), which asks for confirmation, notifies the
 * dependents and then sets the factory's state. SetRange should come before the steps, because it
 * resets the position and gives the bar its scale.
 */
#include "shell/xPrsProgressDlg.h"

#include "powerpp/tdi.h"
#include "core/xPrsFactory.h"
#include "ui/xButton.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_win.h"

namespace {

const CRect kWindowFrame(50, 50, 340, 255);
// Draw puts its inset frame at (23, 97, 273, 118), two units outside this one on every side, so
// the two have to be moved together.
const CRect kBarFrame(25, 99, 271, 116);

CEnvironment textEnv(COLOR fore) {
    CEnvironment env;
    env.SetForegroundColor(fore);
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetFont(GetSettingsFont());
    return env;
}

CText* makeText(CSubview* parent, const CRect& frame, COLOR fore) {
    auto* t = new CText(parent, frame, "");
    t->SetEnvironment(textEnv(fore), FALSE);
    t->SetPlacement(PLACE_CENTER);
    return t;
}

} // namespace

xPrsProgressDlg::xPrsProgressDlg(CDocument* doc)
    : xDataWin(doc, kWindowFrame, "Process in Progress", WSF_DECORATED, W_DOC, 9001,
               reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW))) {
    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(COLOR_LTGRAY);
    SetEnvironment(env, FALSE);

    name_ = makeText(this, CRect(15, 15, 277, 36), COLOR_BLUE);
    caption_ = makeText(this, CRect(13, 55, 140, 73), COLOR_BLACK);
    item_ = makeText(this, CRect(146, 55, 277, 73), COLOR_BLACK);

    bar_ = new CRectangle(this, kBarFrame);
    CEnvironment barEnv;
    barEnv.SetForegroundColor(COLOR_LTGRAY);
    barEnv.SetBackgroundColor(COLOR_LTGRAY);
    barEnv.SetPenColor(COLOR_RED);
    barEnv.SetBrushColor(COLOR_RED);
    bar_->SetEnvironment(barEnv, FALSE);
    // Taken from the constant, 271 - 25 = 246, because the bar itself is shrunk next and its frame
    // no longer tells the full width.
    fullWidth_ = static_cast<std::int32_t>(kBarFrame.Width());
    // Nothing done yet: the bar starts one unit wide, as after SetRange.
    bar_->Size(CRect(kBarFrame.left, kBarFrame.top, kBarFrame.left + 1, kBarFrame.bottom));

    CRect w = GetLocalFrame();
    stop_ = new xButton(this, CRect(w.right - 70, w.bottom - 30, w.right - 10, w.bottom - 5));
    CEnvironment stopEnv;
    stopEnv.SetForegroundColor(COLOR_LTGRAY);
    stopEnv.SetBackgroundColor(COLOR_BLUE);
    stopEnv.SetBrushColor(COLOR_LTGRAY);
    stopEnv.SetFont(GetSettingsFont());
    stop_->SetEnvironment(stopEnv, FALSE);
    // The click comes back to DoCommand of this window, which calls stop().
    stop_->SetCommand(kProgressStopCmd);
    stop_->BuildTitleView("Stop");
    stop_->SetTitle("Stop");
    stop_->GetState()->SetAltLabel("Stop process");
    stop_->GetState()->SetPrompt("Toggle off all processes and enable file selection");
    stop_->GetState()->SetDescription("Stops execution and returns to SHELL");
}

int xPrsProgressDlg::GetBarWidth() const { return static_cast<int>(bar_->GetFrame().Width()); }

void xPrsProgressDlg::setText(CText* view, const RWCString& text) {
    // Unchanged text returns early, which spares a redraw of the whole window when a process
    // repeats the same text.
    if (view->GetText() == text) return;
    view->SetText(text);
    Invalidate();
}

void xPrsProgressDlg::SetProcessName(const RWCString& text) { setText(name_, text); }
void xPrsProgressDlg::SetItemCaption(const RWCString& text) { setText(caption_, text); }

void xPrsProgressDlg::SetItem(const RWCString& text) {
    // Compared before setText replaces the old text. The next SetPosition uses the flag to redraw
    // the item and then clears it.
    itemChanged_ = item_->GetText() != text ? 1 : 0;
    setText(item_, text);
}

void xPrsProgressDlg::SetRange(std::int32_t lower, std::int32_t upper) {
    position_ = lower_ = lower;
    // Keeps the divisor in SetPosition from being zero: a range of 0 to 0 becomes 0 to 1, and
    // position 1 then fills the bar. The caller must not pass an upper bound below the lower one.
    upper_ = upper == lower ? lower + 1 : upper;
    CRect f = bar_->GetFrame();
    bar_->Size(CRect(f.left, f.top, f.left + 1, f.bottom));
    Invalidate();
}

void xPrsProgressDlg::SetPosition(std::int32_t n) {
    // Runs before the members are read, so a range or item set by an event handler is already in
    // force for the clamping and the width below. The argument n, however, was worked out by the
    // caller beforehand.
    xvt_app_process_pending_events();
    if (itemChanged_) {
        item_->Invalidate();
        itemChanged_ = 0;
    }
    if (n < lower_) n = lower_;
    if (n > upper_) n = upper_;
    position_ = n;
    // With a range of 0 to 200, position 50 gives 50 * 246 / 200 = 61.5, cut to 61. The product is
    // formed in double, so large counts do not overflow it.
    int width = static_cast<int>(static_cast<double>(n - lower_) * fullWidth_ / (upper_ - lower_));
    // Many steps can share one width: over a range of 10000 about 40 steps pass before the bar
    // grows by a unit and needs a redraw.
    if (width != GetBarWidth()) {
        CRect f = bar_->GetFrame();
        CRect old = f;
        bar_->Size(CRect(f.left, f.top, f.left + static_cast<float>(width), f.bottom));
        // Covers the full width rather than the new frame, so that a bar that became shorter
        // leaves no red behind.
        InvalidateLocal(CRect(old.left, old.top, old.left + static_cast<float>(fullWidth_), old.bottom));
    }
}

void xPrsProgressDlg::SetMessage(const RWCString& text) {
    // The message line is created on first use, so GetMessageView returns null until then; later
    // calls reuse the view.
    if (!message_) {
        CRect w = GetLocalFrame();
        message_ = makeText(this, CRect(w.left + 5, w.bottom - 60, w.right - 5, w.bottom - 35), COLOR_BLUE);
        CEnvironment env = *message_->GetEnvironment();
        env.SetFont(CFont("system", 0, CFont().GetSize()));
        message_->SetEnvironment(env, FALSE);
    }
    setText(message_, text);
}

void xPrsProgressDlg::stop() {
    int answer = xvt_dm_post_ask("Yes", "No", nullptr,
                                 "The output files are incomplete and will be deleted.. Sure you want to proceed?");
    // Zero is the answer of the first button, "Yes"; any other answer lets the run go on.
    if (answer != 0) return;
    if (HasDependents()) {
        // The value lives on the stack, so a dependent may use the pointer only during the
        // notification.
        CTdiStringValue v("Terminate", this);
        TdiNotify(kTerminateEvent, &v);
    }
    if (factory_) factory_->SetState(xPrsFactory::Stop);
}

BOOLEAN xPrsProgressDlg::DoCommand(long command, void* data) {
    switch (command) {
    case kProgressStepCmd:
        // At position 7, data pointing to 5 moves to 12 and null data moves to 8. The other
        // progress commands ignore null data but still count as handled.
        SetPosition(position_ + (data ? *static_cast<std::int32_t*>(data) : 1));
        return TRUE;
    case kProgressRangeCmd:
        if (data) SetRange(0, *static_cast<std::int32_t*>(data));
        return TRUE;
    case kProgressItemCmd:
        if (data) SetItem(*static_cast<RWCString*>(data));
        return TRUE;
    case kProgressMessageCmd:
        if (data) SetMessage(*static_cast<RWCString*>(data));
        return TRUE;
    case 20002:
    case NULLcmd: return TRUE;
    case kProgressStopCmd: stop(); return TRUE;
    default: return xAppWin::DoCommand(command, data);
    }
}

BOOLEAN xPrsProgressDlg::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (tag == NULLcmd) return TRUE;
    return xDataWin::DoMenuCommand(tag, shift, control);
}

BOOLEAN xPrsProgressDlg::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // Only controller 0 is treated here: 20204 is swallowed, and 20205 counts as a single step.
    if (controllerId == 0) {
        if (event == 20204) return TRUE;
        if (event == 20205) {
            SetPosition(position_ + 1);
            return TRUE;
        }
    }
    return xDataWin::DoUpdateModel(controllerId, event, value);
}

void xPrsProgressDlg::Draw(const CRect& clip) {
    CDrawingContext dc(this);
    if (dc.IsValid()) {
        dc.SetPen(COLOR_LTGRAY);
        dc.SetBrush(COLOR_LTGRAY);
        dc.DrawRect(GetLocalFrame());
        dc.DrawInsetFrame(CRect(23, 97, 273, 118), 2, COLOR_GRAY, COLOR_WHITE);
        dc.DrawInsetFrame(CRect(10, 80, 280, 83), 1, COLOR_GRAY, COLOR_WHITE);
    }
    (void)clip;
}
