/*
 * Builds a plot with two sliding bars that pick a low and a high limit on its horizontal axis.
 * Replot runs BuildSlideBars, which has BuildPlot discard the old plot and ask the subclass for a
 * new one, then puts on both bars. Each bar is tied to a notifier and to the other bar, so both
 * notifiers and the parameter array must be set beforehand. The plot and bar pointers are replaced
 * at each rebuild and should not be kept by callers.
 */
#include "graphs/xSlideBarWin.h"

#include "core/xException.h"
#include "graphs/xGraphWinLayout.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "graphs/xSlidingBar.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/draw.h"
#include "ui/xFloatNotifier.h"
#include "xvt/xvt_dm.h"

#include <algorithm>

namespace {
constexpr long kPlotFontSize = 8;
} // namespace

xSlideBarWin::xSlideBarWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                           int menubarId)
    : xGraphWin(doc, frame, title, wattrs, type, menubarId) {
    // During construction virtual calls stop at this class, so the AfterInit reached from here is
    // the empty one and not a subclass's.
    xSlideBarWin::Init();
    Invalidate();
}

xSlideBarWin::~xSlideBarWin() = default;

void xSlideBarWin::Init() {
    barsEnabled_ = 1;
    hUnits_ = "Units";
    vUnits_ = "Units";
    UseStepWindowLayout(*this, kWindowId, 1, 0);
    AfterInit();
}

void xSlideBarWin::SetParamArray(const FloatArray* array) {
    if (!array) return;
    params_ = std::make_unique<FloatArray>(*array);
}

bool xSlideBarWin::HasParamArray() const { return params_ != nullptr; }

xSlideBarWin* xSlideBarWin::SetBarsEnabled(short flag) {
    barsEnabled_ = flag;
    return this;
}

void xSlideBarWin::ClearPlots() {
    // The bars were made on a plot that is about to be deleted, so their pointers are dropped
    // first.
    lowBar_ = highBar_ = nullptr;
    for (xPlot* p : plots_) delete p;
    plots_.clear();
}

xPlot* xSlideBarWin::BuildPlot() {
    xSketchPad* pad = GetSketchPad();
    if (!pad || !HasParamArray()) return nullptr;
    WINDOW w = GetOwnXVTWindow();
    // Mask 0 holds back the window's events while the old plot is deleted and the new one is not
    // ready; -1 lets them all through again.
    if (w) xvt_win_set_event_mask(w, 0);
    pad->SetBandMode(kXBand);
    ClearPlots();
    CEnvironment env;
    env.SetFont(CFont("helvetica", XVT_FS_BOLD, kPlotFontSize));
    xPlot* plot = CreatePlotWith(env);
    if (plot) plots_.push_back(plot);
    if (w) xvt_win_set_event_mask(w, -1);
    Show();
    return plot;
}

xSlidingBar* xSlideBarWin::MakeBar(xPlot* plot, xFloatNotifier* notifier, long placement, const char* title,
                                   const char* failure) {
    auto* bar = new (std::nothrow) xSlidingBar(plot);
    if (!bar) throw xException(this, failure);
    // The bar's range runs from the smaller to the larger end of the
    // plot's horizontal range, whichever way the plot runs.
    bar->SetLow(std::min(plot->GetWStartX(), plot->GetWEndX()));
    bar->SetHigh(std::max(plot->GetWStartX(), plot->GetWEndX()));
    // Connected before the marker moves, so that the clamped value reaches the notifier: with a
    // plot from 0 to 100, a stored 120 becomes 100. BuildSlideBars relies on this when it reads
    // the notifiers back.
    CTdiConnection(bar, notifier);
    bar->SetValuePlacement(placement);
    bar->SetValueFormat("%g");
    bar->SetTitle(title);
    bar->SetMarkerColor(COLOR_BLACK);
    bar->SetTextColor(COLOR_BLACK);
    // The notifier takes the value the bar can show.
    bar->MoveMarker(std::clamp(notifier->GetValue(), plot->GetXLow(), plot->GetXHigh()));
    if (!barsEnabled_) bar->Disable();
    return bar;
}

