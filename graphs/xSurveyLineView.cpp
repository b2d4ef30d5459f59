/*
 * Draws a survey line's track as a labelled polyline over a plot and lets the mouse change the
 * line's selection. Layout maps the track into window co-ordinates, adds the points where it
 * crosses the plot's rectangle, places the label and stores the result relative to the view's new
 * frame. Drawing and hit testing read those stored shapes, so a change of the plot's scales needs
 * another layout, followed by DoSize with the frame it returns. The mouse handlers do not set the
 * selected flag: they ask the model, and its answer arrives in DoUpdateModel, which recolours the
 * view.
 */
#include "graphs/xSurveyLineView.h"

#include "core/xSelectableItem.h"
#include "graphs/xGraphFrame.h"
#include "numeric/xNumStr.h"
#include "numeric/xWorldPoint.h"
#include "powerpp/font.h"
#include "powerpp/window.h"
#include "surveydata/xSurveyLine.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// Made on first use and shared, so that PlaceLabel measures with the same font from which Draw
// derives its own.
const CFont& LabelFont() {
    static const CFont font("helvetica", XVT_FS_ITALIC, 8);
    return font;
}
constexpr float kLabelHeight = 8;
constexpr float kNearDistance = 7;
constexpr float kFrameMargin = 15;

// All four edges count as inside, so a crossing point that lies exactly on the clip rectangle can
// carry the label.
bool Inside(const CRect& r, const CPoint& p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Strictly on opposite sides of the line v = edge.
bool Across(float a, float b, float edge) { return (a < edge && b > edge) || (a > edge && b < edge); }
} // namespace

xSurveyLineView::xSurveyLineView(xGraphFrame* plot, xSurveyLine* line) : CSubview(plot, CRect(0, 0, 1, 1)) {
    model_ = line;
    lineNumber_ = line ? line->GetItemData() : 0;
    selected_ = line ? line->IsSelected() : 0;
    // The title is the label's text, and Layout measures it below, so it has to be set first.
    SetTitle(xNumStr(static_cast<long>(lineNumber_)));
    SetCommand(kSurveyLineViewCmd);
    SetDoubleCommand(kSurveyLineDoubleCmd);
    if (WINDOW w = GetXVTWindow()) cursor_ = xvt_win_get_cursor(w);
    // The binding must exist before Layout runs: HasModel asks for it, and without it Layout would
    // find no track.
    if (line) CTdiConnection(line, this);
    if (plot) DoSize(Layout(plot));
}

xSurveyLineView::~xSurveyLineView() = default;

CPoint xSurveyLineView::ToWindow(const CPoint& local) const { return local + GetGlobalOrigin(); }

std::vector<CPoint> xSurveyLineView::GetPoints() const {
    std::vector<CPoint> out;
    out.reserve(points_.size());
    for (const CPoint& p : points_) out.push_back(ToWindow(p));
    return out;
}

CRect xSurveyLineView::GetLabelRect() const {
    CRect r = label_;
    r.Translate(GetGlobalOrigin());
    return r;
}

CRect xSurveyLineView::GetClipRect() const {
    CRect r = clip_;
    r.Translate(GetGlobalOrigin());
    return r;
}

// ---------------------------------------------------------------------------
void xSurveyLineView::AddCrossings(const CPoint& p, const CPoint& q, const CRect& c, std::vector<CPoint>& out) {
    // A segment without length has no slope and no crossings.
    if (p.x == q.x && p.y == q.y) return;
    const bool vertical = q.x == p.x, horizontal = q.y == p.y;
    // The segment is taken as y = t * x + a. From (0, 0) to (10, 20), t is 2 and a is 0, so the
    // edge x = 5 is crossed at y = 10. A vertical segment has no t; level then uses p.x directly.
    const float t = vertical ? 0 : (q.y - p.y) / (q.x - p.x);
    const float a = vertical ? 0 : p.y - p.x * t;
    auto side = [&](float x) {
        // Across is strict, so an end point lying on the edge adds nothing; that point is in the
        // list already.
        if (!Across(p.x, q.x, x)) return;
        const float y = horizontal ? p.y : x * t + a;
        if (c.top < y && y <= c.bottom) out.emplace_back(x, y);
    };
    auto level = [&](float y) {
        if (!Across(p.y, q.y, y)) return;
        const float x = vertical ? p.x : (y - a) / t;
        if (c.left < x && x <= c.right) out.emplace_back(x, y);
    };
    // In each pair of edges the one met first on the way from p to q is tried first, so the two
    // crossings follow the direction of travel.
    if (q.x >= p.x) side(c.left), side(c.right);
    else side(c.right), side(c.left);
    if (q.y >= p.y) level(c.top), level(c.bottom);
    else level(c.bottom), level(c.top);
}

