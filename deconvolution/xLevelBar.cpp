/*
 * Draws a level between two limits straight into the view and repaints only the bar when the value
 * changes. The bar's rectangle is worked out at construction and again for each orientation set,
 * and the drawing steps place themselves by it. value_ holds the level last set, from which
 * SetValue tells whether to fill or to clear, while Draw rebuilds the whole picture from the
 * stored members. A range must be set before a value has an effect, because both limits start at
 * 0.
 */
#include "deconvolution/xLevelBar.h"

#include "powerpp/draw.h"
#include "powerpp/font.h"

#include <algorithm>
#include <cstdio>

namespace {
RWCString Limit(float v) {
    // snprintf cuts a text longer than 31 characters, such as that of 1e38, instead of overrunning
    // the buffer.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%7.1f", static_cast<double>(v));
    return buf;
}
} // namespace

xLevelBar::xLevelBar(CSubview* parent, const CRect& frame) : CSubview(parent, frame) { layout(); }

xLevelBar::~xLevelBar() = default;

void xLevelBar::layout() {
    const CRect f = GetLocalFrame();
    const float w = f.Width(), h = f.Height();
    if (orientation_ == 1)
        bar_ = CRect(f.left + w / 8, f.top + h / 4, f.right - w / 1.7f, f.bottom - 3);
    else
        bar_ = CRect(f.left + 0.1f * w, f.top + 0.5f * h, f.right - 0.1f * w, f.bottom - 0.2f * h);
}

void xLevelBar::SetOrientation(int orientation) {
    orientation_ = orientation;
    layout();
    drawBackground();
}

void xLevelBar::SetTitle(const RWCString& t) {
    title_ = t;
    CSubview::SetTitle(t);
    drawTitle();
}

void xLevelBar::SetRange(const float& minimum, const float& maximum) {
    if (minimum == min_ && maximum == max_) return;
    if (minimum == maximum) {
        max_ = minimum + 1.0f;
        min_ = minimum - 1.0f;
    } else {
        min_ = minimum;
        max_ = maximum;
    }
    value_ = min_;
    drawLabels();
}

void xLevelBar::SetValue(float v) {
    if (max_ == min_) return;
    // std::clamp needs its bounds in order, and SetRange accepts a minimum above the maximum.
    v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
    // With limits 0 and 200 a value of 50 gives 0.25, so a bar 80 long is filled for 20 from its
    // base.
    const float f = (v - min_) / (max_ - min_);
    CDrawingContext dc(this);
    if (dc.IsValid()) {
        const bool vertical = orientation_ == 1;
        const float length = f * (vertical ? bar_.Height() : bar_.Width());
        CRect part;
        if (v >= value_) {
            dc.SetPen(fill_);
            dc.SetBrush(fill_);
            part = vertical ? CRect(bar_.left, bar_.bottom - length, bar_.right, bar_.bottom)
                            : CRect(bar_.left, bar_.top, bar_.left + length, bar_.bottom);
        } else {
            dc.SetPen(COLOR_LTGRAY);
            dc.SetBrush(COLOR_LTGRAY);
            part = vertical ? CRect(bar_.left, bar_.top, bar_.right, bar_.bottom - length)
                            : CRect(bar_.left + length, bar_.top, bar_.right, bar_.bottom);
        }
        if (part.Width() > 0 && part.Height() > 0) dc.DrawRect(part);
    }
    // Stored even when nothing could be drawn, so that the next Draw shows it.
    value_ = v;
}

void xLevelBar::drawBackground() {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    // The white frame covers the title and the limits too, so Draw paints the background before
    // them.
    if (frame_) {
        dc.SetPen(COLOR_WHITE, 2);
        dc.SetBrush(COLOR_WHITE);
        dc.DrawRect(GetLocalFrame());
    }
    dc.SetPen(COLOR_WHITE);
    dc.SetBrush(COLOR_LTGRAY);
    dc.DrawRect(bar_);
}

void xLevelBar::drawTitle() {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CFont font("helvetica", 16, 8);
    dc.SetFont(font);
    dc.SetForeColor(COLOR_BLUE);
    const CRect f = GetLocalFrame();
    // Dividing by 2.8 instead of 2 starts the title a little right of centred: one 28 wide begins
    // 10 left of the middle, not 14.
    const float x = (f.left + f.right) / 2 - font.GetTextWidth(title_) / 2.8f;
    const float y = orientation_ == 1 ? bar_.top - 10 : (f.top + bar_.top) / 2;
    dc.DrawText(CPoint(x, y), "        ");
    dc.DrawText(CPoint(x, y), title_);
}

void xLevelBar::drawLabels() {
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CFont font("helvetica", 0, 6);
    dc.SetFont(font);
    dc.SetForeColor(COLOR_BLACK);
    const RWCString lo = Limit(min_), hi = Limit(max_);
    if (orientation_ == 1) {
        dc.DrawText(CPoint(bar_.right, bar_.bottom), lo);
        dc.DrawText(CPoint(bar_.right, bar_.top), hi);
        return;
    }
    const float y = bar_.top - 10;
    float x = bar_.left - font.GetTextWidth(lo) / 2.0f;
    if (x < 2) x = 1;
    dc.DrawText(CPoint(x, y), lo);
    const float w = static_cast<float>(font.GetTextWidth(hi));
    float xr = bar_.right - w / 2;
    const float edge = GetLocalFrame().right - 3;
    // With the edge at 97, a text 30 wide that would start at 75 is moved back to 67 to end inside
    // the frame.
    if (xr + w > edge) xr = edge - w;
    dc.DrawText(CPoint(xr, y), hi);
}

void xLevelBar::Draw(const CRect& clip) {
    drawBackground();
    drawTitle();
    drawLabels();
    const float v = value_;
    // The background has wiped the old fill, so the level restarts at the minimum and SetValue
    // fills up to the saved value.
    value_ = min_;
    SetValue(v);
    CSubview::Draw(clip);
}
