/*
 * Turns a range of values into a drawn axis: one polyline that runs from end to end and visits the
 * tips of the ticks on its way, plus text labels and a title. The end points are kept both in
 * world terms and as window points. Arrange reads the current annotation values, linear or
 * logarithmic, fills pts_ with three points per tick between the two ends, then makes the labels
 * and places the title. Drawing finds a label's place by computing its tick's index in pts_, so
 * Arrange must have run since the values or the tick counts last changed.
 */
#include "graphs/xAxis.h"

#include "numeric/xNumStr.h"
#include "powerpp/wireframe.h"

#include <algorithm>
#include <cmath>

namespace {
// Limits steps rather than values: 245 steps in SetAnnotationRange give 246 values, and the linear
// annotation adds the upper end after up to 245 values.
constexpr int kMaxValues = 245;
const char* kOverloaded = "Overloaded";
const char* kLengthMismatch =
    "xAxis Error: The lengths of annotation array and label list must be the same! Axis labels will not be drawn..";

// Bounds run from 0 to size - 1, so an empty vector would give an upper bound of -1; the callers
// here pass at least two values.
FloatArray ArrayOf(const std::vector<float>& v) {
    FloatArray a(0, static_cast<int>(v.size()) - 1);
    for (size_t i = 0; i < v.size(); ++i) a[static_cast<int>(i)] = v[i];
    return a;
}

// Takes over the source's bounds as well as its elements, so the first index need not be 0 and
// readers have to start at GetFirst().
void Reassign(FloatArray& dst, const FloatArray& src) {
    dst.ResizeBounds(src.GetFirst(), src.GetLast());
    for (int i = src.GetFirst(); i <= src.GetLast(); ++i) dst[i] = src[i];
}
} // namespace

// A straight horizontal or vertical axis would give a box without height or width, so a flat side
// is widened by 5. Points (10,50) and (210,50) give 10,50,210,55.
CRect FrameFromEndPoints(const CPoint& a, const CPoint& b) {
    CRect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    if (r.left == r.right) r.right += 5;
    if (r.top == r.bottom) r.bottom += 5;
    return r;
}

// The world ends must be set before Init runs, because Init passes them to SetEndPoints and
// BuildFormat reads them.
xAxis::xAxis(xGraphFrame* parent, const CPoint& viewStart, const CPoint& viewEnd)
    : xGraphFrame(parent, FrameFromEndPoints(viewStart, viewEnd)), parent_(parent) {
    start_ = xWorldPoint(parent->ViewToWorldX(viewStart.x), parent->ViewToWorldY(viewStart.y), 0);
    end_ = xWorldPoint(parent->ViewToWorldX(viewEnd.x), parent->ViewToWorldY(viewEnd.y), 0);
    Init(viewStart, viewEnd);
}

xAxis::xAxis(xGraphFrame* parent, const xWorldPoint& start, const xWorldPoint& end)
    : xGraphFrame(parent, FrameFromEndPoints(parent->WorldToView(start), parent->WorldToView(end))), parent_(parent),
      start_(start), end_(end) {
    Init(parent->WorldToView(start), parent->WorldToView(end));
}

void xAxis::Init(const CPoint& vs, const CPoint& ve) {
    viewStart_ = vs;
    viewEnd_ = ve;
    CRect box = FrameFromEndPoints(vs, ve);
    // Equal sides count as horizontal, which includes two coinciding end points, whose box is 5 by
    // 5.
    horizontal_ = box.Height() <= box.Width() ? 1 : 0;
    follow_ = 1;
    linValues_[0] = 1.0f;
    linValues_[1] = 2.0f;
    logValues_[0] = 1.0f;
    logValues_[1] = 2.0f;
    // Two points have to exist before SetEndPoints, which writes the first and last point only
    // when the list is not empty.
    pts_.assign(2, PNT{});
    SetEndPoints(start_, end_);
    format_ = BuildFormat();
    // The view covers the parent's whole local frame, not the thin box around the line. That is
    // why HitTest measures the distance to the line instead of relying on the frame.
    CSubview::DoSize(parent_->GetLocalFrame());
    ApplyTitleStyle();
    SetGlue(0xFFFFFFFFul);
}

xAxis::~xAxis() = default;

