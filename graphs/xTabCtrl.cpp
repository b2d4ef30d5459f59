// The tab control.
#include "graphs/xTabCtrl.h"

#include "ui/xButton.h"
#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

PP_DEFINE_TYPE(xTabCtrl_Header_Button, 22001, "xTabCtrl_Header_Button", CSubview::TypeInfo())
PP_DEFINE_TYPE(xTabHeaderBar, 23130, "xTabHeaderBar", CSubview::TypeInfo())
PP_DEFINE_TYPE(xTabPageView, 23131, "xTabPageView", CScroller::TypeInfo())

namespace {
// A relative name is looked up in the current directory, which CreateArrows sets first.
bool FileExists(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0;
}
} // namespace

// Without a window the font's own measure has to do. With one, the font is mapped first, because
// the call measures with the window's current font.
int GetTextWidth(WINDOW win, const CFont& font, const RWCString& text) {
    if (!win) return font.GetTextWidth(text);
    font.Map(win);
    return xvt_dwin_get_text_width(win, text.data(), static_cast<int>(text.length()));
}

int GetLineHeight(WINDOW win, const CFont& font) {
    if (!win) return font.GetLineHeight();
    font.Map(win);
    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(win, &leading, &ascent, &descent);
    // A leading of 1, an ascent of 9 and a descent of 3 make a line of 13.
    return leading + ascent + descent;
}

// ---------------------------------------------------------------------------
xTabCtrl_Header_Button::xTabCtrl_Header_Button(xTabHeaderBar* bar, const RWCString& title)
    : CSubview(bar->GetStrip(), CRect(0, 0, 2, 2)), outline_(6), bar_(bar) {
    SetCommand(kTabHeaderCmd);
    // Setting the title also sizes the button and computes its outline, which needs bar_ from the
    // initialiser list.
    SetTitle(title);
}

xTabCtrl_Header_Button::~xTabCtrl_Header_Button() = default;

// Along the top each slanted side needs room, so the width grows by twice the line height. A title
// 40 wide and 12 high gives 64 by 16 there, and 48 by 16 down the side.
CRect xTabCtrl_Header_Button::GetPreferredFrame() const {
    const xTabCtrl* ctrl = bar_->GetControl();
    const CFont& font = ctrl->GetAttributes().font;
    const float w = static_cast<float>(GetTextWidth(ctrl->GetXVTWindow(), font, GetTitle()));
    const float h = static_cast<float>(GetLineHeight(ctrl->GetXVTWindow(), font));
    if (ctrl->GetAttributes().placement == kTabsDownSide) return CRect(0, 0, w + 8, h + 4);
    return CRect(0, 0, w + 2 * h, h + 4);
}

void xTabCtrl_Header_Button::SetTitle(const RWCString& title) {
    CSubview::SetTitle(title);
    CRect f = GetPreferredFrame();
    // The button keeps its top left corner and changes its size; its neighbours stay where they
    // are until the bar is arranged again.
    f.Translate(GetFrame().left, GetFrame().top);
    Size(f);
}

void xTabCtrl_Header_Button::Size(const CRect& frame) {
    CSubview::Size(frame);
    // The outline, base line and text origin come from the frame, so they are computed again after
    // each resize.
    ComputeOutline();
}

