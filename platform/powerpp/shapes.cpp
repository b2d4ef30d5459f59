// Static text, rectangles, lines and the drawn button.
#include "powerpp/button.h"
#include "powerpp/shapes.h"
#include "powerpp/window.h"

#include "powerpp/wireframe.h"

#include <algorithm>
#include <cmath>
#include <sstream>

// Draws static text, rectangles, pictures, lines, circles, polygons and a push button, each in a
// drawing context opened on the view for that one Draw. Setters that change the look store the new
// state and mostly call Invalidate, so the picture follows from the members at the next draw.
// Lines and polygons keep their points in enclosure co-ordinates beside the frame, so Size shifts
// both together and Draw subtracts the frame's corner. The button is a small state machine: mouse
// down starts tracking and traps the pointer, enter and leave commands change the pressed look,
// and mouse up ends tracking and sends the command when the pointer is inside.
PP_DEFINE_TYPE(CText, 5000030, "CText", CView::TypeInfo())
PP_DEFINE_TYPE(CRectangle, 5000031, "CRectangle", CSubview::TypeInfo())
PP_DEFINE_TYPE(CShape, 5000061, "CShape", CView::TypeInfo())
PP_DEFINE_TYPE(CLine, 5000032, "CLine", CShape::TypeInfo())
PP_DEFINE_TYPE(CCircle, 5000062, "CCircle", CShape::TypeInfo())
PP_DEFINE_TYPE(CPolygon, 5000063, "CPolygon", CShape::TypeInfo())
PP_DEFINE_TYPE(CButton, 5000033, "CButton", CSubview::TypeInfo())
PP_DEFINE_TYPE(CPictureView, 5000034, "CPictureView", CView::TypeInfo())

namespace {
// Splits at line feeds and drops carriage returns. The last piece is added even when empty, so the
// result has at least one entry: "a\n" gives "a" and "", and empty text gives one empty line.
std::vector<std::string> Lines(const RWCString& text) {
    std::vector<std::string> r;
    std::string cur;
    for (const char* p = text.data(); *p; ++p) {
        if (*p == '\r') continue;
        if (*p == '\n') {
            r.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    r.push_back(cur);
    return r;
}
} // namespace

// ---------------------------------------------------------------------------
CText::CText(CSubview* enclosure, const CPoint& origin, const RWCString& text)
    : CView(enclosure, CRect(origin.x, origin.y, origin.x, origin.y)), text_(text) {
    // The frame starts with no width or height at the origin and is grown here once. Later text
    // changes refit it only when SetAutoSize is on.
    FitToText();
}

CText::CText(CSubview* enclosure, const CRect& frame, const RWCString& text) : CView(enclosure, frame), text_(text) {}

void CText::SetText(const RWCString& text) {
    // Setting the same text again neither refits nor redraws.
    if (text == text_) return;
    text_ = text;
    if (autoSize_) FitToText();
    Invalidate();
}

void CText::SetPlacement(int placement) {
    placement_ = placement;
    Invalidate();
}

// The width is that of the widest line and the height is one line height per line, so empty text
// still takes one line: two lines at a line height of 12 give 24. The font comes from the
// environment, so a change of font needs a new fit.
void CText::FitToText() {
    const CFont& f = GetEnvironment()->GetFont();
    int w = 0;
    auto lines = Lines(text_);
    for (auto& l : lines) w = std::max(w, f.GetTextWidth(l.c_str()));
    int h = f.GetLineHeight() * static_cast<int>(lines.size());
    CRect r = frame_;
    r.SetWidth(static_cast<float>(w));
    r.SetHeight(static_cast<float>(h));
    DoSize(r);
}

void CText::SetEnvironment(const CEnvironment& env, BOOLEAN redraw) {
    // The base takes the new environment first, because FitToText measures with the font
    // GetEnvironment returns.
    CView::SetEnvironment(env, redraw);
    if (autoSize_) FitToText();
}

void CText::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CEnvironment* env = GetEnvironment();
    CRect local = GetLocalFrame();
    if (opaque_) {
        COLOR back = env->GetBackgroundColor();
        // The hollow pen keeps the background rectangle free of an outline. An unset background
        // colour is painted white.
        dc.SetPen(back, 1, PAT_HOLLOW);
        dc.SetBrush(back == COLOR_UNSET ? COLOR_WHITE : back);
        dc.DrawRect(local);
    }
    const CFont& f = env->GetFont();
    int lh = f.GetLineHeight();
    auto lines = Lines(text_);
    // The lines sit in the middle of a frame taller than they are.
    float y = std::max(0.f, (local.Height() - static_cast<float>(lh * static_cast<int>(lines.size()))) / 2);
    for (auto& l : lines) {
        float w = static_cast<float>(f.GetTextWidth(l.c_str()));
        float x = 0;
        // Right and centred text are placed line by line from each line's own width. A line wider
        // than the frame gets a negative x and so starts left of the view.
        if (placement_ == PLACE_RIGHT) x = local.Width() - w;
        else if (placement_ == PLACE_CENTER) x = (local.Width() - w) / 2;
        dc.DrawText(CPoint(x, y), l.c_str());
        y += static_cast<float>(lh);
    }
}

// ---------------------------------------------------------------------------
CRectangle::CRectangle(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame) {}

void CRectangle::Draw(const CRect&) {
    CDrawingContext dc(this);
    // The corner size of 8 is fixed and does not depend on the size of the frame.
    if (rounded_) dc.DrawRoundRect(GetLocalFrame(), 8, 8);
    else dc.DrawRect(GetLocalFrame());
}

CPictureView::CPictureView(CSubview* enclosure, const CRect& frame, const CImage& image)
    : CView(enclosure, frame), image_(image) {}

void CPictureView::Draw(const CRect&) {
    if (!image_.IsValid()) return;
    CDrawingContext dc(this);
    // The target rectangle has the image's own size, so the picture is not stretched to the frame.
    dc.DrawImage(image_.GetXVTImage(), CRect(0, 0, image_.GetWidth(), image_.GetHeight()));
}

// The extra 1 on the right and bottom keeps level and upright lines from having an empty frame:
// (10, 5) to (50, 5) gives the frame 10, 5, 51, 6. The points may come in either order, and from_
// and to_ keep that order for the arrows.
CLine::CLine(CSubview* enclosure, const CPoint& from, const CPoint& to)
    : CShape(enclosure, CRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                             std::max(from.y, to.y) + 1)),
      from_(from), to_(to) {}

