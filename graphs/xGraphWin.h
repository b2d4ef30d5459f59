// xGraphWin: the graph window of the processing steps. It shows survey
// lines as profile plots, one plot per line, against a chosen co-ordinate
// (the profile axis type); its horizontal, vertical and Z axes switch
// between linear and logarithmic scales from toolbar buttons and menus; a
// zoom is remembered per line until it is restored or the window closes;
// and its Close button asks before it terminates a running process. It
// tells its document when the user changes the vertical scale or the zoom
// (command 664 with the window), so that the document plots its lines
// again, asking the window for each line's range (GetSampleRange) and
// calling PlotLine.
#pragma once

#include "graphs/xPrintPreviewGraphWin.h"
#include "graphs/xProfileAxisType.h"
#include "graphs/xProfilePlot.h"
#include "numeric/xWorldPoint.h"
#include "rw/collect.h"

#include <cstdint>
#include <memory>
#include <vector>

class xGraph;
class xGraphLegend;
class xMLine;
class xPlot;

// Commands a graph window sends to its document or takes from its views.
inline constexpr long kVertLogCmd = 14;
inline constexpr long kHorLogCmd = 15;
inline constexpr long kVertLinCmd = 20;
inline constexpr long kHorLinCmd = 21;
inline constexpr long kZLogCmd = 103;
inline constexpr long kZLinCmd = 104;
inline constexpr long kReplotLinesCmd = 664;
inline constexpr long kTerminateProcessCmd = 1218;
inline constexpr long kShowParameterDisplayCmd = 78;
// Menu tags of the scale submenus and their items.
inline constexpr long kHorScaleMenuTag = 91;
inline constexpr long kVertScaleMenuTag = 25;
inline constexpr long kZScaleMenuTag = 105;
inline constexpr long kHorLinearTag = 32;
inline constexpr long kHorLogTag = 76;
inline constexpr long kVertLinearTag = 31;
inline constexpr long kVertLogTag = 87;
inline constexpr long kZLinearTag = 101;
inline constexpr long kZLogTag = 102;

// The zoom of one line: where the user dragged it, in the line's graph's
// world and on the sketch pad, with what the graph showed at the time.
class xGraphZoomRecord : public RWCollectable {
public:
    xGraphZoomRecord(const xWorldRect& world, const CRect& padRect, std::int32_t lineNumber,
                     std::int32_t componentId, std::int32_t firstItem, std::int32_t lastItem, std::int32_t axisCode,
                     std::int32_t spare, float xStart, float xEnd, const CRect& graphFrame);

    const xWorldRect& GetWorldRect() const { return world_; }
    const CRect& GetPadRect() const { return pad_; }
    std::int32_t GetLineNumber() const { return line_; }
    std::int32_t GetComponentId() const { return component_; }
    std::int32_t GetFirstItem() const { return firstItem_; }
    std::int32_t GetLastItem() const { return lastItem_; }
    std::int32_t GetAxisCode() const { return axisCode_; }
    float GetXStart() const { return xStart_; }
    float GetXEnd() const { return xEnd_; }
    const CRect& GetGraphFrame() const { return graphFrame_; }

private:
    xWorldRect world_;
    CRect pad_;
    std::int32_t line_;
    std::int32_t component_;
    std::int32_t firstItem_;
    std::int32_t lastItem_;
    std::int32_t axisCode_;
    std::int32_t spare_;
    float xStart_;
    float xEnd_;
    CRect graphFrame_;
};

class xGraphWin : public xPrintPreviewGraphWin {
public:
    // Marker of items and zoom bounds that are not set.
    static constexpr std::int32_t kNotSet = 12345678;
    // Where an axis crosses when no position is given.
    static constexpr float kUndefinedPosition = -32767.0f;

    xGraphWin(CDocument* doc, const CRect& frame, const RWCString& title,
              long wattrs = WSF_DECORATED | WSF_CLOSE | WSF_SIZE, WIN_TYPE type = W_DOC, int menubarId = 9001);
    ~xGraphWin() override;

