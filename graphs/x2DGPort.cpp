/*
 * Plots arrays of X and Y samples as curves in a view that may be wider than its frame, with
 * panning, zooming and a text label at each end. The port holds the value ranges and the virtual
 * size; curves turn their arrays into cached pixel points from these, so a change of range or
 * width has to be followed by Refresh before the curves draw correctly. Scrolling goes through
 * ScrollViews, which moves the contents, tells dependants the new origin and brings the labels up
 * to date. Port and curves point at each other, and the destructor of either one clears the link
 * held by the other.
 */
#include "graphs/x2DGPort.h"

#include "numeric/xNumStr.h"
#include "powerpp/window.h"

#include <algorithm>
#include <cmath>

namespace {
CFont LabelFont() { return CFont("helvetica", 0, 8); }

// Deletes the array only when the slot owns it, but clears the slot either way. A borrowed array
// is thus just let go, and a second call does nothing.
void ReleaseArray(FloatArray*& a, BOOLEAN& owned) {
    if (owned) delete a;
    a = nullptr;
    owned = FALSE;
}
} // namespace

// --- the drag view ----------------------------------------------------------------------
xDragScroller::xDragScroller(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight)
    : CScroller(enclosure, frame, virtualWidth, virtualHeight) {}

xDragScroller::~xDragScroller() = default;

// Names CView directly, so any command handling in CScroller is passed over.
BOOLEAN xDragScroller::DoCommand(long command, void* data) { return CView::DoCommand(command, data); }

void xDragScroller::MouseDown(const CPoint& p, short, BOOLEAN shift, BOOLEAN) {
    // A pan begins only with Shift held and when there is more width than the frame can show.
    // Otherwise dragging_ stays off and MouseMove does nothing.
    if (shift && GetVirtualFrame().Width() > GetFrame().Width()) {
        lastDrag_ = p;
        dragging_ = TRUE;
    }
}

void xDragScroller::MouseMove(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    if (!dragging_) return;
    const float d = p.x - lastDrag_.x;
    if (d <= 2 && d >= -2) return;   // slow moves add up until they pass 2 units
    const bool right = d > 2;
    HScrollBy(right ? SC_LINE_UP : SC_LINE_DOWN, d);
    const long event = right ? kDragRightEvent : kDragLeftEvent;
    // A whole distance is sent as an integer value and any other as a float. Receivers read both
    // through ToFloat. The value lives on the stack, so a dependant must not keep its address
    // after the notification.
    if (d == std::trunc(d)) {
        CTdiIntegerValue v(static_cast<long>(d), this, event);
        TdiNotify(event, &v);
    } else {
        CTdiFloatValue v(d, this, event);
        TdiNotify(event, &v);
    }
    lastDrag_ = p;
}

void xDragScroller::MouseUp(const CPoint&, short, BOOLEAN, BOOLEAN) { dragging_ = FALSE; }

void xDragScroller::Size(const CRect& frame) {
    CScroller::Size(frame);
    EnlargeToFit(CRect(0, 0, frame.Width(), frame.Height()));
}

void xDragScroller::HScroll(int event, int position) { HScrollBy(event, static_cast<float>(position)); }

// The origin is 0 at the left end and goes negative as the view moves right, down to limit. With
// an inner width of 400 and a virtual width of 1000, limit is -600. Line and page events move by
// fixed steps; position counts for thumb events alone.
void xDragScroller::HScrollBy(int event, float position) {
    float h = GetScrollingOrigin().x;
    float line = 3.0f, page = 30.0f;
    if (HasHScrollBar()) {
        line = GetHLineIncrement();
        page = GetHPageIncrement();
    }
    const float limit = GetInnerFrame().Width() - GetVirtualFrame().Width();
    switch (event) {
    // From -2 with a line of 3 the sum is 1, which is held at 0 so that no gap opens at the left
    // end.
    case SC_LINE_UP: h = std::min(0.0f, std::trunc(h + line)); break;
    case SC_LINE_DOWN: h = std::max(limit, h - line); break;
    case SC_PAGE_UP: h = std::min(0.0f, std::trunc(h + page)); break;
    case SC_PAGE_DOWN: h = std::max(limit, h - page); break;
    case SC_THUMBTRACK:
        // While the thumb is still being dragged, the view follows only if tracking is on;
        // otherwise it waits for the final SC_THUMB.
        if (!IsThumbTracking()) return;
        [[fallthrough]];
    case SC_THUMB: {
        // Rounds the thumb position to the nearest whole line. With a line of 3, position 100
        // becomes 101.5, which is 33 lines, so the origin is -99. Positions past the far end give
        // limit.
        float t = line / 2 > position ? 0 : line / 2 + position;
        h = -limit < t ? limit : -line * std::trunc(t / line);
        break;
    }
    default: break;
    }
    ScrollViews(CPoint(h, GetScrollingOrigin().y));
    AdjustScrollBars();
}

// Every scroll tells the dependants the new origin, once: a view that
// scrolls because it was told does not tell again unless its origin moved,
// and never from inside its own scrolling, so mirrored views do not echo.
void xDragScroller::ScrollViews(const CPoint& origin) {
    if (scrolling_) return;
    const CPoint* before = GetAppliedOrigin();
    // Compared before the base class scrolls, because that call changes the applied origin. If no
    // origin has been applied yet, the scroll counts as a change and is reported.
    const bool changed = !before || *before != origin;
    scrolling_ = true;
    CScroller::ScrollViews(origin);
    if (changed) {
        CTdiListValue list(this, kScrolledEvent);
        list.Append(new CTdiFloatValue(origin.x, this, kScrolledEvent));
        list.Append(new CTdiFloatValue(origin.y, this, kScrolledEvent));
        TdiNotify(kScrolledEvent, &list);
    }
    scrolling_ = false;
}

