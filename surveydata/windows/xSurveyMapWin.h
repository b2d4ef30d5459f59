// The survey map window (id 601) of a survey-line process: the tracks of
// the survey's lines on a plan map at equal scales, each a line view the
// user clicks to select or deselect the line for processing. Its "Select"
// and "Deselect" menus and its "Lines" button lead to the process's line
// selection dialog; the menus' "Lines" items follow the process's
// selection counters. A zoom rebuilds the map over the chosen area through
// the process (662 to it, 663, 653 per line and 636 back), and restoring
// the zoom rebuilds it over the whole survey.
//
// Commands it takes: 654 new survey data (the xMFile), 663 start the map
// over a world rectangle, 653 add a line (the xSurveyLine), 636 all lines
// sent (redraw), 628 the "Lines" item's check mark (std::int16_t*), 38 the
// annotation intervals changed, 986234 the "Lines" button.
#pragma once

#include "graphs/xGraphWin.h"
#include "numeric/xWorldPoint.h"

#include <cstdint>

class xMFile;
class xPlot;
class xSurveyCounters;
class xSurveyLine;

inline constexpr long kSurveyMapId = 601;
inline constexpr long kSelectMenuTag = 602;
inline constexpr long kDeselectMenuTag = 662;
inline constexpr long kLinesButtonId = 986234;
inline constexpr long kLinesMarkCmd = 628;
inline constexpr long kMapIntervalsCmd = 38;
inline constexpr long kMapAddLineCmd = 653;
inline constexpr long kMapNewSurveyCmd = 654;
inline constexpr long kMapSurveySetCmd = 636;
inline constexpr long kMapStartAreaCmd = 663;
inline constexpr long kMapShowLinesCmd = 662;

class xSurveyMapWin : public xGraphWin {
public:
    // A map window of the process document, following the counters (not
    // owned; they outlive the window).
    xSurveyMapWin(CDocument* doc, xSurveyCounters* counters, const CRect& frame, const RWCString& title, long wattrs = 0,
                  WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xSurveyMapWin() override;

    void SetPointLimit(std::int32_t n) { pointLimit_ = n; }
    std::int32_t GetPointLimit() const { return pointLimit_; }
    void SetXInterval(std::int32_t v) { xInterval_ = v; }
    void SetYInterval(std::int32_t v) { yInterval_ = v; }
    // The submenu "Anomalies" (T + 2: "On Active Lines" T + 3, "On Survey"
    // T + 4), a separator, and a submenu per shape of the anomaly family
    // (T + 5 + 3k with its items T + 6 + 3k and T + 7 + 3k), appended to
    // the submenu T.
    void BuildAnomaliesMenu(long tag, std::int16_t enabled);
    // "Lines" (tag + 1) in the submenu with the tag.
    void AddLinesItem(long tag, std::int16_t enabled);
    // A line view on the map for the line.
    void AddLine(xSurveyLine* line);

    virtual void AddSelectMenu(long tag);
    virtual void AddDeselectMenu(long tag);
    virtual void SetLinesItemMark(const std::int16_t* state);
    // "Deselect" > "Lines" while a line is selected, "Select" > "Lines"
    // while one is not.
    virtual void UpdateLineMenus(const xSurveyCounters* counters);
    virtual void RedrawPlotArea();
    // The map over a world rectangle; the full extent stays.
    virtual void StartMapArea(const xWorldRect& area);
    // The map over the survey's extent, which becomes the full extent.
    virtual void StartMap(const xMFile* data);

    // The toolbar button with the id is enabled only while a line is
    // selected (0: none).
    void SetSelectionButton(long id);

    xPlot* GetMapGraph() const { return map_; }
    const xWorldRect& GetFullExtent() const { return full_; }

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN Close() override;
    void Zoom(const CRect& region) override;
    void RestoreZoom() override;
    void SetPlotRect(const CRect& r) override;

private:
    // Deletes the map graph with its line views.
    void DropMap();
    // The scales of a new map reach the zoom selection.
    void MapBuilt();
    void AddSubmenu(long tag, const RWCString& title, char mnemonic);

    xWorldRect full_;
    xPlot* map_ = nullptr;
    std::int32_t pointLimit_ = 25000;
    std::int32_t xInterval_ = 0;
    std::int32_t yInterval_ = 0;
    xSurveyCounters* counters_ = nullptr;
    long selectionButton_ = 0;
};
