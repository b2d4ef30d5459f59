// The sliding bar.
#include "graphs/xSlidingBar.h"

#include "numeric/xNumStr.h"
#include "powerpp/window.h"
#include "ui/xTdiObjListValue.h"

#include <algorithm>
#include <cmath>

PP_DEFINE_TYPE(xSlidingBar, 100000, "xSlidingBar", xGraphFrame::TypeInfo())

xSlidingBar::xSlidingBar(xGraphFrame* graph) : xGraphFrame(graph, graph->GetWorldFrame()) {
    // The bar takes the graph's frame, plot rectangle and world frame before anything else,
    // because WorldToViewX and ClipX below have to map values as the graph does.
    Size(graph->GetLocalFrame());
    SetPlotRect(graph->GetFrameRect());
    SetWorldFrame(graph->GetWorldFrame());
    textHeight_ = measure_.GetLineHeight();
    const CRect& p = GetFrameRect();
    marker_ = CPoint(std::trunc((p.left + p.right) / 2), p.top);
    titleBox_ = CRect(marker_.x - 1, p.top - textHeight_ - 2, marker_.x + 1, p.top);
    // The value starts at the low end of the graph's range.
    value_ = GetXLow();
    // Both limits start collapsed on the marker's pixel, and the two calls below open them to the
    // graph's range. min and max put the ends in order when the graph's axis runs backwards.
    lowPixel_ = highPixel_ = static_cast<long>(marker_.x);
    SetLow(std::min(graph->GetWStartX(), graph->GetWEndX()));
    SetHigh(std::max(graph->GetWStartX(), graph->GetWEndX()));
    Invalidate();
}

xSlidingBar::~xSlidingBar() {
    // The flag is cleared once kBarClearEvent has hidden the bar, so a bar taken away in that way
    // does not announce itself again here.
    if (announce_) {
        CTdiIntegerValue v(1, this, NULLcmd);
        TdiNotify(kBarGoneEvent, &v);
    }
}

// std::clamp requires that GetXLow() is not above GetXHigh().
float xSlidingBar::ClipX(float v) const { return std::clamp(v, GetXLow(), GetXHigh()); }

CFont xSlidingBar::DrawingFont() const {
    CFont f("helvetica", XVT_FS_NONE, 8);
    if (CUnits* u = GetUnits()) f = CFont("helvetica", XVT_FS_NONE, u->VFontSize(8));
    return f;
}

void xSlidingBar::SetTitle(const RWCString& title) {
    CView::SetTitle(title);
    titleWidth_ = measure_.GetTextWidth(title);
    titleBox_ = CRect(marker_.x - titleWidth_ / 2, titleBox_.top, marker_.x + titleWidth_ / 2, titleBox_.bottom);
}

// Keeps a text inside the local frame. Take a frame from 0 to 100 and w = 40. Placement 16 centres
// the text: at x = 10 half the width does not fit, so the offset is -10 and the text starts at 0;
// at x = 95 it is 100 - 95 - 40 = -35 and the text ends at 100. Placements 2 and 1 put it right
// and left of the line, shifted back when the edge is too near.
float xSlidingBar::PlacementOffset(float w) const {
    const CRect F = GetLocalFrame();
    const float x = marker_.x;
    switch (placement_) {
    case 16: {
        float off = -std::trunc(w / 2);
        if (std::trunc(w / 2) > x - F.left) off = F.left - x;
        if (std::trunc(w / 2) > F.right - x) off = F.right - x - w;
        return off;
    }
    case 2: {
        const float d = w + lineWidth_ + 1;
        return d > F.right - x ? F.right - x - d : 0;
    }
    case 1: {
        const float d = w + lineWidth_ + 1;
        return d > x - F.left ? F.left - x : -d;
    }
    default: return 0;
    }
}

void xSlidingBar::DrawMarkerLine(CDrawingContext& dc) {
    dc.SetPen(markerColor_, lineWidth_);
    dc.DrawLine(marker_, CPoint(marker_.x, GetFrameRect().bottom));
}

void xSlidingBar::DrawTitle(CDrawingContext& dc) {
    dc.SetFont(DrawingFont());
    dc.SetForeColor(textColor_);
    const CPoint at(marker_.x + PlacementOffset(static_cast<float>(titleWidth_)), titleBox_.top);
    dc.DrawText(at, GetTitle());
    dc.SetPen(textColor_, 1);
    dc.DrawLine(CPoint(at.x, titleBox_.bottom), CPoint(at.x + titleWidth_, titleBox_.bottom));
}

