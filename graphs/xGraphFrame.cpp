/*
 * Keeps world ranges as pairs of ends and turns them into cached scales, which the conversions
 * then only read. The X and Y scales come from the size of plot_, so whoever changes that size
 * must set the ranges again, as ResizeFrame does, or positions keep the old scale. Linear and log
 * scales are computed together, and the scale type only picks which one a conversion uses. Frames
 * nest as subviews: a nested frame starts with its parent's scale types, and the recursive calls
 * treat a frame before those inside it. The title is a text subview that follows the frame's own
 * title.
 */
#include "graphs/xGraphFrame.h"

#include "powerpp/window.h"

#include <cmath>

PP_DEFINE_TYPE(xGraphFrame, 4101, "xGraphFrame", CSubview::TypeInfo())

namespace {
// Read only when Y scales are computed, so a new factor reaches a frame the next time its Y range
// is applied.
float gYLogFactor = 1.0f;

// The log multiplier's decade: log10 truncated toward zero.
int TruncLog10(double d) { return static_cast<int>(std::trunc(std::log10(d))); }
} // namespace

// Double precision keeps the square of a float from overflowing. For large negative v the 1 is
// lost in rounding and the sum becomes 0: -1e9 gives -20, while +1e9 gives about 9.3. NaN also
// fails the test and gives -20.
float AsinhLog10(float v) {
    double x = v;
    double s = x + std::sqrt(x * x + 1.0);
    if (!(s > 0.0)) return -20.0f;
    return static_cast<float>(std::log10(s));
}

// For t = 1, p is 10 and the result is (10 - 0.1) / 2 = 4.95; AsinhLog10(4.95) is log10(4.95 +
// 5.05) = 1 again.
float AsinhLog10Inverse(float t) {
    double p = std::pow(10.0, static_cast<double>(t));
    return static_cast<float>((p - 1.0 / p) / 2.0);
}

float GetGraphYLogFactor() { return gYLogFactor; }
void SetGraphYLogFactor(float k) { gYLogFactor = k; }

// ---------------------------------------------------------------------------
xGraphText::xGraphText(CSubview* enclosure, const CRect& frame, const RWCString& text) : CText(enclosure, frame, text) {}

xGraphText::xGraphText(CSubview* enclosure, const CPoint& origin, const RWCString& text)
    : CText(enclosure, origin, text) {}

// The copy is placed in the same enclosure as its source, and takes an environment only where the
// source has one.
xGraphText::xGraphText(const xGraphText& other) : CText(other.GetEnclosure(), other.GetFrame(), other.GetText()) {
    mark_ = other.mark_;
    SetPlacement(other.GetPlacement());
    SetOpaque(other.IsOpaque());
    if (const CEnvironment* env = other.GetEnvironment()) CText::SetEnvironment(*env, FALSE);
}

// Shows selection by exchanging foreground and background. The exchange happens on every call,
// whatever the flag, so marking and unmarking must alternate for the colours to return.
void xGraphText::SetSelectable(short flag) {
    CEnvironment env = GetEnvironment() ? *GetEnvironment() : CEnvironment();
    COLOR fore = env.GetForegroundColor(), back = env.GetBackgroundColor();
    env.SetForegroundColor(back);
    env.SetBackgroundColor(fore);
    SetEnvironment(env, FALSE);
    if (flag) {
        SetOpaque(TRUE);
        SetCommand(1100012);
        mark_ = 1;
    } else {
        SetOpaque(FALSE);
        SetCommand(1100011);
        mark_ = 0;
    }
}

// The null command counts as handled and goes no further. A marked text also keeps the enter and
// leave commands, using them to switch the cursor; the rest goes to CView.
BOOLEAN xGraphText::DoCommand(long id, void* data) {
    if (id == NULLcmd) return TRUE;
    if (mark_ && (id == ENTERcmd || id == LEAVEcmd)) {
        if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, id == ENTERcmd ? CURSOR_HOT : CURSOR_ARROW);
        return TRUE;
    }
    return CView::DoCommand(id, data);
}