std::optional<CRect> xSurveyLineView::PlaceLabel(const std::vector<CPoint>& pts, const CRect& clip) const {
    const std::size_t n = pts.size();
    // The list holds the crossings too, so a track that enters the plot from outside can get its
    // label right at the edge.
    std::size_t i = 0;
    while (i < n && !Inside(clip, pts[i])) ++i;
    if (i == n) return std::nullopt;
    // The point the label turns away from: the second point for a label at
    // the start, the one before for a label at the end, else the point
    // itself (the label is then centred above it).
    std::size_t ref = i == 0 ? 1 : i;
    // With five points, the label at point 0 looks at point 1, at point 4 it looks at point 3, and
    // at point 2 it looks at itself, which makes d zero. A line of two points labelled at its
    // first also ends up with itself.
    if (ref + 1 == n) ref -= 1;
    if (ref >= n) ref = i;   // a line of one point
    const CPoint f = pts[i];
    const CPoint d = f - pts[ref];
    float w = 0;
    if (WINDOW win = GetXVTWindow()) {
        // The font must be mapped to the window before the width is asked for, because the call
        // measures with the window's current font.
        LabelFont().Map(win);
        w = static_cast<float>(xvt_dwin_get_text_width(win, GetTitle().data(), -1));
    } else {
        w = static_cast<float>(LabelFont().GetTextWidth(GetTitle()));
    }
    float dx = 0, dy = 0;
    // A steep direction puts the label above or below the point, a flat one beside it. With f at
    // (100, 50) and its neighbour at (60, 50), d.x is 40, so dx is 2 and dy is 4: the label starts
    // at x = 102 and spans y from 46 to 54.
    if (std::fabs(d.y) >= std::fabs(d.x)) {
        dy = d.y > 0 ? kLabelHeight + 2 : -2;
        dx = -w / 2;
    } else {
        dy = kLabelHeight / 2;
        dx = d.x > 0 ? 2 : -w - 2;
    }
    const CPoint r(f.x + dx, f.y + dy);
    return CRect(r.x, r.y - kLabelHeight, r.x + w + 5, r.y);
}

// The stored points, label and clip are relative to the returned frame, so the caller has to pass
// that frame to DoSize. A null plot clears the points and leaves the frame as it is.
CRect xSurveyLineView::Layout(xGraphFrame* plot) {
    // Everything in window co-ordinates first.
    const CRect oldLabel = GetLabelRect();
    points_.clear();
    if (!plot) return GetFrame();
    const CSubview* outer = plot->GetEnclosure();
    // The plot's view positions count from its enclosure, so the enclosure's origin takes them to
    // the window.
    const CPoint base = outer ? outer->GetGlobalOrigin() : CPoint(0, 0);
    CRect clip = plot->GetFrameRect();
    clip.Translate(base);
    const RWOrdered* track = HasModel() ? &model_->GetPoints() : nullptr;
    CRect frame = GetFrame();
    std::vector<CPoint> pts;
    CRect label = oldLabel;
    if (track && track->entries() > 0) {
        // AddCrossings holds a reference to pts.back() while it appends to the same vector, and a
        // reallocation would invalidate it. The reserve makes room for each point and two
        // crossings.
        pts.reserve(track->entries() * 3);
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (std::size_t k = 0; k < track->entries(); ++k) {
            const CPoint v = plot->WorldToView(*static_cast<const xWorldPointRWC*>((*track)[k]));
            if (k == 0) {
                minX = maxX = v.x;
                minY = maxY = v.y;
            } else {
                minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
            }
            // Whole pixels, as the device draws them and the mouse reports
            // them.
            const CPoint w(std::round(v.x + base.x), std::round(v.y + base.y));
            // Crossings go in between the two track points, before the new one is appended.
            if (k > 0) AddCrossings(pts.back(), w, clip, pts);
            pts.push_back(w);
        }
        const std::optional<CRect> placed = PlaceLabel(pts, clip);
        if (placed) label = *placed;
        // The bounding box was taken in the plot's enclosure; the frame is
        // in the plot's own co-ordinates.
        frame = CRect(minX - kFrameMargin, minY - kFrameMargin, maxX + kFrameMargin, maxY + kFrameMargin);
        // A label placed now and wider than the margin stays inside the
        // frame, so that it is drawn and hit whole.
        if (placed) {
            CRect l = label;
            l.Translate(CPoint() - base);
            frame = CRect(std::min(frame.left, l.left), std::min(frame.top, l.top), std::max(frame.right, l.right),
                          std::max(frame.bottom, l.bottom));
        }
        frame.Translate(CPoint() - plot->GetFrame().GetTopLeft());
    }
    // Then into the view's own co-ordinates under that frame.
    const CPoint back = CPoint() - (plot->GetGlobalOrigin() + frame.GetTopLeft());
    // With the plot's origin at (100, 50) and the frame's corner at (20, 10), the window point
    // (130, 70) is stored as (10, 10).
    for (CPoint& p : pts) p = p + back;
    points_ = std::move(pts);
    label_ = label, label_.Translate(back);
    clip_ = clip, clip_.Translate(back);
    return frame;
}

