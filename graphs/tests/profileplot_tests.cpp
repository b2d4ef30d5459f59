/*
 * Checks the plot that CreateDefaultPlot builds from one survey line, the direction arrow that
 * ends its axis title, and the two kinds of legend placed on it. The tests build small surveys in
 * code, fetch a line by its number, plot it inside the fixture's window and read the result back
 * through the plot's getters. A legend needs a finished plot to sit in, so the plot is asserted
 * non-null before anything else uses it.
 */
#include "graphs/xGraphLegend.h"
#include "graphs/xPlot.h"
#include "graphs/xProfilePlot.h"

#include "SurveyFile.h"
#include "WindowTest.h"

#include <string>
#include <vector>

using kst::fixture::Rows;
using kst::test::SurveyFile;
using kst::test::SurveyRow;

namespace {

// The label for each combination of: fiducials growing along the line (A),
// the co-ordinate at the first sample not below the last one (B), and the
// axis range running backwards (C).
TEST(ProfilePlotTest, DirectionLabelFollowsFiducialsCoordinateAndRange) {
    struct Case {
        bool fidsGrow, falling, backwards;
        const char* label;
    };
    // All eight combinations are listed. Turning any one flag around turns the arrow, so an odd
    // number of true flags gives " --->" and an even number " <---": {true, true, false} has two
    // and points left, {true, true, true} has three and points right.
    const Case cases[] = {
        {true, true, false, " <---"},  {true, true, true, " --->"},   {true, false, false, " --->"},
        {true, false, true, " <---"},  {false, true, false, " --->"}, {false, true, true, " <---"},
        {false, false, false, " <---"}, {false, false, true, " --->"},
    };
    for (const Case& c : cases) {
        const float f0 = c.fidsGrow ? 1 : 9, f1 = c.fidsGrow ? 9 : 1;
        const float x0 = c.falling ? 500 : 100, x1 = c.falling ? 100 : 500;
        // The middle record, fiducial 5 at 300, lies between the two ends in every case, so
        // fiducials and co-ordinates each run one way along the line.
        SurveyFile s({{1, {SurveyRow(f0, x0, 0), SurveyRow(5, 300, 0), SurveyRow(f1, x1, 0)}}});
        auto line = s.Line(1);
        const float xs = c.backwards ? 500 : 100, xe = c.backwards ? 100 : 500;
        EXPECT_EQ(std::string(GetDirectionLabel(*line, 0, 2, xs, xe, xProfileAxisType(1)).data()), c.label)
            << c.fidsGrow << c.falling << c.backwards;
    }
}

struct ProfilePlotWindowTest : kst::test::WindowTest {
    // Three records of three channels; channel values 1..9.
    SurveyFile survey{{{7,
                        {SurveyRow(10, 100, 0, {1, 4, 7}), SurveyRow(11, 200, 0, {2, 5, 8}),
                         SurveyRow(12, 300, 0, {3, 6, 9})}},
                       {8, {SurveyRow(1, 0, 0, {-32767, -32767, -32767})}}},
                      3};
};

TEST_F(ProfilePlotWindowTest, PlotsTheItemsAgainstTheAxisColumn) {
    auto line = survey.Line(7);
    // After the horizontal range 100 to 300, the first two zeros leave the vertical range to the
    // data and the next two are the axis intervals.
    xPlot* p = CreateDefaultPlot(win, line.get(), 0, 2, 12, 14, CRect(100, 100, 400, 300), "RawData (TzRz)", 100,
                                 300, 0, 0, 0, 0, kAxisAtStart, kAxisAtStart, 0, 0, xProfileAxisType("West-East"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumberOfCurves(), 3);
    EXPECT_EQ(p->GetNumberOfPoints(), 3);
    EXPECT_EQ(p->GetCurvesInRows(), 0);
    // Starts at 0 so that the 1 expected below can only come from the call.
    std::int32_t xi = 0;
    p->GetXArray(xi);
    EXPECT_EQ(xi, 1);
    EXPECT_EQ(p->GetWStartX(), 100);
    EXPECT_EQ(p->GetWEndX(), 300);
    // The vertical range is the data's, with the top at the maximum.
    EXPECT_EQ(p->GetYLow(), 1);
    EXPECT_EQ(p->GetYHigh(), 9);
    EXPECT_EQ(std::string(p->CView::GetTitle().data()), "RawData (TzRz)");
    ASSERT_NE(p->GetXAxis(), nullptr);
    ASSERT_NE(p->GetYAxis(), nullptr);
    // Fiducials grow from 10 to 12, the co-ordinate rises from 100 to 300 and the range runs
    // forwards: one true flag in the table above, hence the right arrow.
    EXPECT_EQ(std::string(p->GetXAxis()->GetTitleText()->GetText().data()), "West-East --->");
    // Axes at the low end of the vertical range and at the horizontal start.
    EXPECT_EQ(p->GetXAxis()->GetStartPoint().GetY(), 1);
    EXPECT_EQ(p->GetYAxis()->GetStartPoint().GetX(), 100);
    EXPECT_EQ(p->GetGridMask(), 1);
    EXPECT_EQ(p->GetXScaleType(), kLinearScale);
    EXPECT_EQ(p->GetYScaleType(), kLinearScale);
}

TEST_F(ProfilePlotWindowTest, GivenVerticalRangeAxesAndLogScales) {
    auto line = survey.Line(7);
    // Records 1 to 2 of column 13 alone give one curve of two points. The horizontal range runs
    // backwards, 300 to 200, and the vertical range starts at 0.5 because a log scale cannot
    // include 0.
    xPlot* p = CreateDefaultPlot(win, line.get(), 1, 2, 13, 13, CRect(100, 100, 400, 300), "t", 300, 200, 0.5f, 20,
                                 50, 2, 3, 250, 1, 1, xProfileAxisType(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumberOfCurves(), 1);
    EXPECT_EQ(p->GetNumberOfPoints(), 2);
    EXPECT_EQ(p->GetWStartY(), 0.5f);
    EXPECT_EQ(p->GetWEndY(), 20);
    // Each axis is placed by a co-ordinate of the other direction: the X axis crosses at height 3,
    // the Y axis at 250, which lies inside the range 300 to 200.
    EXPECT_EQ(p->GetXAxis()->GetStartPoint().GetY(), 3);
    EXPECT_EQ(p->GetYAxis()->GetStartPoint().GetX(), 250);
    EXPECT_EQ(p->GetXAxis()->GetInterval(), 50);
    EXPECT_EQ(p->GetYAxis()->GetInterval(), 2);
    EXPECT_EQ(p->GetXScaleType(), kLogScale);
    EXPECT_EQ(p->GetYScaleType(), kLogScale);
}

// A line of one record holding only missing values plots and draws.
TEST_F(ProfilePlotWindowTest, OneRecordOfMissingValuesDraws) {
    auto line = survey.Line(8);
    // Everything is degenerate here: first and last record are both 0, the horizontal range 1 to 1
    // has no width, and the vertical range is left to data without a valid value.
    xPlot* p = CreateDefaultPlot(win, line.get(), 0, 0, 12, 14, CRect(100, 100, 400, 300), "t", 1, 1, 0, 0, 0, 0,
                                 kAxisAtStart, kAxisAtStart, 0, 0, xProfileAxisType(0));
    ASSERT_NE(p, nullptr);
    pp::test::DrawRecord rec(p);
    rec.Redraw();
    // Without an enclosing window the result is a null plot, which callers have to check for.
    EXPECT_EQ(CreateDefaultPlot(nullptr, line.get(), 0, 0, 12, 14, CRect(), "t", 1, 1, 0, 0, 0, 0, kAxisAtStart,
                                kAxisAtStart, 0, 0, xProfileAxisType(0)),
              nullptr);
}

// Copies the labels in entry order, so a comparison also checks the order. It dereferences the
// legend, which must therefore be checked for null first.
std::vector<std::string> Labels(const xGraphLegend* l) {
    std::vector<std::string> out;
    for (const auto& e : l->GetEntries()) out.emplace_back(e.label.data());
    return out;
}

TEST_F(ProfilePlotWindowTest, LegendsOfChannelsAndOfComponents) {
    auto line = survey.Line(7);
    xPlot* p = CreateDefaultPlot(win, line.get(), 0, 2, 12, 14, CRect(100, 100, 400, 300), "t", 100, 300, 0, 0, 0, 0,
                                 kAxisAtStart, kAxisAtStart, 0, 0, xProfileAxisType(1));
    ASSERT_NE(p, nullptr);
    xGraphLegend* ch = CreateChannelLegend(p, 3);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(Labels(ch), (std::vector<std::string>{"Ch(1)", "Ch(2)", "Ch(3)"}));
    EXPECT_EQ(ch->GetEnclosure(), p);
    // In the right margin of the graph, from 5 below its top.
    const CRect local = p->GetLocalFrame();
    EXPECT_EQ(ch->GetFrame().left, local.right - kLegendWidth + 5);
    EXPECT_EQ(ch->GetFrame().top, local.top + 5);
    // Entry i has the colour of curve i.
    EXPECT_EQ(ch->GetEntries()[2].colour & 0xFFFFFF, static_cast<COLOR>(p->GetCurveColor(3)) & 0xFFFFFF);

    xGraphLegend* iq = CreateComponentLegend(p, 5);
    ASSERT_NE(iq, nullptr);
    EXPECT_EQ(Labels(iq), (std::vector<std::string>{"I(1)", "I(2)", "Q(1)", "Q(2)"}));

    EXPECT_EQ(CreateChannelLegend(nullptr, 3), nullptr);
    EXPECT_EQ(CreateChannelLegend(p, 0), nullptr);
    EXPECT_EQ(CreateComponentLegend(p, 1), nullptr);
    EXPECT_EQ(CreateComponentLegend(nullptr, 4), nullptr);
}

} // namespace
