// xTauRangeWin: the window in which the user picks the tau range of the
// wave basis by hand. It shows the tau weights of the last automatic build
// against the taus with the "Low" and "High" bars over the taus, bound to
// the process's two tau-limit notifiers; "Accept" (or Enter) sends 670 to
// the process, which takes the two values as early and late tau and builds
// again. Parameters cannot be edited from it.
#pragma once

#include "graphs/xSlideBarWin.h"

class FloatArray;
class FloatMatrix;

class xTauRangeWin : public xSlideBarWin {
public:
    xTauRangeWin(CDocument* doc, const CRect& frame, const RWCString& title,
                 long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xTauRangeWin() override;

    // The tau weights (first row the weights, last row the taus) and the
    // singular values of the same build.
    void SetSource(FloatMatrix* weights, FloatArray* singular) {
        source_ = weights;
        singular_ = singular;
    }
    void SetEigenvectorCount(int* count) { count_ = count; }

    xPlot* CreatePlotWith(const CEnvironment& env) override;
    bool HasParamArray() const override;
    void AfterInit() override;

private:
    FloatMatrix* source_ = nullptr;
    FloatArray* singular_ = nullptr;
    int* count_ = nullptr;
    FloatArray taus_;
};
