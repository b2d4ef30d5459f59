// A chart control: an XY line chart of a data grid of doubles whose rows
// and columns are counted from 1, each cell with a null mark. A series
// takes a pair of columns, X in an odd column c and Y in c + 1, and is
// named by c; a null cell leaves no point, so a null row breaks the line.
// A series has a legend text, a pen width (in twentieths of a point) and a
// pen colour (the chart's own until one is set); its settings go with its
// columns when the column count drops below them. The plot's location
// rectangle is kept as given; the plot fills the control.
//
// A template makes it from the control kind "KstChart"; the template's
// caption is the X axis's title. Changes are drawn on the next pass of the
// event loop, or at once by Refresh.
#pragma once

#include "mfc/wnd.h"

#include <string>
#include <utility>
#include <vector>

namespace mfc {

class CChartCtrl : public CWnd {
    DECLARE_DYNAMIC(CChartCtrl)
public:
    int GetColumnCount() const;
    void SetColumnCount(int n);
    int GetRowCount() const;
    void SetRowCount(int n);
    // A cell's value and null mark; cells outside the grid are ignored
    // (and read as null).
    void SetData(int row, int col, double value, BOOL null = FALSE);
    BOOL GetData(int row, int col, double* value, BOOL* null) const;

    void SetShowLegend(BOOL show);
    BOOL GetShowLegend() const;
    void SetAutoLayout(BOOL on);
    BOOL GetAutoLayout() const;
    void SetLocationRect(float xMin, float yMin, float xMax, float yMax);
    void GetLocationRect(float* xMin, float* yMin, float* xMax, float* yMax) const;

    // The series of the odd column col.
    void SetSeriesLegendText(int col, const char* text);
    CString GetSeriesLegendText(int col) const;
    void SetSeriesPenWidth(int col, float width);
    float GetSeriesPenWidth(int col) const;
    void SetSeriesPenColor(int col, BYTE red, BYTE green, BYTE blue);
    // The colour the series is drawn in.
    COLORREF GetSeriesPenColor(int col) const;

    void Refresh();

    // The control's widget (used by the template's factory).
    static CWnd* Make(void* parentWidget, void** widget, const char* caption);
};

} // namespace mfc

namespace mfc::test {
// A drawn line of the chart: one run of points without a null cell.
struct ChartLine {
    int column = 0;              // the series' X column
    std::string legend;          // its legend entry ("" when it shows none)
    int penPixels = 0;
    COLORREF colour = 0;
    std::vector<std::pair<double, double>> points;
};
// The lines the chart draws now (after Refresh), and whether its legend shows.
std::vector<ChartLine> ChartLines(CWnd& parent, int id);
bool ChartLegendShown(CWnd& parent, int id);
} // namespace mfc::test
