/*
 * Binds a block of a borrowed matrix to a rectangle on screen and works out which samples form a
 * curve, where each lies and what world range the frame covers. The data and X setters lead to
 * ComputeXRange, the Y setters to ComputeYRange; for a graph laid over another, both then call
 * Align to keep it in place. The view is the plot rectangle widened by the margins, which leaves
 * room for axes and titles. Matrix and position arrays are not owned and must outlive their use,
 * while a graph's own colour lists, painter and mapper are deleted with it. The default colour
 * lists are shared and live as long as some graph is registered as a user.
 */
#include "graphs/xGraph.h"

#include "graphs/xPlotDialog.h"
#include "powerpp/window.h"

#include <algorithm>
#include <cmath>
#include <limits>

PP_DEFINE_TYPE(xGraph, 4111, "xGraph", xGraphFrame::TypeInfo())

short xGraph::HMargin = 80;
// Both margins are static, so a change affects every graph the next time it is sized or aligned.
short xGraph::VMargin = 80;

namespace {
// World coordinates are floats, so the integer marker is converted once and can be compared
// exactly.
constexpr float kUndef = static_cast<float>(xGraph::Undefined);
xColorList* gDefaultLin = nullptr;
xColorList* gDefaultLog = nullptr;
std::int32_t gColourType = 2;
int gUsers = 0;

bool IsZero(const xWorldRect& r) { return r == xWorldRect(0, 0, 0, 0); }

// Skips nulls and values that are not finite. Callers start from +infinity and -infinity, so if no
// value is accepted the limits stay infinite and their finite test fails.
void Widen(float v, float& mn, float& mx) {
    if (!std::isfinite(v) || v == xGraph::NullValue) return;
    mn = std::min(mn, v);
    mx = std::max(mx, v);
}

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
} // namespace

// ---------------------------------------------------------------------------
void xGraphMapper::MapRect(const xWorldRect& world, CRect& out) { out = graph_->xGraphFrame::WorldRectToPlot(world); }
// The qualified name calls the frame's own mapping even if the graph overrides it.
void xGraphMapper::MapPoint(const xWorldPoint& world, CPoint& out) { out = graph_->xGraphFrame::WorldToView(world); }

// --- default colour lists -----------------------------------------------------------
void xGraph::SetDefaultColorType(std::int32_t type) {
    // The same type still goes on when either list is missing, which is how the first user gets
    // them built.
    if (type == gColourType && gDefaultLin && gDefaultLog) return;
    if (type == 2 || type == 3) {
        // The linear list is refilled in place, so pointers to it stay valid across a change of
        // type.
        gColourType = type;
        if (!gDefaultLin) gDefaultLin = new xColorList(1);
        if (type == 2) FillRainbowList(*gDefaultLin);
        else FillGreyList(*gDefaultLin);
    } else if (!gDefaultLin) {
        // Any other type leaves the current type alone and builds a list from it if there is none.
        gDefaultLin = gColourType == 3 ? MakeGreyList() : MakeRainbowList();
    }
    // The log list is derived from the linear one and must be remade after each refill. Pointers
    // to the former log list end here.
    delete gDefaultLog;
    gDefaultLog = gDefaultLin->LogResample();
}

std::int32_t xGraph::GetDefaultColorType() { return gColourType; }

xColorList* xGraph::GetDefaultColorList(std::int32_t scaleType, std::int32_t colourType) {
    // This sets the type for the whole program, so graphs without their own list change with it.
    SetDefaultColorType(colourType);
    return scaleType == kLogScale ? gDefaultLog : gDefaultLin;
}

void xGraph::AddDefaultListUser() {
    // The first user builds the lists; each constructor registers once through InitDefaults and
    // the destructor releases once.
    if (gUsers++ == 0) SetDefaultColorType(gColourType);
}

void xGraph::ReleaseDefaultListUser() {
    // The last user frees both lists, and the test for a positive count keeps it from going below
    // zero.
    if (gUsers > 0 && --gUsers == 0) {
        delete gDefaultLin;
        delete gDefaultLog;
        gDefaultLin = gDefaultLog = nullptr;
    }
}

