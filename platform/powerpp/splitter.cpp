// The splitters.
#include "powerpp/splitter.h"

#include "powerpp/window.h"

#include <algorithm>
#include <cmath>

// Divides a view into panes separated by bars that the user can drag. bars_ holds the near edge of
// each bar along the splitting direction, and the pane rectangles are worked out from it, so a
// change to a bar takes effect through Layout. Dragging goes from MouseDown, which finds the bar
// and traps the pointer, through SetBarPosition on each move, to MouseUp. Resizing scales the bars
// and then runs the same Layout. The fixed splitters reuse all of this and add a way to place a
// view in a pane without filling it.
PP_DEFINE_TYPE(CSplitter, 5000074, "CSplitter", CSubview::TypeInfo())
PP_DEFINE_TYPE(CFixedSplitter, 5000131, "CFixedSplitter", CSplitter::TypeInfo())
PP_DEFINE_TYPE(CHorizontalFixedSplitter, 5000132, "CHorizontalFixedSplitter", CFixedSplitter::TypeInfo())
PP_DEFINE_TYPE(CVerticalFixedSplitter, 5000133, "CVerticalFixedSplitter", CFixedSplitter::TypeInfo())

CSplitter::CSplitter(CSubview* enclosure, const CRect& frame, int panes, int cursor, float split)
    : CSubview(enclosure, frame), cursor_(cursor) {
    // At least two panes are made, so bars_[0] exists for the split position. A split of 0 or less
    // keeps the equal division.
    MakePanes(std::max(panes, 2));
    if (split > 0) bars_[0] = split;
    Layout();
}

CSplitter::CSplitter(CSubview* enclosure, const CRect& frame, int panes, float barWidth, int cursor, bool sideBySide)
    : CSubview(enclosure, frame), barWidth_(std::max(barWidth, 0.0f)), cursor_(cursor), sideBySide_(sideBySide) {
    MakePanes(std::max(panes, 1));
    Layout();
}

CSplitter::~CSplitter() = default;

void CSplitter::MakePanes(int n) {
    for (int i = 0; i < n; ++i) panes_.push_back(new CSubview(this, CRect()));
    // Equal panes of whole pixels (the last takes what is left): pane i
    // starts after i panes and i bars.
    const float pane = std::max(std::floor((Extent() - (n - 1) * barWidth_) / n), 0.0f);
    // For a length of 201, three panes and bars of 4, a pane is floor(193 / 3) = 64. The bars
    // start at 64 and 132, and the last pane runs from 136 to 201, which is 65.
    for (int i = 1; i < n; ++i) bars_.push_back(i * pane + (i - 1) * barWidth_);
}

float CSplitter::Extent() const {
    const CRect f = GetLocalFrame();
    return sideBySide_ ? f.Width() : f.Height();
}

// A pane runs from the far edge of the bar before it to the near edge of the bar after it. Where
// these cross in a cramped frame, the pane becomes empty and never gets a negative length.
CRect CSplitter::PaneRect(int i) const {
    const CRect f = GetLocalFrame();
    const float lo = i == 0 ? 0 : bars_[static_cast<size_t>(i - 1)] + barWidth_;
    const float hi = i + 1 < GetNumPanes() ? bars_[static_cast<size_t>(i)] : Extent();
    const float end = std::max(hi, lo);
    return sideBySide_ ? CRect(lo, 0, end, f.bottom) : CRect(0, lo, f.right, end);
}

void CSplitter::Layout() {
    // Each bar stays between the one before it and the end, leaving room
    // for the bars after it.
    const float extent = Extent();
    float low = 0;
    for (size_t i = 0; i < bars_.size(); ++i) {
        const float high = extent - static_cast<float>(bars_.size() - i) * barWidth_;
        // With a length of 100 and two bars of 4 at 95 and 50, the first is held at 92 and the
        // second is pushed to 96. In a frame too short for its bars, high falls below low, and
        // std::clamp needs its limits in order, hence the inner max.
        bars_[i] = std::clamp(bars_[i], low, std::max(high, low));
        low = bars_[i] + barWidth_;
    }
    for (int i = 0; i < GetNumPanes(); ++i) panes_[static_cast<size_t>(i)]->Size(PaneRect(i));
}

CSubview* CSplitter::GetPane(int i) const {
    return i >= 0 && i < GetNumPanes() ? panes_[static_cast<size_t>(i)] : nullptr;
}

void CSplitter::SetPaneView(int i, CView* view) {
    CSubview* pane = GetPane(i);
    if (!pane || !view) return;
    // The loop walks a copy, since deleting a view may change the pane's own list. The new view is
    // spared if it already lies in the pane.
    const std::vector<CView*> before = pane->GetSubviews();
    for (CView* old : before)
        if (old != view) delete old;
    if (view->GetEnclosure() != pane) {
        if (view->GetEnclosure()) view->GetEnclosure()->RemoveSubview(view);
        pane->AddSubview(view);
    }
    view->Size(pane->GetLocalFrame());
    // Sticking to all sides makes the view follow the pane whenever Layout resizes it.
    view->SetGlue(ALLSTICKY);
}

