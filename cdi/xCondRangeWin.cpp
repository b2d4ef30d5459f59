/*
 * Shows class counts as bars in percent of the largest class, over edges taken from the base
 * window's values. SetHistogram scales the counts into a one-row matrix, and CreatePlotWith passes
 * that row and a copy of the edges to the plot. Until a histogram is set, HasParamArray is false
 * and CreatePlotWith returns null.
 */
#include "cdi/xCondRangeWin.h"

#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "numeric/FloatArray.h"
#include "powerpp/draw.h"
#include "xvt/xvt_dm.h"

#include <algorithm>

xCondRangeWin::xCondRangeWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs, WIN_TYPE type,
                             int menubarId)
    : xSlideBarWin(doc, frame, title, wattrs, type, menubarId) {
    xCondRangeWin::AfterInit();
    Invalidate();
}

xCondRangeWin::~xCondRangeWin() = default;

void xCondRangeWin::SetHistogram(const FloatArray* counts) {
    // Null returns before histogram_ is touched, so a histogram set earlier stays in place.
    if (!counts) {
        xvt_dm_post_error("Conductivity histogram matrix is not available. Recalculate CDI and try again.");
        return;
    }
    histogram_ = std::make_unique<FloatMatrix>(0, 0, counts->GetFirst(), counts->GetLast());
    float most = 0.0f;
    for (std::int32_t j = counts->GetFirst(); j <= counts->GetLast(); ++j) {
        (*histogram_)(0, j) = (*counts)(j);
        most = std::max(most, (*counts)(j));
    }
    // Counts 2, 8 and 4 become 25, 100 and 50. When no count is above zero the scaling is skipped,
    // which avoids dividing by zero.
    if (most > 0.0f)
        for (std::int32_t j = counts->GetFirst(); j <= counts->GetLast(); ++j)
            (*histogram_)(0, j) = (*histogram_)(0, j) / most * 100.0f;
}

bool xCondRangeWin::HasParamArray() const { return xSlideBarWin::HasParamArray() && histogram_ != nullptr; }

xSlideBarWin* xCondRangeWin::SetBarsEnabled(short flag) {
    xSlideBarWin::SetBarsEnabled(flag);
    if (CView* accept = FindToolbarControl(kAcceptId)) {
        if (flag)
            accept->Enable();
        else
            accept->Disable();
    }
    return this;
}

void xCondRangeWin::AfterInit() {
    MakeRangeSelector("Cnd Select", "Use selected Cond-ty range", "Select Conductivity range manually");
}

xPlot* xCondRangeWin::CreatePlotWith(const CEnvironment& env) {
    if (!histogram_ || !GetValues()) return nullptr;
    // The class edges, kept while the plot shows them.
    edges_ = *GetValues();
    return MakeRowPlot(env, &edges_, histogram_.get(), histogram_->GetRowFirst(), kStyleBars, 100.001f,
                       "Conductivity(" + GetUnits() + ")", "Select Low/High Conductivity limit", "%");
}