void xTabCtrl_Header_Button::ComputeOutline() {
    const CRect f = GetLocalFrame();
    const float L = f.left, T = f.top, R = f.right, B = f.bottom;
    // The button is 4 higher than its text line, so this is the line height again: 12 for a button
    // 16 high. It sets the baseline, and along the top also the indent of the title.
    const float off = std::trunc(B - T - 4);
    if (bar_->GetControl()->GetAttributes().placement == kTabsDownSide) {
        // Down the side the two right corners are cut off and the left edge, towards the page,
        // becomes the base line.
        outline_ = {{L, T}, {R - 4, T}, {R - 1, T + 3}, {R - 1, B - 4}, {R - 4, B - 1}, {L, B - 1}};
        baseFrom_ = CPoint(L, T + 1);
        baseTo_ = CPoint(L, B - 1);
        textOrigin_ = CPoint(L + 4, T + off);
    } else {
        const float o = std::trunc((B - T) / 2);
        // Along the top the shape is a trapezoid whose sides lean in by half the height, 8 for a
        // button 16 high. One point appears twice to keep the outline at six.
        outline_ = {{L, B - 1}, {L + o, T + 1}, {L + o, T + 1}, {R - o, T + 1}, {R - 1, B - 1}, {L, B - 1}};
        baseFrom_ = CPoint(L + 1, B - 1);
        baseTo_ = CPoint(R - 1, B - 1);
        textOrigin_ = CPoint(L + off, T + off);
    }
}

void xTabCtrl_Header_Button::SetSelected(short on) {
    selected_ = on;
    // Neighbouring headers overlap, so the selected one must be on top to show whole. This changes
    // the order of the strip's subviews, which is why InOrder goes by the tabs.
    if (on && GetEnclosure()) GetEnclosure()->PlaceTopSubview(this);
}

void xTabCtrl_Header_Button::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const xTabCtrlAttributes& a = bar_->GetControl()->GetAttributes();
    const COLOR fill = selected_ ? a.pageColor : a.tabColor;
    const COLOR outline = selected_ ? a.selectedOutlineColor : a.tabOutlineColor;
    // The selected tab's base line takes the page's colour, so that tab and page look joined.
    const COLOR base = selected_ ? a.pageColor : COLOR_BLACK;
    dc.SetBrush(fill);
    dc.SetPen(fill);
    dc.DrawPolygon(outline_.data(), static_cast<int>(outline_.size()));
    dc.SetPen(outline);
    dc.DrawPolyline(outline_.data(), static_cast<int>(outline_.size()));
    dc.SetPen(base);
    dc.DrawLine(baseFrom_, baseTo_);
    dc.SetFont(a.font);
    dc.SetForeColor(outline);
    // The text origin is the title's baseline.
    dc.DrawTextBaseline(textOrigin_, GetTitle());
}

void xTabCtrl_Header_Button::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    // A release outside the header cancels the click. The button goes along as data, and
    // xTabCtrl::DoCommand casts it back.
    if (GetLocalFrame().Contains(p)) DoCommand(GetCommand(), this);
}

// ---------------------------------------------------------------------------
xTabHeaderBar::xTabHeaderBar(xTabCtrl* ctrl, const CRect& frame) : CSubview(ctrl, frame), ctrl_(ctrl) {
    // The headers live in a strip of their own, apart from the arrow buttons, so the strip can
    // shrink to make room for the arrows.
    strip_ = new CSubview(this, GetLocalFrame());
    strip_->SetGlue(ALLSTICKY);
}

xTabHeaderBar::~xTabHeaderBar() = default;

std::vector<CView*> xTabHeaderBar::InOrder() const {
    // Headers in the order of their tabs (the selected one lies on top of
    // the others in the strip), then any other views.
    std::vector<CView*> views;
    // Tab indexes count from 1, as AddTab hands them out.
    for (std::size_t i = 1; i <= ctrl_->GetNumTabs(); ++i)
        if (xTabPage* t = ctrl_->GetTab(static_cast<long>(i)); t && t->GetHeader()) views.push_back(t->GetHeader());
    for (CView* v : strip_->GetSubviews())
        if (std::find(views.begin(), views.end(), v) == views.end()) views.push_back(v);
    return views;
}

bool xTabHeaderBar::AlongTop() const { return ctrl_->GetAttributes().placement != kTabsDownSide; }

void xTabHeaderBar::Size(const CRect& frame) {
    CSubview::Size(frame);
    // A new size can make the headers overflow the strip or fit again.
    UpdateArrows();
}

