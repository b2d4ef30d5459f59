/*
 * Keeps one palette window in a static pointer and lets several graph windows share it.
 * GetLegendWin creates it or attaches another graph window; Attach records that window and
 * registers the palette as its dependent. Detach drops the record and closes the palette once none
 * is left, while Close unregisters from those still attached and clears the pointer, so a later
 * request builds a new palette. Views come in through AddView, which places them and enlarges the
 * window, and commands go to the window attached first.
 */
#include "graphs/xLegendWin.h"

#include "powerpp/application.h"

#include <algorithm>

namespace {

// Returned by reference, so callers can replace the pointer as well as read it.
xLegendWin*& Shared() {
    static xLegendWin* shared = nullptr;
    return shared;
}

float FrameMetric() { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_FRAME_HEIGHT)); }

// Falls back to the frame when there is no native window or the query fails; a null window gives a
// default rectangle.
CRect OuterRect(const CWindow* w) {
    RCT r;
    if (w && w->GetXVTWindow() && xvt_vobj_get_outer_rect(w->GetXVTWindow(), &r)) return CRect(r);
    return w ? w->GetFrame() : CRect();
}

// With an outer right edge of 800, an outer top of 40 and a frame metric of 20, the palette spans
// 695 to 795 across and 80 to 230 down.
CRect PaletteFrame(const xPrintPreviewGraphWin* g) {
    if (!g) return CRect(100, 100, 150, 200);
    const CRect o = OuterRect(g);
    const float m = 2 * FrameMetric();
    return CRect(o.right - 105, o.top + m, o.right - 5, o.top + m + 150);
}

CDocument* TaskDocument() {
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}

CRect Union(const CRect& a, const CRect& b) {
    return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

} // namespace

xLegendWin* xLegendWin::GetLegendWin(xPrintPreviewGraphWin* graphWin) {
    xLegendWin*& shared = Shared();
    if (!graphWin) return shared;
    if (!shared) shared = new xLegendWin(graphWin, kLegendWinId);
    else shared->Attach(graphWin);
    return shared;
}

// The comma expression sets keep-on-top while the base arguments are evaluated, so it is in force
// before CWindow creates the native window; the constructor body would be too late.
xLegendWin::xLegendWin(xPrintPreviewGraphWin* graphWin, long id)
    : CWindow(TaskDocument(), (xvt_vobj_set_attr(NULL_WIN, ATTR_KEEP_ON_TOP, 1), PaletteFrame(graphWin)), "", 2050,
              W_DOC, 9001, reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW))) {
    if (graphWin) {
        Attach(graphWin);
        SetTitle(graphWin->GetTitle());
    }
    SetId(id);
    Invalidate();
}

// Covers a palette deleted without Close. The comparison leaves the pointer alone when it names
// another instance.
xLegendWin::~xLegendWin() {
    if (Shared() == this) Shared() = nullptr;
}

bool xLegendWin::IsShared() const { return Shared() == this && attached_.size() > 1; }

// A window already in the list is ignored, so one Detach removes it completely.
void xLegendWin::Attach(xPrintPreviewGraphWin* graphWin) {
    if (!graphWin || std::find(attached_.begin(), attached_.end(), graphWin) != attached_.end()) return;
    attached_.push_back(graphWin);
    graphWin->AddDependentWindow(this);
}

void xLegendWin::Detach(xPrintPreviewGraphWin* graphWin) {
    attached_.erase(std::remove(attached_.begin(), attached_.end(), graphWin), attached_.end());
    if (attached_.empty()) Close();
}

BOOLEAN xLegendWin::Close() {
    if (IsClosed()) return TRUE;
    // The loop walks a copy, so a change to attached_ while windows are unregistered cannot
    // invalidate it.
    const std::vector<xPrintPreviewGraphWin*> attached = attached_;
    attached_.clear();
    for (xPrintPreviewGraphWin* g : attached) g->RemoveDependentWindow(this);
    if (Shared() == this) Shared() = nullptr;
    return CWindow::Close();
}

// Membership is tested by pointer first, so a view that is not in the palette is never
// dereferenced.
long xLegendWin::GetViewId(const CView* view) const {
    const auto& s = GetSubviews();
    return std::find(s.begin(), s.end(), view) == s.end() ? -1 : view->GetId();
}

