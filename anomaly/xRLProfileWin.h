// xRLProfileWin: one survey line of the Anomaly Picker for one component:
// above, the four resistive-limit channels (Total, Early, Middle, Late) of
// the picker's RL file; below, the picking parameter or the line's measured
// data; the line's anomalies as symbols 5 pixels below the lowest value of
// each plot. "Manual" (or "Set Anomaly Manually") lets the user drag an
// extent across the profile: the records nearest to its ends and middle
// make a user-defined anomaly, which goes to the document (660) and comes
// back to every window as 643. The profile is drawn at the scale 1:N of
// the process's display parameters.
//
// Commands: 610, 676 close; 661 the "Manual" button (legend first); 667 the
// drag ended; 668 (xMLine*) shows the line; 670 (Enter, "Auto") picks the
// line (631 to the document with the line's number); 639/677 the type mask.
#pragma once

#include "anomaly/xAnmListWin.h"

#include <cstdint>

class xMLine;
class xPlot;

inline constexpr long kRLWindowBaseId = 602;
inline constexpr long kManualButtonId = 609;
inline constexpr long kManualCmd = 661;
inline constexpr long kManualDoneCmd = 667;
inline constexpr long kShowLineCmd = 668;
inline constexpr long kSetManuallyTag = 683;
inline constexpr long kUserAnomalyCmd = 660;
inline constexpr long kRLRangeLegendId = 608;

class xRLProfileWin : public xAnmListWin {
public:
    xRLProfileWin(CDocument* doc, xSurveyCounters* counters, const CRect& frame, const RWCString& title,
                  long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xRLProfileWin() override;

    void SetLineNumber(std::int32_t n) { lineNumber_ = n; }
    std::int32_t GetLineNumber() const { return lineNumber_; }
    xPlot* GetUpperPlot() const { return upper_; }
    xPlot* GetLowerPlot() const { return lower_; }
    std::int32_t GetScaleDenominator() const { return scale_; }

    // Rebuilds the window over the RL line (the channel range set first);
    // with fitWidth the pad takes the width of the line at 1:N.
    virtual void ShowProfile(xMLine* line, std::int16_t fitWidth);
    virtual void CreateRLPlot(xMLine* line);
    virtual void CreatePickingParameterPlot(xMLine* line);
    virtual void CreateRawDataPlot(xMLine* line);
    virtual void SetUserAnomaly();
    virtual void StartManualPick();
    virtual void ShowRLRangeLegend();
    void ShowLegend();
    // The line's extent at 1:N in pixels of the screen; N not positive or
    // not finite keeps the last good N.
    float ComputePlotWidth(xMLine& line);
    float GetLineExtent(xMLine& line) const;
    CRect GetUpperPlotRect();
    CRect GetLowerPlotRect();

    xAnmSign* AddAnomalySign(xAPAnomaly* anomaly, const xWorldPoint& point) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void StartZoomSelection() override;
    BOOLEAN Close() override;

private:
    void DropPlots();
    // The plot's point for a value of the profile axis at its lowest value
    // less 5 pixels.
    xWorldPoint BelowLowest(const xPlot& plot, float x) const;

    xPlot* upper_ = nullptr;
    xPlot* lower_ = nullptr;
    xMLine* line_ = nullptr;
    std::int32_t lineNumber_ = 0;
    std::int32_t scale_ = 0;
    float keptBottom_ = -1;
    CRect upperRect_;
    bool rangeLine_ = false;
};