void xTabHeaderBar::Arrange() {
    if (AlongTop()) ArrangeAlongTop();
    else ArrangeDownSide();
    for (CView* v : strip_->GetSubviews())
        if (auto* h = dynamic_cast<xTabCtrl_Header_Button*>(v); h && h->IsSelected()) {
            // PlaceTopSubview reorders the list this loop walks, so the loop ends right after it.
            strip_->PlaceTopSubview(h);
            break;
        }
}

void xTabHeaderBar::ArrangeAlongTop() {
    low_ = high_ = 0;
    CPoint pen(1, 1);
    float bottom = 0;
    bool first = true;
    // Headers are placed in the order they were added (the selected one
    // may lie on top of the others).
    std::vector<CView*> views = InOrder();
    for (CView* v : views) {
        CRect f = v->GetLocalFrame();
        f.Translate(pen);
        v->Size(f);
        // The next header starts half a height before this one ends, so that the slanted sides
        // overlap. Two headers of 64 by 16 lie at 1 to 65 and 57 to 121. Other views follow edge
        // to edge.
        if (dynamic_cast<xTabCtrl_Header_Button*>(v)) pen.x = f.right - std::trunc(f.Height() / 2);
        else pen.x = f.right;
        low_ = first ? f.left : std::min(low_, f.left);
        high_ = first ? f.right : std::max(high_, f.right);
        bottom = std::max(bottom, f.bottom);
        first = false;
    }
    CRect bar = GetFrame();
    bar.bottom = bar.top + bottom + 1;
    // The bar's own Size checks the arrows, so low_ and high_ have to be complete by now.
    Size(bar);
}

void xTabHeaderBar::ArrangeDownSide() {
    float widest = 0;
    for (CView* v : strip_->GetSubviews()) widest = std::max(widest, v->GetFrame().Width());
    CRect bar = GetFrame();
    // The right edge stays and the left one moves, leaving 4 beside the widest view.
    bar.left = bar.right - widest - 4;
    // The base class is called directly to put off the arrow check, because the extent of the
    // headers is not known until the loop below has run.
    CSubview::Size(bar);
    float y = 1;
    bool first = true;
    std::vector<CView*> views = InOrder();
    for (CView* v : views) {
        CRect f;
        if (dynamic_cast<xTabCtrl_Header_Button*>(v)) {
            // Headers are stretched to the widest view and overlap by 3: with heights of 16 they
            // lie at 1 to 17 and 14 to 30. Other views keep their width and are centred.
            f = CRect(0, y, widest, y + v->GetFrame().Height());
            y = f.bottom - 3;
        } else {
            const float w = v->GetFrame().Width();
            f = CRect((widest - w) / 2, y, (widest + w) / 2, y + v->GetFrame().Height());
            y = f.bottom;
        }
        v->Size(f);
        low_ = first ? f.top : std::min(low_, f.top);
        high_ = first ? f.bottom : std::max(high_, f.bottom);
        first = false;
    }
    UpdateArrows();
}

// Makes the arrows when the headers reach past either end of the strip and removes them when they
// fit. The two arrows exist together or not at all.
void xTabHeaderBar::UpdateArrows() {
    if (!strip_) return;
    const CRect s = strip_->GetLocalFrame();
    const float farEdge = AlongTop() ? s.right : s.bottom;
    const bool overflow = high_ > farEdge || low_ < 0;
    if (overflow) {
        if (first_ && second_) UpdateArrowStates();
        else CreateArrows();
    } else if (first_ && second_) {
        // The strip gets back the room that the arrows took.
        strip_->Size(GetLocalFrame());
        delete first_;
        delete second_;
        first_ = second_ = nullptr;
    }
}

void xTabHeaderBar::UpdateArrowStates() {
    if (!first_ || !second_) return;
    const CRect s = strip_->GetLocalFrame();
    const float farEdge = AlongTop() ? s.right : s.bottom;
    // An arrow looks enabled while there are headers hidden in the direction it uncovers: the
    // first for those past the far end, the second for those before the start.
    first_->SetEnabledLook(high_ > farEdge, TRUE);
    second_->SetEnabledLook(low_ < 0, TRUE);
}

