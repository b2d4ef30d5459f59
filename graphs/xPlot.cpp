/*
 * Turns the curves of a float matrix into device points and draws them with a painter chosen by
 * style. SetDataSet binds the matrix, settles the ranges and sizes the buffers; Arrange then has
 * the points computed, thinned to the plot's width, and Draw passes them to the painter, which
 * draws curve by curve. A state_ of 2 means data is bound, and without it neither step touches the
 * points. Mappers can shift each point by a curve's value at the current sample. The functions at
 * the end show a matrix in a window of its own, either waiting for it to close or returning at
 * once.
 */
#include "graphs/xPlot.h"

#include "numeric/xNumStr.h"
#include "powerpp/window.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kUndef = static_cast<float>(xGraph::Undefined);
constexpr float kMissing = -32767.0f;

// Sets the wait cursor while it lives (when asked), then puts the old one back.
class WaitCursor {
public:
    // When the cursor is not wanted w_ is null, which turns both constructor and destructor into
    // no-ops.
    WaitCursor(WINDOW w, bool on) : w_(on ? w : NULL_WIN) {
        if (w_) {
            old_ = xvt_win_get_cursor(w_);
            xvt_win_set_cursor(w_, CURSOR_WAIT);
        }
    }
    ~WaitCursor() {
        // The window may have been destroyed meanwhile, so its handle is checked before the old
        // cursor goes back.
        if (w_ && xvt_vobj_is_valid(w_)) xvt_win_set_cursor(w_, old_);
    }

private:
    WINDOW w_;
    CURSOR old_ = CURSOR_ARROW;
};
} // namespace

xPlot::xPlot() : xGraph() { InitPlot(); }

xPlot::xPlot(CSubview* enclosure, const CRect& frame, const xWorldRect& world) : xGraph(enclosure, frame, world) {
    InitPlot();
}

xPlot::xPlot(CSubview* enclosure, const CRect& frame) : xGraph(enclosure, frame, xWorldRect(0, 0, 0, 0)) {
    InitPlot();
}

void xPlot::InitPlot() {
    SetStyle(kStyleLine);
    CRect d = DeviceFrame();
    // The marker's height is the baseline of sticks and bars; until SetMarkerPoint moves it, they
    // start from the bottom of the plot.
    marker_ = CPoint(d.left, d.bottom).ToPNT();
}

xPlot::xPlot(const xPlot& o) : xGraph(o) {
    grid_ = o.grid_;
    SetStyle(o.style_);
    marker_ = o.marker_;
    lineWidth_ = o.lineWidth_;
    waitCursor_ = 1;
    drawMode_ = o.drawMode_;
    orientation_ = o.orientation_;
    // Buffers are sized like the source's but their points are not copied. Counts start at zero,
    // so no curve is drawn until Arrange computes the points.
    AllocatePoints(static_cast<int>(o.buffers_.size()), o.nPoints_);
    if (o.state_ == 2) state_ = 2;
}

xPlot& xPlot::operator=(const xPlot& o) {
    if (this == &o) return *this;
    grid_ = o.grid_;
    SetStyle(o.style_);
    marker_ = o.marker_;
    lineWidth_ = o.lineWidth_;
    waitCursor_ = o.waitCursor_;
    drawMode_ = o.drawMode_;
    // Allocation clears the old points as well, so the curves must be computed again before they
    // show.
    AllocatePoints(static_cast<int>(o.buffers_.size()), o.nPoints_);
    return *this;
}

xPlot::~xPlot() = default;

// --- style ----------------------------------------------------------------------------
void xPlot::SetStyle(std::uint32_t bits) {
    // An unchanged style returns early and so keeps the painter already installed.
    if (bits == style_) return;
    style_ = bits;
    // With none of the four bits set the plot stays without a painter, and Paint posts an error
    // instead of drawing.
    SetPainter(nullptr);
    // Each painter sets the style to its own bit, so only the lowest bit set
    // makes a painter.
    if (style_ & kStyleLine) SetPainter(new xGraphLinePainter(this));
    if (style_ & kStyleArea) SetPainter(new xGraphAreaPainter(this));
    if (style_ & kStyleSticks) SetPainter(new xGraphStickPainter(this));
    if (style_ & kStyleBars) SetPainter(new xGraphBarPainter(this));
}

// The marker is kept as a device point: it needs a valid scale when set, and a later change of
// scale does not move it.
void xPlot::SetMarkerPoint(const xWorldPoint& p) { marker_ = WorldToViewPoint(p).ToPNT(); }

