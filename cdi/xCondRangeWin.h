// xCondRangeWin: the window in which the user picks the conductivity range
// the discrete conductivities of the CDI are to span. It shows the
// conductivity histogram of the last run as bars over the class edges, in
// percent of the largest class, with the "Low" and "High" bars bound to
// the process's two limit holders; "Accept" (or Enter) sends 670 to the
// process, which takes the two values, closes this window and runs the
// CDI again when they change the conductivities.
#pragma once

#include "graphs/xSlideBarWin.h"
#include "numeric/FloatMatrix.h"

#include <memory>

class FloatArray;

class xCondRangeWin : public xSlideBarWin {
public:
    xCondRangeWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs = 0, WIN_TYPE type = W_DOC,
                  int menubarId = 9001);
    ~xCondRangeWin() override;

    // One row of the counts scaled so that the largest is 100 (all 0: as
    // they are); none leaves the window without a histogram (reported).
    void SetHistogram(const FloatArray* counts);
    const FloatMatrix* GetHistogram() const { return histogram_.get(); }

    // The bars, and "Accept" with them, can be moved or not.
    xSlideBarWin* SetBarsEnabled(short flag) override;
    xPlot* CreatePlotWith(const CEnvironment& env) override;
    // A parameter array and a histogram.
    bool HasParamArray() const override;
    void AfterInit() override;

private:
    std::unique_ptr<FloatMatrix> histogram_;
    FloatArray edges_;
};