void xTabHeaderBar::CreateArrows() {
    xvt_fsys_save_dir();
    // The pictures are looked up by bare name, so the startup directory must stay current until
    // both buttons are made; the old one is restored afterwards.
    xvt_fsys_set_dir_startup();
    const CRect b = GetLocalFrame();
    const bool top = AlongTop();
    const char* firstPicture = top ? "arr_left.bmp" : "arr_top.bmp";
    const char* secondPicture = top ? "arr_right.bmp" : "arr_bottom.bmp";
    auto make = [&](const CRect& r, const char* picture, long command, unsigned long glue) {
        // Without the picture file a plain button takes its place.
        xButton* a = FileExists(picture) ? new xButton(this, r, CImage(picture), glue) : new xButton(this, r, glue);
        a->SetCommand(command);
        return a;
    };
    // The arrow's size follows the bar's thickness. In a bar 200 wide and 18 high the first arrow
    // spans 1 to 18 and the second 183 to 200, which leaves the strip 17 to 183.
    CRect r1 = top ? CRect(1, 1, b.Height(), b.bottom - 1) : CRect(1, 1, b.right - 1, b.Width());
    first_ = make(r1, firstPicture, kTabFirstArrowCmd, top ? GLUE_LEFT | GLUE_TOP : GLUE_LEFT | GLUE_TOP);
    CRect r2 = r1;
    if (top) r2.Translate(b.right - r1.Width() - 1, 0);
    else r2.Translate(0, b.bottom - r1.Height() - 1);
    second_ = make(r2, secondPicture, kTabSecondArrowCmd, top ? GLUE_RIGHT | GLUE_TOP : GLUE_LEFT | GLUE_BOTTOM);
    CRect s = GetLocalFrame();
    if (top) {
        s.left += r1.Width();
        s.right -= r1.Width();
    } else {
        s.top += r1.Height();
        s.bottom -= r1.Height();
    }
    strip_->Size(s);
    xvt_fsys_restore_dir();
    UpdateArrowStates();
}

void xTabHeaderBar::Scroll(float d) {
    for (CView* v : strip_->GetSubviews()) {
        CRect f = v->GetFrame();
        if (AlongTop()) f.Translate(d, 0);
        else f.Translate(0, d);
        v->Size(f);
    }
    // The stored extent moves with the headers, since the arrow states are worked out from it.
    low_ += d;
    high_ += d;
    // Just the look is updated here. UpdateArrows could delete the arrow button whose command is
    // still running.
    UpdateArrowStates();
    Invalidate();
}

BOOLEAN xTabHeaderBar::DoCommand(long command, void* data) {
    if (command == kTabFirstArrowCmd) {
        // Moves the headers towards the start by 20, which uncovers those past the far end.
        Scroll(-20);
        return TRUE;
    }
    if (command == kTabSecondArrowCmd) {
        Scroll(20);
        return TRUE;
    }
    return CSubview::DoCommand(command, data);
}

void xTabHeaderBar::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const xTabCtrlAttributes& a = ctrl_->GetAttributes();
    const CRect f = GetLocalFrame();
    dc.SetPen(a.barFrameColor);
    dc.SetBrush(a.barColor);
    dc.DrawRect(f);
    xTabCtrl_Header_Button* selected = nullptr;
    for (CView* v : strip_->GetSubviews())
        if (auto* h = dynamic_cast<xTabCtrl_Header_Button*>(v); h && h->IsSelected()) selected = h;
    dc.SetPen(a.selectedOutlineColor);
    // The header sits in the strip, so its frame goes through global co-ordinates to reach the
    // bar's own.
    const CRect h = selected ? selected->GetGlobalFrame().Translate(-GetGlobalOrigin().x, -GetGlobalOrigin().y)
                             : CRect(f.right, f.bottom, f.right, f.bottom);
    // The line between tabs and page is left open under the selected header. With a bar from 0 to
    // 200 and the header at 57 to 121, it runs from 0 to 57 and from 121 to 200; without a
    // selected header it is unbroken.
    if (AlongTop()) {
        const float y = f.bottom - 2;
        dc.DrawLine(CPoint(f.left, y), CPoint(selected ? h.left : f.right, y));
        if (selected) dc.DrawLine(CPoint(h.right, y), CPoint(f.right, y));
    } else {
        dc.DrawLine(CPoint(f.left, f.top), CPoint(f.left, selected ? h.top : f.bottom));
        if (selected) dc.DrawLine(CPoint(f.left, h.bottom), CPoint(f.left, f.bottom));
    }
}