std::int32_t xPlot::GetCurveColor(std::int32_t i) {
    xColorList* list = GetColorList(0);
    if (!list || !list->LongArray::IsValidIndex(list->GetFirst() + i - 1)) return 0;
    const int n = list->GetLength();
    // Spreads the curves over the whole list, with i counted from 1. Three curves on 11 colours
    // take entries 0, 5 and 10; a single curve takes the first.
    int k = curves_ > 1 ? static_cast<int>(std::trunc(double(i - 1) * (n - 1) / (curves_ - 1))) : i - 1;
    k = std::clamp(k, 0, n - 1);
    return list->LongArray::operator[](list->GetFirst() + k);
}

// --- binding and points -----------------------------------------------------------------
void xPlot::SetDataSet(FloatMatrix* data, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2,
                       short curvesInRows) {
    WaitCursor wait(GetXVTWindow(), waitCursor_ != 0);
    // Forgetting both ends makes the code below take the range from the new data.
    if (rescale_) {
        yStart_ = kUndef;
        yEnd_ = kUndef;
    }
    xGraph::SetDataSet(data, r1, r2, c1, c2, curvesInRows);
    orientation_ = curvesInRows;
    // An end that is already set wins over the data. With yStart_ at 0 and data from -5 to 20, the
    // range becomes 0 to 20. This follows the binding because the range is read from the bound
    // data.
    if (yStart_ == kUndef || yEnd_ == kUndef) {
        float mn = 0, mx = 0;
        GetDataRange(mn, mx);
        if (yStart_ != kUndef) mn = yStart_;
        if (yEnd_ != kUndef) mx = yEnd_;
        SetYRange(mx, mn);
    }
    if (align_) ComputeYRange();
    xColorList* list = GetColorList(0);
    // The z range covers the indices of the colour list: 256 colours give 0 to 255, and no list
    // gives 0 to 0.
    float top = list ? static_cast<float>(list->GetLength() - 1) : 0.0f;
    SetZRange(0, top);
    SetOutputRangeZ(0, top);
    state_ = 2;
    // The new buffers hold no points yet; the next Arrange fills them.
    AllocatePoints(curves_, points_);
}

int xPlot::AllocatePoints(int curves, int perCurve) {
    try {
        // Three spare points per curve leave room for the ones that close an area polygon.
        buffers_.assign(static_cast<size_t>(std::max(0, curves)), std::vector<PNT>(static_cast<size_t>(perCurve + 3)));
        counts_.assign(static_cast<size_t>(std::max(0, curves)), 0);
    } catch (const std::bad_alloc&) {
        // Clearing both vectors keeps them the same length; ComputePoints, MoveWindowPoints and
        // the painter then find no curves and do nothing.
        buffers_.clear();
        counts_.clear();
        xvt_dm_post_error("xPlot::Out of memory");
        return -1;
    }
    nPoints_ = perCurve;
    return 0;
}

// Adds the enclosure's global origin, as WorldToViewPoint does, so that points can be clamped
// against this frame.
CRect xPlot::DeviceFrame() const {
    CRect d = plot_;
    if (GetEnclosure()) d.Translate(GetEnclosure()->GetGlobalOrigin());
    return d;
}

CPoint xPlot::WorldToViewPoint(const xWorldPoint& p) {
    CPoint v;
    // A mapper replaces the plain conversion. Either result is then moved by the enclosure's
    // origin, so a mapper must not add that itself.
    if (mapper_) mapper_->MapPoint(p, v);
    else v = WorldToView(p);
    if (GetEnclosure()) v = v + GetEnclosure()->GetGlobalOrigin();
    return v;
}

// Clamped to the frame; a value without a number (NaN) lands on the edge.
PNT xPlot::Clamped(const CPoint& p, const CRect& f) const {
    float l = std::trunc(f.left), r = std::trunc(f.right), t = std::trunc(f.top), b = std::trunc(f.bottom);
    // fmax returns the bound when the value is NaN, which puts it on the left or top edge.
    // Clamping before the conversion also keeps far-off values from overflowing the short fields
    // of a PNT.
    float x = std::fmin(std::fmax(p.x, l), r);
    float y = std::fmin(std::fmax(p.y, t), b);
    return CPoint(x, y).ToPNT();
}

void xPlot::Arrange(std::int32_t flag) {
    // The base class goes first because the points depend on the plot rectangle and scale it lays
    // out.
    xGraph::Arrange(flag);
    if (state_ == 2) ComputePoints();
}

