/*
 * Scrolls a view's content by moving its subviews. The origin is zero or negative on each axis:
 * scroll events, resizes and virtual frame changes compute a new one, limited by the inner frame
 * and the virtual size, and pass it to ScrollViews, which shifts the subviews by the difference
 * from the origin applied last. Printing reuses the normal drawing path with a given clip.
 */
#include "powerpp/scroller.h"

#include <algorithm>
#include <cmath>

PP_DEFINE_TYPE(CScroller, 5000060, "CScroller", CSubview::TypeInfo())

CScroller::CScroller(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight)
    : CSubview(enclosure, frame),
      virtual_(0, 0, virtualWidth > 0 ? virtualWidth : frame.Width(), virtualHeight > 0 ? virtualHeight : frame.Height()) {}

CScroller::~CScroller() = default;

void CScroller::SetVirtualFrame(float width, float height) {
    virtual_ = CRect(0, 0, width, height);
    AdjustScrollBars();
}

CRect CScroller::GetInnerFrame() const {
    CRect r = GetLocalFrame();
    if (hasHBar_) r.bottom -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    if (hasVBar_) r.right -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    return r;
}

// Only grows the virtual frame: a rectangle that already fits changes nothing, and the origin is
// not rechecked.
void CScroller::EnlargeToFit(const CRect& r) {
    float w = std::max(virtual_.Width(), r.right), h = std::max(virtual_.Height(), r.bottom);
    if (w != virtual_.Width() || h != virtual_.Height()) SetVirtualFrame(w, h);
}

// With no subviews the virtual frame becomes empty, which brings the origin back to 0.
void CScroller::ShrinkToFit() {
    // Subviews lie moved by the origin applied last: take them back first.
    float right = 0, bottom = 0;
    for (CView* v : GetSubviews()) {
        right = std::max(right, v->GetFrame().right - appliedOrigin_.x);
        bottom = std::max(bottom, v->GetFrame().bottom - appliedOrigin_.y);
    }
    SetVirtualFrame(right, bottom);
}

void CScroller::ScrollViews(const CPoint& origin) {
    // Subviews take a relative move, so applying the same origin twice shifts nothing.
    CPoint delta = origin - appliedOrigin_;
    origin_ = origin;
    appliedOrigin_ = origin;
    applied_ = true;
    if (delta.x == 0 && delta.y == 0) return;
    std::vector<CView*> views = GetSubviews();
    for (CView* v : views) v->SetOrigin(delta);
    if (IsShown() && GetWindow()) Invalidate();
}

// Pulls the origin back into range: at -300 with virtual width 500, widening the inner frame to
// 300 gives limit -200, so the content moves right by 100.
void CScroller::AdjustScrollBars() {
    CRect inner = GetInnerFrame();
    float hLimit = std::min(0.f, inner.Width() - virtual_.Width());
    float vLimit = std::min(0.f, inner.Height() - virtual_.Height());
    CPoint o = origin_;
    o.x = std::clamp(o.x, hLimit, 0.f);
    o.y = std::clamp(o.y, vLimit, 0.f);
    if (o != origin_) ScrollViews(o);
}

// The limit must not exceed 0, or the clamp is undefined. With limit -300, a line down of 10 from
// -295 stops at -300, and a thumb at 120 gives -120.
float CScroller::Step(int event, float line, float page, float position, float current, float limit) const {
    switch (event) {
    case SC_LINE_UP: return std::min(0.f, current + line);
    case SC_LINE_DOWN: return std::max(limit, current - line);
    case SC_PAGE_UP: return std::min(0.f, current + page);
    case SC_PAGE_DOWN: return std::max(limit, current - page);
    case SC_THUMBTRACK:
        if (!thumbTracking_) return current;
        [[fallthrough]];
    case SC_THUMB: return std::clamp(-position, limit, 0.f);
    default: return current;
    }
}

void CScroller::HScroll(int event, int position) {
    CRect inner = GetInnerFrame();
    float limit = std::min(0.f, inner.Width() - virtual_.Width());
    CPoint o = origin_;
    o.x = Step(event, hLine_, hPage_, static_cast<float>(position), o.x, limit);
    if (o != origin_) ScrollViews(o);
}

void CScroller::VScroll(int event, int position) {
    CRect inner = GetInnerFrame();
    float limit = std::min(0.f, inner.Height() - virtual_.Height());
    CPoint o = origin_;
    o.y = Step(event, vLine_, vPage_, static_cast<float>(position), o.y, limit);
    if (o != origin_) ScrollViews(o);
}

void CScroller::Size(const CRect& frame) {
    CSubview::Size(frame);
    AdjustScrollBars();
}

void CScroller::Draw(const CRect& clip) { CSubview::Draw(clip); }

void CScroller::DoPrint() { DoPrintDraw(MaxRect()); }

// CPrintMgr::Print calls this for each queued page, passing the page's rectangle as the clip.
void CScroller::DoPrintDraw(const CRect& clip) { DoDraw(clip); }
