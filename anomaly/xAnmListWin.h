// xAnmListWin: the survey map of anomaly picking. On the survey map of its
// base every anomaly of the document's list stands as a symbol of its
// shape (xAnmSign); a legend of anomaly types (an xNumTable, id 600, in
// the toolbar) is the filter of the symbols shown: a click on a row
// toggles the type in the window's type mask and sends the document 611000
// with the mask, which the document keeps and sends to all its windows as
// 677. Its Select, Deselect and Delete menus follow the survey counts.
//
// Commands it takes: 639 (std::int32_t* type mask) builds the legend the
// first time; 643 (the xAPAnomaly) places the anomaly's symbols; 646 adds
// the Delete menu (632); 651 (RWCString*) status text; 677 (std::int32_t*)
// the mask from the document; 18 forgets the legend. A symbol's double
// click sends 641 with the anomaly (as its CNotifier) to the document.
#pragma once

#include "surveydata/windows/xSurveyMapWin.h"

#include <cstdint>

class CNotifier;
class xAnmSign;
class xAPAnomaly;
class xGraphFrame;
class xNumTable;

inline constexpr long kLegendId = 600;
inline constexpr long kLegendCmd = 611000;
inline constexpr long kAnmListWinId = 607;
inline constexpr long kTypeMaskCmd = 639;
inline constexpr long kShowAnomalyCmd = 643;
inline constexpr long kAddDeleteMenuCmd = 646;
inline constexpr long kStatusTextCmd = 651;
inline constexpr long kMaskChangedCmd = 677;
inline constexpr long kDescribeAnomalyCmd = 641;
inline constexpr long kDeleteMenuTag = 632;
inline constexpr long kStatisticsTag = 601;

class xAnmListWin : public xSurveyMapWin {
public:
    xAnmListWin(CDocument* doc, xSurveyCounters* counters, const CRect& frame, const RWCString& title,
                long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xAnmListWin() override;

    std::int32_t GetTypeMask() const { return mask_; }
    xNumTable* GetLegend() const { return legend_; }

    // The anomaly's symbols on the map at the point.
    virtual xAnmSign* AddAnomalySign(xAPAnomaly* anomaly, const xWorldPoint& point);
    // The anomaly's symbols on the graph: one at its centre (the point's X
    // and Y where they are not 0), or one per body of its first model; the
    // last one made, null for none.
    virtual xAnmSign* AddAnomalySignOnGraph(xAPAnomaly* anomaly, const xWorldPoint& point, xGraphFrame* graph);
    // The legend of the family's shapes and time ranges in the parent.
    virtual xNumTable* BuildLegend(CSubview* parent, std::int32_t mask);
    // The mask (0 without one) and its legend in the toolbar.
    virtual void SetTypeMaskAndLegend(const std::int32_t* mask);
    virtual void AddStatisticsItem(long submenu, int flags);
    // "Delete" (d) with "Selected Anomalies (Del)" and the anomalies'
    // submenus, unless the bar has it.
    virtual void AddDeleteMenu(long d);
    virtual void UpdateDeleteMenu(const xSurveyCounters* counters);
    // The line items of the base, then the Select and Deselect rules.
    void UpdateLineMenus(const xSurveyCounters* counters) override;

    void RefreshLegend(std::int32_t mask);
    void ShowLegendRow(std::int32_t type, int index, bool checkBox);
    void ToggleLegendRow(std::int32_t type, int index, bool checkBox);
    void OnLegendRow(long command);

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN Close() override;
    // The plot area is drawn at once on 636, unless the whole window waits
    // for its update pass (632 since the last drawing): that pass erases
    // and draws it, so its symbols are drawn once.
    void RedrawPlotArea() override;
    void DoDraw(const CRect& clip = MaxRect()) override;

protected:
    // The rows' names as the legend shows them.
    static RWCString RowName(std::int32_t type);
    // Whether a symbol of the anomaly shows under the mask.
    bool Shows(const xAPAnomaly& anomaly) const;
    xAnmSign* MakeSign(xAPAnomaly* anomaly, const xWorldPoint& at, xGraphFrame* graph, bool shown);
    void ForgetLegend() { legend_ = nullptr; }

    std::int32_t mask_ = 0;
    xNumTable* legend_ = nullptr;
    xSurveyCounters* anmCounters_ = nullptr;
    bool wholeRedrawQueued_ = false;
};