void xPlot::ComputePoints() {
    WaitCursor wait(GetXVTWindow(), waitCursor_ != 0);
    const int width = static_cast<int>(plot_.Width());
    // Takes about one sample per pixel: 5000 points on a width of 400 give a step of 12 and 417
    // samples. With 300 points the division gives 0, which is raised to 1 so that the loop over
    // samples advances.
    step_ = width > 1 ? points_ / width : 1;
    if (step_ < 1) step_ = 1;
    if (buffers_.empty()) return;
    if (orientation_) BuildByRows();
    else BuildByColumns();
}

void xPlot::BuildByRows() { BuildCurves(true); }
void xPlot::BuildByColumns() { BuildCurves(false); }

// Curve i is row first row + i (by rows) or column first column + i; its
// samples run over the other index in steps of the decimation step. The
// samples go outside and the curves inside: each sample's position is
// found once for all curves, and a file-backed matrix is walked once
// instead of once per curve (which read its pages again for every curve).
void xPlot::BuildCurves(bool rows) {
    const CRect frame = DeviceFrame();
    const float missing = kMissing;
    const int first = rows ? c1_ : r1_, last = rows ? c2_ : r2_;
    // Limited by the buffers too, so that a failed or smaller allocation is not overrun.
    const int curves = std::min(curves_, static_cast<int>(buffers_.size()));
    const int curve0 = rows ? r1_ : c1_;
    auto value = [&](int curve, int k) { return rows ? (*data_)(curve, k) : (*data_)(k, curve); };
    int n = 0;
    float firstX = 0, lastX = 0;
    bool haveFirst = false;
    for (int k = first; k <= last && n < nPoints_; k += step_) {
        const float x = rows ? GetSampleXByRows(k) : GetSampleXByColumns(k);
        // A skipped sample does not advance n, so the points stay packed and every curve has the
        // same count.
        if (!std::isfinite(x)) continue;   // no position: not drawn
        if (!haveFirst) {
            firstX = x;
            haveFirst = true;
        }
        lastX = x;
        // Set before any point of the sample is mapped, because the offset mappers look up their
        // curve's value at the current sample.
        current_ = k;
        for (int i = 0; i < curves; ++i) {
            std::vector<PNT>& buf = buffers_[static_cast<size_t>(i)];
            if (buf.empty()) continue;
            float v = value(curve0 + i, k);
            // A missing value takes the one a step earlier, read from the matrix and not from the
            // replacement. In a run of missing values only the first is bridged; the others are
            // mapped as -32767 and clamped to the frame. The first sample has nothing before it.
            if (v == missing && k > first) v = value(curve0 + i, k - step_);
            buf[static_cast<size_t>(n)] = Clamped(WorldToViewPoint(xWorldPoint(x, v, 0)), frame);
        }
        ++n;
    }
    for (int i = 0; i < curves; ++i) {
        std::vector<PNT>& buf = buffers_[static_cast<size_t>(i)];
        if (buf.empty()) continue;
        counts_[static_cast<size_t>(i)] = n;
        // Closes the outline along world y 0: below the last sample, below the first, then the
        // first point again. With 10 samples these go to indices 10, 11 and 12, while the count
        // stays 10. They are made only if the area style is set now, so switching to it later
        // needs the points computed again.
        if ((style_ & kStyleArea) && n > 0) {
            buf[static_cast<size_t>(n)] = Clamped(WorldToViewPoint(xWorldPoint(lastX, 0, 0)), frame);
            buf[static_cast<size_t>(n + 1)] = Clamped(WorldToViewPoint(xWorldPoint(firstX, 0, 0)), frame);
            buf[static_cast<size_t>(n + 2)] = buf[0];
        }
    }
}

// Shifts the computed points instead of mapping the data again, including the three closing points
// of an area and the marker. Fractions of the offset are dropped.
void xPlot::MoveWindowPoints(const CPoint& offset) {
    xGraph::MoveWindowPoints(offset);
    if (buffers_.empty()) return;
    const int dx = static_cast<int>(offset.x), dy = static_cast<int>(offset.y);
    for (size_t i = 0; i < buffers_.size(); ++i) {
        // The bound on k matters for areas, where the count leaves out the closing points.
        int n = counts_[i] + ((style_ & kStyleArea) ? 3 : 0);
        for (int k = 0; k < n && k < static_cast<int>(buffers_[i].size()); ++k) {
            buffers_[i][static_cast<size_t>(k)].h = static_cast<short>(buffers_[i][static_cast<size_t>(k)].h + dx);
            buffers_[i][static_cast<size_t>(k)].v = static_cast<short>(buffers_[i][static_cast<size_t>(k)].v + dy);
        }
    }
    marker_.h = static_cast<short>(marker_.h + dx);
    marker_.v = static_cast<short>(marker_.v + dy);
}