// Only button 0 counts. The text passes itself as the data, so that a handler can tell which one
// was clicked.
void xGraphText::MouseDown(const CPoint&, short button, BOOLEAN, BOOLEAN) {
    if (button == 0 && GetCommand() != NULLcmd) DoCommand(GetCommand(), this);
}

void xGraphText::Draw(const CRect& clip) {
    CUnits* units = GetUnits();
    const CEnvironment* env = GetEnvironment();
    if (units && env) {
        long size = env->GetFont().GetSize();
        long scaled = units->FontSize(size);
        if (scaled != size) {
            CEnvironment copy = *env;
            CFont f = copy.GetFont();
            f.SetSize(scaled);
            copy.SetFont(f);
            CEnvironment old = *env;
            // The scaled font is in place only while drawing. If it stayed, the next draw would
            // scale it again: with units that double sizes, 10 would become 20 and then 40.
            CText::SetEnvironment(copy, FALSE);
            CText::Draw(clip);
            CText::SetEnvironment(old, FALSE);
            return;
        }
    }
    CText::Draw(clip);
}

void xGraphText::SetText(const RWCString& text) {
    // Calls CView's version by name, because this class's SetTitle calls SetText and the two would
    // recurse without end.
    CView::SetTitle(text);
    CText::SetText(text);
    FitToText();
}

void xGraphText::SetTitle(const RWCString& text) { SetText(text); }

// ---------------------------------------------------------------------------
xGraphFrame::xGraphFrame(CSubview* enclosure, const CRect& frame) : CSubview(enclosure, frame), plot_(frame) {
    // The starting point from which GlobalFrameChanged measures the first move.
    globalOrigin_ = GetGlobalOrigin();
    MakeTitle();
}

namespace {
// A nested frame is placed relative to its parent's corner, while the parent's plot rectangle
// shares the co-ordinates of the parent's own frame. With the parent's frame at left 100 and its
// plot at 140, the nested frame starts at 40.
CRect NestedFrame(xGraphFrame* parent, const xWorldRect& world) {
    if (!parent) return CRect();
    CRect r = world == xWorldRect(0, 0, 0, 0) ? parent->GetFrameRect() : parent->WorldRectToView(world);
    r.Translate(-parent->GetFrame().left, -parent->GetFrame().top);
    return r;
}
} // namespace

xGraphFrame::xGraphFrame(xGraphFrame* parent, const xWorldRect& world)
    : CSubview(parent, NestedFrame(parent, world)) {
    globalOrigin_ = GetGlobalOrigin();
    // Must come before SetWorldFrame, which derives the scales from the plot size.
    plot_ = GetFrame();
    MakeTitle();
    if (!parent) return;
    SetWorldFrame(world == xWorldRect(0, 0, 0, 0) ? parent->GetWorldFrame() : world);
    SetXScaleType(parent->GetXScaleType());
    SetYScaleType(parent->GetYScaleType());
    SetZScaleType(parent->GetZScaleType());
}

xGraphFrame::~xGraphFrame() = default;

void xGraphFrame::MakeTitle() {
    title_ = new xGraphText(this, CRect(1, 1, 2, 25), CView::GetTitle());
    CEnvironment env = GetEnvironment() ? *GetEnvironment() : CEnvironment();
    env.SetFont(CFont("system", XVT_FS_BOLD, 10));
    title_->SetEnvironment(env, FALSE);
    title_->SetPlacement(PLACE_CENTER);
    CRect f = title_->GetFrame();
    f.SetHeight(12);
    title_->Size(f);
    title_->SetGlue(0xFFFF0000ul);
}

// Detaches the old title before deleting it, so the subview list keeps no dead pointer. The new
// one is only stored, not added to the frame; null is accepted, as the title methods test for it.
void xGraphFrame::ReplaceTitle(xGraphText* title) {
    if (title_ && title_ != title) {
        RemoveSubview(title_);
        delete title_;
    }
    title_ = title;
}