void xAxis::Assign(const xAxis& o) {
    follow_ = o.follow_;
    // Ends go through SetEndPoints so that the scales and window points come from this axis's own
    // parent.
    SetEndPoints(o.start_, o.end_);
    shown_ = o.shown_;
    side_ = o.side_;
    tickLength_ = o.tickLength_;
    useLog_ = o.useLog_;
    Reassign(linValues_, o.linValues_);
    Reassign(logValues_, o.logValues_);
    format_ = o.format_;
    interval_ = o.interval_;
    majorDouble_ = o.majorDouble_;
    // The number of points stays as it was unless the source has none; just the points both lists
    // have are copied. The next Arrange builds the polyline anew.
    if (o.pts_.empty()) pts_.clear();
    else
        for (size_t i = 0; i < pts_.size() && i < o.pts_.size(); ++i) pts_[i] = o.pts_[i];
    labelsGiven_ = o.labelsGiven_;
    labels_ = o.labels_;
}

// Moves the first and last window points only. Ticks between them keep their old places until
// Arrange runs.
void xAxis::SetEndPoints(const xWorldPoint& s, const xWorldPoint& e) {
    start_ = s;
    end_ = e;
    SetWorldFrame(xWorldRect(s, e));
    xScale_ = parent_->GetXScale();
    yScale_ = parent_->GetYScale();
    if (!pts_.empty()) {
        pts_.front() = parent_->WorldToNative(s);
        pts_.back() = parent_->WorldToNative(e);
    }
}

void xAxis::SyncWithParent() {
    SetXRange(parent_->GetWStartX(), parent_->GetWEndX());
    SetYRange(parent_->GetWStartY(), parent_->GetWEndY());
    xScale_ = parent_->GetXScale();
    xLogScale_ = parent_->GetXLogScale();
    yScale_ = parent_->GetYScale();
    yLogScale_ = parent_->GetYLogScale();
}

// The given frame decides while follow_ is set; otherwise, or with a null frame, the axis's own
// scale type counts.
std::int32_t xAxis::GetAxisScaleType(xGraphFrame* p) {
    xGraphFrame* f = follow_ && p ? p : this;
    return horizontal_ ? f->GetXScaleType() : f->GetYScaleType();
}

void xAxis::SetTitleStyle(short flag) {
    if (title_) title_->SetSelectable(flag);
}

// --- layout ---------------------------------------------------------------------
void xAxis::Arrange(std::int32_t) {
    SetWorldFrame(GetWorldFrame());
    useLog_ = GetAxisScaleType(parent_) == kLogScale;
    const FloatArray& values = GetAnnotationValues();
    if (shown_) {
        const int n = values.GetLength();
        // Three points per tick, minor ticks only between neighbouring values, plus the two ends.
        // Three values with minor_ 1 need 9 + 6 + 2 = 17 points: the start at 0, ticks at 1 to 15,
        // the end at 16. DrawLabel and xGrAxis::DrawAnnotation depend on this layout.
        int count = 3 * n + 3 * minor_ * std::max(0, n - 1) + 2;
        pts_.assign(static_cast<size_t>(count), PNT{});
        const float L = static_cast<float>(tickLength_);
        float h = ((side_ & kTicksLeft) ? -L : 0) + ((side_ & kTicksRight) ? L : 0);
        float v = ((side_ & kTicksUp) ? -L : 0) + ((side_ & kTicksDown) ? L : 0);
        // Only the ticks at annotation values are doubled; the minor ones keep the plain length.
        float mh = majorDouble_ ? 2 * h : h, mv = majorDouble_ ? 2 * v : v;
        pts_[0] = parent_->WorldToNative(start_);
        int index = 1;
        const int first = values.GetFirst();
        for (int i = 0; i < n - 1; ++i) {
            float a = values[first + i], b = values[first + i + 1];
            index = ComputeAnnotation(a, index, mh, mv);
            // Minor ticks divide the gap evenly by value: between 0 and 10 with minor_ 4 they
            // stand at 2, 4, 6 and 8.
            for (int j = 1; j <= minor_; ++j) index = ComputeAnnotation(a + j * (b - a) / (minor_ + 1), index, h, v);
        }
        if (n > 0) index = ComputeAnnotation(values[values.GetLast()], index, mh, mv);
    } else {
        pts_.assign(2, PNT{});
        pts_[0] = parent_->WorldToNative(start_);
    }
    pts_.back() = parent_->WorldToNative(end_);
    BuildLabels();
    PlaceTitle();
}