// --- drawing ----------------------------------------------------------------------------
void xPlot::Draw(const CRect& clip) {
    CView::Draw(clip);
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    if (grid_ & 1) {
        dc.SetPen(COLOR_BLACK);
        dc.SetBrush(COLOR_WHITE, PAT_HOLLOW);
        CRect r = plot_;
        // The plot rectangle is in the enclosure's coordinates; taking off the frame's corner
        // gives the view's own, in which the drawing context works.
        r.Translate(-GetFrame().left, -GetFrame().top);
        dc.DrawRect(r);
    }
    if (state_ == 2) Paint(clip);
}

void xPlot::Paint(const CRect& clip) {
    if (!painter_) {
        xvt_dm_post_error("itsPlotDrawingContextPtr is not defined!");
        return;
    }
    painter_->Draw(clip);
}

// Handles what all curve painters share, namely clip, unit scaling and colour, and leaves the
// shape to DrawCurve. It returns early only before anything is changed, so the old clip and tools
// are restored on every path after that.
void xGraphPlotPainter::Draw(const CRect& clip) {
    xPlot* plot = Plot();
    WINDOW win = plot->GetXVTWindow();
    if (!win) return;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    // DrawCurve receives this copy by reference, so a pen or brush setting made for one curve
    // carries over to the next unless it is set again.
    DRAW_CTOOLS tools = saved;
    tools.mode = plot->GetDrawMode();
    xColorList* list = plot->GetColorList(0);
    const int count = plot->GetNumberOfCurves();
    const int len = list ? list->GetLength() : 0;
    // The same spread of colours as in GetCurveColor, but with curves counted from 0.
    const double step = count > 1 ? double(len - 1) / (count - 1) : 1.0;
    RCT oldClip;
    bool hadClip = xvt_dwin_get_clip(win, &oldClip) != nullptr;
    CUnits* units = plot->GetUnits();
    // Held only for this call, so that HLength, VLength, PenWidth and DeviceV convert with the
    // same units as the points.
    units_ = units;
    RCT c = ToDevice(units, clip);
    xvt_dwin_set_clip(win, &c);
    std::vector<PNT> scaled;
    const int extra = (plot->GetStyle() & kStyleArea) ? 3 : 0;
    for (int i = 0; i < plot->GetBufferCount() && i < count; ++i) {
        const std::vector<PNT>& pts = plot->GetPoints(i);
        if (pts.empty()) continue;
        int n = plot->GetPointCount(i);
        int total = std::min<int>(n + extra, static_cast<int>(pts.size()));
        const PNT* p = pts.data();
        if (units) {
            // Scaling goes into a scratch buffer shared by the curves; the plot's own points stay
            // in logical units for the next drawing.
            scaled.resize(static_cast<size_t>(total));
            for (int k = 0; k < total; ++k)
                scaled[static_cast<size_t>(k)] =
                    CPoint(units->HLogicalToPhysical(pts[static_cast<size_t>(k)].h),
                           units->VLogicalToPhysical(pts[static_cast<size_t>(k)].v))
                        .ToPNT();
            p = scaled.data();
        }
        std::int32_t colour = 0;
        if (len > 0) {
            int k = std::clamp(static_cast<int>(std::trunc(i * step)), 0, len - 1);
            colour = list->LongArray::operator[](list->GetFirst() + k);
        }
        // n leaves out the closing points, though for an area they follow in the same array.
        DrawCurve(win, tools, p, n, colour);
    }
    units_ = nullptr;
    // A window that had no clip gets none back, instead of keeping this one.
    if (hadClip) xvt_dwin_set_clip(win, &oldClip);
    else xvt_dwin_set_clip(win, nullptr);
    xvt_dwin_set_draw_ctools(win, &saved);
}

// Converts a length, not a position, and rounds it; without units the logical length is used as it
// is.
short xGraphPlotPainter::HLength(float v) const {
    return static_cast<short>(units_ ? std::lround(units_->HLogicalToPhysical(v)) : std::lround(v));
}

short xGraphPlotPainter::VLength(float v) const {
    return static_cast<short>(units_ ? std::lround(units_->VLogicalToPhysical(v)) : std::lround(v));
}

short xGraphPlotPainter::PenWidth(long width) const {
    return units_ ? units_->PenWidth(width) : static_cast<short>(width);
}

