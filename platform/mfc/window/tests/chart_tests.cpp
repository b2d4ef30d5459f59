// The chart control: its data grid with null marks, series by odd column
// with their legend, pen and colour, and the lines it draws from them.
#include "mfc/chart.h"
#include "mfc/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace mfc;

namespace {

// Fills a chart inside a modal dialog and compares the lines it would draw with the data put in. A
// registered template makes the dialog, data exchange binds the chart control to a member, and a
// queued script then runs while DoModal is active, since the control has a window only during that
// time. Each series takes two neighbouring columns, x then y, and is named by the odd one.
enum { IDD_CHART = 4392, IDC_CHART = 1092 };

const DialogTemplate chartTemplate = {IDD_CHART, "Chart", 260, 140, "Sans Serif", 8,
                                      {{IDC_CHART, "KstChart", "Time (ms)", 5, 5, 250, 110, 0},
                                       {IDCANCEL, "BUTTON", "Cancel", 205, 120, 50, 14, BS_PUSHBUTTON}}};
// Registration takes the template's address, so the template has to be defined above it and live
// as long as the program runs.
DialogTemplateRegistration chartRegistration(&chartTemplate);

class CChartDlg : public CDialog {
public:
    CChartDlg() : CDialog(IDD_CHART) {}
    CChartCtrl m_chart;
    // Binding here ties m_chart to the window made from the template. Before DoModal has run this,
    // the member has no window behind it.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_CHART, m_chart); }
};

using Points = std::vector<std::pair<double, double>>;

} // namespace

// One grid holds two series, the first without gaps and the second with gaps at rows 3 and 5.
TEST(Chart, NullRowsBreakTheLinesOfASeriesWhichKeepsItsLookAndOneLegendEntry) {
    CChartDlg dlg;
    test::QueueModal([&](CWnd&) {
        CChartCtrl& c = dlg.m_chart;
        c.SetRowCount(5);
        c.SetColumnCount(4);
        EXPECT_EQ(c.GetRowCount(), 5);
        for (int r = 1; r <= 5; ++r) {
            c.SetData(r, 1, r, FALSE);
            c.SetData(r, 2, r * r, FALSE);
            c.SetData(r, 3, r, r == 3);
            // At row 3 both x and y are null, at row 5 y alone is, so either kind of gap must end
            // a line.
            c.SetData(r, 4, -1, r == 3 || r == 5);
        }
        double v = 7;
        BOOL null = FALSE;
        // A null cell inside the grid is a successful read with the mark set; a cell outside makes
        // the read itself fail. Rows count from one, so row 6 of 5 is outside, and so is row 0.
        EXPECT_TRUE(c.GetData(3, 3, &v, &null));
        EXPECT_TRUE(null);
        EXPECT_FALSE(c.GetData(6, 1, &v, &null));
        EXPECT_TRUE(null);
        c.SetData(0, 1, 5);   // outside: ignored

        c.SetSeriesLegendText(1, "Signal (amp/m)");
        c.SetSeriesPenWidth(1, 30);
        c.SetSeriesLegendText(3, "Windows (ms)");
        c.SetSeriesPenWidth(3, 40);
        c.SetSeriesPenColor(3, 0, 0, 0);
        c.SetShowLegend(TRUE);
        c.SetAutoLayout(FALSE);
        // The half is exact in a float, which lets the right edge be compared for equality. Edges
        // that are not wanted may be passed as null.
        c.SetLocationRect(0, 0, 2782.5f, 2592.6f);
        float x1 = 0, y1 = 0;
        c.GetLocationRect(nullptr, nullptr, &x1, &y1);
        EXPECT_EQ(x1, 2782.5f);
        EXPECT_FALSE(c.GetAutoLayout());

        // A line here is an unbroken run of points, not a series. Series 1 gives one run of five,
        // and series 3 gives rows 1 to 2 and then row 4 by itself, three in all.
        const auto lines = test::ChartLines(dlg, IDC_CHART);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].points, (Points{{1, 1}, {2, 4}, {3, 9}, {4, 16}, {5, 25}}));
        EXPECT_EQ(lines[0].legend, "Signal (amp/m)");
        // The widths fit fifteen units to a pixel: 30 / 15 is 2, and 40 / 15 is 2.67, rounded to
        // 3.
        EXPECT_EQ(lines[0].penPixels, 2);
        EXPECT_EQ(lines[1].points, (Points{{1, -1}, {2, -1}}));
        EXPECT_EQ(lines[1].legend, "Windows (ms)");
        EXPECT_EQ(lines[1].colour, RGB(0, 0, 0));
        EXPECT_EQ(lines[1].penPixels, 3);
        EXPECT_EQ(lines[2].points, (Points{{4, -1}}));
        EXPECT_EQ(lines[2].legend, "");   // one entry per series
        EXPECT_EQ(lines[2].colour, RGB(0, 0, 0));
        EXPECT_NE(lines[0].colour, lines[1].colour);
        EXPECT_TRUE(test::ChartLegendShown(dlg, IDC_CHART));
        std::filesystem::create_directories(kst::test::OutputDir());
        EXPECT_TRUE(test::GrabToPng(dlg, (kst::test::OutputDir() / "mfc_chart.png").string()));

        // A series goes with its columns; an odd column count leaves the
        // last column without a series.
        c.SetColumnCount(2);
        // Shrinking to two columns drops series 3 along with its legend text.
        EXPECT_EQ(c.GetSeriesLegendText(3), CString(""));
        c.SetColumnCount(3);
        // Column 3 is back but has no y column beside it, so series 1 is the sole line left.
        EXPECT_EQ(test::ChartLines(dlg, IDC_CHART).size(), 1u);
        c.SetRowCount(0);
        c.SetColumnCount(0);
        EXPECT_TRUE(test::ChartLines(dlg, IDC_CHART).empty());
        test::Click(dlg, IDCANCEL);
    });
    dlg.DoModal();
}
