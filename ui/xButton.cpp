/*
 * Builds a push button out of a library button, a child text view for its title and an optional
 * balloon window for its tip. When the mouse enters, DoInAction reports state_, changes the cursor
 * and frame, and may show the tip; DoOutAction takes this back, and the tip's timeout runs
 * DoOutAction as well. One timer is shared by all buttons, and the window's selected view marks
 * which button it belongs to. Every constructor calls Init before BuildTitleView, because the
 * title view replaces the title drawing that Init turns off.
 */
#include "ui/xButton.h"

#include "powerpp/application.h"
#include "powerpp/document.h"
#include "powerpp/native.h"
#include "powerpp/window.h"
#include "ui/xAppWin.h"

#include <algorithm>
#include <cstring>

PP_DEFINE_TYPE(xButton, 21125, "xButton", CButton::TypeInfo())

namespace {
// The default balloon flag: each button points to it until SetValue gives that button a flag of
// its own.
short gShowBalloonHelp = 0;
long gTipTimer = 0;
} // namespace

short* xButton::GetBalloonHelpFlag() { return &gShowBalloonHelp; }
long xButton::GetTipTimer() { return gTipTimer; }

void xButton::Init() {
    // The shared flag is not owned by the button and must never be deleted through balloon_;
    // ownsBalloon_ tells the two cases apart.
    balloon_ = &gShowBalloonHelp;
    state_.SetGeometry(GetGlobalFrame());
    state_.SetWindow(GetXVTWindow());
    SetDrawsTitle(false);
}

xButton::xButton(CSubview* parent, const CRect& frame, unsigned long glue) : CButton(parent, frame, glue) {
    Init();
    BuildTitleView(GetTitle());
}

xButton::xButton(CSubview* parent, const CPoint& origin, const RWCString& title, unsigned long glue)
    : CButton(parent, origin, title, glue) {
    Init();
    BuildTitleView(GetTitle());
    CEnvironment env = *GetEnvironment();
    env.SetFont(GetSettingsFont());
    SetEnvironment(env, FALSE);
}

xButton::xButton(CSubview* parent, const CRect& frame, const CImage& picture, unsigned long glue)
    : CButton(parent, frame, glue) {
    Init();
    BuildTitleView(GetTitle());
    CPoint border = GetTopLeftBorderPixels();
    // Centres the picture and takes off the border: a picture 32 wide in a button 100 wide with a
    // border of 2 starts at 34 - 2 = 32.
    float x = (frame.Width() - picture.GetWidth()) / 2 - border.x;
    float y = (frame.Height() - picture.GetHeight()) / 2 - border.y;
    auto* pic = new CPictureView(this, CRect(x, y, x + picture.GetWidth(), y + picture.GetHeight()), picture);
    // The id is kept different from the button's own, which the title view carries.
    pic->SetId(GetId() - 1);
    pic->DoDisable();
}

xButton::xButton(CSubview* parent, const CPoint& origin, const CImage& picture, unsigned long glue)
    : CButton(parent, origin, picture, glue) {
    Init();
    BuildTitleView(GetTitle());
}

xButton::xButton(const xButton& o) : CButton(o.GetEnclosure(), o.GetFrame(), o.GetGlue()) {
    // Init has to come first, because the assignment looks at the current balloon flag before
    // replacing it.
    Init();
    *this = o;
}

xButton& xButton::operator=(const xButton& o) {
    if (this == &o) return *this;
    SetId(o.GetId());
    SetCommand(o.GetCommand());
    SetDoubleCommand(o.GetDoubleCommand());
    SetTogglable(o.IsTogglable());
    SetToggleState(o.GetToggleState(), FALSE);
    if (o.HasOwnEnvironment()) SetEnvironment(*o.GetEnvironment(), FALSE);
    CView::SetTitle(o.GetTitle());
    state_ = o.state_;
    // The old flag is released and the shared one put back before SetValue, which then allocates a
    // new flag. The two buttons therefore never share a private flag.
    if (ownsBalloon_) delete balloon_;
    ownsBalloon_ = false;
    balloon_ = &gShowBalloonHelp;
    if (o.balloon_ && o.balloon_ != &gShowBalloonHelp) SetValue(*o.balloon_);
    // Done last, because the title view takes its id, command, text and colours from the button as
    // they stand at this point.
    BuildTitleView(GetTitle());
    return *this;
}

xButton::~xButton() {
    // The shared timer is this button's only while it is its window's
    // selected view.
    if (CWindow* w = GetWindow(); w && w->GetSelectedView() == this) StopTipTimer();
    DeleteTip();
    if (ownsBalloon_) delete balloon_;
    balloon_ = nullptr;
}

void xButton::SetValue(short value) {
    if (ownsBalloon_) {
        *balloon_ = value;
        return;
    }
    // The first call detaches the button from the shared flag; from then on changes to that flag
    // no longer reach it.
    balloon_ = new short(value);
    ownsBalloon_ = true;
}