// --- construction ---------------------------------------------------------------
void xGraph::InitDefaults() {
    // A double click sends this command back to the graph, where DoCommand opens the parameter
    // dialog if it is enabled.
    SetDoubleCommand(1100011);
    AddDefaultListUser();
}

namespace {
CWindow* DefaultGraphWindow() {
    CWindow* front = CDesktop::Get()->GetFrontWindow();
    // The new window needs the front window's document, so without a front window the program ends
    // here.
    if (!front) xvt_dm_post_fatal_exit("Can't create a default graph window");
    return new CWindow(front->GetDocument(), CRect(10, 10, 410, 310), "", 0, W_DOC, 9001, NULL_WIN);
}
} // namespace

xGraph::xGraph() : xGraphFrame(DefaultGraphWindow(), CRect(10, 10, 410, 310)) {
    InitDefaults();
    // While any bound is undefined, Align leaves the graph where it is.
    SetWorldFrame(xWorldRect(kUndef, kUndef, kUndef, kUndef));
}

xGraph::xGraph(CSubview* enclosure, const CRect& plotRect, const xWorldRect& world)
    : xGraphFrame(enclosure, plotRect) {
    InitDefaults();
    plot_ = plotRect;
    CRect f = plotRect;
    f.Inflate(HMargin, VMargin);
    // The base sizing is called directly, so neither the minimum size test nor the rearranging in
    // Size takes part. A 400 by 300 plot with margins of 80 gets a 560 by 460 view.
    CView::DoSize(f);
    SetWorldFrame(IsZero(world) ? xWorldRect(kUndef, kUndef, kUndef, kUndef) : world);
    // The title from the base class is replaced by one across the top of the widened view, which
    // takes over the old one's environment first.
    if (title_) {
        float h = title_->GetFrame().Height();
        auto* t = new xGraphText(this, CRect(2, 2, f.Width() - 2, h), "");
        if (const CEnvironment* env = title_->GetEnvironment()) t->SetEnvironment(*env, FALSE);
        t->SetPlacement(PLACE_CENTER);
        t->SetGlue(0xFFFF0000ul);
        ReplaceTitle(t);
    }
}

namespace {
CRect OverlayFrame(xGraph* parent) {
    CRect r = parent->GetFrameRect();
    // Moves the parent's plot rectangle into the parent's own coordinates: with the parent at left
    // 100, a rectangle at 180 becomes 80.
    r.Translate(-parent->GetFrame().left, -parent->GetFrame().top);
    return r;
}
} // namespace

xGraph::xGraph(xGraph* parent, const xWorldRect& world) : xGraphFrame(parent, OverlayFrame(parent)) {
    InitDefaults();
    SetWorldFrame(IsZero(world) ? xWorldRect(kUndef, kUndef, kUndef, kUndef) : world);
    // With a world rectangle the overlay covers just that part of the parent; without one it keeps
    // the parent's whole plot rectangle.
    if (!IsZero(world)) {
        CRect v = parent->WorldRectToView(world);
        v.Translate(-parent->GetFrame().left, -parent->GetFrame().top);
        CView::DoSize(v);
    }
    plot_ = GetFrame();
    CRect f = plot_;
    f.Inflate(HMargin, VMargin);
    CView::DoSize(f);
    SetWorldFrame(GetWorldFrame());
    // From here on each range computation also realigns the graph with its enclosure.
    align_ = 1;
}