// ---------------------------------------------------------------------------
xTabPageView::xTabPageView(CSubview* enclosure, const CRect& frame) : xPrintWin(enclosure, frame, 0, 0) {}

xTabPageView::~xTabPageView() = default;

void xTabPageView::Draw(const CRect& clip) {
    {
        // The inner block ends this drawing context before the base class draws. The rectangle
        // fills the page with the colours AddTab gave its environment.
        CDrawingContext dc(this);
        if (dc.IsValid()) dc.DrawRect(GetLocalFrame());
    }
    xPrintWin::Draw(clip);
}

// The header's look and the page's visibility change together; either of them may be missing.
void xTabPage::SetSelected(short on) {
    if (header_) header_->SetSelected(on);
    if (view_) {
        if (on) view_->Show();
        else view_->Hide();
    }
}

void xTabPage::ClearPage() {
    // The loop below ends because a deleted subview leaves its enclosure's list.
    if (!view_) return;
    while (!view_->GetSubviews().empty()) delete view_->GetSubviews().back();
}

// ---------------------------------------------------------------------------
xTabCtrl::xTabCtrl(CSubview* parent, const CRect& frame, const xTabCtrlAttributes* attributes)
    : CRectangle(parent, frame) {
    // Taken over before the font is measured and the bar is made, since the bar reads its
    // placement from here.
    if (attributes) attrs_ = *attributes;
    const CRect f = GetLocalFrame();
    const float h = static_cast<float>(GetLineHeight(GetXVTWindow(), attrs_.font));
    CRect b = f;
    // A first guess at the bar's thickness, one text line plus 4; arranging the tabs later fits it
    // to the headers.
    if (attrs_.placement == kTabsDownSide) b.left = b.right - h - 4;
    else b.bottom = b.top + h + 4;
    bar_ = new xTabHeaderBar(this, b);
    bar_->SetGlue(attrs_.placement == kTabsDownSide ? GLUE_TOP | GLUE_RIGHT | GLUE_BOTTOM
                                                     : GLUE_LEFT | GLUE_TOP | GLUE_RIGHT);
    bar_->Size(b);
}

xTabCtrl::~xTabCtrl() = default;

// Works out which edge the bar occupies from the corner it shares with the control, and gives the
// page the rest. If the bar shares neither corner, the page gets the whole area.
CRect xTabCtrl::GetPageFrame() const {
    const CRect P = GetLocalFrame();
    if (!bar_) return P;
    const CRect Q = bar_->GetFrame();
    if (Q.left == P.left && Q.top == P.top) {
        CRect r = P;
        // For a control of 200 by 100 with a bar 18 high on top, the page starts at 16 and the
        // inflate by -1 makes it (1, 17, 199, 99), directly below the line the bar draws at 16.
        if (Q.bottom == P.bottom) r.left = Q.right;
        else r.top = Q.bottom - 2;
        return r.Inflate(-1);
    }
    if (Q.right == P.right && Q.bottom == P.bottom) {
        CRect r = P;
        if (Q.top == P.top) r.right = Q.left;
        else r.bottom = Q.top;
        return r;
    }
    return P;
}