// For positions: truncated after scaling, and unchanged when there are no units.
float xGraphPlotPainter::DeviceV(float v) const { return units_ ? std::trunc(units_->VLogicalToPhysical(v)) : v; }

xGraphLinePainter::xGraphLinePainter(xGraph* graph) : xGraphPlotPainter(graph) { Plot()->SetStyleBit(kStyleLine); }

void xGraphLinePainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    // A single point makes no line.
    if (n <= 1) return;
    t.pen.width = PenWidth(Plot()->GetLineWidth());
    t.pen.color = static_cast<COLOR>(colour);
    t.pen.pat = PAT_SOLID;
    xvt_dwin_set_draw_ctools(win, &t);
    xvt_dwin_draw_polyline(win, pts, n);
}

void xGraphMarkerLinePainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    xGraphLinePainter::DrawCurve(win, t, pts, n, colour);
    // The markers reach 2 logical units to each side, so they scale with the units. With two or
    // more points they use the pen colour set for the line.
    const short dh = HLength(2), dv = VLength(2);
    for (int k = 0; k < n; ++k) {
        RCT r;
        xvt_rect_set(&r, static_cast<short>(pts[k].h - dh), static_cast<short>(pts[k].v - dv),
                     static_cast<short>(pts[k].h + dh), static_cast<short>(pts[k].v + dv));
        xvt_dwin_draw_oval(win, &r);
    }
}

xGraphAreaPainter::xGraphAreaPainter(xGraph* graph) : xGraphPlotPainter(graph) { Plot()->SetStyleBit(kStyleArea); }

void xGraphAreaPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    if (n <= 0) return;
    t.pen.color = COLOR_BLACK;
    t.pen.pat = PAT_SOLID;
    t.brush.pat = PAT_SOLID;
    t.brush.color = static_cast<COLOR>(colour);
    xvt_dwin_set_draw_ctools(win, &t);
    // Reads three points beyond n, the closing ones written by BuildCurves. The outline is black
    // and the curve's colour fills the inside.
    xvt_dwin_draw_polygon(win, pts, n + 3);
}

namespace {
// Cuts a height to the view's edges; std::clamp requires that top is not greater than bottom.
short ClampV(short v, float top, float bottom) {
    return static_cast<short>(std::clamp<float>(v, top, bottom));
}
} // namespace

// Gives the view's top and bottom after the same shift and scaling as the points, so the two can
// be compared.
void xGraphPlotPainter::DeviceEdges(float& top, float& bottom) const {
    CRect f = Plot()->GetFrameRect();
    if (Plot()->GetEnclosure()) f.Translate(Plot()->GetEnclosure()->GetGlobalOrigin());
    top = DeviceV(f.top);
    bottom = DeviceV(f.bottom);
}

xGraphStickPainter::xGraphStickPainter(xGraph* graph) : xGraphPlotPainter(graph) { Plot()->SetStyleBit(kStyleSticks); }

void xGraphStickPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    t.pen.width = PenWidth(3);
    t.pen.color = static_cast<COLOR>(colour);
    t.pen.pat = PAT_SOLID;
    xvt_dwin_set_draw_ctools(win, &t);
    float top = 0, bottom = 0;
    DeviceEdges(top, bottom);
    // The marker is stored in logical units and must be scaled like the points, or the sticks
    // would start at the wrong height when units are set.
    const short base = static_cast<short>(DeviceV(Plot()->GetMarkerPoint().v));
    for (int k = 0; k < n; ++k) {
        // A PNT is initialised with v before h. Only the tip is clamped to the view, not the base.
        PNT a{base, pts[k].h};
        PNT b{ClampV(pts[k].v, top, bottom), pts[k].h};
        xvt_dwin_draw_set_pos(win, a);
        xvt_dwin_draw_line(win, b);
    }
}

xGraphBarPainter::xGraphBarPainter(xGraph* graph) : xGraphPlotPainter(graph) { Plot()->SetStyleBit(kStyleBars); }

void xGraphBarPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    if (n <= 0) return;
    t.brush.color = static_cast<COLOR>(colour);
    t.brush.pat = PAT_SOLID;
    t.pen.color = static_cast<COLOR>(colour);
    xvt_dwin_set_draw_ctools(win, &t);
    float edgeTop = 0, edgeBottom = 0;
    DeviceEdges(edgeTop, edgeBottom);
    // Baseline and values are both clamped, so no bar reaches outside the view even when the
    // marker does.
    const short base = ClampV(static_cast<short>(DeviceV(Plot()->GetMarkerPoint().v)), edgeTop, edgeBottom);
    short left = pts[0].h, prev = pts[0].h;
    short top = base, bottom = base;
    for (int k = 0; k < n; ++k) {
        short v = ClampV(pts[k].v, edgeTop, edgeBottom);
        // Device v grows downwards. Sorting the baseline and the value keeps top above bottom for
        // values on either side of the baseline.
        top = std::min(base, v);
        bottom = std::max(base, v);
        // Edges lie halfway between neighbouring positions: samples at 10, 20 and 40 give edges at
        // 10, 15 and 30.
        short right = static_cast<short>((prev + pts[k].h) / 2);
        RCT r;
        xvt_rect_set(&r, left, top, right, bottom);
        xvt_dwin_draw_rect(win, &r);
        left = right;
        prev = pts[k].h;
    }
    RCT r;
    // Fills the stretch left over between the last halfway edge and the last sample, 30 to 40 in
    // that example.
    xvt_rect_set(&r, left, top, pts[n - 1].h, bottom);
    xvt_dwin_draw_rect(win, &r);
}

void xGraphSlashPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    t.pen.color = static_cast<COLOR>(colour);
    t.pen.pat = PAT_SOLID;
    xvt_dwin_set_draw_ctools(win, &t);
    // Converted once, ahead of the loop, since the lengths are the same for every point.
    const short h1 = HLength(1), h2 = HLength(2), h3 = HLength(3), v1 = VLength(1), v2 = VLength(2), v3 = VLength(3);
    for (int k = 0; k < n; ++k) {
        short h = pts[k].h, v = pts[k].v;
        PNT a, b;
        // Kind 0 slants from upper left to lower right, kind 1 from upper right to lower left, and
        // other values give a stroke of one unit. Without units, kind 0 at h 100 and v 50 runs
        // from 98, 48 to 103, 53.
        if (kind_ == 0) {
            a = PNT{static_cast<short>(v - v2), static_cast<short>(h - h2)};
            b = PNT{static_cast<short>(v + v3), static_cast<short>(h + h3)};
        } else if (kind_ == 1) {
            a = PNT{static_cast<short>(v - v2), static_cast<short>(h + h2)};
            b = PNT{static_cast<short>(v + v3), static_cast<short>(h - h1)};
        } else {
            a = PNT{v, h};
            b = PNT{static_cast<short>(v + v1), static_cast<short>(h + h1)};
        }
        xvt_dwin_draw_set_pos(win, a);
        xvt_dwin_draw_line(win, b);
    }
}

void xGraphDotPainter::DrawCurve(WINDOW win, DRAW_CTOOLS& t, const PNT* pts, int n, std::int32_t colour) {
    t.pen.color = static_cast<COLOR>(colour);
    t.pen.pat = PAT_SOLID;
    xvt_dwin_set_draw_ctools(win, &t);
    // A dot is a diagonal stroke one logical unit long, so it grows with the units.
    const short dh = HLength(1), dv = VLength(1);
    for (int k = 0; k < n; ++k) {
        xvt_dwin_draw_set_pos(win, pts[k]);
        xvt_dwin_draw_line(win, PNT{static_cast<short>(pts[k].v + dv), static_cast<short>(pts[k].h + dh)});
    }
}

// --- mappers ------------------------------------------------------------------------------
float xGraphOffsetMapper::ValueOf(std::int32_t curve) const {
    FloatMatrix* m = graph_->GetDataSet();
    if (!m) return 0;
    std::int32_t s = graph_->GetCurrentSample();
    int r = graph_->GetCurvesInRows() ? curve : s, c = graph_->GetCurvesInRows() ? s : curve;
    // A curve or sample outside the matrix counts as 0, which means no shift.
    if (r < m->GetRowFirst() || r > m->GetRowLast() || c < m->GetColFirst() || c > m->GetColLast()) return 0;
    return (*m)(r, c);
}

float xGraphOffsetMapper::Reference() {
    // The maximum is searched once and kept, since MapRect asks for it with every rectangle.
    if (known_) return reference_;
    FloatMatrix* m = graph_->GetDataSet();
    float best = 0;
    bool any = false;
    if (m) {
        if (graph_->GetCurvesInRows()) {
            if (curve_ >= m->GetRowFirst() && curve_ <= m->GetRowLast())
                for (int c = m->GetColFirst(); c <= m->GetColLast(); ++c) {
                    float v = (*m)(curve_, c);
                    // The first value starts the search, so a curve with only negative values
                    // gives its true maximum and not 0.
                    if (!any || v > best) best = v;
                    any = true;
                }
        } else if (curve_ >= m->GetColFirst() && curve_ <= m->GetColLast()) {
            for (int r = m->GetRowFirst(); r <= m->GetRowLast(); ++r) {
                float v = (*m)(r, curve_);
                if (!any || v > best) best = v;
                any = true;
            }
        }
    }
    reference_ = best;
    known_ = 1;
    return reference_;
}