void xGraphFrame::SetTitleAndDraw(const RWCString& text) {
    SetTitle(text);
    if (title_) title_->DoDraw(title_->GetGlobalFrame());
}

void xGraphFrame::SetTitleAndFit(const RWCString& text) {
    SetTitle(text);
    if (!title_) return;
    CRect f = title_->GetFrame();
    // SetTitle has already fitted the text frame, so this is the width of the new text. In a frame
    // 400 wide, a text of 100 goes from 150 to 250.
    const float w = f.Width();
    f.left = (GetFrame().Width() - w) / 2;
    f.right = f.left + w;
    title_->Size(f);
}

void xGraphFrame::SetTitle(const RWCString& text) {
    CView::SetTitle(text);
    if (title_) title_->SetText(text);
}

void xGraphFrame::OffsetTitle(const CPoint& offset) {
    if (!title_) return;
    CRect f = title_->GetFrame();
    f.Translate(offset);
    title_->Size(f);
}

void xGraphFrame::ResizeFrame(const CRect& frame) {
    const CRect& f = GetFrame();
    // The margins are signed and must be taken before the frame changes. A frame from 0 to 200
    // with its plot from 30 to 190 gives 30 and -10; widened to 300, the plot runs from 30 to 290.
    float ml = plot_.left - f.left, mr = plot_.right - f.right, mt = plot_.top - f.top, mb = plot_.bottom - f.bottom;
    CView::Size(frame);
    const CRect& n = GetFrame();
    plot_ = CRect(n.left + ml, n.top + mt, n.right + mr, n.bottom + mb);
    // Sets the same ranges again, so that the scales fit the new plot size.
    SetWorldFrame(GetWorldFrame());
}

void xGraphFrame::Size(const CRect& frame) { ResizeFrame(frame); }

void xGraphFrame::SetOrigin(const CPoint& offset) {
    // The plot rectangle lies in the same co-ordinates as the frame.
    plot_.Translate(offset);
    // A move leaves the plot size alone, so the scales stay valid.
    CView::SetOrigin(offset);
}

void xGraphFrame::GlobalFrameChanged() {
    const CPoint now = GetGlobalOrigin();
    // The window points are whole pixels: they follow the whole-pixel place
    // of the origin, so that a move there and back (a print preview takes
    // the views onto its page, at half pixels, and gives them back) cancels
    // exactly instead of losing a pixel each time.
    auto pixel = [](float v) { return std::floor(v + 0.5f); };
    // Rounds both places and not their difference: from 10 to 10.5 moves the points by 1, and back
    // to 10 moves them by -1. Small moves add up correctly too, since the unrounded origin is what
    // is remembered.
    const CPoint moved(pixel(now.x) - pixel(globalOrigin_.x), pixel(now.y) - pixel(globalOrigin_.y));
    globalOrigin_ = now;
    if (moved.x != 0 || moved.y != 0) MoveWindowPoints(moved);
    CSubview::GlobalFrameChanged();
}

void xGraphFrame::Arrange(std::int32_t) {}

// --- ranges ---------------------------------------------------------------------
void xGraphFrame::SetXRange(float start, float end) {
    xStart_ = start;
    xEnd_ = end;
    ApplyXScales();
}

void xGraphFrame::ApplyXScales() {
    const float start = xStart_, end = xEnd_;
    // Leaves one pixel free on either side; WorldToViewX adds the first of them. A start above the
    // end gives a negative scale, which runs the axis backwards.
    const float w = plot_.Width() - 2;
    xScale_ = end != start ? w / (end - start) : 0.0f;
    // The multiplier lifts the smallest magnitude that matters, the nearer end or the span if
    // less, to roughly 10 to 1000, where AsinhLog10 is close to a true logarithm. For 20 to 5000,
    // d is 20, its decade 1 and the multiplier 10; for 0.05 to 10 it is 1000. A range touching
    // zero, or with equal ends, gets 100.
    double d = std::min(std::fabs(double(start)), std::fabs(double(end)));
    if (d != 0) d = std::min(d, std::fabs(double(end) - double(start)));
    xMult_ = d == 0 || !std::isfinite(d) ? 100.0f : static_cast<float>(std::pow(10.0, 2 - TruncLog10(d)));
    xLogStart_ = AsinhLog10(start * xMult_);
    xLogEnd_ = AsinhLog10(end * xMult_);
    xLogScale_ = xLogEnd_ != xLogStart_ ? w / (xLogEnd_ - xLogStart_) : 0.0f;
}

