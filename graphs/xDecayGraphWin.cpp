/*
 * Draws a family of curves, one per source row, into a graph window's sketch pad, with a legend at
 * the right. A flag picks the time or frequency layout; both stop unless source and horizontal
 * values are set, then empty the pad, build plots through MakePlot and add the legend last. The
 * caller's data is held by pointer and must still exist at each replot.
 */
#include "graphs/xDecayGraphWin.h"

#include "graphs/xGraphLegend.h"
#include "graphs/xGraphWinLayout.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"

#include <algorithm>

namespace {
constexpr std::int32_t kWhole = xGraph::Undefined;

// Loops over a copy of the pad's view list, so it does not depend on that list while the views are
// being deleted.
void DeleteViews(CSubview* pad) {
    const std::vector<CView*> views = pad->GetSubviews();
    for (CView* v : views) delete v;
}

// The graph margins every later graph takes: narrower for the
// frequency-domain plots, set back to 80 after.
void SetGraphMargins(short h, short v) {
    xGraph::HMargin = h;
    xGraph::VMargin = v;
}
} // namespace

xDecayGraphWin::xDecayGraphWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs,
                               WIN_TYPE type, int menubarId)
    : xGraphWin(doc, frame, title, wattrs, type, menubarId) {
    UseStepWindowLayout(*this, kWindowId, 0, 0);
    Invalidate();
}

xDecayGraphWin::~xDecayGraphWin() = default;

void xDecayGraphWin::Replot() { Plot(); }

void xDecayGraphWin::Plot() {
    if (frequencyDomain_) PlotFrequencyDomain();
    else PlotTimeDomain();
}

xPlot* xDecayGraphWin::MakePlot(const CRect& frame, std::int32_t firstColumn, std::int32_t lastColumn) {
    auto* plot = new xPlot(GetSketchPad(), frame, xWorldRect());
    plot->SetXArray(xValues_);
    plot->SetDataSet(source_, kWhole, kWhole, firstColumn, lastColumn, 1);
    // The x axis crosses at 0 when the values reach below it, otherwise at the lowest value: a low
    // of -3 gives 0, a low of 2 gives 2.
    plot->AddXAxis(std::max(0.0f, plot->GetYLow()));
    if (xAxis* a = plot->GetXAxis()) {
        a->ShowTicks(1);
        a->SetInterval(hInterval_);
        a->SetAnnotation(nullptr);
        a->SetTickLength(5);
        a->SetMinorTicks(2);
    }
    plot->SetXScaleType(IsHorizontalLog() ? kLogScale : kLinearScale);
    plot->AddYAxis(plot->GetXLow());
    if (xAxis* a = plot->GetYAxis()) {
        a->SetLabelFormat("%10.1e");
        a->ShowTicks(1);
        a->SetInterval(vInterval_);
        a->SetAnnotation(nullptr);
        a->SetTickLength(5);
        a->SetMinorTicks(2);
        a->SetTitleAndDraw(vUnit_);
    }
    plot->SetYScaleType(IsVerticalLog() ? kLogScale : kLinearScale);
    plot->SetGridMask(0);
    plot->ArrangeAll(3);
    return plot;
}

void xDecayGraphWin::MakeLegend() {
    CRect p = GetSketchPad()->GetLocalFrame();
    // In a pad 600 wide the legend runs from 490 to 595; the time plot, inset by 80 from the same
    // 570, ends where it begins.
    p.right -= 30;
    legend_ = new xGraphLegend(GetSketchPad(), CRect(p.right - 80, p.top + 30, p.right + 25, p.bottom - 80 - 15));
    if (taus_) {
        legend_->SetValues(*taus_);
        legend_->SetTitle("Taus(" + hUnit_ + ")");
    }
}

void xDecayGraphWin::PlotTimeDomain() {
    xSketchPad* pad = GetSketchPad();
    if (!pad || !CanPlot()) return;
    DeleteViews(pad);
    legend_ = nullptr;
    CRect p = pad->GetLocalFrame();
    p.right -= 30;
    CRect inner = p;
    inner.Inflate(-80);
    xPlot* plot = MakePlot(inner, kWhole, kWhole);
    if (xAxis* a = plot->GetXAxis()) a->SetTitleAndDraw("Time(" + hUnit_ + ")");
    plot->ArrangeAll(3);
    MakeLegend();
    Show();
    pad->Invalidate();
}

void xDecayGraphWin::PlotFrequencyDomain() {
    xSketchPad* pad = GetSketchPad();
    if (!pad || !CanPlot()) return;
    DeleteViews(pad);
    legend_ = nullptr;
    CRect p = pad->GetLocalFrame();
    // The margins are static and shared by the graphs, so they are set before the plots are made
    // and must be put back before leaving.
    SetGraphMargins(60, 35);
    // Columns count from the source's own first: with first 0 and n 10, in-phase takes 0 to 9 and
    // the total 20 to 29.
    const std::int32_t first = source_->GetColFirst();
    const std::int32_t n = xValues_->GetLength();
    // The plots stand inside the narrow margins.
    auto inset = [](CRect r) { return r.Inflate(-60, -35); };
    if (totalOnly_) {
        xPlot* total = MakePlot(inset(p), first + 2 * n, first + 3 * n - 1);
        total->SetTitleAndFit("Total");
    } else {
        p.bottom = p.top + p.Height() / 2;
        xPlot* inphase = MakePlot(inset(p), first, first + n - 1);
        inphase->SetTitleAndFit("Inphase");
        // p already has half the pad's height, so moving it by its own height gives the lower
        // half: 0 to 200 becomes 200 to 400.
        p.Translate(CPoint(0, p.Height()));
        xPlot* quadrature = MakePlot(inset(p), first + n, source_->GetColLast());
        if (xAxis* a = quadrature->GetXAxis()) a->SetTitleAndDraw("Frequency(Hz)");
        quadrature->SetTitleAndFit("Quadrature");
        quadrature->ArrangeAll(3);
    }
    // Every later graph of every window takes the usual margins again.
    SetGraphMargins(80, 80);
    MakeLegend();
    Show();
    pad->Invalidate();
}