void xGraphOffsetMapper::MapPoint(const xWorldPoint& w, CPoint& out) {
    // Naming xGraphFrame calls that class's conversion directly and bypasses overrides in derived
    // classes.
    out = graph_->xGraphFrame::WorldToView(xWorldPoint(w.GetX(), w.GetY() + ValueOf(curve_), w.GetZ()));
}

void xGraphOffsetMapper::MapRect(const xWorldRect& w, CRect& out) {
    // Rectangles shift relative to the curve's maximum: at the maximum by nothing, and at a value
    // of 3 under a maximum of 10 by -7.
    float d = ValueOf(curve_) - Reference();
    out = graph_->xGraphFrame::WorldRectToPlot(xWorldRect(w.GetLeft(), w.GetTop() + d, w.GetRight(), w.GetBottom() + d));
}

void xGraphSumOffsetMapper::MapPoint(const xWorldPoint& w, CPoint& out) {
    // A negative value of the second curve, which includes -32767, adds nothing. With y 2, second
    // 5 and first 3 the result is 10 if addFirst_ is set, else 7.
    float y = w.GetY() + std::max(ValueOf(second_), 0.0f) + (addFirst_ ? ValueOf(curve_) : 0.0f);
    out = graph_->xGraphFrame::WorldToView(xWorldPoint(w.GetX(), y, w.GetZ()));
}

void xGraphSumOffsetMapper::MapRect(const xWorldRect& w, CRect& out) {
    // The first curve counts relative to its maximum, and extra_ is added only together with it.
    float d = std::max(ValueOf(second_), 0.0f) + (addFirst_ ? ValueOf(curve_) - Reference() + extra_ : 0.0f);
    out = graph_->xGraphFrame::WorldRectToPlot(xWorldRect(w.GetLeft(), w.GetTop() + d, w.GetRight(), w.GetBottom() + d));
}

xGraphStartOffsetMapper::xGraphStartOffsetMapper(xGraph* graph, std::int32_t curve)
    : xGraphMapper(graph), curve_(curve), startY_(graph->GetWStartY()) {}

void xGraphStartOffsetMapper::MapPoint(const xWorldPoint& w, CPoint& out) {
    FloatMatrix* m = graph_->GetDataSet();
    float a = 0;
    if (m) {
        std::int32_t s = graph_->GetCurrentSample();
        int r = graph_->GetCurvesInRows() ? curve_ : s, c = graph_->GetCurvesInRows() ? s : curve_;
        // Without a matrix, or outside its bounds, a stays 0 and the point is mapped unshifted.
        if (r >= m->GetRowFirst() && r <= m->GetRowLast() && c >= m->GetColFirst() && c <= m->GetColLast())
            a = (*m)(r, c);
    }
    out = graph_->xGraphFrame::WorldToView(xWorldPoint(w.GetX(), w.GetY() + a, w.GetZ()));
}