// Lets one view follow another. Drag events are replayed as line steps and a scrolled event sets
// the origin outright. These are taken from controller 0 with a value; everything else goes on to
// CView.
BOOLEAN xDragScroller::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId == 0 && value) {
        switch (event) {
        case kDragRightEvent: HScrollBy(SC_LINE_UP, value->ToFloat()); return TRUE;
        case kDragLeftEvent: HScrollBy(SC_LINE_DOWN, value->ToFloat()); return TRUE;
        case kScrolledEvent:
            if (auto* list = dynamic_cast<CTdiListValue*>(value)) {
                list->Reset();
                CTdiValue* a = list->Next();
                CTdiValue* b = list->Next();
                // The list must hold x and then y. A shorter list moves nothing, though the event
                // still counts as handled.
                if (a && b) ScrollViews(CPoint(a->ToFloat(), b->ToFloat()));
            }
            return TRUE;
        default: break;
        }
    }
    return CView::DoUpdateModel(controllerId, event, value);
}

// The horizontal shift of the contents: 0 until an origin has been applied, negative once scrolled
// to the right. Conversions from visible columns subtract it.
float xDragScroller::GetScrollOffset() const {
    const CPoint* o = GetAppliedOrigin();
    return o ? o->x : 0.0f;
}

float xDragScroller::GetHScrollBarHeight() const {
    return HasHScrollBar() ? static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT)) : 0.0f;
}

// --- the port ----------------------------------------------------------------------------
x2DGPort::x2DGPort(CSubview* enclosure, const CRect& frame, float virtualWidth, float virtualHeight)
    : xDragScroller(enclosure, frame, virtualWidth, virtualHeight) {
    // A virtual size of 0 by 0 means the size of the frame, so at first there is nothing to
    // scroll.
    if (virtualWidth == 0 && virtualHeight == 0) SetVirtualFrame(frame.Width(), frame.Height());
    CScroller::DoDraw(MaxRect());
}

x2DGPort::~x2DGPort() {
    // Curves destroyed after this point must find port_ null, or their destructors would call
    // ForgetCurve on a port that is gone.
    for (x2DCurve* c : curves_) c->port_ = nullptr;
    curves_.clear();
    ReleaseArray(xPositions_, xOwned_);
}

// Compares pointers and never looks inside the curve, so the curve's own destructor can call it.
// Dropping current_ keeps FollowRanges from matching a dead curve.
void x2DGPort::ForgetCurve(x2DCurve* curve) {
    curves_.erase(std::remove(curves_.begin(), curves_.end(), curve), curves_.end());
    if (current_ == curve) current_ = nullptr;
}

void x2DGPort::AddCurve(x2DCurve* curve, BOOLEAN redraw) {
    if (!curve) return;
    // A curve added twice is listed once, but its glue and its place at the bottom are set again.
    // The curve's constructor already calls this, so a new curve needs no separate call.
    if (std::find(curves_.begin(), curves_.end(), curve) == curves_.end()) curves_.push_back(curve);
    curve->SetGlue(ALLSTICKY);
    PlaceBottomSubview(curve);
    if (redraw) DoDraw(GetGlobalFrame());
}

void x2DGPort::RemoveCurve(x2DCurve* curve, BOOLEAN redraw) {
    RemoveSubview(curve);
    if (redraw) DoDraw(GetGlobalFrame());
}

// Keeps the curve list in step with the subviews. RemoveCurve relies on this override for it and
// does not touch the list itself.
void x2DGPort::RemoveSubview(CView* v) {
    CSubview::RemoveSubview(v);
    if (auto* c = dynamic_cast<x2DCurve*>(v)) ForgetCurve(c);
}

void x2DGPort::SetXRange(float min, float max) {
    // Written as a negation so that a NaN limit is refused along with an empty or reversed range.
    // The old range then stays in force.
    if (!(min < max)) return;
    xMin_ = min;
    xMax_ = max;
    Refresh(FALSE);
}

void x2DGPort::SetYRange(float min, float max) {
    if (!(min < max)) return;
    // The margin is a fraction of the range, added at both ends: with 0.1, a range of 0 to 10
    // becomes -1 to 11.
    const float m = (max - min) * yMargin_;
    yMin_ = min - m;
    yMax_ = max + m;
    Refresh(FALSE);
}

BOOLEAN x2DGPort::GetXRange(float& min, float& max) {
    // Both limits at 0 stand for a range not yet set. The first curve then supplies it and becomes
    // the current curve, so this getter changes the port. On FALSE the caller's variables are left
    // untouched.
    if (xMin_ == 0 && xMax_ == 0) {
        if (curves_.empty()) return FALSE;
        current_ = curves_.front();
        xMin_ = current_->GetXMin();
        xMax_ = current_->GetXMax();
        if (xMin_ == 0 && xMax_ == 0) return FALSE;
    }
    min = xMin_;
    max = xMax_;
    return TRUE;
}

BOOLEAN x2DGPort::GetYRange(float& min, float& max) {
    if (yMin_ == 0 && yMax_ == 0) {
        if (curves_.empty()) return FALSE;
        current_ = curves_.front();
        // Limits taken from the curve this way go in as they are, without the margin that
        // SetYRange adds.
        yMin_ = current_->GetYMin();
        yMax_ = current_->GetYMax();
        if (yMin_ == 0 && yMax_ == 0) return FALSE;
    }
    min = yMin_;
    max = yMax_;
    return TRUE;
}