// The copy shares the matrix and position arrays but gets its own colour lists and axes. Painter
// and mapper are not carried over: each graph deletes its own, so a shared pointer would be
// deleted twice.
xGraph::xGraph(const xGraph& o) : xGraphFrame(o.GetEnclosure(), o.GetFrame()) {
    InitDefaults();
    plot_ = o.plot_;
    xType_ = o.xType_;
    yType_ = o.yType_;
    zType_ = o.zType_;
    SetWorldFrame(o.GetWorldFrame());
    mouseCommand_ = o.mouseCommand_;
    tracking_ = o.tracking_;
    data_ = o.data_;
    r1_ = o.r1_;
    r2_ = o.r2_;
    c1_ = o.c1_;
    c2_ = o.c2_;
    curves_ = o.curves_;
    points_ = o.points_;
    xArray_ = o.xArray_;
    yArray_ = o.yArray_;
    xIndex_ = o.xIndex_;
    yIndex_ = o.yIndex_;
    byRows_ = o.byRows_;
    state_ = o.state_;
    autoRange_ = o.autoRange_;
    paletteType_ = o.paletteType_;
    SetTitle(o.CView::GetTitle());
    if (o.linList_) linList_ = new xColorList(*o.linList_);
    if (o.logList_) logList_ = new xColorList(*o.logList_);
    // The axis is created in the copy first, so that it belongs to the copy's view tree, and then
    // takes the source's settings.
    if (o.xAxis_ && AddXAxis(o.xAxis_->GetStartPoint().GetY())) xAxis_->Assign(*o.xAxis_);
    if (o.yAxis_ && AddYAxis(o.yAxis_->GetStartPoint().GetX())) yAxis_->Assign(*o.yAxis_);
}

xGraph& xGraph::operator=(const xGraph&) {
    // Assignment reports an error and leaves the target unchanged.
    xvt_dm_post_error("Copy constructor is invalid for xGraph class.");
    return *this;
}

xGraph::~xGraph() {
    // The axes are subviews: the view tree deletes them.
    delete linList_;
    // These are the graph's own lists; the shared defaults are handled by the user count below.
    delete logList_;
    delete painter_;
    delete mapper_;
    ReleaseDefaultListUser();
}

// --- colours, painter, mapper -----------------------------------------------------
xColorList* xGraph::GetColorList(std::int32_t scaleType) {
    if (scaleType == kLogScale) return logList_ ? logList_ : GetDefaultColorList(kLogScale, gColourType);
    return linList_ ? linList_ : GetDefaultColorList(kLinearScale, gColourType);
}

void xGraph::SetColorList(const xColorList* list) {
    if (!list) return;
    // The caller keeps its list: the colours are copied, into the existing object if there is one.
    if (!linList_) linList_ = new xColorList(*list);
    else linList_->Assign(*list);
    delete logList_;
    logList_ = linList_->LogResample();
    paletteType_ = 0;
}

void xGraph::AdoptColorList(xColorList* list) {
    // The graph takes ownership. Without this test, passing the present list again would delete it
    // and keep a dead pointer.
    if (list == linList_) return;
    delete linList_;
    linList_ = list;
    paletteType_ = 0;
}

void xGraph::SetColorAt(int index, std::int32_t colour) {
    // The default list is copied before the change, so one graph's edit does not recolour the
    // others.
    if (!linList_) linList_ = new xColorList(*GetColorList(kLinearScale));
    if (!linList_->LongArray::IsValidIndex(index)) return;
    linList_->LongArray::operator[](index) = colour;
    delete logList_;
    logList_ = linList_->LogResample();
    paletteType_ = 0;
}

void xGraph::SetPainter(xGraphPainter* painter) {
    // The graph owns the painter; null removes it, and setting the same one again must not delete
    // it.
    if (painter == painter_) return;
    delete painter_;
    painter_ = painter;
}

void xGraph::SetMapper(xGraphMapper* mapper) {
    if (mapper == mapper_) return;
    delete mapper_;
    mapper_ = mapper;
}

void xGraph::EnableTracking(short flag) {
    tracking_ = flag;
    // Works on a copy of the subview list and recurses, so graphs nested in graphs follow too.
    std::vector<CView*> views = GetSubviews();
    for (CView* v : views)
        if (PPCanCast<xGraph>(v)) static_cast<xGraph*>(v)->EnableTracking(flag);
}

void xGraph::Error(int code) {
    switch (code) {
    case 0: xvt_dm_post_error("xGraph: Graph number is out of scope"); break;
    case 1: xvt_dm_post_error("xGraph: xArray number is out of scope"); break;
    // Reported for an array whose length differs from the number of samples or curves. It is
    // silent because such an array stays usable: samples beyond its end get no position.
    case 2: break;
    case 3: xvt_dm_post_error("xGraph: Tried to calculate WorldFrame with X array undefined"); break;
    default: xvt_dm_post_error("xGraphObject: Undefined error"); break;
    }
}

