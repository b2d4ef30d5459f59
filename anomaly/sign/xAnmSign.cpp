// Anomaly symbols and check boxes.
#include "anomaly/sign/xAnmSign.h"

#include "powerpp/document.h"

#include <cmath>

PP_DEFINE_TYPE(xAnmSign, 252, "xAnmSign", CSubview::TypeInfo())
PP_DEFINE_TYPE(xAnmSignItem, 253, "xAnmSignItem", xAnmSign::TypeInfo())

namespace {
// The point is the centre, so a symbol's frame has sides of 2 * kHalf whatever its type.
CRect Square(const CPoint& c) {
    return CRect(c.x - xAnmSign::kHalf, c.y - xAnmSign::kHalf, c.x + xAnmSign::kHalf, c.y + xAnmSign::kHalf);
}
} // namespace

// The first frame is only a placeholder until PlaceOnGraph computes the real one from the world
// position. The anomaly is merely stored here; Connect makes the links.
xAnmSign::xAnmSign(CSubview* graph, float worldX, float worldY, CNotifier* anomaly)
    : CSubview(graph, CRect(0, 0, 2 * kHalf, 2 * kHalf)), worldX_(worldX), worldY_(worldY), anomaly_(anomaly),
      onGraph_(1) {
    DoSize(PlaceOnGraph());
}

xAnmSign::xAnmSign(CSubview* enclosure, const CPoint& position, CNotifier* anomaly)
    : CSubview(enclosure, Square(position)), anomaly_(anomaly) {}