CView* CSplitter::GetPaneView(int i) const {
    CSubview* pane = GetPane(i);
    return pane && !pane->GetSubviews().empty() ? pane->GetSubviews().front() : nullptr;
}

float CSplitter::GetBarPosition(int i) const {
    return i >= 0 && i < static_cast<int>(bars_.size()) ? bars_[static_cast<size_t>(i)] : 0;
}

void CSplitter::SetBarPosition(int i, float pos) {
    if (i < 0 || i >= static_cast<int>(bars_.size())) return;
    // A bar moves between its neighbours, never across them.
    const float low = i == 0 ? 0 : bars_[static_cast<size_t>(i - 1)] + barWidth_;
    const float high = i + 1 < static_cast<int>(bars_.size()) ? bars_[static_cast<size_t>(i + 1)] - barWidth_
                                                               : Extent() - barWidth_;
    // With bars of 4 at 64 and 132, the first bar can move from 0 to 128, where it touches the
    // second. The max keeps the limits in order when there is no room.
    bars_[static_cast<size_t>(i)] = std::clamp(pos, low, std::max(high, low));
    Layout();
    Invalidate();
}

void CSplitter::Size(const CRect& frame) {
    // The old length must be read before the base changes the frame. A bar at 50 of 100 moves to
    // 100 when the length becomes 200; an old length of 0 gives no share to keep, so the bars are
    // only clamped.
    const float old = Extent();
    CView::Size(frame);
    // The bars keep their share of the length.
    if (old > 0)
        for (float& b : bars_) b = b * Extent() / old;
    Layout();
}

int CSplitter::BarAt(const CPoint& p) const {
    const float a = Along(p);
    for (size_t i = 0; i < bars_.size(); ++i)
        if (a >= bars_[i] && a < bars_[i] + barWidth_) return static_cast<int>(i);
    return -1;
}

void CSplitter::MouseDown(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    dragging_ = BarAt(p);
    if (dragging_ < 0) return;
    // The trap keeps the moves coming once the pointer has left the narrow bar.
    if (CWindow* w = GetWindow()) w->TrapPointer(this);
}

void CSplitter::MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    // Half the bar width is taken off so that the bar is centred on the pointer: a pointer at 70
    // puts a bar of 4 at 68.
    if (dragging_ >= 0) SetBarPosition(dragging_, Along(p) - barWidth_ / 2);
}

void CSplitter::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (dragging_ < 0) return;
    const int bar = dragging_;
    // The drag is ended before the pointer is released, and the local copy still names the bar for
    // the final position.
    dragging_ = -1;
    if (CWindow* w = GetWindow()) w->ReleasePointer();
    SetBarPosition(bar, Along(p) - barWidth_ / 2);
}

BOOLEAN CSplitter::DoCommand(long command, void* data) {
    // The panes cover everything but the bars, so the pointer is in the splitter itself only when
    // it is over a bar. Both commands end here, even when the record names another view.
    if (command == ENTERcmd || command == LEAVEcmd) {
        auto* rec = static_cast<CEnterLeaveRecord*>(data);
        if (rec && rec->view == this)
            if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, command == ENTERcmd ? cursor_ : CURSOR_ARROW);
        return TRUE;
    }
    return CSubview::DoCommand(command, data);
}

void CSplitter::Draw(const CRect&) {
    if (bars_.empty() || barWidth_ <= 0) return;
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect f = GetLocalFrame();
    dc.SetPen(COLOR_GRAY);
    dc.SetBrush(COLOR_LTGRAY);
    for (float b : bars_)
        dc.DrawRect(sideBySide_ ? CRect(b, 0, b + barWidth_, f.bottom) : CRect(0, b, f.right, b + barWidth_));
}

CRect CFixedSplitter::GetPaneCreationSize(int i) const {
    CSubview* pane = GetPane(i);
    return pane ? pane->GetFrame() : CRect();
}

void CFixedSplitter::IFixedPane(int i, CView* view, const CRect&, const CRect&) {
    CSubview* pane = GetPane(i);
    if (!pane || !view) return;
    CRect f = view->GetFrame();
    // A view made in the splitter has its frame in splitter co-ordinates. Taking off the pane's
    // corner keeps it where it is on screen: left edge 72 over a pane starting at 68 becomes 4.
    if (view->GetEnclosure() == this) f.Translate(-pane->GetFrame().left, -pane->GetFrame().top);
    if (view->GetEnclosure() != pane) {
        if (view->GetEnclosure()) view->GetEnclosure()->RemoveSubview(view);
        pane->AddSubview(view);
    }
    // The frame saved before the change of enclosure is applied again, now relative to the pane.
    // Unlike SetPaneView, this neither fills the pane nor deletes views already in it.
    view->Size(f);
    view->SetGlue(ALLSTICKY);
}