// Writes one tick at index b as axis point, tip, axis point, so the polyline returns to the axis,
// and returns the next free index. The place is interpolated between the world ends: with a range
// of 0 to 10, the value 2.5 lies a quarter of the way along.
int xAxis::ComputeAnnotation(float value, int b, float dh, float dv) {
    float r = endValue_ - startValue_;
    if (r == 0) r = 1;
    // A value outside the range still uses up its three points, as a tick of no length at the
    // nearer end. Leaving it out would shift the index of the ticks after it and misplace their
    // labels.
    if (value < startValue_ || value > endValue_) {
        value = value < startValue_ ? startValue_ : endValue_;
        dh = dv = 0;
    }
    float t = (value - startValue_) / r;
    xWorldPoint w(start_.GetX() + t * (end_.GetX() - start_.GetX()), start_.GetY() + t * (end_.GetY() - start_.GetY()),
                  0);
    PNT p = parent_->WorldToNative(w);
    const int count = static_cast<int>(pts_.size());
    // The last slot belongs to the end point, so a tick may start at count - 4 at the latest. A
    // later one is reported and put on the last three slots, the final one of which Arrange then
    // overwrites with the end.
    if (b >= count - 3) {
        xvt_dm_post_error("%s", kOverloaded);
        b = count - 3;
    }
    // With fewer than three points the corrected index is negative and nothing may be written.
    if (b < 0) return b;
    pts_[b] = p;
    PNT q = CPoint(p.h + dh, p.v + dv).ToPNT();
    pts_[b + 1] = q;
    pts_[b + 2] = p;
    return b + 3;
}

// --- automatic annotation -------------------------------------------------------
void xAxis::SetAnnotation(const FloatArray* values) {
    // Given values go into both sets, so they hold whichever scale the axis uses; null brings back
    // the computed ones.
    if (values) {
        Reassign(linValues_, *values);
        Reassign(logValues_, *values);
    } else {
        RestoreAutomaticAnnotation();
    }
}

// Labels add up over several calls. BuildLabels accepts them only if their total equals the number
// of annotation values.
void xAxis::SetLabels(const std::vector<RWCString>& labels) {
    labels_.insert(labels_.end(), labels.begin(), labels.end());
    labelsGiven_ = 1;
}

// Fills the current set with start and whole steps from it: 0 to 10 by 2.5 gives 0, 2.5, 5, 7.5,
// 10, while 0 to 10 by 3 gives 0, 3, 6, 9 without the end. If not even one step fits, the two ends
// become the values.
void xAxis::SetAnnotationRange(float start, float end, float step) {
    startValue_ = start;
    endValue_ = end;
    if (step == 0) step = 1;
    double q = (double(end) - double(start)) / step;
    // Infinity and NaN must not reach the integer conversion, which is undefined for them; they
    // count as no steps.
    long long n = std::isfinite(q) ? std::llabs(static_cast<long long>(std::trunc(q))) : 0;
    n = std::min<long long>(n, kMaxValues);
    FloatArray& cur = CurrentValues();
    if (n > 0) {
        cur.ResizeBounds(0, static_cast<int>(n));
        for (int i = 0; i <= n; ++i) cur[i] = start + i * step;
    } else {
        cur.ResizeBounds(0, 1);
        cur[0] = start;
        cur[1] = end;
    }
    ShowTicks(1);
}

// Both sets are computed, so a change of scale type finds its values ready. Either computation may
// leave its old set standing when the range gives it nothing usable.
void xAxis::RestoreAutomaticAnnotation() {
    ComputeLogAnnotation();
    ComputeLinearAnnotation();
}

// Estimates how many values fit. A horizontal axis allows three times the wider end label per
// value, so a width of 600 and a label of 40 give 5; a vertical one allows 24 units, so a height
// of 240 gives 10. The result stays between 2 and kMaxValues.
int xAxis::MaxAnnotations() {
    int n;
    if (horizontal_) {
        CFont f("helvetica", 0, 8);
        float a = GetTextWidth(f, xNumStr(startValue_, format_));
        float b = GetTextWidth(f, xNumStr(endValue_, format_));
        float w = std::max(a, b);
        n = w > 0 ? static_cast<int>(plot_.Width() / (3 * w)) : kMaxValues;
    } else {
        n = static_cast<int>(plot_.Height() / (3 * 8));
    }
    return std::clamp(n, 2, kMaxValues);
}