void xSlidingBar::DrawValue(CDrawingContext& dc) {
    const CFont font = DrawingFont();
    dc.SetFont(font);
    dc.SetForeColor(textColor_);
    const RWCString text = xNumStr(value_ * factor_, format_);
    const float w = static_cast<float>(font.GetTextWidth(text));
    // textOffset_ is added after the placement; its default moves the text 2 to the right and 40
    // below the top of the line.
    dc.DrawText(CPoint(marker_.x + textOffset_.x + PlacementOffset(w), marker_.y + textOffset_.y), text);
}

// Each call that gets as far as drawing flips shown_, so the flag follows the picture; the early
// returns come before the flip for that reason. Removing a picture takes the same marker, title,
// value and line width that drew it.
void xSlidingBar::Paint() {
    if (!IsShown()) return;
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    shown_ = !shown_;
    dc.SetDrawMode(M_XOR);
    DrawTitle(dc);
    DrawMarkerLine(dc);
    DrawHook(dc);
    DrawValue(dc);
}

void xSlidingBar::Draw(const CRect&) {
    // The update pass has drawn what lies beneath: the picture is not there.
    shown_ = false;
    Paint();
}

void xSlidingBar::Erase() {
    if (shown_) Paint();
}

void xSlidingBar::Redraw() {
    if (!shown_) Paint();
}

void xSlidingBar::MoveMarkerTo(float px) {
    // The limits are sorted first because on a reversed axis the low value has the larger pixel.
    px = std::clamp(px, static_cast<float>(std::min(lowPixel_, highPixel_)),
                    static_cast<float>(std::max(lowPixel_, highPixel_)));
    // The old picture has to go while marker_ still holds its old place. The caller changes what
    // else it needs and then calls Redraw.
    Erase();
    marker_.x = px;
    titleBox_ = CRect(px - titleWidth_ / 2, titleBox_.top, px + titleWidth_ / 2, marker_.y);
}

void xSlidingBar::Tell(float v) {
    // A holder bound both ways answers a move with a move back: that echo
    // moves the marker without being told on again.
    if (telling_) return;
    telling_ = true;
    // Clears the flag on every way out, an exception from a bound object included; otherwise the
    // bar would stay silent from then on.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{telling_};
    CTdiFloatValue value(v, this, NULLcmd);
    TdiNotify(kBarMovedEvent, &value);
    if (reportLow_) TdiNotify(kBarLowEvent, &value);
    if (reportHigh_) TdiNotify(kBarHighEvent, &value);
}

void xSlidingBar::MoveMarker(float v) {
    const float clipped = ClipX(v);
    MoveMarkerTo(std::trunc(WorldToViewX(clipped)));
    // The value's text is part of the picture, so value_ changes between the erase inside
    // MoveMarkerTo and the Redraw.
    value_ = v;
    Redraw();
    Tell(clipped);
}

// A value below the new limit is pushed up to it: with the value at 2, SetLow(5) moves the marker
// to 5 and the bound objects are told. Otherwise just the limit changes.
void xSlidingBar::SetLow(float v) {
    const float c = ClipX(v);
    if (value_ >= c) {
        lowPixel_ = static_cast<long>(WorldToViewX(c));
    } else {
        // Set before the move, since MoveMarkerTo clamps to the limit pixels and has to accept the
        // new place even when it lies beyond the other limit.
        lowPixel_ = static_cast<long>(WorldToViewX(c));
        MoveMarker(c);
        lowPixel_ = static_cast<long>(marker_.x);
    }
}

// The mirror of SetLow: a value above the new limit is pulled down to it, and a value equal to it
// stays.
void xSlidingBar::SetHigh(float v) {
    const float c = ClipX(v);
    if (value_ > c) {
        highPixel_ = static_cast<long>(WorldToViewX(c));
        MoveMarker(c);
        highPixel_ = static_cast<long>(marker_.x);
    } else {
        highPixel_ = static_cast<long>(WorldToViewX(c));
    }
}

BOOLEAN xSlidingBar::HitTest(const CPoint& p) const {
    if (!GetFrame().Contains(p)) return FALSE;
    const CPoint local(p.x - GetFrame().left, p.y - GetFrame().top);
    // The distance is cut to whole units before the comparison, so with a tolerance of 2 a point
    // 1.9 away hits and one 2 away misses.
    return std::fabs(std::trunc(local.x - marker_.x)) < tolerance_ ? TRUE : FALSE;
}

