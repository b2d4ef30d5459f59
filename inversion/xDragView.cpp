/*
 * Places a small marker over a graph and lets a line shape be dragged by its own wire frame.
 * PlaceFrame turns a world point, new or stored, into a box, which Draw later fills, cut to the
 * plot. For the line, switching dragging or sizing on makes the frame first and then hands over to
 * CShape. The frame turns mouse points into a total offset from the press and a step that shifts
 * its band.
 */
#include "inversion/xDragView.h"

#include "powerpp/draw.h"

#include <algorithm>

xIndicatorView::xIndicatorView(x2DGPort* enclosure, const xWorldPoint& point)
    : CSubview(enclosure, CRect(1, 1, 4, 4)), port_(enclosure), point_(point) {
    PlaceFrame(point);
}

// World to plot through the port's ranges, then the plot's scroll origin.
void xIndicatorView::PlaceFrame(const xWorldPoint& point) {
    point_ = point;
    float h = point.GetX(), v = point.GetY();
    if (port_) {
        h = port_->PixelOfX(point.GetX()) + port_->GetScrollOffset();
        const float lo = port_->GetYMinValue(), hi = port_->GetYMaxValue();
        const float height = port_->GetVirtualFrame().Height();
        // World Y grows upward and plot Y downward, hence hi - y. With a range of 0 to 100 and a
        // height of 200, y = 75 gives 200 * 25 / 100 = 50. An empty range would divide by zero, so
        // it gives 0.
        v = hi != lo ? height * (hi - point.GetY()) / (hi - lo) : 0.0f;
    }
    Size(CRect(h - 4, v - 4, h + 4, v + 4));
}

BOOLEAN xIndicatorView::DoCommand(long command, void* data) {
    switch (command) {
    case kst::inv::kReplaceCmd:
        PlaceFrame(point_);
        return TRUE;
    case kst::inv::kStyleCmd:
        if (data)
            style_ = *static_cast<const std::int16_t*>(data);
        Invalidate();
        return TRUE;
    case 20003:
        return TRUE;
    default:
        return CSubview::DoCommand(command, data);
    }
}

BOOLEAN xIndicatorView::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId == 0 && event == kst::inv::kLinkedValueEvent) {
        auto* list = dynamic_cast<CTdiListValue*>(value);
        // The old Z is kept. A list of another length goes on to CSubview.
        if (list && list->Entries() == 2) {
            PlaceFrame(xWorldPoint(list->At(0)->ToFloat(), list->At(1)->ToFloat(), point_.GetZ()));
            return TRUE;
        }
    }
    if (event == kst::inv::kRemovedEvent) {
        Hide();
        return TRUE;
    }
    return CSubview::DoUpdateModel(controllerId, event, value);
}

void xIndicatorView::Draw(const CRect&) {
    if (!IsVisible() || !GetEnclosure())
        return;
    CRect plot = GetEnclosure()->GetLocalFrame();
    CRect f = GetFrame();
    CRect common(std::max(plot.left, f.left), std::max(plot.top, f.top), std::min(plot.right, f.right),
                 std::min(plot.bottom, f.bottom));
    if (common.left >= common.right || common.top >= common.bottom)
        return;
    CDrawingContext dc(this);
    if (!dc.IsValid())
        return;
    // The overlap is in the enclosure's coordinates, the clip in the marker's own. A frame from -3
    // to 5 on a plot starting at 0 overlaps at 0 to 5, which becomes 3 to 8.
    common.Translate(-f.left, -f.top);
    dc.SetClip(common);
    dc.SetPen(color_);
    dc.SetBrush(color_);
    const CRect r = GetLocalFrame();
    const CPoint pts[5] = {{r.left + 2, r.top},
                           {r.right - 2, r.top},
                           {r.right - 2, r.bottom - 1},
                           {r.left + 2, r.bottom - 1},
                           {r.left + 2, r.top}};
    dc.DrawPolygon(pts, 5);
}

// ---------------------------------------------------------------------------
xDragView::xDragView(CSubview* enclosure, const CPoint& from, const CPoint& to) : CLine(enclosure, from, to) {}

xDragFrame* xDragView::GetDragFrame() const { return dynamic_cast<xDragFrame*>(GetWireFrame()); }

void xDragView::MakeFrame() {
    // GetDragFrame also gives null for a wire frame of another class, so that one is replaced,
    // while an existing xDragFrame stays.
    if (!GetDragFrame())
        SetWireFrame(new xDragFrame(this));
}

CShape* xDragView::SetDragging(BOOLEAN on) {
    if (!GetEnclosure())
        return this;
    if (on)
        MakeFrame();
    if (GetDragFrame())
        CShape::SetDragging(on);
    return this;
}

CShape* xDragView::SetSizing(BOOLEAN on) {
    if (!GetEnclosure())
        return this;
    if (on)
        MakeFrame();
    if (GetDragFrame())
        CShape::SetSizing(on);
    return this;
}

// ---------------------------------------------------------------------------
xDragFrame::xDragFrame(CView* subject) : CWireFrame(subject, FALSE) {}

void xDragFrame::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    press_ = p;
    offset_ = CPoint(0, 0);
    CWireFrame::MouseDown(p, button, shift, control);
}

void xDragFrame::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CWireFrame::MouseMove(p, button, shift, control);
    if (!IsFixed() && owner_ && owner_->GetEnclosure())
        owner_->GetEnclosure()->PlaceTopSubview(owner_);
}

void xDragFrame::Drag(const CPoint& p) { TrackTo(p); }

void xDragFrame::TrackTo(const CPoint& p) {
    offset_ = p - press_;
    // The step runs from the last mouse point, the offset from the press. Pressed at x 10, last at
    // 14 and now at 17: offset 7, step 3.
    const CPoint d = p - GetLastMouse();
    const CUnits* u = owner_ ? owner_->GetUnits() : nullptr;
    const float dh = u ? u->HLogicalToPhysical(d.x) : static_cast<float>(static_cast<int>(d.x));
    const float dv = u ? u->VLogicalToPhysical(d.y) : static_cast<float>(static_cast<int>(d.y));
    offsets_.left += dh;
    offsets_.right += dh;
    offsets_.top += dv;
    offsets_.bottom += dv;
    // Comes last because the step is measured from the old value; without it the next move would
    // add this step again.
    SetLastMouse(p);
}