// --- the quick-plot window ------------------------------------------------------------------
namespace {
// Prefers the front window's document and falls back to the task document; without an application
// the result is null.
CDocument* FrontDocument() {
    if (CWindow* w = CDesktop::Get()->GetFrontWindow()) return w->GetDocument();
    CApplication* app = CApplication::GetApplication();
    return app ? app->GetTaskDocument() : nullptr;
}

CWindow* MakeQuickWindow(const RWCString& title, const CRect& frame) {
    auto* w = new CWindow(FrontDocument(), frame, title, WSF_DECORATED | WSF_CLOSE | WSF_SIZE, W_DOC, 9001, NULL_WIN);
    CEnvironment env;
    env.SetForegroundColor(COLOR_BLACK);
    env.SetBackgroundColor(COLOR_WHITE);
    env.SetFont(CFont());
    w->SetEnvironment(env, FALSE);
    return w;
}

xPlot* PlotIn(CWindow* w, FloatMatrix* m, short byColumns, std::int32_t start, std::int32_t xIndex) {
    CRect f = w->GetLocalFrame();
    f.Inflate(-80);
    // The margins are static and shared by all graphs. They are 80 only while this plot is
    // constructed, then restored so that graphs made later keep their usual ones.
    short h = xGraph::HMargin, v = xGraph::VMargin;
    xGraph::HMargin = xGraph::VMargin = 80;
    auto* plot = new xPlot(w, f);
    xGraph::HMargin = h;
    xGraph::VMargin = v;
    plot->SetGlue(ALLSTICKY);
    const std::int32_t U = xGraph::Undefined;
    // A negative start leaves the first curve undefined, as the other bounds are. The last
    // argument says whether curves lie in rows, so it is the opposite of byColumns.
    if (byColumns) plot->SetDataSet(m, U, U, start < 0 ? U : start, U, 0);
    else plot->SetDataSet(m, start < 0 ? U : start, U, U, U, 1);
    // Done after the binding, since the index refers to the data set; a negative index selects no
    // x array.
    if (xIndex >= 0) plot->SelectXArray(xIndex);
    plot->SetGridMask(1);
    // The axes cross at the low ends of both ranges, which are known only once the data is bound.
    plot->AddXAxis(plot->GetYLow());
    plot->AddYAxis(plot->GetXLow());
    // Laid out last, when data, x array and axes are all in place.
    plot->ArrangeAll(3);
    return plot;
}
} // namespace

void QuickPlotMatrix(FloatMatrix* m, const RWCString& title, short byColumns, std::int32_t start,
                     std::int32_t xArrayIndex, const FloatArray* labels) {
    if (!m) return;
    CWindow* w = MakeQuickWindow(title, CRect(30, 30, 550, 400));
    xPlot* plot = PlotIn(w, m, byColumns, start, xArrayIndex);
    if (labels) {
        float y = plot->GetFrame().top;
        // Labels run down from the plot's top, 15 apart, starting 60 left of its right edge.
        for (int i = labels->GetFirst(); i <= labels->GetLast(); ++i, y += 15)
            new CText(w, CPoint(plot->GetFrame().right - 60, y), xNumStr((*labels)[i]));
    }
    // Handles events until the window is gone, so the call returns only after the user closes it.
    // The native handle is kept apart and tested first, so w is not asked once that window is
    // destroyed.
    WINDOW xw = w->GetOwnXVTWindow();
    while (xvt_vobj_is_valid(xw) && !w->IsClosed()) xvt_app_process_pending_events();
}

// Plots the columns from 6 on against column 5 as x.
void QuickPlotMatrix(FloatMatrix* m, const RWCString& title) { QuickPlotMatrix(m, title, 1, 6, 5, nullptr); }

// Returns at once, unlike QuickPlotMatrix, and reuses an open quick-plot window when there is one.
void ShowPlotMatrix(FloatMatrix* m, const RWCString& title, short byColumns, std::int32_t start,
                    std::int32_t xArrayIndex) {
    if (!m) return;
    const std::int32_t U = xGraph::Undefined;
    if (CWindow* w = CDesktop::Get()->FindWindow(kQuickPlotId)) {
        // Window and plot carry the same id. If the window holds no xPlot under it, control falls
        // through and a new window is made.
        if (auto* plot = dynamic_cast<xPlot*>(w->FindSubview(kQuickPlotId))) {
            if (byColumns) plot->SetDataSet(m, U, U, start < 0 ? U : start, U, 0);
            else plot->SetDataSet(m, start < 0 ? U : start, U, U, U, 1);
            plot->ArrangeAll(3);
            plot->Invalidate();
            return;
        }
    }
    CWindow* w = MakeQuickWindow(title, CRect(30, 30, 450, 350));
    w->SetId(kQuickPlotId);
    xPlot* plot = PlotIn(w, m, byColumns, start, xArrayIndex);
    plot->SetId(kQuickPlotId);
    plot->SetDrawMode(2);
    if (xAxis* a = plot->GetXAxis()) {
        // One minor tick for each sample between the two ends: indices 0 to 10 give 9.
        int n = byColumns ? plot->GetLastIndex() - plot->GetFirstIndex() - 1
                          : plot->GetLastColumn() - plot->GetFirstColumn() - 1;
        a->SetMinorTicks(n);
        // PlotIn arranged the plot before the ticks were set, so it is laid out once more.
        plot->ArrangeAll(3);
    }
}

void ShowPlotMatrix(FloatMatrix* m, const RWCString& title) { ShowPlotMatrix(m, title, 1, 6, 5); }

// Does nothing when no such window is open.
void CloseQuickPlot() {
    if (CWindow* w = CDesktop::Get()->FindWindow(kQuickPlotId)) w->Close();
}