CView* xButton::FindById() const {
    // The title view takes the button's id when it is built; a button given
    // another id afterwards still has its one title view.
    CView* title = nullptr;
    for (CView* v : GetSubviews()) {
        // Other children, such as the picture, are passed over whatever their id.
        if (!dynamic_cast<CText*>(v) && !dynamic_cast<NTextEdit*>(v)) continue;
        if (v->GetId() == GetId()) return v;
        if (!title) title = v;
    }
    return title;
}

void xButton::BuildTitleView(const RWCString& title) {
    CPoint border = GetTopLeftBorderPixels();
    float h = border.x, v = border.y;
    // The border comes in pixels, while the view's frames are in logical units where the button
    // has units.
    if (CUnits* u = GetUnits()) {
        h = u->HPhysicalToLogical(h);
        v = u->VPhysicalToLogical(v);
    }
    // On the first build FindById answers null and the delete does nothing. Later the old title
    // view must go before a second one is made with the same id.
    delete FindById();
    CRect local = GetLocalFrame();
    // Insets the title by the border on all sides: a button of 80 by 24 with a border of 2 gives
    // (2, 2, 78, 22).
    CRect frame(h, v, local.Width() - h, local.Height() - v);
    CEnvironment env = *GetEnvironment();
    // Remembered here so that SetEnabledLook can bring the colour back after showing the title in
    // gray.
    titleColor_ = env.GetForegroundColor() == COLOR_UNSET ? COLOR_BLACK : env.GetForegroundColor();
    env.SetBackgroundColor(COLOR_LTGRAY);
    env.SetFont(GetSettingsFont());
    CView* view = nullptr;
    const char* s = title.data();
    // A line feed or a carriage return selects the text editor, which can hold several lines; any
    // other title becomes one centred text.
    bool multi = std::strchr(s, '\n') || std::strchr(s, '\r');
    if (multi) {
        auto* te = new NTextEdit(this, frame, TX_ENABLED, 1000, 1000);
        te->SetAttribute(2051, TRUE);
        te->SetText(title);
        view = te;
    } else {
        auto* t = new CText(this, frame, title);
        t->SetPlacement(PLACE_CENTER);
        view = t;
    }
    view->SetEnvironment(env, FALSE);
    view->DoDisable();
    view->SetId(GetId());
    view->SetCommand(GetCommand());
}

void xButton::SetEnabledLook(BOOLEAN enable, BOOLEAN redraw) {
    // The title view has an environment of its own, so its colour has to be changed separately
    // from the button's state.
    if (CView* t = FindById()) {
        CEnvironment env = *t->GetEnvironment();
        env.SetForegroundColor(enable ? titleColor_ : COLOR_GRAY);
        t->SetEnvironment(env, FALSE);
    }
    CButton::SetEnabled(enable, redraw);
}

void xButton::RestoreCursor() {
    if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, restoreCursor_ ? *restoreCursor_ : CURSOR_ARROW);
}

void xButton::DrawHighlight(COLOR c) {
    CDrawingContext dc(this);
    dc.DrawOutsetFrame(GetLocalFrame(), 1, c);
}

void xButton::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // The first move while the state is 0 marks the button as entered and refreshes the geometry,
    // since the button may have moved since Init.
    if (IsActive() && state_.GetState() == 0) {
        state_.SetGeometry(GetGlobalFrame());
        state_.SetState(1);
    }
    CView::MouseMove(p, button, shift, control);
}

void xButton::DoInAction() {
    DoCommand(kItemUnderMouseCmd, &state_);
    if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, CURSOR_HOT);
    DrawHighlight(COLOR_BLUE);
    // A disabled button still gets the cursor and the highlight, but no tip.
    if (BalloonOn() && !state_.GetDescription().isNull() && IsEnabled()) ShowTip();
    CButton::DoInAction();
}

void xButton::DoOutAction() {
    DoCommand(kItemUnderMouseCmd, nullptr);
    RestoreCursor();
    // Unlike DoInAction this does not ask whether the button is enabled, so a tip is also hidden
    // when the button was disabled while it showed.
    if (BalloonOn() && !state_.GetDescription().isNull()) HideTip();
    DrawHighlight(COLOR_BLACK);
    CButton::DoOutAction();
}

// Pressing removes the highlight and the tip but does not send the null kItemUnderMouseCmd, as the
// mouse is still over the button.
void xButton::DoDownAction() {
    RestoreCursor();
    if (BalloonOn() && !state_.GetDescription().isNull()) HideTip();
    DrawHighlight(COLOR_BLACK);
    CButton::DoDownAction();
}

void xButton::DoUpAction() {
    bool in = IsMouseIn();
    // The state flips on a release inside the button whether it is togglable or not; only a
    // togglable button tells its dependents.
    if (in) SetToggleState(GetToggleState() ? 0 : 1, FALSE);
    if (IsTogglable() && HasDependents()) {
        CTdiBooleanValue v(GetToggleState() == 1, this);
        TdiNotify(kToggleChangedEvent, &v);
    }
    if (in && IsTogglable()) Invalidate();
    SetPressed(false);
    // Sent last, so the receiver sees the new toggle state and a button that is no longer pressed.
    // Releasing outside sends no command.
    if (in && GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

void xButton::MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CButton::MouseDouble(p, button, shift, control);
    if (CWindow* w = GetWindow()) w->ReleasePointer();
    DoUp();
    SetPressed(false);
}

BOOLEAN xButton::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId != 0) return FALSE;
    BOOLEAN b = FALSE;
    if (event == kEnableEvent && value && value->GetBoolean(b)) {
        // Both sides are reduced to true or false before comparing, and an event that changes
        // nothing causes no redraw.
        if ((b != 0) != (IsEnabled() != 0)) SetEnabledLook(b, TRUE);
        return TRUE;
    }
    return CButton::DoUpdateModel(controllerId, event, value);
}