// Makes one correction, not a search: the step is halved if more than twice as many values fit as
// there are steps, and doubled if fewer fit. For a range of 10 and a step of 1, room for 25 gives
// 0.5, room for 5 gives 2 and room for 15 keeps 1. x must not be 0.
float xAxis::AdjustInterval(float x) {
    int m = MaxAnnotations();
    double q = std::fabs((double(startValue_) - endValue_) / x);
    long long c = std::isfinite(q) ? static_cast<long long>(q) : 0;
    if (m > 2 * c) return x / 2;
    if (m < c) return 2 * x;
    return x;
}

// Starts from a power of ten and divides by ten until at least two steps fit: a range of 15 starts
// at 10, which fits 1.5 times, and ends at 1. AdjustInterval then matches it to the room
// available.
float xAxis::ComputeInterval() {
    double r = std::fabs(double(startValue_) - double(endValue_));
    // The floor of -22 keeps log10 away from 0. With a range of 0 the loop below ends when s
    // underflows to 0.
    int p = r <= 1e-22 ? -22 : static_cast<int>(std::trunc(std::log10(r)));
    double s = std::pow(10.0, p);
    while (s != 0 && r / std::fabs(s) < 2) s *= 0.1;
    if (startValue_ > endValue_) s = -s;
    // A range of no width has no step: 0 stays 0 (the caller shows the one
    // value instead of dividing by it).
    interval_ = s != 0 ? AdjustInterval(static_cast<float>(s)) : 0.0f;
    return interval_;
}

void xAxis::ComputeLinearAnnotation() {
    float lo = std::min(startValue_, endValue_), hi = std::max(startValue_, endValue_);
    // Written as a negated comparison so that NaN ends take this branch too.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
        // Equal ends: the axis shows its one value.
        if (std::isfinite(lo)) {
            linValues_.ResizeBounds(0, 0);
            linValues_[0] = lo;
        }
        return;
    }
    // An interval that is already set is kept, even if the range has changed since.
    if (interval_ == 0) ComputeInterval();
    const float step = interval_;
    std::vector<float> v;
    if (step != 0 && std::isfinite(step)) {
        // Begins at a multiple of the step, which may lie below lo: for 3 to 17 by 5 the loop
        // gives 0, 5, 10, 15, 20. The values outside get ticks of no length from ComputeAnnotation
        // and no label from DrawAnnotation.
        double x = std::trunc(double(lo) / step) * step;
        while (x >= double(lo) - step && x < double(hi) + step && static_cast<int>(v.size()) < kMaxValues) {
            v.push_back(static_cast<float>(x));
            x += step;
        }
    }
    // The upper end is added even if the loop already produced it; DrawLabel then drops the
    // repeated label, as it overlaps the one before.
    v.push_back(hi);
    if (v.size() > 1) Reassign(linValues_, ArrayOf(v));
}

namespace {
// Adds the powers of ten between a and b, in either order, and nothing if the lower one is not
// positive. From 0.05 to 30 the search starts at 0.01, which is too low, and adds 0.1, 1 and 10;
// from 20 to 5000 it starts at 100 and adds 100 and 1000.
void AddDecades(std::vector<float>& v, float a, float b) {
    float lo = std::min(a, b), hi = std::max(a, b);
    if (!(lo > 0)) return;
    int g = static_cast<int>(std::trunc(std::log10(double(lo))));
    double x = g <= 0 ? std::pow(10.0, g - 1) : std::pow(10.0, g + 1);
    while (x <= hi && v.size() < 246) {
        if (x >= lo) v.push_back(static_cast<float>(x));
        x *= 10;
    }
}

// The mirror image for negative ranges, walking towards zero: from -500 to -2 it starts at -1000,
// skips that, adds -100 and -10, and stops at -1.
void AddNegativeDecades(std::vector<float>& v, float a, float b) {
    float lo = std::min(a, b), hi = std::max(a, b);
    if (!(lo < 0)) return;
    int g = static_cast<int>(std::trunc(std::log10(-double(lo))));
    double x = g < 1 ? -std::pow(10.0, g - 1) : -std::pow(10.0, g + 1);
    while (x <= hi && v.size() < 246) {
        if (x >= lo) v.push_back(static_cast<float>(x));
        x /= 10;
        // Dividing by ten approaches zero from below, so with an upper end of 0 or more only the
        // size limit or this underflow check ends the loop.
        if (x == 0) break;
    }
}
} // namespace