// The header and the page are created as subviews, while the returned tab belongs to tabs_. The
// header has its size but not yet its place; ArrangeTabs gives it that.
xTabPage* xTabCtrl::AddTab(const RWCString& title) {
    if (!bar_) return nullptr;
    auto* header = new xTabCtrl_Header_Button(bar_, title);
    auto* view = new xTabPageView(this, GetPageFrame());
    view->SetHIncrements(view->GetLocalFrame().Width(), view->GetLocalFrame().Width());
    view->SetVIncrements(view->GetLocalFrame().Height(), view->GetLocalFrame().Height());
    CEnvironment env;
    env.SetBrushColor(attrs_.pageColor);
    env.SetBrushPattern(PAT_SOLID);
    env.SetPenColor(attrs_.pageColor);
    env.SetPenPattern(PAT_SOLID);
    env.SetPenWidth(1);
    env.SetBackgroundColor(attrs_.pageColor);
    view->SetEnvironment(env, FALSE);
    view->SetGlue(ALLSTICKY);
    auto tab = std::make_unique<xTabPage>(header, view, static_cast<long>(tabs_.size()) + 1);
    // The first tab starts selected; later ones start with their pages hidden.
    tab->SetSelected(tabs_.empty() ? 1 : 0);
    tabs_.push_back(std::move(tab));
    return tabs_.back().get();
}

void xTabCtrl::ArrangeTabs() {
    if (!bar_) return;
    const CRect before = bar_->GetFrame();
    bar_->Arrange();
    // Page frames depend on the bar's frame alone here, so the pages are resized just when the bar
    // has changed.
    if (bar_->GetFrame() != before)
        for (auto& t : tabs_) t->GetView()->Size(GetPageFrame());
}

void xTabCtrl::SelectTab(const RWCString& title) {
    xTabPage* target = FindTab(title);
    // An unknown title falls back to the first tab.
    if (!target && !tabs_.empty()) target = tabs_.front().get();
    // The old tab is switched off before the new one is switched on. When both are the same tab,
    // the other order would leave it off.
    if (xTabPage* now = GetSelectedTab()) now->SetSelected(0);
    if (target) target->SetSelected(1);
}

xTabPage* xTabCtrl::GetSelectedTab() const {
    for (auto& t : tabs_)
        if (t->IsSelected()) return t.get();
    return nullptr;
}

// With equal titles the first tab added is found.
xTabPage* xTabCtrl::FindTab(const RWCString& title) const {
    for (auto& t : tabs_)
        if (t->GetHeader() && t->GetHeader()->GetTitle() == title) return t.get();
    return nullptr;
}

xTabPage* xTabCtrl::GetTab(long index) const {
    for (auto& t : tabs_)
        if (t->GetIndex() == index) return t.get();
    return nullptr;
}

void xTabCtrl::RemoveTab(xTabPage* tab) {
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](auto& t) { return t.get() == tab; });
    // A null or unknown tab is ignored.
    if (it == tabs_.end()) return;
    // The tab does not delete its header and page when it is erased, so they go first. The
    // caller's pointer is invalid afterwards, and no other tab is selected here.
    delete tab->header_;
    delete tab->view_;
    tabs_.erase(it);
}

void xTabCtrl::DeleteAllTabs() {
    // As in RemoveTab, the views are deleted while the tabs still hold their pointers.
    for (auto& t : tabs_) {
        delete t->header_;
        delete t->view_;
    }
    tabs_.clear();
}

BOOLEAN xTabCtrl::DoCommand(long command, void* data) {
    if (command == kTabHeaderCmd) {
        if (auto* h = static_cast<xTabCtrl_Header_Button*>(data)) SelectTab(h->GetTitle());
        // The enclosure gets the same command with different data: the selected xTabPage, or null
        // if there is none, in place of the header button.
        if (GetEnclosure()) GetEnclosure()->DoCommand(kTabHeaderCmd, GetSelectedTab());
        Invalidate();
        return TRUE;
    }
    return CRectangle::DoCommand(command, data);
}