void xButton::Size(const CRect& frame) {
    CPoint before = GetGlobalOrigin();
    CButton::Size(frame);
    if (tip_) {
        // The tip follows the button by the same distance, and tipFrame_ moves with it because
        // HideTip repaints that area.
        CPoint d = GetGlobalOrigin() - before;
        tipFrame_.Translate(d);
        tip_->Size(tipFrame_);
    }
}

// ---------------------------------------------------------------------------
void xButton::CreateTip() {
    CApplication* app = CApplication::GetApplication();
    CDocument* doc = app ? app->GetTaskDocument() : nullptr;
    // The tip belongs to the task document, which is where DeleteTip looks for it. The tiny frame
    // is provisional; PlaceTip sets the real one once the text can be measured.
    tip_ = new CWindow(doc, CRect(10, 10, 11, 11), "", 2096, W_BALLOON, 9001, GetXVTWindow());
    CEnvironment env;
    env.SetBackgroundColor(XVT_MAKE_COLOR(255, 255, 150));
    env.SetForegroundColor(COLOR_BLACK);
    env.SetPenColor(COLOR_BLACK);
    env.SetBrushColor(COLOR_WHITE);
    env.SetFont(CFont("helvetica", 0, 9));
    tip_->SetEnvironment(env, FALSE);
    PlaceTip(state_.GetDescription());
    tip_->DoShow();
    tip_->Redraw();
    xvt_vobj_raise(tip_->GetOwnXVTWindow());
}

void xButton::PlaceTip(const RWCString& text) {
    if (!tip_) return;
    auto* t = new CText(tip_, CPoint(1, 1), text);
    t->SetOpaque(FALSE);
    float w = t->GetFrame().Width(), h = t->GetFrame().Height();
    CRect r(0, 0, w + 2, h + 2);
    CRect button = GetGlobalFrame();
    CWindow* win = GetWindow();
    CRect winFrame = win ? win->GetLocalFrame() : CRect();
    // The tip goes to the right if it fits, otherwise to the left, and failing both it stays at
    // the window's origin. In a window 300 wide with text 60 wide, a button ending at 200 gets its
    // tip at 203, since 265 fits; a button from 220 to 280 gets it at 157.
    if (button.right + 3 + r.Width() <= winFrame.right) {
        r.Translate(button.right + 3, button.top);
    } else if (button.left - w > 3) {
        r.Translate(button.left - (w + 3), button.top);
    }
    tipFrame_ = r;
    tip_->Size(r);
}

void xButton::ShowTip() {
    if (tip_) {
        tip_->DoShow();
        tip_->Redraw();
        xvt_vobj_raise(tip_->GetOwnXVTWindow());
    } else {
        CreateTip();
    }
    StartTipTimer(3000);
}

void xButton::HideTip() {
    if (tip_) tip_->DoHide();
    if (WINDOW w = GetXVTWindow()) {
        // The area the tip covered is repainted at once in the button's window.
        RCT r = tipFrame_.ToRCT();
        xvt_dwin_invalidate_rect(w, &r);
        xvt_dwin_update(w);
    }
    StopTipTimer();
}

void xButton::StartTipTimer(long ms) {
    // The timer is shared, so starting one ends whichever is running, even one started by another
    // button. Selecting this view records the new owner for the destructor.
    if (gTipTimer) xvt_timer_destroy(gTipTimer);
    gTipTimer = xvt_timer_create(GetXVTWindow(), ms);
    if (CWindow* w = GetWindow()) w->SetSelectedView(this);
}

void xButton::StopTipTimer() {
    if (!gTipTimer) return;
    xvt_timer_destroy(gTipTimer);
    gTipTimer = 0;
    if (CWindow* w = GetWindow()) w->SetSelectedView(nullptr);
}

void xButton::DoTimer(long id) {
    // A timeout is treated like the mouse leaving. HideTip then destroys the timer, so it ends
    // each tip once.
    if (id == gTipTimer && gTipTimer) DoOutAction();
}

void xButton::DeleteTip() {
    if (!tip_) return;
    CApplication* app = CApplication::GetApplication();
    CDocument* doc = app ? app->GetTaskDocument() : nullptr;
    if (doc) {
        const auto& ws = doc->GetWindows();
        // The document may already have dropped the tip window, so the pointer is only compared
        // with its list and is used only if found there.
        if (std::find(ws.begin(), ws.end(), tip_) != ws.end()) tip_->Close();
    }
    tip_ = nullptr;
}