// Uses the virtual width, not the visible one: a range of 100 over 400 virtual pixels gives 0.25.
// Without a range or a width the answer is 1, which callers can divide by.
float x2DGPort::GetXUnitsPerPixel() {
    float a, b;
    float w = GetVirtualFrame().Width();
    return GetXRange(a, b) && w != 0 ? (b - a) / w : 1.0f;
}

float x2DGPort::GetYUnitsPerPixel() {
    float a, b;
    float h = GetVirtualFrame().Height();
    return GetYRange(a, b) && h != 0 ? (b - a) / h : 1.0f;
}

void x2DGPort::SetXArray(FloatArray* a, BOOLEAN copy) {
    ReleaseArray(xPositions_, xOwned_);
    if (!a) return;
    // Without copy the caller keeps ownership and must keep the array alive for as long as the
    // port refers to it.
    xPositions_ = copy ? new FloatArray(*a) : a;
    xOwned_ = copy;
}

// The label scale is separate from the X range and may run downward, from a high start to a low
// end. The labels are rebuilt rather than just given new text, because labelsAbove can move them.
void x2DGPort::SetAxisInfo(const x2DAxisInfo& info) {
    labelStart_ = info.labelStart;
    labelEnd_ = info.labelEnd;
    format_ = info.format;
    prefix_ = info.prefix;
    labelsAbove_ = info.labelsAbove;
    BuildLabels();
}

void x2DGPort::Refresh(BOOLEAN redraw) {
    // Works on a copy of the list, so a change to curves_ during the loop does not upset it.
    std::vector<x2DCurve*> curves = curves_;
    for (x2DCurve* c : curves) c->BuildPoints();
    if (redraw) DoDraw(GetGlobalFrame());
}

// The strip becomes 28.3265 · 100 / factor pixels per X unit, never
// narrower than the view, and the label value that was in the middle
// comes back to the middle.
void x2DGPort::ZoomX(float factor, float) {
    // Read before the width changes, since the same column stands for another value afterwards.
    // The fraction is dropped.
    const float c = std::trunc(LabelAtPixel(GetFrame().Width() / 2.0f));
    if (factor < 1.0f) factor = 1.0f;
    // A larger factor gives a narrower strip: an X range of 10 takes about 283 pixels at factor
    // 100 and about 567 at factor 50. Factors below 1 count as 1.
    float w = (xMax_ - xMin_) * 28.3265f * 100.0f / factor;
    if (GetFrame().Width() > w || !std::isfinite(w)) w = GetFrame().Width();
    SetVirtualFrame(w, GetVirtualFrame().Height());
    Refresh(FALSE);
    // Has to come after SetVirtualFrame, because PixelOfLabel scales by the virtual width.
    ScrollToPosition(c);
}

void x2DGPort::ScrollToPosition(float value) {
    const float x = PixelOfLabel(value);
    const float visible = GetFrame().Width();
    // With 400 of 1000 pixels visible, a label at pixel 700 gives 200 - 700 = -500 and lands in
    // the middle. One at 900 gives -700, held at -600, so it sits right of the middle.
    float origin = visible / 2 - x;
    if (!std::isfinite(origin) || origin > 0) origin = 0;
    const float low = -(GetVirtualFrame().Width() - visible);
    if (origin < low) origin = low;
    ScrollViews(CPoint(origin, 0));
    AdjustScrollBars();
}

BOOLEAN x2DGPort::IsPositionHidden(float value, int) {
    float a = LabelAtPixel(0), b = LabelAtPixel(GetFrame().Width());
    // Labels may run downward, so the two edges are sorted first. A value exactly on an edge
    // counts as hidden.
    float lo = std::min(a, b), hi = std::max(a, b);
    return lo < value && value < hi ? FALSE : TRUE;
}

int x2DGPort::GetSampleAt(float column) {
    if (!xPositions_ || xPositions_->GetLength() == 0) return 0;
    float x = XAtPixel(column);
    // Testing against both ends covers rising and falling arrays alike. A column beyond the
    // largest end gives 0, the same answer as having no positions.
    if (x > (*xPositions_)[xPositions_->GetLast()] && x > (*xPositions_)[xPositions_->GetFirst()]) return 0;
    // The result counts from 0 whatever the array's first index is: index 2 in an array that
    // starts at 1 comes back as 1.
    return xPositions_->FindNearest(x) - xPositions_->GetFirst();
}

// Takes the array's own index, not the count from 0 that GetSampleAt returns. The pixel is
// measured in the virtual frame, with no scroll offset applied.
float x2DGPort::GetSamplePixel(int index) {
    if (!xPositions_ || !xPositions_->IsValidIndex(index)) return 0;
    return PixelOfX((*xPositions_)[index]);
}

float x2DGPort::LabelAtPixel(float column) {
    const float w = GetVirtualFrame().Width();
    if (w == 0) return labelStart_;
    // The column is measured in the visible frame; subtracting the negative offset makes it a
    // virtual one. With labels 0 to 10 over 1000 pixels and an offset of -500, column 0 reads 5.
    return labelStart_ + (labelEnd_ - labelStart_) * (column - GetScrollOffset()) / w;
}

// For columns already measured from the left of the virtual area, such as mouse points inside a
// curve, whose frame spans that area and scrolls with it.
float x2DGPort::LabelAtVirtualPixel(float column) const {
    const float w = GetVirtualFrame().Width();
    if (w == 0) return labelStart_;
    return labelStart_ + (labelEnd_ - labelStart_) * column / w;
}

float x2DGPort::XAtPixel(float column) {
    const float w = GetVirtualFrame().Width();
    if (w == 0) return xMin_;
    return xMin_ + (xMax_ - xMin_) * (column - GetScrollOffset()) / w;
}