void xGraphFrame::SetYRange(float start, float end) {
    yStart_ = start;
    yEnd_ = end;
    ApplyYScales();
}

void xGraphFrame::ApplyYScales() {
    const float start = yStart_, end = yEnd_;
    const float h = plot_.Height() - 2;
    yScale_ = end != start ? h / (end - start) : 0.0f;
    double d = std::min(std::fabs(double(start)), std::fabs(double(end)));
    double span = std::fabs(double(end) - double(start));
    if (d != 0) d = std::min(d, span);
    if (d == 0 || !std::isfinite(d)) {
        yMult_ = 100.0f;
    } else {
        int e = TruncLog10(d);
        // Unlike X, only half the decade is taken out, then the span is checked. For 0.05 to 5, e
        // is -1 and m about 3.16; the span becomes 15.7, so e2 is 1 and m grows by 1000 to about
        // 3162. For 20 to 5000, m is 0.316, the span about 1575 and m stays. The fallback of 100
        // ignores the program-wide factor.
        double m = std::pow(10.0, -e / 2.0) * gYLogFactor;
        if (span != 0 && std::isfinite(span * m)) {
            int e2 = TruncLog10(span * m);
            if (std::abs(e2) <= 1) m *= std::pow(10.0, e2 + 2);
        }
        yMult_ = static_cast<float>(m);
    }
    yLogStart_ = AsinhLog10(start * yMult_);
    yLogEnd_ = AsinhLog10(end * yMult_);
    yLogScale_ = yLogEnd_ != yLogStart_ ? h / (yLogEnd_ - yLogStart_) : 0.0f;
}

void xGraphFrame::SetWorldFrame(const xWorldRect& r) {
    SetXRange(r.GetLeft(), r.GetRight());
    SetYRange(r.GetTop(), r.GetBottom());
}

void xGraphFrame::SetZRange(float start, float end) {
    zStart_ = start;
    zEnd_ = end;
    ApplyZScales();
}

void xGraphFrame::SetOutputRangeZ(float start, float end) {
    outStart_ = start;
    outEnd_ = end;
    ApplyZScales();
}

// Both Z setters end here, so they may be called in either order. Z has no log multiplier and no
// pixel border: 0 to 10 onto 0 to 255 gives a scale of 25.5.
void xGraphFrame::ApplyZScales() {
    const float out = outEnd_ - outStart_;
    zScale_ = zEnd_ != zStart_ ? out / (zEnd_ - zStart_) : 0.0f;
    zLogStart_ = AsinhLog10(zStart_);
    zLogEnd_ = AsinhLog10(zEnd_);
    zLogScale_ = zLogEnd_ != zLogStart_ ? out / (zLogEnd_ - zLogStart_) : 0.0f;
}

// --- scale types ----------------------------------------------------------------
void xGraphFrame::SetXScaleType(std::int32_t type) {
    // Repeating the log type does nothing, but setting linear always goes through and is passed on
    // again.
    if (type == xType_ && xType_ != kLinearScale) return;
    xType_ = type;
    SetXRange(xStart_, xEnd_);
    ForNested([type](xGraphFrame* f) {
        // A frame that does not follow its parent also shields the frames inside it. Only the X
        // type is handed down this way; Y and Z stay with the frame.
        if (f->GetFollowParentScale()) f->SetXScaleType(type);
    });
}