void CLine::ILine(BOOLEAN arrowAtBegin, BOOLEAN arrowAtEnd, BOOLEAN visible, unsigned long glue) {
    arrowBegin_ = arrowAtBegin;
    arrowEnd_ = arrowAtEnd;
    SetGlue(glue);
    if (visible) Show();
    else Hide();
}

void CLine::SetPoints(const CPoint& from, const CPoint& to) {
    from_ = from;
    to_ = to;
    CView::DoSize(CRect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                        std::max(from.y, to.y) + 1));
    Invalidate();
}

void CLine::Size(const CRect& frame) {
    // The shift must be taken before CView::Size replaces the frame. Only the move of the top-left
    // corner counts: a frame going from (10, 5) to (30, 15) moves both points by (20, 10), while a
    // new width or height does not stretch the line.
    CPoint d = frame.GetTopLeft() - GetFrame().GetTopLeft();
    from_ = from_ + d;
    to_ = to_ + d;
    CView::Size(frame);
}

namespace {
// An arrow head at tip pointing away from tail: two strokes of 5 pixels.
void DrawArrow(CDrawingContext& dc, const CPoint& tip, const CPoint& tail) {
    float dx = tip.x - tail.x, dy = tip.y - tail.y;
    float len = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction, and the divisions below would divide by zero.
    if (len == 0) return;
    dx /= len;
    dy /= len;
    const float l = 5, w = 3;
    // Both strokes end 5 back along the line and 3 to one side of it. For tip (10, 0) and tail (0,
    // 0) the direction is (1, 0), so they end at (5, -3) and (5, 3).
    CPoint a(tip.x - dx * l + dy * w, tip.y - dy * l - dx * w);
    CPoint b(tip.x - dx * l - dy * w, tip.y - dy * l + dx * w);
    dc.DrawLine(tip, a);
    dc.DrawLine(tip, b);
}
} // namespace

void CLine::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    // Arrow heads reach beyond the line's own frame.
    if (arrowBegin_ || arrowEnd_) {
        CRect room = GetLocalFrame();
        // A stroke ends about 5.8 from the tip (the root of 5 * 5 + 3 * 3), so a margin of 6 holds
        // the heads whichever way the line points.
        room.Inflate(6);
        dc.SetClip(room);
    }
    // The points are in enclosure co-ordinates and drawing is local, so the frame's corner is
    // taken off both.
    CPoint o = GetFrame().GetTopLeft();
    dc.DrawLine(from_ - o, to_ - o);
    if (arrowBegin_) DrawArrow(dc, from_ - o, to_ - o);
    if (arrowEnd_) DrawArrow(dc, to_ - o, from_ - o);
}

// ---------------------------------------------------------------------------
CCircle::CCircle(CSubview* enclosure, const CPoint& centre, float radius)
    : CShape(enclosure, CRect(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius)) {}