// --- binding ----------------------------------------------------------------------
// Bounds outside the matrix are cut to it; a first bound above the last
// leaves an empty block.
void xGraph::SetDataSet(FloatMatrix* data, std::int32_t r1, std::int32_t r2, std::int32_t c1, std::int32_t c2,
                        short curvesInRows) {
    // With matrix rows 1 to 10, a request for 0 to 5 becomes 1 to 5, while 12 to 20 becomes 12 to
    // 10 and counts as no rows.
    data_ = data;
    byRows_ = curvesInRows;
    if (data) {
        r1_ = r1 == Undefined ? data->GetRowFirst() : std::max(r1, data->GetRowFirst());
        r2_ = r2 == Undefined ? data->GetRowLast() : std::min(r2, data->GetRowLast());
        c1_ = c1 == Undefined ? data->GetColFirst() : std::max(c1, data->GetColFirst());
        c2_ = c2 == Undefined ? data->GetColLast() : std::min(c2, data->GetColLast());
    } else {
        r1_ = r2_ = c1_ = c2_ = 0;
    }
    std::int32_t rows = data ? std::max(0, r2_ - r1_ + 1) : 0, cols = data ? std::max(0, c2_ - c1_ + 1) : 0;
    // A block empty in one direction is empty in both, so testing the curve count alone is enough
    // elsewhere.
    if (rows == 0 || cols == 0) rows = cols = 0;
    curves_ = byRows_ ? rows : cols;
    points_ = byRows_ ? cols : rows;
    // Just the X range is refreshed; the Y range waits for a Y setter, SetAutoRange or Arrange.
    ComputeXRange();
    state_ = 0;
}

bool xGraph::XIndexUsable() const {
    if (xIndex_ == Undefined || !data_) return false;
    // With curves in rows the index names a row, otherwise a column. It is checked against the
    // whole matrix, not the bound block, so the positions may lie outside the drawn rows.
    return byRows_ ? xIndex_ >= data_->GetRowFirst() && xIndex_ <= data_->GetRowLast()
                   : xIndex_ >= data_->GetColFirst() && xIndex_ <= data_->GetColLast();
}

bool xGraph::YIndexUsable() const {
    if (yIndex_ == Undefined || !data_) return false;
    // Y positions run across the curves, so the index names the other direction from the X index.
    return byRows_ ? yIndex_ >= data_->GetColFirst() && yIndex_ <= data_->GetColLast()
                   : yIndex_ >= data_->GetRowFirst() && yIndex_ <= data_->GetRowLast();
}

void xGraph::SelectXArray(std::int32_t index) {
    xArray_ = nullptr;
    xIndex_ = index;
    // Without data the index is kept unchecked and tested again whenever a position is read.
    if (!data_) return;
    // A bad index is reported but kept; positions then fall back to the plain sample number.
    if (!XIndexUsable()) Error(1);
    ComputeXRange();
}

void xGraph::SelectYArray(std::int32_t index) {
    yArray_ = nullptr;
    yIndex_ = index;
    if (!data_) return;
    if (!YIndexUsable()) Error(1);
    ComputeYRange();
}

void xGraph::SetXArray(FloatArray* array) {
    xArray_ = array;
    // Array and index exclude each other: setting one clears the other.
    xIndex_ = Undefined;
    if (array && array->GetLength() != points_) Error(2);
    ComputeXRange();
}

void xGraph::SetYArray(FloatArray* array) {
    yArray_ = array;
    yIndex_ = Undefined;
    if (array && array->GetLength() != curves_) Error(2);
    ComputeYRange();
}

// --- positions --------------------------------------------------------------------
// An explicit array is read only inside itself: a sample beyond it has no
// position (not a number) and is not drawn.
namespace {
float ArrayAt(const FloatArray* a, std::int32_t k) { return a->IsValidIndex(k) ? (*a)[k] : kNone; }
} // namespace

float xGraph::GetSampleXByRows(std::int32_t i) const {
    // The block's first column matches the array's first element: with c1_ 3 and an array from 0,
    // column 5 reads element 2.
    if (xArray_) return ArrayAt(xArray_, i - c1_ + xArray_->GetFirst());
    if (!XIndexUsable()) return static_cast<float>(i);
    return (*data_)(xIndex_, i);
}