void xSlideBarWin::MakeRangeSelector(const char* heading, const char* acceptHelp, const char* note) {
    if (xLayoutView* bar = GetToolbar())
        if (CView* edit = FindToolbarControl(kGraphEditCmd)) {
            delete edit;
            bar->Arrange();
        }
    AddTextLine(heading, TRUE);
    AddButton(kAcceptId, "Accept", acceptHelp, kAcceptCmd, TRUE);
    ShowNotePanel(note);
}

xPlot* xSlideBarWin::MakeRowPlot(const CEnvironment& env, FloatArray* x, FloatMatrix* data, std::int32_t row,
                                 std::uint32_t style, float yTop, const RWCString& xTitle, const RWCString& title,
                                 const RWCString& yTitle) {
    xSketchPad* pad = GetSketchPad();
    if (!pad || !data) return nullptr;
    CRect r = pad->GetLocalFrame();
    // A negative inflate shrinks the frame: a pad of 600 by 400 leaves 440 by 240 for the plot.
    r.Inflate(-80);
    auto* plot = new xPlot(pad, r, xWorldRect());
    plot->SetRescale(0);
    plot->SetGrid(0);
    plot->SetStyle(style);
    plot->SetXArray(x);
    // The same row as first and last selects just that one.
    plot->SetDataSet(data, row, row, xGraph::Undefined, xGraph::Undefined, 1);
    // 0 .. yTop, growing upwards.
    plot->SetYRange(yTop, 0);
    // Placed at the plot's low Y value, so the range must be set before the axis is added.
    plot->AddXAxis(plot->GetYLow());
    auto axis = [](xAxis* a) {
        if (!a) return;
        a->ShowTicks(1);
        a->SetLabelFormat("%g");
        a->SetInterval(0);
        a->SetAnnotation(nullptr);
    };
    if (xAxis* a = plot->GetXAxis()) a->SetTitleAndDraw(xTitle);
    axis(plot->GetXAxis());
    plot->SetXScaleType(IsHorizontalLog() ? kLogScale : kLinearScale);
    plot->AddYAxis(plot->GetXLow());
    plot->SetTitleAndFit(title);
    axis(plot->GetYAxis());
    plot->SetEnvironment(env, FALSE);
    plot->SetYScaleType(IsVerticalLog() ? kLogScale : kLinearScale);
    if (xAxis* a = plot->GetYAxis()) a->SetTitleAndDraw(yTitle);
    plot->ArrangeAll(3);
    plot->SetMarkerPoint(xWorldPoint(plot->GetXLow(), 0, 0));
    return plot;
}

void xSlideBarWin::BuildSlideBars() {
    xPlot* plot = BuildPlot();
    // A null plot means no pad, no parameter array or a subclass that made none; both notifiers
    // are needed as well.
    if (!plot || !low_ || !high_) throw xException(this, "Cannot build Slide Bars.");
    lowBar_ = MakeBar(plot, low_, 1, "Low", "Left bar cannot be created.");
    highBar_ = MakeBar(plot, high_, 2, "High", "Right bar cannot be created.");
    lowBar_->SetReportLow(1);
    highBar_->SetReportHigh(1);
    CTdiConnection(lowBar_, highBar_);
    CTdiConnection(highBar_, lowBar_);
    // Neither bar passes the other from the start.
    highBar_->SetLow(low_->GetValue());
    lowBar_->SetHigh(high_->GetValue());
}

BOOLEAN xSlideBarWin::Close() {
    lowBar_ = highBar_ = nullptr;
    // Only forgets the plots, where ClearPlots would delete them.
    plots_.clear();
    params_.reset();
    return xGraphWin::Close();
}

void xSlideBarWin::Replot() {
    try {
        BuildSlideBars();
    } catch (const xException& e) {
        // A failed build is shown to the user and goes no further; the pad is redrawn either way.
        xvt_dm_post_error("%s", e.GetMessage().data());
    }
    if (xSketchPad* pad = GetSketchPad()) pad->Invalidate();
}

void xSlideBarWin::Zoom(const CRect&) { xvt_dm_post_error("Finished"); }