// Zero has no logarithm, so a range that touches or crosses it is annotated in parts that leave a
// gap around zero. Equal ends, or fewer than two decades found, leave the old values in place.
void xAxis::ComputeLogAnnotation() {
    if (startValue_ == endValue_) return;
    float a = std::fabs(startValue_), b = std::fabs(endValue_);
    float minAbs = std::min(a, b), maxAbs = std::max(a, b);
    // An end at zero is replaced by a hundredth of the other end's size, so that log10 below has a
    // positive argument.
    if (minAbs == 0) minAbs = 0.01f * maxAbs;
    std::vector<float> v;
    if (startValue_ > 0 && endValue_ > 0) {
        AddDecades(v, startValue_, endValue_);
    } else if (startValue_ < 0 && endValue_ < 0) {
        AddNegativeDecades(v, startValue_, endValue_);
    } else {
        double l;
        if (startValue_ != 0) {
            l = std::pow(10.0, std::trunc(std::log10(double(minAbs))));
            AddNegativeDecades(v, startValue_, static_cast<float>(-l));
        } else {
            // A range starting at zero begins about three decades below the largest value: for 0
            // to 500, log10 less 3 is -0.3, cut to 0, so l is 1 and the values are 1, 10 and 100.
            l = std::pow(10.0, std::trunc(std::log10(double(maxAbs)) - 3));
        }
        AddDecades(v, static_cast<float>(l), endValue_);
    }
    if (v.size() > 1) Reassign(logValues_, ArrayOf(v));
}

// Derives width and decimals from the world ends, using horizontal_ to choose the coordinate. For
// 0.5 to 2.5 the smallest magnitude 0.5 gives one decimal and 2.5 one leading digit, so the format
// is "%5.1f". More than 8 digits together fall back to "%g".
RWCString xAxis::BuildFormat() {
    double a = horizontal_ ? start_.GetX() : start_.GetY();
    double b = horizontal_ ? end_.GetX() : end_.GetY();
    // Ends on opposite sides of zero get one more decimal.
    int k = (a < 0) != (b < 0) && a != 0 && b != 0 ? 2 : 1;
    double m = std::min(std::min(std::fabs(a), std::fabs(b)), std::fabs(a - b));
    int q = m == 0 || !std::isfinite(m) ? -k : static_cast<int>(std::trunc(std::log10(m))) - k;
    int d = q <= 0 ? -q : 0;
    double mx = std::max(std::fabs(a), std::fabs(b));
    int w = mx == 0 || !std::isfinite(mx) ? 0 : static_cast<int>(std::trunc(std::log10(mx))) + 1;
    if (w < 0) w = 0;
    if (d + w > 8) return "%g";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%%%d.%df", w + d + 3, d);
    return buf;
}

// Leaves exactly one label per annotation value, as DrawAnnotation requires. Given labels survive
// only if their count matches; otherwise they are dropped for good and replaced by formatted
// numbers.
void xAxis::BuildLabels() {
    const FloatArray& values = GetAnnotationValues();
    if (labelsGiven_ && static_cast<int>(labels_.size()) == values.GetLength()) return;
    labelsGiven_ = 0;
    labels_.clear();
    for (int i = values.GetFirst(); i <= values.GetLast(); ++i) labels_.push_back(xNumStr(values[i], format_));
}

