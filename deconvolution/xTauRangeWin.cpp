/*
 * Plots the first row of a weight table against its last row, with the range selection itself left
 * to xSlideBarWin. The table, the singular values and the count are pointers set from outside and
 * not freed here, so they must stay valid while the window uses them.
 */
#include "deconvolution/xTauRangeWin.h"

#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/draw.h"

xTauRangeWin::xTauRangeWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                           int menubarId)
    : xSlideBarWin(doc, frame, title, wattrs, type, menubarId) {
    // Virtual calls made while the base class is constructed cannot reach this override, so it is
    // called here.
    xTauRangeWin::AfterInit();
    Invalidate();
}

xTauRangeWin::~xTauRangeWin() = default;

bool xTauRangeWin::HasParamArray() const {
    return source_ && singular_ && count_ && xSlideBarWin::HasParamArray();
}

void xTauRangeWin::AfterInit() {
    MakeRangeSelector("Tau Select", "Use selected TAU range", "Select Tau range manually");
}

xPlot* xTauRangeWin::CreatePlotWith(const CEnvironment& env) {
    if (!source_) return nullptr;
    // The taus of the table's last row, kept while the plot shows them.
    taus_ = (*source_)[source_->GetRowLast()];
    return MakeRowPlot(env, &taus_, source_, source_->GetRowFirst(), 2, 1.001f, "Taus(" + GetUnits() + ")",
                       "Select Low/High Tau limit", "param");
}