xAnmSign::xAnmSign(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {}

// The detach notice is a direct call, so it does not depend on Connect having been called. It
// carries 0 and this symbol as the sender. After Leave the anomaly is already null and no notice
// is sent.
xAnmSign::~xAnmSign() {
    // The graph deletes its symbols: the anomaly hears that this one goes.
    if (anomaly_) {
        CTdiIntegerValue none(0, this);
        anomaly_->DoUpdateModel(0, kSignAttachEvent, &none);
    }
    DropAnomaly();
}

// Undoes both directions of Connect, then clears the pointer, so a second call does nothing.
void xAnmSign::DropAnomaly() {
    if (!anomaly_) return;
    anomaly_->RemoveDependent(this);
    RemoveDependent(anomaly_);
    anomaly_ = nullptr;
}

// Runs from within this symbol's own DoUpdateModel, so the deletion is deferred: deleting at once
// would destroy the object while its method is still on the stack. The enclosure and the frame are
// fetched before the removal because the repaint afterwards needs both. Without an enclosure the
// symbol is only hidden and unlinked, not deleted.
void xAnmSign::Leave() {
    DoHide();
    DropAnomaly();
    if (CSubview* e = GetEnclosure()) {
        const CRect where = GetFrame();
        e->RemoveSubview(this);
        e->InvalidateLocal(where);
        pp::DeferDelete(this);
    }
}

// Links both ways: the symbol hears the anomaly's state, hide, show and gone events, and the
// anomaly hears the symbol's selection.
void xAnmSign::Connect() {
    if (!anomaly_) return;
    CTdiConnection(anomaly_, this);
    CTdiConnection(this, anomaly_);
}

// A type not listed keeps the colour set before, for example 0x80000 or 0x2020000, although Draw
// has a shape for them. Nothing is redrawn here.
void xAnmSign::SetType(std::int32_t type) {
    type_ = type;
    switch (type) {
    case 0x10000: colour_ = 0x07000000; break;
    case 0x20000:
    case 0x1020000: colour_ = 0x0200FF00; break;
    case 0x40000:
    case 0x1040000: colour_ = 0x05FF00FF; break;
    case 0x100000: colour_ = 0x030000FF; break;
    case 0x200000: colour_ = 0x0400FFFF; break;
    default: break;
    }
}

// The state is a number, not a flag: a state event can store 2, which is nonzero and yet not drawn
// in red.
COLOR xAnmSign::GetDrawColor() const { return state_ == 1 && highlight_ == 1 ? kRed : colour_; }

void xAnmSign::SetState(std::int16_t state) { state_ = state; }

void xAnmSign::SendSelectCommand() {
    if (!HasDependents()) return;
    CTdiBooleanValue v(state_ != 0, this, NULLcmd);
    TdiNotify(kSignSelectEvent, &v);
}

// Found once per enclosure, not once per drawing: the cast across the class
// tree costs more than the drawing of a symbol. A new enclosure, or a moved
// one, is looked at again (GlobalFrameChanged).
const xAnmSignGraph* xAnmSign::Graph() const {
    // Only a successful cast is kept: under an enclosure that is no graph, the cast is repeated at
    // each call.
    if (!graph_ || GetEnclosure() != graphOf_) {
        graphOf_ = GetEnclosure();
        graph_ = dynamic_cast<const xAnmSignGraph*>(graphOf_);
    }
    return graph_;
}

void xAnmSign::GlobalFrameChanged() {
    graphOf_ = nullptr;
    graph_ = nullptr;
    CSubview::GlobalFrameChanged();
}

// Moves the plot point from the graph's origin to the enclosure's: plot x 40.3, graph origin 100
// and enclosure origin 90 give 50.3, rounded to a centre at 50. Without a graph the present frame
// is returned, so resizing to it changes nothing.
CRect xAnmSign::PlaceOnGraph() const {
    auto* graph = Graph();
    if (!graph) return GetFrame();
    const CPoint plot = graph->SignWorldToPlot(worldX_, worldY_);
    const CPoint origin = graph->SignGlobalOrigin();
    const CPoint base = GetEnclosure()->GetGlobalOrigin();
    // Whole pixels, as the figures are drawn.
    return Square(CPoint(std::round(plot.x + origin.x - base.x), std::round(plot.y + origin.y - base.y)));
}

// The intersection equals the symbol's frame only when the whole symbol fits, so one that sticks
// out by a pixel is not drawn at all.
bool xAnmSign::InsideGraph() const {
    if (!onGraph_) return true;
    auto* graph = Graph();
    if (!graph) return false;
    const CRect mine = GetGlobalFrame();
    return graph->SignFrameRect().Intersect(mine) == mine;
}

// The enclosure draws the symbol's frame again in its next update pass,
// which first erases it: a symbol that hid or left is gone from the window,
// and many that go at once are drawn over in one pass.
void xAnmSign::RedrawInEnclosure() {
    if (CSubview* e = GetEnclosure()) e->InvalidateLocal(GetFrame());
}

BOOLEAN xAnmSign::DoUpdateModel(long controllerId, long event, CTdiValue* value) {
    // An event without a value goes to the base class, even a gone event, so senders must pass a
    // value to reach the cases below.
    if (controllerId != 0 || !value) return CSubview::DoUpdateModel(controllerId, event, value);
    switch (event) {
    case kSignGoneEvent:
        // The anomaly goes: the symbol leaves it and its graph, once.
        Leave();
        return TRUE;
    case kSignSelectEvent: return TRUE;
    case kSignStateEvent:
    case kSignItemStateEvent: {
        const std::int16_t s = static_cast<std::int16_t>(value->ToLong() != 0 ? 1 : 0);
        // A state event compares and stores the number itself, an item event only 0 or 1. With
        // state 1, a value of 2 changes the state in the first case and nothing in the second. An
        // unchanged state returns without a repaint.
        if (event == kSignStateEvent ? value->ToLong() == state_ : s == state_) return TRUE;
        state_ = event == kSignStateEvent ? static_cast<std::int16_t>(value->ToLong()) : s;
        Invalidate();
        return TRUE;
    }
    case kSignHideEvent:
        if (kept_) return TRUE;
        DoHide();
        // A nonzero value asks for a repaint at once; with 0 the sender takes care of it. A hidden
        // symbol must be erased by its enclosure, whereas a shown one can invalidate itself.
        if (value->ToLong() != 0) RedrawInEnclosure();
        return TRUE;
    case kSignShowEvent:
        if (kept_) return TRUE;
        DoShow();
        if (value->ToLong() != 0 && IsVisible()) Invalidate();
        return TRUE;
    default: return TRUE;
    }
}

BOOLEAN xAnmSign::DoCommand(long command, void* data) {
    switch (command) {
    case kSignRelayoutCmd:
        // The frame is worked out again from the world position, which a change of the graph's
        // scale leaves untouched.
        if (onGraph_) DoSize(PlaceOnGraph());
        return TRUE;
    case kSignSetStateCmd:
        // The data must point to a 16-bit integer; null keeps the state and only repaints.
        if (data) state_ = *static_cast<const std::int16_t*>(data);
        RedrawInEnclosure();
        return TRUE;
    case NULLcmd: return TRUE;
    default: return CSubview::DoCommand(command, data);
    }
}

void xAnmSign::MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    // Toggled before the notice, because SendSelectCommand reports the state as it then stands.
    state_ = state_ == 0 ? 1 : 0;
    SendSelectCommand();
    Invalidate();
    // A legend's symbol stands for its row.
    if (!onGraph_ && !anomaly_ && GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
    CSubview::MouseDown(p, button, shift, control);
}

void xAnmSign::MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) {
    // The anomaly travels as a void pointer made from a CNotifier pointer, so the handler must
    // cast back to that type and expect null for a symbol without an anomaly.
    if (CSubview* e = GetEnclosure(); e && GetDoubleCommand() != NULLcmd) e->DoCommand(GetDoubleCommand(), anomaly_);
}