void xAxis::PlaceTitle() {
    if (!title_ || pts_.size() < 2) return;
    const PNT a = pts_.front(), b = pts_.back();
    CPoint g = GetGlobalOrigin();
    if (horizontal_) {
        int midV = (a.v + b.v) / 2;
        // The points are in window coordinates and the title's frame is relative to the axis, so
        // the title is moved by a difference: axis at 300, title's global top at 250, shift 61,
        // new top 311, just below a row of labels 11 high.
        float dy = midV - title_->GetGlobalFrame().top + 8 + 3;
        CRect f = title_->GetFrame();
        f.Translate(0, dy);
        title_->Size(f);
    } else {
        // Over the axis's upper end, its right edge on the axis, its bottom
        // 10 pixels above the end: as tall as its font's line, so that the
        // letters show whole, and inside the parent (which the axis
        // covers), where a margin narrower than the title would cut it.
        float midH = (a.h + b.h) / 2.0f;
        float top = std::min(a.v, b.v);
        float w = title_->GetFrame().Width();
        float h = std::max(10.0f, title_->GetFrame().Height());
        CRect f(midH - w, top - 10 - h, midH, top - 10);
        // From window coordinates to the axis's own, in which the title's frame is kept.
        f.Translate(-g.x, -g.y);
        if (f.left < 1) f.Translate(1 - f.left, 0);
        if (f.top < 1) f.Translate(0, 1 - f.top);
        title_->Size(f);
    }
}

void xAxis::ApplyTitleStyle() {
    if (!title_) return;
    // Starts from the title's own environment, if it has one, so settings not changed here are
    // kept.
    CEnvironment env = title_->GetEnvironment() ? *title_->GetEnvironment() : CEnvironment();
    env.SetForegroundColor(COLOR_BLUE);
    env.SetBackgroundColor(env.GetBrushColor(), COLOR_UNSET);
    env.SetFont(CFont("helvetica", 0, 10));
    title_->SetEnvironment(env, FALSE);
    title_->SetOpaque(FALSE);
}

void xAxis::SetTitleAndDraw(const RWCString& text) {
    xGraphFrame::SetTitleAndDraw(text);
    // New text can change the title's size, on which its place beside a vertical axis depends.
    PlaceTitle();
}

// --- drawing --------------------------------------------------------------------
void xAxis::Draw(const CRect&) {
    WINDOW win = GetXVTWindow();
    if (!win) return;
    // Line and labels stay on the visible part of the graph the axis is in
    // (its margins hold the labels), not over the window's other views.
    RCT oldClip;
    // The clip belongs to the window, so the old one is put back afterwards, or cleared if there
    // was none.
    const bool hadClip = xvt_dwin_get_clip(win, &oldClip) != nullptr;
    CRect area = parent_ ? parent_->GetClippedFrame() : GetClippedFrame();
    // The clip is set in device pixels, so with units in use the frame is converted first.
    if (CUnits* u = GetUnits())
        area = CRect(u->HLogicalToPhysical(area.left), u->VLogicalToPhysical(area.top),
                     u->HLogicalToPhysical(area.right), u->VLogicalToPhysical(area.bottom));
    RCT c = area.ToRCT();
    xvt_dwin_set_clip(win, &c);
    DrawLineAndLabels(win);
    if (hadClip) xvt_dwin_set_clip(win, &oldClip);
    else xvt_dwin_set_clip(win, nullptr);
}

void xAxis::DrawLineAndLabels(WINDOW win) {
    if (const CEnvironment* env = GetEnvironment()) env->SetDrawingEnv(win);
    // Labels go first, so the line and its ticks are drawn over their background.
    if (shown_) DrawAnnotation(1);
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    DRAW_CTOOLS t = saved;
    t.pen.color = COLOR_BLACK;
    t.pen.pat = PAT_SOLID;
    xvt_dwin_set_draw_ctools(win, &t);
    if (CUnits* u = GetUnits()) {
        // Scaled into a copy; pts_ itself stays in logical coordinates.
        std::vector<PNT> p(pts_.size());
        for (size_t i = 0; i < pts_.size(); ++i)
            p[i] = CPoint(u->HLogicalToPhysical(pts_[i].h), u->VLogicalToPhysical(pts_[i].v)).ToPNT();
        xvt_dwin_draw_polyline(win, p.data(), static_cast<int>(p.size()));
    } else if (!pts_.empty()) {
        xvt_dwin_draw_polyline(win, pts_.data(), static_cast<int>(pts_.size()));
    }
    xvt_dwin_set_draw_ctools(win, &saved);
}

