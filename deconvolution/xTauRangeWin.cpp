#include "deconvolution/xTauRangeWin.h"

#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/draw.h"

namespace {
constexpr float kPlotMargin = 80;
constexpr std::int32_t kWhole = xGraph::Undefined;
} // namespace

xTauRangeWin::xTauRangeWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                           int menubarId)
    : xSlideBarWin(doc, frame, title, wattrs, type, menubarId) {
    xTauRangeWin::AfterInit();
    Invalidate();
}

xTauRangeWin::~xTauRangeWin() = default;

bool xTauRangeWin::HasParamArray() const {
    if (source_ && singular_ && count_) return xSlideBarWin::HasParamArray();
    return xSlideBarWin::HasParamArray() && source_ && singular_ && count_;
}

void xTauRangeWin::AfterInit() {
    if (xLayoutView* bar = GetToolbar())
        if (CView* edit = FindToolbarControl(kGraphEditCmd)) {
            delete edit;
            bar->Arrange();
        }
    AddTextLine("Tau Select", TRUE);
    AddButton(kAcceptId, "Accept", "Use selected TAU range", kAcceptCmd, TRUE);
    ShowNotePanel("Select Tau range manually");
}

xPlot* xTauRangeWin::CreatePlotWith(const CEnvironment& env) {
    xSketchPad* pad = GetSketchPad();
    if (!pad || !source_) return nullptr;
    CRect r = pad->GetLocalFrame();
    r.Inflate(-kPlotMargin);
    auto* plot = new xPlot(pad, r, xWorldRect());
    plot->SetRescale(0);
    plot->SetGrid(0);
    plot->SetStyle(2);
    // The taus of the table's last row, kept while the plot shows them.
    taus_ = (*source_)[source_->GetRowLast()];
    plot->SetXArray(&taus_);
    const int first = source_->GetRowFirst();
    plot->SetDataSet(source_, first, first, kWhole, kWhole, 1);
    // 0 .. 1.001, growing upwards.
    plot->SetYRange(1.001f, 0);
    plot->AddXAxis(plot->GetYLow());
    if (xAxis* a = plot->GetXAxis()) {
        a->SetTitleAndDraw("Taus(" + GetUnits() + ")");
        a->ShowTicks(1);
        a->SetLabelFormat("%g");
        a->SetInterval(0);
        a->SetAnnotation(nullptr);
    }
    plot->SetXScaleType(IsHorizontalLog() ? kLogScale : kLinearScale);
    plot->AddYAxis(plot->GetXLow());
    plot->SetTitleAndFit("Select Low/High Tau limit");
    if (xAxis* a = plot->GetYAxis()) {
        a->ShowTicks(1);
        a->SetLabelFormat("%g");
        a->SetInterval(0);
        a->SetAnnotation(nullptr);
    }
    plot->SetEnvironment(env, FALSE);
    plot->SetYScaleType(IsVerticalLog() ? kLogScale : kLinearScale);
    if (xAxis* a = plot->GetYAxis()) a->SetTitleAndDraw("param");
    plot->ArrangeAll(3);
    plot->SetMarkerPoint(xWorldPoint(plot->GetXLow(), 0, 0));
    return plot;
}