void xGraphFrame::SetYScaleType(std::int32_t type) {
    if (type == yType_ && yType_ != kLinearScale) return;
    yType_ = type;
    SetYRange(yStart_, yEnd_);
}

void xGraphFrame::SetZScaleType(std::int32_t type) {
    if (type == zType_ && zType_ != kLinearScale) return;
    zType_ = type;
    SetZRange(zStart_, zEnd_);
}

// --- conversions ----------------------------------------------------------------
float xGraphFrame::WorldToPlotX(float x) const {
    if (xType_ == kLogScale) return (AsinhLog10(x * xMult_) - xLogStart_) * xLogScale_;
    // The distance from the inner edge of the plot: with 0 to 100 over a plot 202 wide the scale
    // is 2, so 25 lies at 50, and WorldToViewX adds the plot's left and 1.
    return (x - xStart_) * xScale_;
}

float xGraphFrame::WorldToPlotY(float y) const {
    if (yType_ == kLogScale) return (AsinhLog10(y * yMult_) - yLogStart_) * yLogScale_;
    return (y - yStart_) * yScale_;
}

float xGraphFrame::WorldToPlotZ(float v) const {
    if (zType_ == kLogScale) return (AsinhLog10(v) - zLogStart_) * zLogScale_;
    return (v - zStart_) * zScale_;
}

CPoint xGraphFrame::WorldToView(const xWorldPoint& p) const {
    return CPoint(WorldToViewX(p.GetX()), WorldToViewY(p.GetY()));
}

CPoint xGraphFrame::WorldToPlot(const xWorldPoint& p) const {
    return CPoint(WorldToPlotX(p.GetX()), WorldToPlotY(p.GetY()));
}

namespace {
// Puts the corners in order, since a reversed range maps left to the right of right.
CRect Ordered(float l, float t, float r, float b) {
    return CRect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
}
} // namespace

CRect xGraphFrame::WorldRectToView(const xWorldRect& r) const {
    return Ordered(WorldToViewX(r.GetLeft()), WorldToViewY(r.GetTop()), WorldToViewX(r.GetRight()),
                   WorldToViewY(r.GetBottom()));
}

CRect xGraphFrame::WorldRectToPlot(const xWorldRect& r) const {
    return Ordered(WorldToPlotX(r.GetLeft()), WorldToPlotY(r.GetTop()), WorldToPlotX(r.GetRight()),
                   WorldToPlotY(r.GetBottom()));
}

// A scale of 0 (a range with equal ends, or one never set) reads every
// position as the range's start instead of dividing by it.
float xGraphFrame::ViewToWorldX(float v) const {
    // Here v counts from the frame's own corner, whereas WorldToViewX answers in the enclosure's
    // co-ordinates. With the frame at 100 and the plot at 140, a v of 60 is 20 into the plot.
    float u = (v - plot_.left) + GetFrame().left;
    if (xType_ == kLogScale) {
        if (xLogScale_ == 0 || xMult_ == 0) return xStart_;
        return AsinhLog10Inverse(xLogStart_ + u / xLogScale_) / xMult_;
    }
    if (xScale_ == 0) return xStart_;
    return xStart_ + u / xScale_;
}

float xGraphFrame::ViewToWorldY(float v) const {
    float u = (v - plot_.top) + GetFrame().top;
    if (yType_ == kLogScale) {
        if (yLogScale_ == 0 || yMult_ == 0) return yStart_;
        return AsinhLog10Inverse(yLogStart_ + u / yLogScale_) / yMult_;
    }
    if (yScale_ == 0) return yStart_;
    return yStart_ + u / yScale_;
}

xWorldRect xGraphFrame::ViewRectToWorld(const CRect& r) const {
    float l = ViewToWorldX(r.left), rr = ViewToWorldX(r.right);
    float t = ViewToWorldY(r.top), b = ViewToWorldY(r.bottom);
    // On a reversed range the left edge holds the larger value; swapping makes the world rectangle
    // run from low to high for an ordered input.
    if (xStart_ >= xEnd_) std::swap(l, rr);
    if (yStart_ >= yEnd_) std::swap(t, b);
    return xWorldRect(l, t, rr, b);
}