void xAnmSign::Draw(const CRect&) {
    if (!IsVisible()) return;
    if (onGraph_ && !InsideGraph()) return;
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const COLOR c = GetDrawColor();
    dc.SetPen(c);
    dc.SetBrush(c);
    const CRect f = GetLocalFrame();
    // Corners are rounded to whole pixels, and R - 1 and B - 1 keep the shapes within the frame's
    // last column and row.
    const int L = static_cast<int>(std::lround(f.left)), T = static_cast<int>(std::lround(f.top));
    const int R = static_cast<int>(std::lround(f.right)), B = static_cast<int>(std::lround(f.bottom));
    auto P = [](int x, int y) { return CPoint(static_cast<float>(x), static_cast<float>(y)); };
    switch (type_) {
    case 0x10000:
    case 0x1080000: dc.DrawOval(f); break;
    case 0x20000: {
        const CPoint pts[] = {P((L + R) / 2, T), P(R - 1, B - 1), P(L, B - 1)};
        dc.DrawPolygon(pts, 3);
        break;
    }
    case 0x40000: {
        const CPoint pts[] = {P(L, T), P(R - 1, T), P((L + R) / 2, B - 1)};
        dc.DrawPolygon(pts, 3);
        break;
    }
    case 0x80000:
        dc.DrawLine(P(L, T), P(R - 1, B - 1));
        dc.DrawLine(P(R - 1, T), P(L, B - 1));
        break;
    case 0x100000: {
        const int cx = (L + R - 1) / 2, m = (T + B) / 2;
        // A polyline does not close itself, so the first point is repeated; unlike the polygons,
        // this diamond is an outline only.
        const CPoint pts[] = {P(cx, T), P(R - 1, m), P(cx, B - 1), P(L, m), P(cx, T)};
        dc.DrawPolyline(pts, 5);
        break;
    }
    case 0x200000:
    case 0x1020000: {
        const CPoint pts[] = {P(L + 2, T), P(R - 2, T), P(R - 2, B - 1), P(L + 2, B - 1)};
        dc.DrawPolygon(pts, 4);
        break;
    }
    case 0x1040000: {
        const int k = (L + R) / 2;
        dc.DrawLine(P(k - 1, T), P(k - 2, B - 1));
        dc.DrawLine(P(k + 1, T), P(k, B - 1));
        break;
    }
    case 0x2020000:
        dc.DrawLine(P(L, T), P(R - 1, T));
        dc.DrawLine(P((L + R) / 2, T), P((L + R) / 2, B - 1));
        break;
    default: break;
    }
}

// --- the check box ----------------------------------------------------------------------

xAnmSignItem::xAnmSignItem(CSubview* enclosure, const CPoint& position)
    : xAnmSign(enclosure, CRect(position.x, position.y, position.x + kSize, position.y + kSize)) {
    SetHighlight(0);
}

void xAnmSignItem::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect f = GetLocalFrame();
    dc.SetPen(COLOR_BLACK);
    dc.SetBrush(COLOR_WHITE);
    dc.DrawRect(f);
    if (GetState()) {
        // In a 12 by 12 frame at 0, 0 the tick runs from (2, 6) down to (5, 9) and up to (10, 2).
        dc.DrawLine(CPoint(f.left + 2, f.top + f.Height() / 2), CPoint(f.left + f.Width() / 2 - 1, f.bottom - 3));
        dc.DrawLine(CPoint(f.left + f.Width() / 2 - 1, f.bottom - 3), CPoint(f.right - 2, f.top + 2));
    }
}

// Left empty to keep the base class from toggling on the press; with MouseUp toggling too, a click
// would change the state twice.
void xAnmSignItem::MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) {}

void xAnmSignItem::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    // Releasing the button outside the box cancels the click.
    if (!GetLocalFrame().Contains(p)) return;
    SetState(GetState() ? 0 : 1);
    SendSelectCommand();
    Invalidate();
    if (GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}