float x2DGPort::YAtPixel(float row) const {
    const float h = GetVirtualFrame().Height();
    if (h == 0) return yMin_;
    // Rows count down from the top while values grow upward, hence h - row. Row 50 of 200 in a
    // range of 0 to 10 gives 7.5.
    return yMin_ + (yMax_ - yMin_) * (h - row) / h;
}

float x2DGPort::PixelOfX(float x) const {
    if (xMax_ == xMin_) return 0;
    return GetVirtualFrame().Width() * (x - xMin_) / (xMax_ - xMin_);
}

float x2DGPort::PixelOfLabel(float value) const {
    if (labelEnd_ == labelStart_) return 0;
    return GetVirtualFrame().Width() * (value - labelStart_) / (labelEnd_ - labelStart_);
}

void x2DGPort::DeleteLabels() {
    for (CText** l : {&startLabel_, &endLabel_}) {
        if (!*l) continue;
        // The enclosure must let go of the label before it is deleted, or it would keep a pointer
        // to a dead view. The loop runs over the members' addresses so that both end up null.
        if (CSubview* e = (*l)->GetEnclosure()) e->RemoveSubview(*l);
        delete *l;
        *l = nullptr;
    }
}

// The labels are siblings of the port, placed in its enclosure just above or below it, so they
// stay still while the port's contents scroll. Their places come from the port's frame, so a new
// frame means building them again.
void x2DGPort::BuildLabels() {
    CSubview* enc = GetEnclosure();
    const CRect F = GetFrame();
    const float H = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_STATIC_TEXT_HEIGHT));
    const float y = labelsAbove_ ? F.top - H : F.bottom;
    DeleteLabels();
    if (!enc) return;
    CEnvironment env = GetEnvironment() ? *GetEnvironment() : CEnvironment();
    env.SetFont(LabelFont());
    // Each label takes a third of the width less 4 units at the outer end: in a frame from 0 to
    // 300 they cover 4 to 100 and 200 to 296.
    startLabel_ = new CText(enc, CRect(F.left + 4, y, F.left + F.Width() / 3.0f, y + H), RWCString());
    startLabel_->SetPlacement(PLACE_LEFT);
    startLabel_->SetEnvironment(env, FALSE);
    enc->PlaceTopSubview(startLabel_);
    endLabel_ = new CText(enc, CRect(F.right - F.Width() / 3.0f, y, F.right - 4, y + H), RWCString());
    endLabel_->SetPlacement(PLACE_RIGHT);
    endLabel_->SetEnvironment(env, FALSE);
    enc->PlaceTopSubview(endLabel_);
    UpdateLabels();
}

// Shows the label values at the two visible edges, so it has to run after each scroll. The prefix
// goes on the start label only.
void x2DGPort::UpdateLabels() {
    if (startLabel_) {
        startLabel_->SetText(prefix_ + xNumStr(LabelAtPixel(0), format_));
        startLabel_->Invalidate();
    }
    if (endLabel_) {
        endLabel_->SetText(xNumStr(LabelAtPixel(GetFrame().Width()), format_));
        endLabel_->Invalidate();
    }
}

void x2DGPort::StartSketch(long command) {
    // The pad is made on first use and kept; later calls only bring it back into place and give it
    // the new command.
    if (!sketchPad_) sketchPad_ = new x2DPortSketchPad(this, GetLocalFrame());
    PlaceBottomSubview(sketchPad_);
    if (CWindow* w = GetWindow()) w->SetSelectedView(sketchPad_);
    sketchPad_->SetSketchType(1);
    sketchPad_->SetCommand(command);
}

CPoint x2DGPort::GetWStartPoint() {
    // StartSketch must have been called before. Without a pad there is no point to convert, and
    // the program ends with this message.
    if (!sketchPad_) xvt_dm_post_fatal_exit("x2DGPort::GetWStartPoint()  - itsSketchPad undefined.");
    CPoint p = sketchPad_->GetStartPoint();
    // Turns the row into a height above the bottom. In a frame 200 high, row 50 becomes 150, which
    // at 0.05 units per pixel lies 7.5 above yMin_.
    p.y = GetFrame().Height() - p.y;
    return CPoint(xMin_ + GetXUnitsPerPixel() * p.x, yMin_ + GetYUnitsPerPixel() * p.y);
}

CPoint x2DGPort::GetWEndPoint() {
    if (!sketchPad_) xvt_dm_post_fatal_exit("x2DGPort::GetWEndPoint()  - itsSketchPad undefined.");
    CPoint p = sketchPad_->GetEndPoint();
    p.y = GetFrame().Height() - p.y;
    return CPoint(xMin_ + GetXUnitsPerPixel() * p.x, yMin_ + GetYUnitsPerPixel() * p.y);
}

BOOLEAN x2DGPort::DoCommand(long command, void* data) {
    switch (command) {
    case 5675:
        // Scales both limits about zero and sets them directly, so SetYRange adds no margin.
        // Doubling the range draws the curves at half their height; 5676 reverses it.
        yMin_ *= 2.0f;
        yMax_ *= 2.0f;
        Refresh(TRUE);
        return TRUE;
    case 5676:
        yMin_ /= 2.0f;
        yMax_ /= 2.0f;
        Refresh(TRUE);
        return TRUE;
    case 5677:
    case 5678:
        // Both commands expect data to point to a float holding the zoom factor. A null pointer is
        // accepted and changes nothing.
        if (data) ZoomX(*static_cast<float*>(data), 1.0f);
        return TRUE;
    case 5679:
    case 5680: {
        // Moves the range by a tenth of its height without changing its size. From 0 to 10,
        // command 5679 gives -1 to 9, which lifts the curves, and 5680 gives 1 to 11.
        const float d = (yMax_ - yMin_) / 10;
        yMin_ += command == 5679 ? -d : d;
        yMax_ += command == 5679 ? -d : d;
        Refresh(TRUE);
        return TRUE;
    }
    case ENTERcmd:
    case LEAVEcmd:
        if (cross_)
            if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, command == ENTERcmd ? CURSOR_CROSS : CURSOR_ARROW);
        return TRUE;
    default: return xDragScroller::DoCommand(command, data);
    }
}