// Layout and SendToModel ask this before they follow model_.
bool xSurveyLineView::HasModel() const { return model_ && HasProvider(model_); }

// Changes just the view's own flag. The model is not told, so an answer from it cannot start a new
// round.
void xSurveyLineView::Select(short on, BOOLEAN redraw) {
    selected_ = on ? 1 : 0;
    if (redraw) Redraw();
}

bool xSurveyLineView::IsNearLine(const CPoint& wp) const {
    const CPoint p = wp - GetGlobalOrigin();
    if (Inside(label_, p)) return true;
    // The distance is scaled with the view's units, if it has any.
    float near = kNearDistance;
    if (CUnits* u = GetUnits()) near = u->VLogicalToPhysical(near);
    // Starts at the second point, so a track of one point can be hit through its label alone.
    for (std::size_t k = 1; k < points_.size(); ++k) {
        const CPoint& a = points_[k - 1];
        const CPoint& b = points_[k];
        // A point is measured only when it lies in the segment's own box. The extra unit at the
        // right and bottom gives level and upright segments some thickness.
        const CRect box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
        if (!Inside(box, p)) continue;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::hypot(dx, dy);
        // The cross product over the length is the distance to the line: from (0, 0) to (30, 40),
        // the point (15, 15) gives |30 * 15 - 40 * 15| / 50 = 3. Two equal points have no
        // direction, so the distance to the point itself is used.
        const double dist = len > 0 ? std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len : std::hypot(p.x - a.x, p.y - a.y);
        if (dist <= near) return true;
    }
    return false;
}

BOOLEAN xSurveyLineView::HitTest(const CPoint& p) const {
    // The cheap frame test comes first. p is in the enclosure's co-ordinates, while IsNearLine
    // wants the window's.
    if (!CSubview::HitTest(p)) return FALSE;
    const CSubview* e = GetEnclosure();
    return IsNearLine(e ? p + e->GetGlobalOrigin() : p) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
void xSurveyLineView::SendToModel(bool state) {
    if (!HasModel()) return;
    CTdiBooleanValue v(state ? TRUE : FALSE, this);
    model_->DoUpdateModel(0, kSetItemStateEvent, &v);
}

void xSurveyLineView::MouseMove(const CPoint& lp, short button, BOOLEAN shift, BOOLEAN control) {
    CWindow* win = GetWindow();
    const CPoint p = ToWindow(lp);
    // last_ is set while hovering, so repeated reports of the same position are dropped.
    if (!win || (p.x == last_.x && p.y == last_.y)) return;
    if (win->GetSelectedView() == this && hover_) {
        if (!IsNearLine(p)) {
            xvt_win_set_cursor(win->GetXVTWindow(), CURSOR_ARROW);
            if (!pressed_) win->ReleasePointer();
            // The hover state is given up before the move is passed on, so that the window handles
            // it without this view as its selected one.
            hover_ = 0;
            win->SetSelectedView(nullptr);
            win->MouseMove(p, button, shift, control);
        } else {
            last_ = p;
        }
    } else if (!hover_) {
        if (IsNearLine(p)) {
            xvt_win_set_cursor(win->GetXVTWindow(), CURSOR_HOT);
            hover_ = 1;
            win->SetSelectedView(this);
            // With the pointer trapped, the view goes on receiving moves after it has left the
            // line and can end the hover.
            if (!pressed_) win->TrapPointer(this);
            // The line's own state changes, and its answer recolours the
            // view, as a click does.
            if (shift) SendToModel(true);
            else if (control) SendToModel(false);
        } else {
            win->MouseMove(p, button, shift, control);
        }
    }
}

void xSurveyLineView::MouseDown(const CPoint& lp, short button, BOOLEAN shift, BOOLEAN control) {
    // While this is set, MouseMove neither traps nor releases the pointer.
    pressed_ = 1;
    CWindow* win = GetWindow();
    if (win && !(win->GetSelectedView() == this && hover_)) win->MouseDown(ToWindow(lp), button, shift, control);
}

void xSurveyLineView::MouseUp(const CPoint&, short, BOOLEAN, BOOLEAN) {
    CWindow* win = GetWindow();
    if (win && win->GetTrappingView() == this) win->ReleasePointer();
    pressed_ = hover_ = 0;
    // Forgets the position, so that the next move counts even at the same place.
    last_ = CPoint(-1, -1);
    if (win && win->GetSelectedView() == this) win->SetSelectedView(nullptr);
    // selected_ still holds the old state here; it changes when the model answers.
    SendToModel(!selected_);
}

void xSurveyLineView::MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN control) {
    SendToModel(false);
    pressed_ = 1;
    // The plot receives the address of this view's member, so the pointer is good no longer than
    // the view.
    if (CSubview* plot = GetEnclosure()) plot->DoCommand(control ? secondDoubleCommand_ : GetDoubleCommand(), &lineNumber_);
}

