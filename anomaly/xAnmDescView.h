// xAnmDescView: the description of one picked anomaly: a table of its
// properties, a profile of its component over its records from start to
// end with the marker "Anom.Pos." at its centre, and "Lin/Log" for the
// profile's vertical scale. A click in the profile opens a decay viewer of
// the line at that sample ("Line n <Anomaly id>"), with the measured decays
// and the reference decays of the searched file.
//
// Views open at the task window's right edge, each 20 below the last,
// back at the first top once they would pass the screen's height less 270.
// The anomaly keeps the link to its view, so that a second request raises
// it; the view closes when its anomaly goes.
#pragma once

#include "graphs/xProfileAxisType.h"
#include "ui/xAppWin.h"

#include <cstdint>

class xAPAnomaly;
class xGraph;
class xGraphLegend;
class xMFile;
class xMLine;
class xNumTable;
class xPlot;

inline constexpr long kLinLogCmd = 653;
inline constexpr long kProfileClickCmd = 1100014;
inline constexpr long kProfileAxisCmd = 679;

class xAnmDescView : public xDataWin {
public:
    static constexpr float kWidth = 490;
    static constexpr float kHeight = 270;

    xAnmDescView(CDocument* doc, xAPAnomaly* anomaly);
    ~xAnmDescView() override;

    void SetProfileAxisType(const xProfileAxisType& type);
    xProfileAxisType GetProfileAxisType() const { return axis_; }
    // The file the anomaly was searched on: its component list gives the
    // amplitude; the anomaly's line read from it gives the profile. 0
    // without a file.
    std::int16_t SetData(xMFile* file);
    // The amplitude file of the anomaly (the reference decays).
    void SetReferenceFile(xMFile* file) { reference_ = file; }
    void BuildProfile(xMLine& line);
    void Layout(bool anomalyPresent);
    void Relayout();
    // The decay viewer of the graph's line at its cursor.
    void ShowDecay(xGraph* graph);

    xNumTable* GetTable() const { return table_; }
    xPlot* GetPlot() const { return plot_; }
    std::int32_t GetVerticalLog() const { return vertLog_; }
    xAPAnomaly* GetAnomaly() const { return anomaly_; }
    const CRect& GetProfileArea() const { return profileArea_; }
    const CRect& GetTableArea() const { return tableArea_; }
    static int OpenViews();
    // Placement back to the start (for a new session of views).
    static void ResetPlacement();

    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;
    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    BOOLEAN DoMenuCommand(long tag, BOOLEAN shift, BOOLEAN control) override;
    void DoMouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    void Draw(const CRect& clip) override;
    BOOLEAN Close() override;
    void SizeWindow(int width, int height) override;

private:
    static float NextLeft();
    // The legend beside the plot, from its top.
    void PlaceLegend();
    // The anomaly's line read from the file, null when it has none.
    xMLine* ReadLine(xMFile* file);

    xPlot* plot_ = nullptr;
    CRect profileArea_;
    xNumTable* table_ = nullptr;
    CRect tableArea_;
    xMFile* reference_ = nullptr;
    xMFile* data_ = nullptr;
    xGraphLegend* legend_ = nullptr;
    xAPAnomaly* anomaly_ = nullptr;
    xMLine* line_ = nullptr;
    xProfileAxisType axis_{RWCString("FID")};
    std::int32_t vertLog_ = 1;
    bool counted_ = false;
};