void x2DGPort::Show() {
    CScroller::Show();
    // The labels belong to the enclosure and do not follow the port's visibility by themselves.
    // Hide does the same.
    if (startLabel_) startLabel_->Show();
    if (endLabel_) endLabel_->Show();
}

void x2DGPort::Hide() {
    CScroller::Hide();
    if (startLabel_) startLabel_->Hide();
    if (endLabel_) endLabel_->Hide();
}

void x2DGPort::Draw(const CRect& clip) {
    CScroller::Draw(clip);
    if (!refOn_) return;
    WINDOW w = GetXVTWindow();
    if (!w) return;
    const float yu = GetYUnitsPerPixel();
    const CRect G = GetGlobalFrame();
    // Places the reference value as BuildPoints places a sample: with the bottom at 300, yMin_ 0
    // and 0.05 units per pixel, a value of 5 lies on row 200.
    float v = yu != 0 ? G.bottom - (refY_ - yMin_) / yu : G.bottom;
    PNT a = CPoint(G.left, std::trunc(v)).ToPNT(), b = CPoint(G.right, std::trunc(v)).ToPNT();
    xvt_dwin_draw_set_pos(w, a);
    xvt_dwin_draw_line(w, b);
}

void x2DGPort::Size(const CRect& frame) {
    xDragScroller::Size(frame);
    // The virtual height follows the frame while the virtual width is kept, so a zoomed strip
    // stays zoomed when the port is resized.
    SetVirtualFrame(GetVirtualFrame().Width(), frame.Height());
    BuildLabels();
    CTdiIntegerValue v(0, this, 20006);
    TdiNotify(20006, &v);
}

void x2DGPort::ScrollViews(const CPoint& origin) {
    xDragScroller::ScrollViews(origin);
    // Comes after the base call because the label values are worked out from the applied origin.
    UpdateLabels();
}

// --- curves ------------------------------------------------------------------------------
namespace {
// A curve covers the whole virtual area, less one unit at the edges. The scroll offset is added so
// that a curve made while the port is scrolled lines up with what is already there.
CRect CurveFrame(x2DGPort* port) {
    CRect r = port->GetVirtualFrame();
    r.Inflate(-1);
    r.Translate(port->GetScrollOffset(), 0);
    return r;
}
} // namespace

x2DCurve::x2DCurve(x2DGPort* port) : CShape(port, CurveFrame(port)), port_(port) { port->AddCurve(this, FALSE); }

x2DCurve::~x2DCurve() {
    // port_ is null here if the port was destroyed first.
    if (port_) port_->ForgetCurve(this);
    delete readOut_;
    ReleaseArray(x_, xOwned_);
    ReleaseArray(y_, yOwned_);
}

// A new array in a slot releases the one the slot owned; a borrowed array
// is never deleted.
void x2DCurve::SetSlot(FloatArray*& slot, BOOLEAN& owned, FloatArray* a, BOOLEAN copy) {
    // The copy is made before the old array is released, so a slot can be given a copy of the very
    // array it owns.
    FloatArray* next = a && copy ? new FloatArray(*a) : a;
    if (slot != next) ReleaseArray(slot, owned);
    slot = next;
    owned = a && copy ? TRUE : FALSE;
}

void x2DCurve::FollowRanges(bool x, bool y) {
    // Only the port's current curve sets its ranges, which also rebuilds the points of all the
    // port's curves. After new data in another curve, the port needs a Refresh before its points
    // change.
    if (!port_ || port_->GetCurrentCurve() != this) return;
    if (x && x_ && x_->GetLength() > 0) port_->SetXRange(x_->GetMin(), x_->GetMax());
    if (y && y_ && y_->GetLength() > 0) port_->SetYRange(y_->GetMin(), y_->GetMax());
}

void x2DCurve::SetXArray(FloatArray* a, BOOLEAN copy) {
    // If the new array differs in length from the Y array, BuildPoints keeps the old points until
    // a Y array of the same length is set.
    SetSlot(x_, xOwned_, a, copy);
    FollowRanges(true, false);
}

void x2DCurve::SetYArray(FloatArray* a, BOOLEAN copy) {
    SetSlot(y_, yOwned_, a, copy);
    FollowRanges(false, true);
}

void x2DCurve::SetYValues(float* buffer, int count) {
    ReleaseArray(y_, yOwned_);
    if (buffer && count > 0) {
        // The array is indexed from 1 to count. With a null buffer or no values the curve is left
        // without a Y array.
        y_ = new FloatArray(buffer, 1, count);
        yOwned_ = TRUE;
    }
    FollowRanges(false, true);
}

void x2DCurve::SetData(FloatMatrix* m) {
    // With fewer than two columns the curve keeps its old data. Otherwise the first column becomes
    // X and the second Y, both as arrays the curve owns.
    if (!m || m->GetNCols() < 2) return;
    ReleaseArray(x_, xOwned_);
    ReleaseArray(y_, yOwned_);
    const int c = m->GetColFirst();
    x_ = new FloatArray(m->GetColumn(c));
    y_ = new FloatArray(m->GetColumn(c + 1));
    xOwned_ = yOwned_ = TRUE;
    FollowRanges(true, true);
}