BOOLEAN xSurveyLineView::DoUpdateModel(long, long event, CTdiValue* value) {
    if (event != kItemStateChangedEvent || !value) return FALSE;
    BOOLEAN b = FALSE;
    if (!value->GetBoolean(b)) return FALSE;
    const short on = b ? 1 : 0;
    // An answer that matches the present state is accepted without a redraw.
    if (on != selected_) Select(on, TRUE);
    return TRUE;
}

BOOLEAN xSurveyLineView::DoCommand(long command, void* data) {
    if (command == kSurveyLineRelayoutCmd) {
        // A null plot is accepted and leaves the layout alone.
        if (auto* plot = static_cast<xGraphFrame*>(data)) {
            DoSize(Layout(plot));
            Invalidate();
        }
        return TRUE;
    }
    return CSubview::DoCommand(command, data);
}

void xSurveyLineView::Draw(const CRect& clip) {
    CSubview::Draw(clip);
    WINDOW win = GetXVTWindow();
    if (points_.empty() || !win) return;
    CUnits* u = GetUnits();
    auto device = [u](const CPoint& p) { return u ? CPoint(u->HLogicalToPhysical(p.x), u->VLogicalToPhysical(p.y)) : p; };
    auto deviceRect = [&](const CRect& r) {
        const CPoint a = device(r.GetTopLeft()), b = device(CPoint(r.right, r.bottom));
        return CRect(a.x, a.y, b.x, b.y);
    };
    // The window's tools and clip are shared with other drawing, so both are saved here and put
    // back at the end, whichever parts were drawn.
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    RCT oldClip;
    const bool hadClip = xvt_dwin_get_clip(win, &oldClip) != nullptr;
    // The polyline keeps its points outside the plot; this clip, cut to the area being updated,
    // hides them.
    const CRect area = deviceRect(GetClipRect()).Intersect(deviceRect(clip));
    if (!area.IsEmpty()) {
        RCT c = area.ToRCT();
        xvt_dwin_set_clip(win, &c);
        const COLOR colour = selected_ ? selectedColor_ : normalColor_;
        DRAW_CTOOLS t = saved;
        t.pen.color = colour;
        t.pen.width = 1;
        t.pen.pat = PAT_SOLID;
        t.brush.color = colour;
        t.mode = M_COPY;
        xvt_dwin_set_draw_ctools(win, &t);
        std::vector<PNT> pts;
        pts.reserve(points_.size());
        for (const CPoint& p : GetPoints()) pts.push_back(device(p).ToPNT());
        xvt_dwin_draw_polyline(win, pts.data(), static_cast<int>(pts.size()));
    }
    // The label is cut to the update area alone, so it may reach beyond the plot's rectangle.
    const CRect label = deviceRect(GetLabelRect()).Intersect(deviceRect(clip));
    if (!label.IsEmpty()) {
        RCT c = label.ToRCT();
        xvt_dwin_set_clip(win, &c);
        CFont f = LabelFont();
        if (u) f = CFont(f.GetFamily(), f.GetStyle(), u->FontSize(f.GetSize()));
        f.Map(win);
        const CRect lr = deviceRect(GetLabelRect());
        // The text is placed by its baseline, which is the label's bottom edge.
        xvt_dwin_draw_text(win, static_cast<int>(lr.left), static_cast<int>(lr.bottom), GetTitle().data(), -1);
    }
    xvt_dwin_set_draw_ctools(win, &saved);
    if (hadClip) xvt_dwin_set_clip(win, &oldClip);
    else xvt_dwin_set_clip(win, nullptr);
}