// The centre is worked out from the frame and not stored, so moving the frame is enough to move
// the circle.
CPoint CCircle::GetCentre() const {
    const CRect& f = GetFrame();
    return {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
}

void CCircle::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (dc.IsValid()) dc.DrawOval(GetLocalFrame());
}

// ---------------------------------------------------------------------------
CRect CPolygon::BoundsOf(const CPoint* points, int count) {
    // No points give an empty rectangle. Otherwise the right and bottom edges lie one past the
    // outermost points: (0, 0), (4, 0), (4, 3) give 0, 0, 5, 4.
    if (!points || count <= 0) return CRect();
    CRect r(points[0].x, points[0].y, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) {
        r.left = std::min(r.left, points[i].x);
        r.top = std::min(r.top, points[i].y);
        r.right = std::max(r.right, points[i].x);
        r.bottom = std::max(r.bottom, points[i].y);
    }
    r.right += 1;
    r.bottom += 1;
    return r;
}

CPolygon::CPolygon(CSubview* enclosure, const CPoint* points, int count)
    : CShape(enclosure, BoundsOf(points, count)), points_(points, points + std::max(0, count)) {}

CPolygon::CPolygon(CSubview* enclosure, const std::vector<CPoint>& points)
    : CPolygon(enclosure, points.data(), static_cast<int>(points.size())) {}

void CPolygon::SetPoints(const CPoint* points, int count) {
    points_.assign(points, points + std::max(0, count));
    // The call names CView::Size to bypass CPolygon::Size, which would add the move of the frame
    // to points that are already in their new place.
    CView::Size(BoundsOf(points, count));
    Invalidate();
}

void CPolygon::Size(const CRect& frame) {
    // As with a line, the shift is read from the old frame before the base replaces it, and sizing
    // does not scale the outline.
    CPoint d = frame.GetTopLeft() - GetFrame().GetTopLeft();
    for (CPoint& p : points_) p = p + d;
    CView::Size(frame);
}

void CPolygon::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid() || points_.empty()) return;
    CPoint o = GetFrame().GetTopLeft();
    std::vector<CPoint> local(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) local[i] = points_[i] - o;
    dc.DrawPolygon(local.data(), static_cast<int>(local.size()));
}

// ---------------------------------------------------------------------------
namespace {
// Runs before the button's base is constructed, so no environment can be asked and the title is
// measured in a default font. The width adds 24 to the text: a title 40 wide gives a button 64
// wide. The height is the toolkit's own button height.
CRect TitleFrame(const CPoint& origin, const RWCString& title) {
    CFont f;
    float w = static_cast<float>(f.GetTextWidth(title) + 24);
    float h = static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_BUTTON_HEIGHT));
    return CRect(origin.x, origin.y, origin.x + w, origin.y + h);
}
} // namespace

CButton::CButton(CSubview* enclosure, const CRect& frame, unsigned long glue) : CSubview(enclosure, frame) {
    SetGlue(glue);
}

CButton::CButton(CSubview* enclosure, const CPoint& origin, const RWCString& title, unsigned long glue)
    : CSubview(enclosure, TitleFrame(origin, title)) {
    SetGlue(glue);
    CView::SetTitle(title);
}

CButton::CButton(CSubview* enclosure, const CRect& frame, const CImage& picture, unsigned long glue)
    : CSubview(enclosure, frame), picture_(picture) {
    SetGlue(glue);
}

// The 6 added to each dimension leave 3 pixels on every side of the centred picture, which also
// gives room for the one-pixel shift of a pressed button.
CButton::CButton(CSubview* enclosure, const CPoint& origin, const CImage& picture, unsigned long glue)
    : CSubview(enclosure, CRect(origin.x, origin.y, origin.x + picture.GetWidth() + 6,
                                origin.y + picture.GetHeight() + 6)),
      picture_(picture) {
    SetGlue(glue);
}

void CButton::SetTitle(const RWCString& t) {
    CView::SetTitle(t);
    Invalidate();
}

void CButton::SetEnabled(BOOLEAN on, BOOLEAN redraw) {
    enabled_ = on ? TRUE : FALSE;
    if (redraw) Invalidate();
}

// Any value but 0 counts as on. Draw looks at it only when the button is togglable.
void CButton::SetToggleState(short s, BOOLEAN redraw) {
    toggle_ = s;
    if (redraw) Invalidate();
}

void CButton::SetPressed(bool on, bool redraw) {
    // Enter and leave commands may repeat a state, and a repeat causes no redraw.
    if (pressed_ == on) return;
    pressed_ = on;
    if (redraw) Invalidate();
}

void CButton::DoDownAction() { SetPressed(true); }