// Without data these four return 0, which the port's range getters take as no range.
float x2DCurve::GetXMin() const { return x_ && x_->GetLength() ? x_->GetMin() : 0.0f; }
float x2DCurve::GetXMax() const { return x_ && x_->GetLength() ? x_->GetMax() : 0.0f; }
float x2DCurve::GetYMin() const { return y_ && y_->GetLength() ? y_->GetMin() : 0.0f; }
float x2DCurve::GetYMax() const { return y_ && y_->GetLength() ? y_->GetMax() : 0.0f; }

void x2DCurve::SetColor(COLOR c) {
    CEnvironment env = GetEnvironment() ? *GetEnvironment() : CEnvironment();
    env.SetPenColor(c, COLOR_BLACK);
    SetEnvironment(env, FALSE);
}

void x2DCurve::Clear() {
    points_.clear();
    ReleaseArray(x_, xOwned_);
    ReleaseArray(y_, yOwned_);
    if (port_)
        if (WINDOW w = port_->GetXVTWindow()) {
            RCT r = port_->GetGlobalFrame().ToRCT();
            xvt_dwin_invalidate_rect(w, &r);
        }
}

// Pixels from the arrays: X from the port's left edge (plus the scroll
// offset), Y up from its bottom. A flat range (no units per pixel) leaves
// the points as they were rather than dividing by it.
void x2DCurve::BuildPoints() {
    if (!x_ || !y_ || !port_ || x_->GetLength() != y_->GetLength()) return;
    const int n = x_->GetLength();
    // A new length starts with all points at zero. This comes before the range test, so a curve
    // without a range has the right number of points but no positions yet.
    if (static_cast<int>(points_.size()) != n) points_.assign(static_cast<size_t>(n), PNT{});
    float xmin, xmax, ymin, ymax;
    if (!port_->GetYRange(ymin, ymax) || !port_->GetXRange(xmin, xmax)) return;
    const float xu = port_->GetXUnitsPerPixel(), yu = port_->GetYUnitsPerPixel();
    if (xu == 0 || yu == 0 || !std::isfinite(xu) || !std::isfinite(yu)) return;
    const CRect G = port_->GetGlobalFrame();
    // Worked through for a left edge of 20 and no scrolling: with xmin 0 and 0.25 units per pixel,
    // x = 10 lands on column 60.
    const float left = G.left + port_->GetScrollOffset(), bottom = G.bottom;
    const float* xs = x_->GetData();
    const float* ys = y_->GetData();
    // Truncated toward zero into 16 bits, clamped (never wrapped), not a
    // number as 0.
    auto pixel = [](float f) -> short {
        if (f >= 32767.0f) return 32767;
        if (f <= -32768.0f) return -32768;
        return f == f ? static_cast<short>(f) : 0;
    };
    PNT* out = points_.data();
    for (int k = 0; k < n; ++k) {
        out[k].h = pixel((xs[k] - xmin) / xu + left);
        out[k].v = pixel(bottom - (ys[k] - ymin) / yu);
    }
}

void x2DCurve::Draw(const CRect& clip) {
    CShape::Draw(clip);
    if (!x_ || !y_ || points_.empty()) return;
    WINDOW w = GetXVTWindow();
    if (!w) return;
    if (const CEnvironment* env = GetEnvironment()) env->SetDrawingEnv(w);
    RCT c = clip.ToRCT();
    // Drawing is limited to the part being redrawn. The clip is lifted again at the end so that it
    // does not cut off what is drawn next.
    xvt_dwin_set_clip(w, &c);
    if (!markers_) {
        xvt_dwin_draw_polyline(w, points_.data(), static_cast<int>(points_.size()));
    } else {
        for (const PNT& p : points_) {
            if (p.h < c.left) continue;
            // Stops at the first point right of the clip, which counts on the points running from
            // left to right.
            if (p.h > c.right) break;
            RCT r;
            xvt_rect_set(&r, static_cast<short>(p.h - 2), static_cast<short>(p.v - 2), static_cast<short>(p.h + 2),
                         static_cast<short>(p.v + 2));
            xvt_dwin_draw_oval(w, &r);
        }
    }
    xvt_dwin_set_clip(w, nullptr);
}

void x2DCurve::Size(const CRect& frame) {
    CView::Size(frame);
    BuildPoints();
}

// Scrolling shifts the cached points by the same distance, in physical pixels, instead of working
// them out again from the arrays.
void x2DCurve::SetOrigin(const CPoint& offset) {
    CView::SetOrigin(offset);
    CUnits* u = GetUnits();
    const int dh = u ? static_cast<int>(u->HLogicalToPhysical(offset.x)) : static_cast<int>(offset.x);
    const int dv = u ? static_cast<int>(u->VLogicalToPhysical(offset.y)) : static_cast<int>(offset.y);
    for (PNT& p : points_) {
        p.h = static_cast<short>(p.h + dh);
        p.v = static_cast<short>(p.v + dv);
    }
}

void x2DCurve::EraseReadOut() {
    if (!readOut_) return;
    if (WINDOW w = GetXVTWindow()) {
        // The rectangle is kept in window coordinates and is marked for redrawing, which brings
        // back what the text covered.
        RCT r = readOut_->ToRCT();
        xvt_dwin_invalidate_rect(w, &r);
    }
    delete readOut_;
    readOut_ = nullptr;
}

