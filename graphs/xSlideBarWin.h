// xSlideBarWin: a graph window that shows one plot of a parameter array
// with two sliding bars on it, "Low" and "High", with which the user picks
// a range of the plot's horizontal axis. Each bar is bound to a float
// notifier its owner keeps, so the owner reads the chosen limits from them;
// the bars are bound to each other as well, so neither passes the other.
//
// Subclasses make the plot (CreatePlotWith) and say when they are ready to
// (HasParamArray); every change of a scale builds the plot and its bars
// again. The window cannot be zoomed.
#pragma once

#include "graphs/xGraphWin.h"
#include "numeric/FloatArray.h"

#include <cstdint>
#include <memory>
#include <vector>

class CEnvironment;
class FloatMatrix;
class xFloatNotifier;
class xPlot;
class xSlidingBar;

class xSlideBarWin : public xGraphWin {
public:
    static constexpr long kWindowId = 2160;
    // The "Accept" button of a range selector and the command it sends.
    static constexpr long kAcceptId = 606;
    static constexpr long kAcceptCmd = 670;

    xSlideBarWin(CDocument* doc, const CRect& frame, const RWCString& title, long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE,
                 WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xSlideBarWin() override;

    // Keeps a copy of the array (none keeps the previous one).
    void SetParamArray(const FloatArray* array);
    const FloatArray* GetValues() const { return params_.get(); }
    void SetUnits(const RWCString& units) { hUnits_ = units; }
    const RWCString& GetUnits() const { return hUnits_; }
    void SetVerticalUnits(const RWCString& units) { vUnits_ = units; }
    const RWCString& GetVerticalUnits() const { return vUnits_; }
    void SetLowLimit(xFloatNotifier* n) { low_ = n; }
    void SetHighLimit(xFloatNotifier* n) { high_ = n; }
    xFloatNotifier* GetLowLimit() const { return low_; }
    xFloatNotifier* GetHighLimit() const { return high_; }
    short AreBarsEnabled() const { return barsEnabled_; }

    // The plot of the parameter array, made by the subclass; null without a
    // sketch pad or before the window is ready.
    xPlot* BuildPlot();
    // The plot and both bars; throws xException when either cannot be made.
    void BuildSlideBars();
    xSlidingBar* GetLowBar() const { return lowBar_; }
    xSlidingBar* GetHighBar() const { return highBar_; }
    const std::vector<xPlot*>& GetPlots() const { return plots_; }

    // The plot subclasses show: one row of data against x in the sketch pad
    // within a margin of 80, in the given style, from yTop (at the top) to
    // 0, with "%g" axes on the window's scales, the horizontal one titled
    // xTitle, the vertical one yTitle, the plot title over it.
    xPlot* MakeRowPlot(const CEnvironment& env, FloatArray* x, FloatMatrix* data, std::int32_t row, std::uint32_t style,
                       float yTop, const RWCString& xTitle, const RWCString& title, const RWCString& yTitle);
    // Turns the window into a range selector: no "Edit" button, the heading
    // in the top panel, the "Accept" button with its help text, and the
    // note asking for the range.
    void MakeRangeSelector(const char* heading, const char* acceptHelp, const char* note);

    virtual xSlideBarWin* SetBarsEnabled(short flag);
    virtual xPlot* CreatePlotWith(const CEnvironment& env) = 0;
    virtual void Init();
    virtual bool HasParamArray() const;
    virtual void AfterInit() {}

    BOOLEAN Close() override;
    void Replot() override;
    void Zoom(const CRect& r) override;

private:
    xSlidingBar* MakeBar(xPlot* plot, xFloatNotifier* notifier, long placement, const char* title,
                         const char* failure);
    void ClearPlots();

    RWCString hUnits_;
    RWCString vUnits_;
    std::vector<xPlot*> plots_;
    std::unique_ptr<FloatArray> params_;
    xFloatNotifier* low_ = nullptr;
    xFloatNotifier* high_ = nullptr;
    short barsEnabled_ = 1;
    xSlidingBar* lowBar_ = nullptr;
    xSlidingBar* highBar_ = nullptr;
};