void CButton::DoUpAction() {
    // The toggle flips before the command goes out, so a handler that asks the button sees the new
    // state. Releasing outside the button leaves the toggle alone and sends nothing.
    if (in_ && togglable_) toggle_ = toggle_ ? 0 : 1;
    SetPressed(false);
    Invalidate();
    // The command comes last, after the look is reset, and carries the button as its data.
    if (in_ && GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

void CButton::DoInAction() {}
void CButton::DoOutAction() {}

void CButton::IndicateIn(BOOLEAN in) { SetPressed(in); }

void CButton::DoUp() {
    // Tracking ends before the action, so enter or leave commands that arrive while the command is
    // handled no longer change the pressed look.
    tracking_ = false;
    DoUpAction();
}

void CButton::MouseDown(const CPoint& p, short button, BOOLEAN, BOOLEAN) {
    if (button != 0 || !IsEnabled()) return;
    tracking_ = true;
    in_ = GetLocalFrame().Contains(p);
    // With the pointer trapped, the release reaches this button even when it happens outside the
    // frame. MouseUp depends on that to end the tracking.
    if (CWindow* w = GetWindow()) w->TrapPointer(this);
    DoDownAction();
}

void CButton::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    // Ignores a release whose press was refused, such as one with another button or on a disabled
    // view.
    if (!tracking_) return;
    if (CWindow* w = GetWindow()) w->ReleasePointer();
    // The release point decides afresh whether the pointer is inside, whatever the last enter or
    // leave command said.
    in_ = GetLocalFrame().Contains(p);
    DoUp();
}

void CButton::MouseDouble(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    if (GetDoubleCommand() != NULLcmd && IsEnabled()) DoCommand(GetDoubleCommand(), this);
    // The second press also counts as an ordinary one, so its release sends the normal command
    // after the double command.
    MouseDown(p, button, shift, control);
}

BOOLEAN CButton::DoCommand(long command, void* data) {
    if (command == ENTERcmd || command == LEAVEcmd) {
        auto* rec = static_cast<CEnterLeaveRecord*>(data);
        // Only a record naming this button is handled here. Records for other views, and missing
        // data, go on to the base class.
        if (rec && rec->view == this) {
            bool in = command == ENTERcmd;
            in_ = in;
            // in_ follows the pointer at all times, but the look changes only during a press:
            // dragging out raises the button and dragging back in lowers it.
            if (tracking_) IndicateIn(in);
            if (in) DoInAction();
            else DoOutAction();
            return TRUE;
        }
    }
    return CSubview::DoCommand(command, data);
}

void CButton::Draw(const CRect&) {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    CRect r = GetLocalFrame();
    // A togglable button that is on looks the same as one being held down.
    bool down = pressed_ || (togglable_ && toggle_);
    dc.SetPen(COLOR_BLACK);
    dc.SetBrush(down ? XVT_MAKE_COLOR(212, 212, 212) : COLOR_LTGRAY);
    dc.DrawRect(r);
    CRect inner = r;
    inner.Inflate(-1);
    if (down) {
        dc.DrawInsetFrame(inner, 1, COLOR_GRAY, XVT_MAKE_COLOR(212, 212, 212));
    } else {
        dc.DrawInsetFrame(inner, 1, COLOR_WHITE, COLOR_GRAY);
        CRect shade = inner;
        shade.Inflate(-1);
        dc.DrawInsetFrame(shade, 1, COLOR_LTGRAY, XVT_MAKE_COLOR(160, 160, 160));
    }
    // The contents move one pixel right and down while the button is down. A picture 24 wide in a
    // button 30 wide is drawn at x = 3, or 4 when down.
    float shift = down ? 1.f : 0.f;
    // A valid picture takes the place of the title. Only the title turns gray when the button is
    // disabled.
    if (picture_.IsValid()) {
        float x = (r.Width() - picture_.GetWidth()) / 2 + shift, y = (r.Height() - picture_.GetHeight()) / 2 + shift;
        dc.DrawImage(picture_.GetXVTImage(), CRect(x, y, x + picture_.GetWidth(), y + picture_.GetHeight()));
    } else if (drawsTitle_ && !GetTitle().isNull()) {
        const CFont& f = GetEnvironment()->GetFont();
        dc.SetFont(f);
        dc.SetForeColor(IsEnabled() ? COLOR_BLACK : COLOR_GRAY);
        dc.SetTextOpaque(FALSE);
        float w = static_cast<float>(f.GetTextWidth(GetTitle()));
        float h = static_cast<float>(f.GetLineHeight());
        dc.DrawText(CPoint((r.Width() - w) / 2 + shift, (r.Height() - h) / 2 + shift), GetTitle());
    }
}