namespace {
// The annotation font and tools: helvetica of the size (scaled by units),
// black pen of width 1, black text on white.
void PrepareAnnotation(WINDOW win, CUnits* units, long size) {
    // The window's drawing tools are changed and not restored here, so callers save them
    // beforehand.
    long s = units ? units->VFontSize(size) : size;
    XVT_FNTID f = xvt_font_create_desc("helvetica", 0, s);
    xvt_dwin_set_font(win, f);
    xvt_font_destroy(f);
    DRAW_CTOOLS t;
    xvt_dwin_get_draw_ctools(win, &t);
    t.pen.width = 1;
    t.pen.color = COLOR_BLACK;
    t.pen.pat = PAT_SOLID;
    t.fore_color = COLOR_BLACK;
    t.back_color = COLOR_WHITE;
    xvt_dwin_set_draw_ctools(win, &t);
}
} // namespace

void xAxis::DrawAnnotation(short) {
    WINDOW win = GetXVTWindow();
    if (!win) return;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    PrepareAnnotation(win, GetUnits(), 8);
    const FloatArray& values = GetAnnotationValues();
    // DrawLabel uses the same index for the text and for its tick, so the lists must have equal
    // length.
    if (static_cast<int>(labels_.size()) != values.GetLength()) {
        xvt_dm_post_error("%s", kLengthMismatch);
        xvt_dwin_set_draw_ctools(win, &saved);
        return;
    }
    // Without this reset the first label would be tested against the last one of the previous
    // drawing.
    lastLabel_ = CRect();
    for (int i = 0; i < values.GetLength(); ++i) {
        float v = values[values.GetFirst() + i];
        if (!(startValue_ <= v && v <= endValue_ * 1.00001f)) continue;
        float dx, dy;
        LabelOffset(labels_[static_cast<size_t>(i)], dx, dy);
        DrawLabel(labels_[static_cast<size_t>(i)], i, dx, dy);
    }
    xvt_dwin_set_draw_ctools(win, &saved);
}

// Gives the label's offset from its tick's axis point, on the side away from the tick. A text 30
// wide, without units, gets dx -32 for kTicksRight, and dx -15, dy 12 for kTicksUp with
// kLabelsCentred. The width is measured in the window's current font, so PrepareAnnotation must
// come first.
void xAxis::LabelOffset(const RWCString& text, float& dx, float& dy) const {
    WINDOW win = GetXVTWindow();
    float w = win ? static_cast<float>(xvt_dwin_get_text_width(win, text.data(), -1)) : 0;
    CUnits* u = GetUnits();
    float two = u ? u->HLogicalToPhysical(2) : 2, twelve = u ? u->VLogicalToPhysical(12) : 12;
    float twoV = u ? u->VLogicalToPhysical(2) : 2;
    dx = dy = 0;
    if (side_ & kTicksLeft) dx = two;
    if (side_ & kTicksRight) dx = -two - w;
    if (side_ & kTicksUp) {
        dy = twelve;
        if (side_ & kLabelsCentred) dx = -(w / 2);
    }
    if (side_ & kTicksDown) {
        dy = -twoV;
        if (side_ & kLabelsCentred) dx = -(w / 2);
    }
}

void xAxis::DrawLabel(const RWCString& text, int i, float dx, float dy) {
    WINDOW win = GetXVTWindow();
    // Index of the tick's axis point in the layout made by Arrange: with minor_ 1, the third label
    // (i = 2) belongs to point 13. A polyline without ticks is too short, and the label is left
    // out.
    size_t k = static_cast<size_t>(i * 3 * (minor_ + 1) + 1);
    if (!win || k >= pts_.size()) return;
    CPoint t(pts_[k].h, pts_[k].v);
    if (CUnits* u = GetUnits()) t = CPoint(u->HLogicalToPhysical(t.x), u->VLogicalToPhysical(t.y));
    // dx and dy are already in device pixels, so they are added after the unit conversion.
    float x = t.x + dx, y = t.y + dy;
    float w = static_cast<float>(xvt_dwin_get_text_width(win, text.data(), -1));
    CRect r(x, y, x + w, y + 8 + 3);
    // Touching counts as overlapping: widen by a hair before testing.
    CRect test = r;
    test.Inflate(0.01f);
    if (!lastLabel_.IsEmpty() && !test.Intersect(lastLabel_).IsEmpty()) return;
    // Remembers drawn labels only, so a skipped one does not block its successor.
    lastLabel_ = r;
    PNT p = CPoint(x, y).ToPNT();
    xvt_dwin_draw_text(win, p.h, p.v, text.data(), -1);
}