float xGraph::GetSampleXByColumns(std::int32_t i) const {
    if (xArray_) return ArrayAt(xArray_, i - r1_ + xArray_->GetFirst());
    if (!XIndexUsable()) return static_cast<float>(i);
    return (*data_)(i, xIndex_);
}

float xGraph::GetCurveYByRows(std::int32_t i) const {
    // One Y value per curve, counted from the block's first row.
    if (yArray_) return ArrayAt(yArray_, i - r1_ + yArray_->GetFirst());
    if (!YIndexUsable()) return static_cast<float>(i);
    return (*data_)(i, yIndex_);
}

float xGraph::GetCurveYByColumns(std::int32_t i) {
    if (yArray_) return ArrayAt(yArray_, i - c1_ + yArray_->GetFirst());
    if (!YIndexUsable()) return static_cast<float>(i);
    return (*data_)(yIndex_, i);
}

void xGraph::ComputeXRange() {
    // With auto range off, or both ends fixed, the range stays as it is, but an overlay must still
    // be realigned.
    if (!autoRange_ || (xStart_ != kUndef && xEnd_ != kUndef)) {
        if (align_) Align(true);
        return;
    }
    float mn = std::numeric_limits<float>::infinity(), mx = -mn;
    if (xArray_) {
        for (int k = xArray_->GetFirst(); k <= xArray_->GetLast(); ++k) Widen((*xArray_)[k], mn, mx);
    } else if (!data_ || curves_ == 0 || !XIndexUsable()) {
        // Without usable positions the samples lie at their own row or column numbers, so the two
        // block limits give the range.
        if (data_ && curves_ > 0) {
            Widen(static_cast<float>(byRows_ ? c1_ : r1_), mn, mx);
            Widen(static_cast<float>(byRows_ ? c2_ : r2_), mn, mx);
        }
    } else if (byRows_) {
        for (int c = c1_; c <= c2_; ++c) Widen((*data_)(xIndex_, c), mn, mx);
    } else {
        for (int r = r1_; r <= r2_; ++r) Widen((*data_)(r, xIndex_), mn, mx);
    }
    // A fixed end replaces just its own side: data from 2 to 9 with a start of 0 gives 0 to 9.
    if (xStart_ != kUndef) mn = xStart_;
    if (xEnd_ != kUndef) mx = xEnd_;
    // With no valid position on an open side, the previous range is kept.
    if (std::isfinite(mn) && std::isfinite(mx)) SetXRange(mn, mx);
    if (align_) Align(true);
}

void xGraph::ComputeYRange() {
    if (!autoRange_ || (yStart_ != kUndef && yEnd_ != kUndef)) {
        if (align_) Align(false);
        return;
    }
    float mn = std::numeric_limits<float>::infinity(), mx = -mn;
    if (yArray_) {
        for (int k = yArray_->GetFirst(); k <= yArray_->GetLast(); ++k) Widen((*yArray_)[k], mn, mx);
    } else if (!data_ || curves_ == 0 || !YIndexUsable()) {
        if (data_ && curves_ > 0) {
            // With curves in rows the curve numbers are the rows, so these limits are the reverse
            // of those in ComputeXRange.
            Widen(static_cast<float>(byRows_ ? r1_ : c1_), mn, mx);
            Widen(static_cast<float>(byRows_ ? r2_ : c2_), mn, mx);
        }
    } else if (byRows_) {
        for (int r = r1_; r <= r2_; ++r) Widen((*data_)(r, yIndex_), mn, mx);
    } else {
        for (int c = c1_; c <= c2_; ++c) Widen((*data_)(yIndex_, c), mn, mx);
    }
    // A set start is the lower end, a set end the upper one; the frame's Y
    // start is its top edge, so Y grows upwards.
    if (yStart_ != kUndef) mn = yStart_;
    if (yEnd_ != kUndef) mx = yEnd_;
    if (std::isfinite(mn) && std::isfinite(mx)) SetYRange(mx, mn);
    if (align_) Align(false);
}