PNT xGraphFrame::WorldToNative(const xWorldPoint& p) const {
    CPoint v = WorldToView(p);
    // View points are relative to the enclosure, so its global origin, not this frame's, takes
    // them to the window.
    if (GetEnclosure()) v = v + GetEnclosure()->GetGlobalOrigin();
    // Logical: the points are kept, and the drawing takes them through the
    // units, once.
    return CPoint(std::trunc(v.x), std::trunc(v.y)).ToPNT();
}

CPoint xGraphFrame::SignGlobalOrigin() const {
    // As WorldToView places points, in window co-ordinates.
    const CPoint base = GetEnclosure() ? GetEnclosure()->GetGlobalOrigin() : CPoint(0, 0);
    // The added 1 matches WorldToViewX and WorldToViewY, so this origin plus SignWorldToPlot lands
    // on the same spot as the curves.
    return CPoint(base.x + plot_.left + 1, base.y + plot_.top + 1);
}

CRect xGraphFrame::SignFrameRect() const { return GetGlobalFrame(); }

CPoint xGraphFrame::GetPlotOrigin() const {
    return CPoint(plot_.left - GetFrame().left, plot_.top - GetFrame().top);
}

float xGraphFrame::GetTextWidth(const CFont& font, const RWCString& text) const {
    WINDOW w = GetXVTWindow();
    float width;
    if (w) {
        // The font has to be mapped to the window before measuring. Without a window the font
        // measures itself; either width is then turned into logical units.
        font.Map(w);
        width = static_cast<float>(xvt_dwin_get_text_width(w, text.data(), -1));
    } else {
        width = static_cast<float>(font.GetTextWidth(text));
    }
    if (CUnits* u = GetUnits()) width = u->HPhysicalToLogical(width);
    return width;
}

float xGraphFrame::GetTextHeight(const CFont& font) const {
    int leading = 0, ascent = 0, descent = 0;
    if (WINDOW w = GetXVTWindow()) {
        font.Map(w);
        xvt_dwin_get_font_metrics(w, &leading, &ascent, &descent);
    } else {
        font.GetMetrics(&leading, &ascent, &descent);
    }
    // Leading is left out, so this is the height of one line without the gap to the next.
    float h = static_cast<float>(ascent + descent);
    if (CUnits* u = GetUnits()) h = u->VPhysicalToLogical(h);
    return h;
}

// --- recursion ------------------------------------------------------------------
void xGraphFrame::ArrangeAll(std::int32_t flag) {
    Arrange(flag);
    // ForNested walks a copy of the subview list, so an Arrange that adds subviews does not upset
    // the loop.
    ForNested([flag](xGraphFrame* f) { f->ArrangeAll(flag); });
}

void xGraphFrame::ResizeAll(const CRect& frame) {
    // Calls ResizeFrame and not Size, so what a subclass adds in its own Size does not run here.
    ResizeFrame(frame);
    ForNested([&frame](xGraphFrame* f) { f->ResizeAll(frame); });
}

void xGraphFrame::SetXScaleTypeAll(std::int32_t type) {
    SetXScaleType(type);
    // Reaches every nested frame, including those that do not follow their parent's scale.
    ForNested([type](xGraphFrame* f) { f->SetXScaleTypeAll(type); });
}

void xGraphFrame::SetYScaleTypeAll(std::int32_t type) {
    SetYScaleType(type);
    ForNested([type](xGraphFrame* f) { f->SetYScaleTypeAll(type); });
}

void xGraphFrame::SetZScaleTypeAll(std::int32_t type) {
    SetZScaleType(type);
    ForNested([type](xGraphFrame* f) { f->SetZScaleTypeAll(type); });
}

void xGraphFrame::SetFollowParentScaleAll(short flag) {
    SetFollowParentScale(flag);
    ForNested([flag](xGraphFrame* f) { f->SetFollowParentScaleAll(flag); });
}
