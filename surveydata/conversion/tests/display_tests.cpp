// The conversion's result display: the channel legend's power rule, the
// section windows of the demo survey with their residuals, and drawing
// only what was picked on the map.
#include "surveydata/conversion/xCnvDisplay.h"

#include "graphs/xGraphLegend.h"
#include "graphs/xSectionPlotWin.h"
#include "graphs/xSketchPad.h"
#include "surveydata/windows/xNoiseDistGraph.h"
#include "surveydata/windows/xSurveyMapWin.h"
#include "sysdesc/xEMDesc.h"

#include "Demo.h"

#include <vector>

using kst::test::Demo;

namespace {

// Plain std::string vectors can be compared with a literal list in one EXPECT_EQ.
std::vector<std::string> Strings(const std::vector<RWCString>& v) {
    std::vector<std::string> out;
    for (const RWCString& s : v) out.emplace_back(s.data());
    return out;
}

// The views of a kind on a window's sketch pad.
template <class T> std::vector<T*> OnPad(xSectionPlotWin* w) {
    // The result keeps the order of the pad's subviews and stays empty when the window has no plot
    // view.
    std::vector<T*> out;
    if (CSubview* pad = w->GetPlotView())
        for (CView* v : pad->GetSubviews())
            if (auto* t = dynamic_cast<T*>(v)) out.push_back(t);
    return out;
}

// Looks at the direct children only and returns the first match, or null, so callers check the
// result before using it.
template <class T> T* Find(CSubview* in) {
    for (CView* v : in->GetSubviews())
        if (auto* t = dynamic_cast<T*>(v)) return t;
    return nullptr;
}

} // namespace

TEST(ChannelLegend, ThePowerIsTheMeanOfTheTruncatedDecadesOfTheLargestAndSmallestMagnitudes) {
    struct Case {
        std::vector<float> values;
        std::int32_t power;
    };
    const Case cases[] = {
        {{0.0002f, 0.0005f, 0.001f, 0.002f}, -2},   // -2 and -3
        {{900, 7200, 56000}, 3},                    // 4 and 2
        {{0, 5}, 0},                                // 0 counts as 0
        {{-0.5f, 0.02f}, 0},                        // 0 and -1: -0.5 toward zero
        {{3e-5f, 4e-5f}, -4},                       // both -4
    };
    for (const Case& c : cases) EXPECT_EQ(ChannelLegendPower(c.values), c.power) << c.values.front();
    // Labels are the values divided by ten to the power, with three decimals and padded to six
    // characters: 0.0011 / 0.01 gives " 0.110", while 56000 / 1000 fills the width as "56.000".
    EXPECT_EQ(Strings(ChannelLegendEntries({0.0002f, 0.0011f, 0.002f}, -2)),
              (std::vector<std::string>{" 0.020", " 0.110", " 0.200"}));
    EXPECT_EQ(Strings(ChannelLegendEntries({900, 56000}, 3)), (std::vector<std::string>{" 0.900", "56.000"}));
}

// Smoothing is on for this run, which is what gives the residual sections and their clouds; the
// test then follows one component's window through its titles, graphs, legend and scale commands.
TEST(ConversionDisplay, EachComponentGetsItsSectionWindowWithLegendAndResiduals) {
    Demo demo;
    xFileCnv* p = demo.Process(1);
    p->SetFileList(demo.Lines());
    p->Execute(1);
    pp::test::Pump();
    // The demo's components TzRx (107) and TzRz (109).
    auto* tzrx = dynamic_cast<xSectionPlotWin*>(p->FindWindow(317));
    auto* tzrz = dynamic_cast<xSectionPlotWin*>(p->FindWindow(319));
    ASSERT_NE(tzrx, nullptr);
    ASSERT_NE(tzrz, nullptr);
    // The window ids here are the component number plus 210: 107 gives 317 and 109 gives 319. Id
    // 318 would belong to 108, so it has to be absent.
    EXPECT_EQ(p->FindWindow(318), nullptr);
    EXPECT_EQ(tzrz->GetTitle(), RWCString("Converter  <Project:DEMO_TzRz>"));
    EXPECT_EQ(tzrz->GetWindowTitle(), RWCString("Component: TzRz"));
    EXPECT_EQ(tzrz->GetDataKind(), 109);
    // Four lines: a section of decays and one of residuals each.
    EXPECT_EQ(tzrz->GetGraphCount(), 8);
    // Sections of decays and of residuals are both graphs of the window; the type of the painter
    // tells them apart.
    int residuals = 0;
    for (int i = 0; i < tzrz->GetGraphCount(); ++i)
        if (dynamic_cast<xResidualPainter*>(tzrz->GetGraphAt(i)->GetPainter())) ++residuals;
    EXPECT_EQ(residuals, 4);
    std::vector<xNoiseDistGraph*> clouds = OnPad<xNoiseDistGraph>(tzrz);
    ASSERT_EQ(clouds.size(), 4u);
    EXPECT_EQ(clouds[0]->GetTitle(), RWCString("Cumulative Residual"));
    // The legend: the windows' centres in the power of ten of the rule.
    xGraphLegend* legend = Find<xGraphLegend>(tzrz);
    ASSERT_NE(legend, nullptr);
    // The 1 by 1 size is just a start. The loop below takes its bounds from the matrix after the
    // call, so it assumes neither the number of windows nor the first index.
    FloatMatrix windows(1, 1);
    ASSERT_TRUE(GetEMDescriptor()->GetWindowsInSeconds(windows, 109));
    std::vector<float> centres;
    // The first two rows hold the two edges of each time window, and half their sum is its centre.
    for (std::int32_t j = windows.GetColFirst(); j <= windows.GetColLast(); ++j)
        centres.push_back((windows(windows.GetRowFirst(), j) + windows(windows.GetRowFirst() + 1, j)) / 2);
    // The expected title and first label come from the same functions that the first test pins
    // down with fixed numbers, so what is checked here is that the legend was given these centres.
    const std::int32_t power = ChannelLegendPower(centres);
    EXPECT_EQ(legend->GetTitle(), GetEMDescriptor()->GetSystemName() + " E" + RWCString(std::to_string(power)));
    ASSERT_EQ(legend->GetEntries().size(), centres.size());
    EXPECT_EQ(legend->GetEntries().front().label, ChannelLegendEntries(centres, power).front());
    // " V scale " > Log draws the component again on a log scale.
    tzrz->DoCommand(14, nullptr);
    // Still eight: drawing again replaces the graphs and does not add a second set.
    ASSERT_EQ(tzrz->GetGraphCount(), 8);
    EXPECT_EQ(tzrz->GetGraphAt(0)->GetYScaleType(), kLogScale);
    EXPECT_EQ(p->GetStatus() & 4, 4);
    tzrz->DoCommand(20, nullptr);
    EXPECT_EQ(tzrz->GetGraphAt(0)->GetYScaleType(), kLinearScale);
    tzrz->SizeWindow(1000, 760);
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(tzrz, (kst::test::OutputDir() / "conversion_section.png").string()));
    delete p;
}