void xGraph::SetAutoRange(short flag) {
    autoRange_ = flag;
    if (!flag) return;
    // The frame is cleared first, so data without a valid position leaves it undefined instead of
    // showing an old range.
    SetWorldFrame(xWorldRect(kUndef, kUndef, kUndef, kUndef));
    ComputeXRange();
    ComputeYRange();
}

void xGraph::GetDataRange(float& mn, float& mx) const {
    mn = mx = 0;
    if (!data_ || curves_ == 0) return;
    // Null values are left out of the minimum and maximum; without data or curves both answers are
    // 0.
    const float null = NullValue;
    data_->GetMinMaxInBlock(mn, mx, r1_, r2_, c1_, c2_, &null);
}

// --- alignment ----------------------------------------------------------------------
namespace {
xGraphFrame* EnclosingFrame(const CView* v) {
    CSubview* e = v->GetEnclosure();
    return PPCanCast<xGraphFrame>(static_cast<CView*>(e)) ? static_cast<xGraphFrame*>(e) : nullptr;
}

// Tells whether both bounds are usable: neither undefined, infinite nor not a number.
bool Set(float a, float b) { return a != kUndef && b != kUndef && std::isfinite(a) && std::isfinite(b); }
} // namespace

// Keeps the graph over its enclosing frame: the X (or Y) direction turned
// to the enclosure's, the plot rectangle on the enclosure's view of the
// graph's world rectangle.
void xGraph::Align(bool x) {
    xGraphFrame* e = EnclosingFrame(this);
    xWorldRect g = GetWorldFrame();
    // All four bounds are needed even when one direction is aligned, because the rectangle is
    // mapped as a whole.
    if (!e || !Set(g.GetLeft(), g.GetRight()) || !Set(g.GetTop(), g.GetBottom())) return;
    xWorldRect w = e->GetWorldFrame();
    if (x) {
        // Swaps the ends if the directions differ: in an enclosure running from 0 to 100, a graph
        // from 80 to 20 becomes 20 to 80.
        bool encRight = w.GetRight() > w.GetLeft();
        if ((encRight && g.GetRight() < g.GetLeft()) || (!encRight && g.GetRight() > g.GetLeft()))
            g = xWorldRect(g.GetRight(), g.GetTop(), g.GetLeft(), g.GetBottom());
    } else {
        // World Y normally has its larger value at the top, so a bottom below the top is the usual
        // direction here.
        bool encDown = w.GetBottom() < w.GetTop();
        if ((encDown && g.GetBottom() > g.GetTop()) || (!encDown && g.GetBottom() < g.GetTop()))
            g = xWorldRect(g.GetLeft(), g.GetBottom(), g.GetRight(), g.GetTop());
    }
    CRect v = e->WorldRectToView(g);
    // Brings the rectangle into the enclosure's own coordinates, in which the frame of a subview
    // is given.
    v.Translate(-e->GetFrame().left, -e->GetFrame().top);
    plot_ = v;
    CRect f = v;
    f.Inflate(HMargin, VMargin);
    CView::DoSize(f);
    SetWorldFrame(g);
}

void xGraph::Arrange(std::int32_t) {
    if (align_) {
        Align(true);
        Align(false);
    }
    ComputeXRange();
    ComputeYRange();
    if (title_) {
        CRect t(2, 2, GetFrame().Width() - 2, 2 + title_->GetFrame().Height());
        // The title follows the width of the view and keeps its height.
        title_->Size(t);
    }
}

// --- axes -----------------------------------------------------------------------------
short xGraph::AddXAxis(float y) {
    auto* a = new xAxis(this, xWorldPoint(GetXLow(), y, 0), xWorldPoint(GetXHigh(), y, 0));
    a->ShowTicks(1);
    a->SetTickSide(kTicksUp | kLabelsCentred);
    if (xGraphText* t = a->GetTitleText()) {
        CRect l = a->GetLocalFrame();
        float th = t->GetFrame().Height();
        // Puts the title along the bottom edge of the axis's own frame.
        t->Size(CRect(1, l.bottom - th - 2, l.right - 2, l.bottom - 1));
    }
    a->SetTickLength(5);
    a->SetStartValue(GetXLow());
    a->SetEndValue(GetXHigh());
    // Just the two ends of the axis are annotated.
    FloatArray ends(0, 1);
    ends[0] = GetXLow();
    ends[1] = GetXHigh();
    a->SetAnnotation(&ends);
    a->SetMinorTicks(9);
    a->SetDoubleCommand(1100011);
    xAxis_ = a;
    return 1;
}