    // --- plots and legends of survey lines (see xProfilePlot.h) ---
    static xGraphLegend* CreateChannelLegend(xGraph* graph, std::int32_t count) {
        return ::CreateChannelLegend(graph, count);
    }
    static xGraphLegend* CreateComponentLegend(xGraph* graph, std::int32_t count) {
        return ::CreateComponentLegend(graph, count);
    }
    static xPlot* CreateDefaultPlot(CSubview* parent, xMLine* line, std::int32_t firstSample, std::int32_t lastSample,
                                    std::int32_t firstItem, std::int32_t lastItem, const CRect& frame,
                                    const RWCString& title, float xStart, float xEnd, float yStart, float yEnd,
                                    float xInterval, float yInterval, float xAxisPosition, float yAxisPosition,
                                    short horizontalLog, short verticalLog, const xProfileAxisType& type) {
        return ::CreateDefaultPlot(parent, line, firstSample, lastSample, firstItem, lastItem, frame, title, xStart,
                                   xEnd, yStart, yEnd, xInterval, yInterval, xAxisPosition, yAxisPosition,
                                   horizontalLog, verticalLog, type);
    }
    static RWCString GetDirectionLabel(xMLine& line, std::int32_t firstSample, std::int32_t lastSample, float xStart,
                                       float xEnd, const xProfileAxisType& type) {
        return ::GetDirectionLabel(line, firstSample, lastSample, xStart, xEnd, type);
    }

    // --- scale controls ---
    // The axis's label, Log and Lin buttons on the toolbar and its
    // "Linear"/"Log" submenu in the View menu (600).
    void AddHorScaleMenu(const RWCString& title);
    void AddVertScaleMenu(const RWCString& title);
    void AddZScaleMenu(const RWCString& title);
    // Sets the axis's scale (1 logarithmic), enables the controls of the
    // other scale and, with redraw, calls Replot.
    void SetHorLogScale(std::int16_t flag, std::int16_t redraw);
    void SetVertLogScale(std::int16_t flag, std::int16_t redraw);
    void SetZLogScale(std::int16_t flag, std::int16_t redraw);
    std::int16_t IsHorizontalLog() const { return horLog_; }
    std::int16_t IsVerticalLog() const { return vertLog_; }
    std::int16_t IsZLog() const { return zLog_; }
    // Makes both buttons of the axis inactive and disables its menu items.
    void DisableHorScaleMenu(std::int16_t redraw);
    void DisableVertScaleMenu(std::int16_t redraw);
    void DisableZScaleMenu(std::int16_t redraw);

    // --- settings ---
    void SetProfileAxisType(const xProfileAxisType& type);
    xProfileAxisType GetProfileAxisType() const { return axisType_; }
    void SetDataKind(std::int32_t componentId) { component_ = componentId; }
    std::int32_t GetDataKind() const { return component_; }
    void SetItemRange(std::int32_t first, std::int32_t last);
    void SetDataKindAndRange(std::int32_t componentId, std::int32_t first, std::int32_t last);
    std::int32_t GetFirstItem() const { return firstItem_; }
    std::int32_t GetLastItem() const { return lastItem_; }
    void SetReversed(std::int16_t flag) { reversed_ = flag; }
    std::int16_t IsReversed() const { return reversed_; }
    void SetHorizontalScrollBar(std::int16_t flag) { hScroll_ = flag; }
    CRect GetGraphFrameRect() const { return GetPlotRect(); }
    // Where the horizontal axis crosses the vertical range.
    void SetMissingValue2(float value) { hAxisPosition_ = value; }
    void SetVerticalAxisPosition(float x) { vAxisPosition_ = x; }
    void SetHorizontalAxisPosition(float y) { hAxisPosition_ = y; }
    float GetVerticalAxisPosition() const { return vAxisPosition_; }
    float GetHorizontalAxisPosition() const { return hAxisPosition_; }
    // The stop flag under the name the menu protocol uses.
    void SetMenuFlag(std::int16_t flag) { stop_ = flag; }
    void SetUpdateFlag(std::int16_t flag) { spareFlags_[2] = flag; }
    std::int16_t GetStopFlag() const { return stop_; }
    std::int16_t IsProcessRunning() const { return running_; }