void x2DCurve::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (port_ && port_->IsCrossCursorOn()) {
        // The point is local to the curve, and the curve's frame already moves with the scrolling,
        // so the conversion without a scroll offset is the one that fits.
        RWCString l1 = RWCString(" FID : ") + xNumStr(port_->LabelAtVirtualPixel(p.x), "%9.2f");
        RWCString l2 = RWCString(" AMP : ") + xNumStr(port_->YAtPixel(p.y), "%9.2f");
        CFont f = LabelFont();
        int leading = 0, ascent = 0, descent = 0;
        f.GetMetrics(&leading, &ascent, &descent);
        const float H = static_cast<float>(leading + ascent + descent);
        const float W = static_cast<float>(std::max(f.GetTextWidth(l1), f.GetTextWidth(l2)));
        CDrawingContext dc(this);
        dc.SetFont(f);
        dc.SetTextOpaque(TRUE);
        dc.DrawTextBaseline(CPoint(p.x, p.y - 8), l1);
        dc.DrawTextBaseline(CPoint(p.x + 8, p.y + 8), l2);
        const CPoint g = p.GetGlobal(this);
        EraseReadOut();
        // Covers both lines of text. For a click at (100, 100) with a line height of 12 and a
        // width of 60, it runs from 100 to 180 across and from 80 to 128 down; the extra 20 takes
        // in the second line's indent of 8.
        readOut_ = new CRect(g.x, g.y - 8 - H, g.x + W + 20, g.y + 28);
    }
    CView::MouseDown(p, button, shift, control);
    // The port under the curve still pans with Shift-drag.
    if (port_) port_->MouseDown(p + GetFrame().GetTopLeft(), button, shift, control);
}

void x2DCurve::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    EraseReadOut();
    CShape::MouseMove(p, button, shift, control);
    // Adding the curve's corner turns the point into port coordinates, the ones the port's
    // lastDrag_ is measured in.
    if (port_) port_->MouseMove(p + GetFrame().GetTopLeft(), button, shift, control);
}

void x2DCurve::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    EraseReadOut();
    CShape::MouseUp(p, button, shift, control);
    if (port_) port_->MouseUp(p + GetFrame().GetTopLeft(), button, shift, control);
}

// --- segment curve -------------------------------------------------------------------------
void x2DSegmentCurve::SetData(FloatMatrix* m) {
    if (!m || m->GetNCols() < 2) return;
    const int n = m->GetNRows();
    ReleaseArray(x_, xOwned_);
    ReleaseArray(y_, yOwned_);
    // Each row gives a start and an end, stored one after the other: rows (1, 3) and (5, 8) become
    // 1, 3, 5, 8. The Y array is made just as long because BuildPoints refuses arrays of different
    // lengths.
    x_ = new FloatArray(0, 2 * n - 1);
    y_ = new FloatArray(0, 2 * n - 1);
    xOwned_ = yOwned_ = TRUE;
    int k = 0;
    const int c = m->GetColFirst();
    for (int r = m->GetRowFirst(); r <= m->GetRowLast(); ++r) {
        (*x_)[k++] = (*m)(r, c);
        (*x_)[k++] = (*m)(r, c + 1);
    }
}

void x2DSegmentCurve::Draw(const CRect& clip) {
    CShape::Draw(clip);
    WINDOW w = GetXVTWindow();
    if (!w || points_.empty()) return;
    if (const CEnvironment* env = GetEnvironment()) env->SetDrawingEnv(w);
    const CRect G = GetGlobalFrame();
    RCT c = G.ToRCT();
    xvt_dwin_set_clip(w, &c);
    // The two levels lie 5 pixels above and below the middle: for a top of 0 and a height of 100,
    // rows 45 and 55.
    const int m = static_cast<int>(G.top + static_cast<int>(G.bottom - G.top) / 2 + 5);
    const short upper = static_cast<short>(m - 10), lower = static_cast<short>(m);
    for (size_t k = 0; k + 1 < points_.size(); k += 2) {
        // Neighbouring segments take turns between the levels, so two that meet end to end can
        // still be told apart. The points' own rows are not used.
        short level = (k / 2) % 2 == 0 ? upper : lower;
        xvt_dwin_draw_set_pos(w, PNT{level, points_[k].h});
        xvt_dwin_draw_line(w, PNT{level, points_[k + 1].h});
    }
}

// --- band curve ------------------------------------------------------------------------------
x2DBandCurve::x2DBandCurve(x2DGPort* port) : x2DCurve(port) { port->PlaceTopSubview(this); }

void x2DBandCurve::BuildPoints() {
    if (!x_ || !y_ || !port_ || x_->GetLength() != y_->GetLength()) return;
    const int n = x_->GetLength();
    if (static_cast<int>(points_.size()) != n) points_.assign(static_cast<size_t>(n), PNT{});
    float xmin, xmax;
    if (!port_->GetXRange(xmin, xmax)) return;
    const float xu = port_->GetXUnitsPerPixel();
    const float vh = port_->GetFrame().Height();
    // Bands have a fixed scale of their own, 3 units over the port's height with -1 at the bottom,
    // whatever the port's Y range. In a port 300 high, 0 lies 100 pixels up and 1 lies 200 up.
    const float yu = vh != 0 ? 3.0f / vh : 0;
    if (xu == 0 || yu == 0) return;
    // This is the curve's own frame, which scrolls with the port, so no scroll offset is added as
    // it is in x2DCurve.
    const CRect G = GetGlobalFrame();
    for (int k = 0; k < n; ++k) {
        float xv = (*x_)[x_->GetFirst() + k], yv = (*y_)[y_->GetFirst() + k];
        points_[static_cast<size_t>(k)] =
            CPoint(std::trunc((xv - xmin) / xu + G.left), std::trunc(G.bottom - (yv + 1) / yu)).ToPNT();
    }
}