// Checks the order and the colours of what is drawn, and the shift of the curve that is drawn
// first, against the plot's own points.
TEST(ConversionDisplay, TheResidualPainterStacksTheCurvesInItsBox) {
    Demo demo;
    xFileCnv* p = demo.Process(1);
    p->SetFileList(demo.Lines());
    p->Execute(1);
    auto* w = dynamic_cast<xSectionPlotWin*>(p->FindWindow(319));
    ASSERT_NE(w, nullptr);
    xGraph* residual = nullptr;
    for (int i = 0; i < w->GetGraphCount() && !residual; ++i)
        if (dynamic_cast<xResidualPainter*>(w->GetGraphAt(i)->GetPainter())) residual = w->GetGraphAt(i);
    ASSERT_NE(residual, nullptr);
    auto* plot = static_cast<xPlot*>(residual);
    // Index of the last curve. It must be above 0, since with a single curve the expected shift
    // would be zero and the position checks would prove nothing.
    const int k = plot->GetNumberOfCurves() - 1;
    ASSERT_GT(k, 0);
    pp::test::DrawRecord rec(plot);
    std::vector<COLOR> faces;
    const xvt::test::DrawOp* firstCurve = nullptr;
    // Picks the first three filled polygons with the edge colour as the box's faces. A polyline
    // counts as a curve only once a face has been seen, so lines drawn before the box are passed
    // over. The mask drops the top byte, leaving the colour part to compare.
    for (const auto& op : rec.Redraw()) {
        if (op.kind == xvt::test::DrawOp::Polygon && op.brush.color != 0 && faces.size() < 3 &&
            op.pen.color == xResidualPainter::kEdge)
            faces.push_back(op.brush.color & 0x00FFFFFF);
        if (op.kind == xvt::test::DrawOp::Polyline && !faces.empty() && !firstCurve) firstCurve = &op;
    }
    EXPECT_EQ(faces, (std::vector<COLOR>{xResidualPainter::kBack, xResidualPainter::kFloor, xResidualPainter::kSide}));
    // The last curve comes first, moved 2k right and k up.
    ASSERT_NE(firstCurve, nullptr);
    const std::vector<PNT>& last = plot->GetPoints(k);
    ASSERT_FALSE(firstCurve->pts.empty());
    // With k = 3, for example, the first point lies 6 to the right of the plotted one and 3 less
    // in v, which is higher on the screen.
    EXPECT_EQ(firstCurve->pts.front().h, last.front().h + 2 * k);
    EXPECT_EQ(firstCurve->pts.front().v, last.front().v - k);
    delete p;
}

// Runs the same command 670 twice, first with no line picked and then with two, to show that the
// picks decide what is drawn.
TEST(ConversionDisplay, WithManualSelectionNothingIsDrawnUntilTheMapsDraw) {
    Demo demo;
    xFileCnv* p = demo.Process(0);
    p->GetParams()->selectLinesManually = 1;
    p->SetFileList(demo.Lines());
    p->Execute(1);
    EXPECT_EQ(p->FindWindow(319), nullptr);
    auto* map = dynamic_cast<xSurveyMapWin*>(p->FindWindow(kSurveyMapId));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->FindToolbarControl(606), nullptr);
    EXPECT_NE(map->GetNotePanel(), nullptr);
    // Nothing picked: the error, no window.
    p->DoCommand(670, nullptr);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "No lines have been selected."));
    EXPECT_EQ(p->FindWindow(319), nullptr);
    // Two lines picked and drawn: their sections only, without residuals.
    p->FindSurveyLine(1020)->SetState(1);
    p->FindSurveyLine(1040)->SetState(1);
    p->DoCommand(670, nullptr);
    auto* w = dynamic_cast<xSectionPlotWin*>(p->FindWindow(319));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetGraphCount(), 2);
    EXPECT_TRUE(OnPad<xNoiseDistGraph>(w).empty());
    delete p;
}