short xGraph::AddYAxis(float x) {
    auto* a = new xAxis(this, xWorldPoint(x, GetYLow(), 0), xWorldPoint(x, GetYHigh(), 0));
    a->ShowTicks(1);
    a->SetTickSide(kTicksRight);
    if (xGraphText* t = a->GetTitleText()) {
        float th = t->GetFrame().Height();
        float top = VMargin - th;
        // Keeps the title clear of the plot's top edge: with a margin of 80, a title 20 high goes
        // to 60 - 15 = 45, and one 70 high to 10 - 10 = 0.
        top -= top > 15 ? 15 : 10;
        t->Size(CRect(1, top, HMargin + 5, top + th));
    }
    a->SetTickLength(5);
    a->SetStartValue(GetYLow());
    a->SetEndValue(GetYHigh());
    FloatArray ends(0, 1);
    ends[0] = GetYLow();
    ends[1] = GetYHigh();
    a->SetAnnotation(&ends);
    a->SetMinorTicks(4);
    a->SetDoubleCommand(1100011);
    yAxis_ = a;
    return 1;
}

// --- commands and mouse ---------------------------------------------------------------
BOOLEAN xGraph::DoCommand(long id, void* data) {
    switch (id) {
    case 1100011:
        // With the dialog disabled the command goes on to the base class.
        if (dialog_) {
            EditParameters();
            return TRUE;
        }
        break;
    case 1100012:
        if (data) {
            auto* axis = static_cast<xAxis*>(data);
            // The axis that was clicked comes in as data; orientation 1 is the X axis. Each
            // command switches between the log scale and scale type 0.
            if (axis->GetOrientation() == 1) SetXScaleType(GetXScaleType() == kLogScale ? 0 : kLogScale);
            else SetYScaleType(GetYScaleType() == kLogScale ? 0 : kLogScale);
            ArrangeAll(3);
            DoDraw(MaxRect());
            return TRUE;
        }
        break;
    case 1100014:
        // Takes over the cursor position of the graph passed as data, then still hands the command
        // to the base class.
        if (data && tracking_) {
            if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, CURSOR_ARROW);
            cursor_ = static_cast<xGraph*>(data)->GetCursorPoint();
        }
        break;
    case ENTERcmd: return TRUE;
    case LEAVEcmd:
        if (WINDOW w = GetXVTWindow()) xvt_win_set_cursor(w, CURSOR_ARROW);
        return TRUE;
    default: break;
    }
    return CView::DoCommand(id, data);
}

void xGraph::MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) {
    CView::MouseUp(p, button, shift, control);
    // A plain click stops here; the command needs the control key and a command set.
    if (!control || mouseCommand_ == NULLcmd) return;
    // The position is stored before the command goes out, since the receiver gets this graph and
    // can read the cursor from it.
    cursor_ = ViewToWorld(p);
    if (CSubview* e = GetEnclosure()) e->DoCommand(mouseCommand_, this);
}

void xGraph::MouseDouble(const CPoint&, short, BOOLEAN, BOOLEAN) {
    // The graph handles its own double click rather than passing it to the enclosure.
    if (GetDoubleCommand() != NULLcmd) DoCommand(GetDoubleCommand(), this);
}

void xGraph::Draw(const CRect&) {}

void xGraph::Size(const CRect& frame) {
    // A graph without glue takes the frame as given, with no minimum size and no rearranging.
    if (GetGlue() == 0) {
        xGraphFrame::Size(frame);
        return;
    }
    // A plot area under 30 in either direction is refused and the old size stays. With margins of
    // 80 the view must be at least 190 each way.
    if (frame.Width() - 2 * HMargin < 30 || frame.Height() - 2 * VMargin < 30) return;
    ResizeAll(frame);
    // Axes and title are laid out again once the new size is in force.
    ArrangeAll(3);
}

void xGraph::EditParameters() {
    (new xPlotDialog(this))->Run();
}