void xLegendWin::FitTo(float width, float height) {
    // The palette keeps its place: only its size changes.
    const CRect& f = GetFrame();
    Size(CRect(f.left, f.top, f.left + width, f.top + height));
}

void xLegendWin::AddView(CView* view) {
    if (!view) return;
    // Finds the first free row. Views ending at 40 and 90 give 91; the view itself is skipped, so
    // adding it again does not push it below its own place.
    float y = 6;
    for (CView* v : GetSubviews())
        if (v != view && v->GetFrame().bottom > y) y = v->GetFrame().bottom + 1;
    if (CSubview* e = view->GetEnclosure()) e->RemoveSubview(view);
    AddSubview(view);
    const CRect f = view->GetFrame();
    view->Size(CRect(6, y, 6 + f.Width(), y + f.Height()));
    // Joins the present inside, less a border of 6, with the new view, so the palette never
    // shrinks here. A 100 by 150 palette taking a 120 by 40 view at row 91 becomes 132 by 150.
    const CRect l = GetLocalFrame();
    const CRect u = Union(CRect(l.left + 6, l.top + 6, l.right - 6, l.bottom - 6), view->GetFrame());
    FitTo(u.Width() + 12, u.Height() + 12);
    Invalidate();
}

// Unlike AddView this can also shrink the palette. Views 30 and 50 high land at 6 to 36 and 36 to
// 86, in subview order.
void xLegendWin::StackViews() {
    CPoint at(6, 6);
    bool any = false;
    CRect u;
    for (CView* v : GetSubviews()) {
        const CRect f = v->GetFrame();
        v->Size(CRect(at.x, at.y, at.x + f.Width(), at.y + f.Height()));
        // The first frame starts the union alone; joining it with the default rectangle would
        // bring in corners that belong to no view.
        u = any ? Union(u, v->GetFrame()) : v->GetFrame();
        any = true;
        at.y = u.bottom;
    }
    if (any) FitTo(u.Width() + 6, u.Height() + 6);
    Invalidate();
}

// NULLcmd counts as handled even with nothing attached. When the first window detaches, the next
// in the list receives the commands.
BOOLEAN xLegendWin::DoCommand(long command, void* data) {
    if (command == NULLcmd) return TRUE;
    if (!attached_.empty()) return attached_.front()->DoCommand(command, data);
    return FALSE;
}

BOOLEAN xLegendWin::DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) {
    if (!attached_.empty()) return attached_.front()->DoMenuCommand(tag, shift, control);
    return FALSE;
}

// The palette's views are shown, not worked: the mouse stays with the window.
void xLegendWin::DoMouseDouble(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) { CView::DoMouseDouble(p, b, s, c); }
void xLegendWin::DoMouseDown(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) { CView::DoMouseDown(p, b, s, c); }
void xLegendWin::DoMouseMove(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) { CView::DoMouseMove(p, b, s, c); }
void xLegendWin::DoMouseUp(const CPoint& p, short b, BOOLEAN s, BOOLEAN c) { CView::DoMouseUp(p, b, s, c); }

void xLegendWin::Draw(const CRect& clip) {
    CDrawingContext dc(this);
    dc.SetClip(clip);
    const CRect f = GetLocalFrame();
    dc.SetBrush(COLOR_LTGRAY);
    dc.SetPen(COLOR_LTGRAY);
    dc.DrawRect(f);
    dc.DrawInsetFrame(CRect(f.left + 1, f.top + 1, f.right - 1, f.bottom - 1), 1, COLOR_WHITE, COLOR_GRAY);
    dc.DrawInsetFrame(CRect(f.left + 3, f.top + 3, f.right - 3, f.bottom - 3), 1, COLOR_GRAY, COLOR_WHITE);
}

// Losing activation would let other windows cover the palette, so it is raised again, unless it is
// closed or has no native window.
void xLegendWin::DoDeactivateWindow() {
    CWindow::DoDeactivateWindow();
    if (!IsClosed() && GetXVTWindow()) xvt_vobj_raise(GetXVTWindow());
}
