/*
 * Lets the mouse move or size polygons, and confines a view's drag outline to a limit. xPolygon
 * makes its xPolygonWF on demand and passes the dragging and sizing flags to both frame and shape.
 * xPolygonWF shifts its device outline step by step, while xTrackWireFrame filters each mouse
 * position before CWireFrame sees it.
 */
#include "graphs/xPolygon.h"

xPolygon::xPolygon(CSubview* enclosure, const std::vector<CPoint>& points) : CPolygon(enclosure, points) {}
xPolygon::xPolygon(CSubview* enclosure, const CPoint* points, int count) : CPolygon(enclosure, points, count) {}

void xPolygon::SetPoints(const CPoint* points, int count) {
    CPolygon::SetPoints(points, count);
    // A selected wire frame holds its own outline, so it must take it again after the base has the
    // new points. The cast gives null for a missing or different frame, which is then skipped.
    if (auto* wf = dynamic_cast<CPolygonWF*>(GetWireFrame()); wf && wf->IsSelected()) wf->TakeOutline();
}

CShape* xPolygon::SetDragging(BOOLEAN on) {
    if (!GetEnclosure()) return this;
    // Only switching on creates a frame; switching off without one changes nothing. SetSizing
    // reuses a frame made here, and the reverse.
    if (on && !GetWireFrame()) SetWireFrame(new xPolygonWF(this, FALSE));
    if (GetWireFrame()) {
        GetWireFrame()->SetDragging(on);
        CShape::SetDragging(on);
    }
    return this;
}

CShape* xPolygon::SetSizing(BOOLEAN on) {
    if (!GetEnclosure()) return this;
    if (on && !GetWireFrame()) SetWireFrame(new xPolygonWF(this, FALSE));
    if (GetWireFrame()) {
        GetWireFrame()->SetSizing(on);
        CShape::SetSizing(on);
    }
    return this;
}

// ---------------------------------------------------------------------------
xPolygonWF::xPolygonWF(CPolygon* polygon, BOOLEAN flag) : CPolygonWF(polygon, flag) {}

void xPolygonWF::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    offset_ = CPoint(0, 0);
    start_ = p;
    CPolygonWF::MouseDown(p, button, shift, control);
}

void xPolygonWF::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CPolygonWF::MouseUp(p, button, shift, control);
    if (!IsTracking()) DoDeselect();
}

// The outline follows the mouse by whole device pixels.
void xPolygonWF::Drag(const CPoint& m) {
    // The offset runs from the press, but the outline moves only by the step since the last mouse
    // point. Pressed at 10, last at 14, now at 17: offset 7, step 3.
    offset_ = m - start_;
    CPoint d = m - GetLastMouse();
    CUnits* u = owner_ ? owner_->GetUnits() : nullptr;
    int dh = u ? static_cast<int>(u->HLogicalToPhysical(d.x)) : static_cast<int>(d.x);
    int dv = u ? static_cast<int>(u->VLogicalToPhysical(d.y)) : static_cast<int>(d.y);
    for (PNT& q : outline_) {
        q.h = static_cast<short>(q.h + dh);
        q.v = static_cast<short>(q.v + dv);
    }
    SetLastMouse(m);
}

// ---------------------------------------------------------------------------
xTrackWireFrame::xTrackWireFrame(CView* owner, BOOLEAN flag)
    : CWireFrame(owner, flag), limit_(owner ? owner->GetFrame() : CRect()) {}

// Replaces only the left and right limits and ends any vertical-only mode, so the two modes
// exclude each other.
void xTrackWireFrame::SetHorizontalRange(float left, float right) {
    limit_.left = left;
    limit_.right = right;
    hOnly_ = 1;
    vOnly_ = 0;
}

void xTrackWireFrame::SetVerticalRange(float top, float bottom) {
    limit_.top = top;
    limit_.bottom = bottom;
    vOnly_ = 1;
    hOnly_ = 0;
}

// A move that would leave the limit rectangle (or the allowed axis) keeps
// that co-ordinate where it was.
void xTrackWireFrame::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (!IsTracking()) return;
    CPoint m = p;
    const CPoint last = GetLastMouse();
    // Tests where the frame would land. With limits 0 to 100 and the frame now at 70 to 90, a step
    // of 15 would reach 105, so x stays; a step of 10 ends on 100 and passes. Each axis is tested
    // alone, so the outline can still slide along an edge.
    CRect moved = owner_->GetFrame();
    moved.Translate(GetOffsets().left, GetOffsets().top);
    moved.Translate(m.x - last.x, m.y - last.y);
    if (hOnly_ || !(limit_.top <= moved.top && moved.bottom <= limit_.bottom)) m.y = last.y;
    if (vOnly_ || !(limit_.left <= moved.left && moved.right <= limit_.right)) m.x = last.x;
    CWireFrame::MouseMove(m, button, shift, control);
}

void xTrackWireFrame::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CWireFrame::MouseUp(p, button, shift, control);
    if (!IsTracking()) DoDeselect();
}