// Shifts the finished polyline without a new layout. Labels follow, since DrawLabel reads these
// points; the world ends and the title are left alone.
void xAxis::MoveWindowPoints(const CPoint& offset) {
    for (PNT& p : pts_) p = CPoint(p.h + offset.x, p.v + offset.y).ToPNT();
}

// Distance to the endless line through both ends, not to the segment. For a line from (0,0) to
// (100,100) and the point (0,10), k is 1 and the result 10 / sqrt(2), about 7.07. Without two
// points the huge value means no hit.
float xAxis::HitDistance(const CPoint& p) const {
    if (pts_.size() < 2) return 1e30f;
    float a = pts_.front().h, b = pts_.front().v, c = pts_.back().h, d = pts_.back().v;
    // A vertical line has no finite slope, so the horizontal distance is used.
    if (std::fabs(c - a) < 0.0001f) return std::fabs(p.x - c);
    float k = (d - b) / (c - a);
    return std::fabs(d + (p.x - c) * k - p.y) / std::sqrt(k * k + 1);
}

BOOLEAN xAxis::HitTest(const CPoint& p) const {
    if (title_) {
        CRect tf = title_->GetFrame();
        tf.Translate(GetFrame().GetTopLeft());
        if (tf.ContainsClosed(p)) return TRUE;
    }
    if (!CView::HitTest(p)) return FALSE;
    CPoint g = p;
    // p is relative to the enclosure while pts_ holds window coordinates.
    if (GetEnclosure()) g = g + GetEnclosure()->GetGlobalOrigin();
    float limit = static_cast<float>(std::min(tickLength_, 10));
    if (CUnits* u = GetUnits()) limit = u->VPhysicalToLogical(limit);
    return HitDistance(g) <= limit ? TRUE : FALSE;
}

BOOLEAN xAxis::DoCommand(long id, void* data) {
    if (id == NULLcmd) return TRUE;
    // This command carries the axis itself in place of the caller's data.
    if (id == 1100012) return CView::DoCommand(id, this);
    return CView::DoCommand(id, data);
}

void xAxis::MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) {
    if (GetDoubleCommand() != NULLcmd) DoCommand(GetDoubleCommand(), this);
}

// ---------------------------------------------------------------------------
xGrAxis::~xGrAxis() = default;

void xGrAxis::Assign(const xGrAxis& other) {
    xAxis::Assign(other);
    strings_ = other.strings_;
}

void xGrAxis::SetLabelStringList(const FloatArray& values, const std::vector<RWCString>& strings) {
    // A mismatch is reported, yet both lists are taken over; DrawAnnotation then limits itself to
    // the shorter one.
    if (values.GetLength() != static_cast<int>(strings.size()))
        xvt_dm_post_error("xGrAxis Error: Wrong SetLabelStringList parameters");
    // Only the set for the scale now in use receives the values.
    Reassign(CurrentValues(), values);
    strings_ = strings;
}

void xGrAxis::DrawAnnotation(short flag) {
    if (strings_.empty()) {
        xAxis::DrawAnnotation(flag);
        return;
    }
    WINDOW win = GetXVTWindow();
    if (!win) return;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    PrepareAnnotation(win, GetUnits(), 9);
    lastLabel_ = CRect();
    // Never more labels than the polyline has ticks.
    const int ticks = static_cast<int>(pts_.size() >= 5 ? (pts_.size() - 2) / (3 * (minor_ + 1)) + 1 : 0);
    // The tick count reverses Arrange's formula: 17 points with minor_ 1 give 15 / 6 + 1 = 3.
    // Values are not tested against the range here, so a string for a value outside it is placed
    // at the nearer end.
    const int n = std::min(static_cast<int>(strings_.size()), std::min(ticks, GetAnnotationValues().GetLength()));
    for (int i = 0; i < n; ++i) {
        float dx, dy;
        LabelOffset(strings_[static_cast<size_t>(i)], dx, dy);
        DrawLabel(strings_[static_cast<size_t>(i)], i, dx, dy);
    }
    xvt_dwin_set_draw_ctools(win, &saved);
}