    // --- graphs and zoom records ---
    // The i-th graph counted from the one added last (null outside).
    xGraph* GetGraph(int i) const;
    // The graph at position i counted from the first, i clamped to the list.
    xGraph* GetGraphAt(int i) const;
    // Adds a graph the window shows (the view tree owns it).
    void AppendGraph(xGraph* graph);
    int GetGraphCount() const { return static_cast<int>(graphs_.size()); }
    // Empties the graph list; with deleteGraphs, the graphs go too.
    void ClearGraphs(bool deleteGraphs);
    xGraphZoomRecord* FindZoomRecord(std::int32_t lineNumber) const;
    xGraphZoomRecord* GetFirstZoomRecord() const;
    // Takes the record, replacing one of the same line.
    void SetZoomRecord(xGraphZoomRecord* record);
    void RemoveZoomRecord(std::int32_t lineNumber);
    int GetZoomRecordCount() const { return static_cast<int>(zooms_.size()); }

    // The rows nearest to start and end (the line's ends for kNotSet) in the
    // column of the axis code, kept as the current samples; two rows at the
    // least where the line has them.
    void ComputeSampleRange(xMLine& line, float start, float end, std::int32_t axisCode);
    // The horizontal range to show for the line: its zoomed part, or all of
    // it, in the current profile axis; swapped when the window is reversed.
    void GetSampleRange(xMLine& line, float& first, float& last);
    std::int32_t GetFirstSample() const { return firstSample_ < lastSample_ ? firstSample_ : lastSample_; }
    std::int32_t GetLastSample() const { return firstSample_ < lastSample_ ? lastSample_ : firstSample_; }

    // --- operations subclasses change ---
    virtual void SetProcessRunning(std::int16_t flag);
    virtual void SetStopFlag(std::int16_t flag) { stop_ = flag; }
    // Redraws after a scale change; nothing here.
    virtual void Replot() {}
    // Plots the line with the current settings over the current samples.
    virtual xPlot* PlotLine(xMLine& line);
    // The frame of a new plot of the line; empty here.
    virtual CRect GetPlotFrame(xMLine& line);
    virtual xPlot* CreatePlot(xMLine& line, std::int32_t firstSample, std::int32_t lastSample, std::int32_t firstItem,
                              std::int32_t lastItem, const CRect& frame, const RWCString& title, float xStart,
                              float xEnd, float yStart, float yEnd, float xInterval, float yInterval);

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void UpdateMenus(CMenuBar* bar) override { xDataWin::UpdateMenus(bar); }
    BOOLEAN Close() override;
    void SizeWindow(int width, int height) override;
    void Zoom(const CRect& region) override;
    void RestoreZoom() override;

protected:
    struct ScaleControls {
        xButton* log = nullptr;
        xButton* lin = nullptr;
        long linearTag;
        long logTag;
    };
    void AddScaleMenu(const RWCString& title, ScaleControls& c, const char* axisText, long logCmd, long linCmd,
                      long submenuTag, const char* linHelp);
    void SetScale(std::int16_t& store, ScaleControls& c, std::int16_t flag, std::int16_t redraw);
    void DisableScale(ScaleControls& c, std::int16_t redraw);
    // Asks before terminating the running process; true when it was.
    bool ConfirmTerminate();
    void TellDocument(long command);

    std::int16_t stop_ = 0;
    std::int16_t running_ = 0;
    std::int16_t horLog_ = 0;
    std::int16_t vertLog_ = 0;
    std::int16_t zLog_ = 0;
    std::int16_t spareFlags_[3] = {0, 0, 0};
    float vAxisPosition_ = kUndefinedPosition;
    float hAxisPosition_ = kUndefinedPosition;
    float spareFloat_ = kUndefinedPosition;
    std::int32_t spareInt1_ = 0;
    xProfileAxisType axisType_{RWCString("FID")};
    std::int16_t reversed_ = 0;
    std::int32_t spareInt2_ = 0;
    std::int32_t component_ = 100;
    std::int32_t firstItem_ = kNotSet;
    std::int32_t lastItem_ = kNotSet;
    std::int32_t firstSample_ = 0;
    std::int32_t lastSample_ = 0;
    std::vector<std::unique_ptr<xGraphZoomRecord>> zooms_;
    CRect spareRect_;
    std::vector<xGraph*> graphs_;
    ScaleControls hor_{nullptr, nullptr, kHorLinearTag, kHorLogTag};
    ScaleControls vert_{nullptr, nullptr, kVertLinearTag, kVertLogTag};
    ScaleControls z_{nullptr, nullptr, kZLinearTag, kZLogTag};
};