void xSlidingBar::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    xGraphFrame::MouseDown(p, button, shift, control);
    dragging_ = 1;
    // The wide tolerance lets a fast pointer run ahead of the line during a drag; MouseUp sets it
    // back to 2.
    tolerance_ = 30.0f;
    // The line must be erased at the width it was drawn with, so lineWidth_ changes after this.
    Erase();
    lineWidth_ = 2;
    Redraw();
    if (CWindow* w = GetWindow()) w->TrapPointer(this);
}

void xSlidingBar::MouseMove(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (!dragging_) {
        xGraphFrame::MouseMove(p, button, shift, control);
        return;
    }
    WINDOW w = GetXVTWindow();
    const EVENT_MASK mask = w ? xvt_win_get_event_mask(w) : 0;
    // One event bit is masked out while the bar redraws and tells its bound objects, and the old
    // mask is put back at the end.
    if (w) xvt_win_set_event_mask(w, mask & ~static_cast<EVENT_MASK>(256));
    MoveMarkerTo(p.x);
    // Read back from the marker, not from the pointer, so that the value respects the limits
    // MoveMarkerTo applied.
    value_ = ViewToWorldX(marker_.x);
    Redraw();
    Tell(value_);
    if (w) xvt_win_set_event_mask(w, mask);
}

void xSlidingBar::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (dragging_)
        if (CWindow* w = GetWindow()) w->ReleasePointer();
    dragging_ = 0;
    tolerance_ = 2.0f;
    Erase();
    lineWidth_ = 1;
    Redraw();
    // A value of 12 goes out as the integer 12, a value of 12.5 as a float; receivers have to
    // accept both.
    if (value_ == std::trunc(value_)) {
        CTdiIntegerValue v(static_cast<long>(value_), this, NULLcmd);
        TdiNotify(kBarReleasedEvent, &v);
    } else {
        CTdiFloatValue v(value_, this, NULLcmd);
        TdiNotify(kBarReleasedEvent, &v);
    }
    xGraphFrame::MouseUp(p, button, shift, control);
    // A bar given a command sends it up with itself on every release.
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

void xSlidingBar::SetOrigin(const CPoint& offset) {
    xGraphFrame::SetOrigin(offset);
    // Marker, title box and limits are stored as pixels, so they shift together; a limit left
    // behind would clamp the marker to the old place.
    marker_ = marker_ + offset;
    titleBox_.Translate(offset);
    lowPixel_ += static_cast<long>(offset.x);
    highPixel_ += static_cast<long>(offset.x);
}

void xSlidingBar::ResizeFrame(const CRect& frame) {
    // The limits are turned into world values before the base class changes the scale. The value
    // is saved too, since SetLow and SetHigh may move it.
    const float low = ViewToWorldX(static_cast<float>(lowPixel_));
    const float high = ViewToWorldX(static_cast<float>(highPixel_));
    const float v = value_;
    xGraphFrame::ResizeFrame(frame);
    SetLow(low);
    SetHigh(high);
    MoveMarker(v);
}

BOOLEAN xSlidingBar::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    if (controllerId == 0 && value) {
        switch (event) {
        case kBarMoveToEvent: MoveMarker(value->ToFloat()); return TRUE;
        case kBarLowEvent: SetLow(value->ToFloat()); return TRUE;
        case kBarHighEvent: SetHigh(value->ToFloat()); return TRUE;
        case kBarClearEvent:
            // Without the hide flag the event is accepted and nothing happens. With it, the window
            // is repainted to remove the picture, and both flags are cleared so that this happens
            // once.
            if (hide_) {
                Hide();
                if (CWindow* w = GetWindow()) w->Invalidate();
                if (auto* list = dynamic_cast<xTdiObjListValue*>(value)) list->AddObject(this);
                announce_ = hide_ = 0;
            }
            return TRUE;
        default: break;
        }
    }
    return xGraphFrame::DoUpdateModel(controllerId, event, value);
}

BOOLEAN xSlidingBar::DoCommand(long command, void* data) {
    // A disabled bar consumes these commands as well; just the cursor change depends on being
    // enabled.
    if (command == ENTERcmd || command == LEAVEcmd) {
        if (IsEnabled())
            if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, command == ENTERcmd ? 2 : CURSOR_ARROW);
        return TRUE;
    }
    return xGraphFrame::DoCommand(command, data);
}