int x2DBandCurve::IndexAtPixel(float column) const {
    const int n = static_cast<int>(points_.size());
    if (n == 0) return -1;
    const CRect G = GetGlobalFrame();
    // First guess, as if the points were evenly spaced: with 101 points over 200 pixels, a column
    // 50 in gives index 25. The walk below corrects it for uneven spacing and needs points that
    // run from left to right.
    int i = G.Width() != 0 ? static_cast<int>((column - G.left) * (n - 1) / G.Width()) : 0;
    i = std::clamp(i, 0, n - 1);
    if (points_[static_cast<size_t>(i)].h == column) return i;
    if (column < points_[static_cast<size_t>(i)].h) {
        while (i > 0 && column < points_[static_cast<size_t>(i)].h) --i;
    } else {
        while (i < n - 1 && column > points_[static_cast<size_t>(i)].h) ++i;
    }
    return i;
}

void x2DBandCurve::CreateHandles() {
    // The handles are laid along existing points, so BuildPoints must have filled them first.
    // Handles that already exist are kept as they are.
    if (points_.empty() || !port_) return;
    const int n = static_cast<int>(points_.size());
    const CRect F = port_->GetFrame();
    auto at = [&](int i) {
        PNT p = points_[static_cast<size_t>(std::clamp(i, 0, n - 1))];
        // Points are in window coordinates while a line's frame is relative to its enclosure, so
        // the enclosure's origin is taken off.
        return CPoint(p.h, p.v) - (GetEnclosure() ? GetEnclosure()->GetGlobalOrigin() : CPoint());
    };
    auto make = [&](int centre, float lo, float hi) {
        auto* l = new CLine(GetEnclosure(), at(centre - half_), at(centre + half_));
        CEnvironment env;
        env.SetPenColor(COLOR_BLACK);
        l->SetEnvironment(env, FALSE);
        auto* wf = new xTrackWireFrame(l, FALSE);
        wf->IWireFrame(TRUE, TRUE, 16, 16);
        wf->SetHorizontalRange(lo, hi);
        l->SetWireFrame(wf);
        l->SetDragging(TRUE);
        l->SetSizing(TRUE);
        return l;
    };
    // Each handle is kept to its own half of the port: in a frame from 0 to 400 the left one may
    // move between 4 and 196, the right one between 204 and 396.
    if (!left_) left_ = make(centre_, F.left + 4, F.left + F.Width() / 2 - 4);
    if (!right_) right_ = make(end_, F.right - F.Width() / 2 + 4, F.right - 4);
}

BOOLEAN x2DBandCurve::DoCommand(long command, void* data) {
    // Sent when a handle has been moved or resized. Matching data against the two handles is what
    // makes the cast below valid.
    if (command == WIREFRAMEcmd && data && (data == left_ || data == right_) && port_) {
        auto* h = static_cast<CLine*>(data);
        const CRect F = port_->GetFrame();
        CRect f = h->GetFrame();
        float lo = h == left_ ? F.left + 4 : F.right - F.Width() / 2 + 4;
        float hi = h == left_ ? F.left + F.Width() / 2 - 4 : F.right - 4;
        // The range is applied again to the final frame, with the same limits as in CreateHandles.
        // The right limit comes last and wins for a handle wider than its range.
        if (f.left < lo) f.Translate(lo - f.left, 0);
        if (f.right > hi) f.Translate(hi - f.right, 0);
        h->Size(f);
        CPoint o = GetEnclosure() ? GetEnclosure()->GetGlobalOrigin() : CPoint();
        auto centreOf = [&](CLine* l) { return (l->GetFrame().left + l->GetFrame().right) / 2 + o.x; };
        if (left_) centre_ = IndexAtPixel(centreOf(left_));
        if (right_) end_ = IndexAtPixel(centreOf(right_));
        const float w = GetFrame().Width();
        // Half the handle's width, counted in points: 20 pixels wide in a frame of 200 with 101
        // points gives 5. The one value serves both bands, so resizing either handle changes both.
        half_ = w != 0 ? static_cast<int>((static_cast<int>(points_.size()) - 1) * f.Width() / 2 / w) : 0;
        Invalidate();
        // Goes out after centre_, end_ and half_ are set, so the receiver can read the new bands
        // from this curve.
        if (CSubview* e = GetEnclosure()) e->DoCommand(10062, this);
        return TRUE;
    }
    return CView::DoCommand(command, data);
}

// --- value circle and port sketch pad ------------------------------------------------------
x2DValueCircle::x2DValueCircle(CSubview* enclosure, const CPoint& centre, float radius, long value)
    : CCircle(enclosure, centre, radius), value_(value) {}

BOOLEAN x2DValueCircle::DoCommand(long command, void* data) {
    if (command == ENTERcmd) {
        // Entering again while the label is up makes no second one. The label is a sibling of the
        // circle in the same enclosure.
        if (!label_ && GetEnclosure()) {
            label_ = new CText(GetEnclosure(), CPoint(GetFrame().left + 2, GetFrame().top),
                               xNumStr(value_, RWCString("%d")));
            CEnvironment env;
            env.SetFont(LabelFont());
            label_->SetEnvironment(env, FALSE);
        }
        return TRUE;
    }
    if (command == LEAVEcmd) {
        if (label_) {
            // The area is marked for redrawing while the label still sits in its enclosure; after
            // removal it would no longer have a place in the window.
            label_->Invalidate();
            if (CSubview* e = label_->GetEnclosure()) e->RemoveSubview(label_);
            delete label_;
            label_ = nullptr;
        }
        return TRUE;
    }
    return CView::DoCommand(command, data);
}

x2DPortSketchPad::x2DPortSketchPad(x2DGPort* port, const CRect& frame) : CSketchPad(port, frame) {}

void x2DPortSketchPad::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // The pad sketches only with Control held; other presses never reach CSketchPad.
    if (control) CSketchPad::MouseDown(p, button, shift, control);
}

void x2DPortSketchPad::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (control) CSketchPad::MouseUp(p, button, shift, control);
}
