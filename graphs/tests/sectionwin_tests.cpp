// The section plot window: sections placed along the survey at the map
// scale, stacked, the section-height prompt, single-section redraws and
// the Control-click on a section.
#include "graphs/xDecayViewer.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintWin.h"
#include "graphs/xSectionPlotWin.h"
#include "graphs/xSketchPad.h"
#include "graphs/xSlidingBar.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_win.h"

#include "SurveyFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kst::test::SurveyFile;
using kst::test::SurveyRow;

namespace {

// A process document as the section window sees it.
struct ParamsDoc : CDocument, xGraphDocumentLink {
    using CDocument::CDocument;
    xGraphDisplayParams GetDisplayParams() const override { return params; }
    void SetDisplayParams(const xGraphDisplayParams& p) override {
        params = p;
        ++stored;
    }
    // The raw data: the survey file when one is named.
    xMFile* OpenRawDataFile() override {
        if (rawPath.empty()) return nullptr;
        auto* f = new xMData;
        f->OpenPath(rawPath.c_str());
        return f;
    }
    bool IsFrequencyDomain() const override { return false; }
    xGraphDisplayParams params;
    std::string rawPath;
    int stored = 0;
};

// An east-west line from x0 to x1 at northing y, one record per 100 m, its
// distance column counting from the first record.
kst::fixture::LineSpec EastWest(std::int32_t number, float x0, float x1, float y) {
    kst::fixture::Rows rows;
    const int n = static_cast<int>(std::fabs(x1 - x0) / 100);
    for (int i = 0; i <= n; ++i) {
        const float x = x0 + (x1 > x0 ? 100.0f : -100.0f) * static_cast<float>(i);
        auto r = SurveyRow(static_cast<float>(i + 1), x, y, {static_cast<float>(i), 2.0f * static_cast<float>(i)});
        r[5] = std::fabs(x - x0);
        rows.push_back(r);
    }
    return {number, rows};
}

struct SectionWinTest : testing::Test {
    pp::test::AppFixture fx;
    // Lines 10 (1000..3000 at 0), 20 (5000..2000 at 500, flown westwards)
    // and 30 (1000..2000 at 1000): the survey spans 4000 m by 1000 m.
    SurveyFile survey{{EastWest(10, 1000, 3000, 0), EastWest(20, 5000, 2000, 500), EastWest(30, 1000, 2000, 1000)},
                      2};
    ParamsDoc* doc = new ParamsDoc(fx.app());
    xSectionPlotWin* win = nullptr;
    SectionWinTest() {
        xvt::seam::ClearPosted();
        doc->params.scaleDenominator = 5000;
        doc->params.heightMode = 1;
        doc->params.verticalScale = 5000;
        win = new xSectionPlotWin(doc, CRect(20, 20, 820, 620), "Sections");
        win->SetLayout(1, 1, 1, 1, kGraphToolbarSize, 5, 5);
        win->SetDataKindAndRange(109, 12, 13);
        win->SetProfileAxisType(xProfileAxisType("West-East"));
    }
    ~SectionWinTest() override {
        if (win && !win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    static float PixelsPerCm(long attr) { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, attr)) / 2.54f; }
    // Draws every line as the next section.
    std::vector<xPlot*> DrawAll() {
        std::vector<xPlot*> out;
        win->SetDataFile(survey.file.get());
        win->Plot();
        for (int n : {10, 20, 30}) {
            auto line = survey.Line(n);
            win->DrawNextSection(*line, CRect(), 12, 13, 0, 0, "");
            out.push_back(static_cast<xPlot*>(win->GetGraph(0)));
        }
        return out;
    }
};

TEST_F(SectionWinTest, SectionsLieAlongTheSurveyAtTheMapScale) {
    // Start and end of each line in metres from the survey's west edge.
    const float metres[3][2] = {{0, 2000}, {1000, 4000}, {0, 1000}};
    const float height = 300.0f * 100 * PixelsPerCm(ATTR_SCREEN_VRES) / 5000;
    const float scale = 100 * PixelsPerCm(ATTR_SCREEN_HRES) / 5000;   // pixels per metre at 1:5000
    const float m = static_cast<float>(xGraph::HMargin), v = static_cast<float>(xGraph::VMargin);
    for (int reversed = 0; reversed <= 1; ++reversed) {
        win->SetReversed(static_cast<std::int16_t>(reversed));
        std::vector<xPlot*> plots = DrawAll();
        ASSERT_EQ(plots.size(), 3u);
        EXPECT_NEAR(win->GetHorizontalScale(), scale, 1e-4);
        const float page = win->GetPage().Width();
        EXPECT_NEAR(page, std::sqrt(4000.0f * 4000 + 1000 * 1000) * scale + 100, 0.05);
        for (int i = 0; i < 3; ++i) {
            float s = metres[i][0] * scale, e = metres[i][1] * scale;
            if (reversed) {
                const float s2 = page - e, e2 = page - s;
                s = s2;
                e = e2;
            }
            const CRect f = plots[static_cast<size_t>(i)]->GetFrameRect();
            EXPECT_NEAR(f.left, m + 5 + s, 0.05) << reversed << i;
            EXPECT_NEAR(f.right, m + 5 + e, 0.05) << reversed << i;
            EXPECT_NEAR(f.top, v + 5 + static_cast<float>(i) * (2 * v + height + 5), 0.05) << reversed << i;
            EXPECT_NEAR(f.Height(), height, 0.05) << reversed << i;
            EXPECT_EQ(plots[static_cast<size_t>(i)]->GetId(), 10 * (i + 1));
            EXPECT_EQ(plots[static_cast<size_t>(i)]->GetMouseCommand(), kSectionClickCmd);
        }
        // The page scrolls to the first section.
        const float first = reversed ? page - 2000 * scale : 0;
        EXPECT_NEAR(win->GetFirstSectionStart(), first, 0.05);
        EXPECT_NEAR(win->GetPrintArea()->GetScrollingOrigin().x, -first, 0.05);
        EXPECT_EQ(std::string(win->GetStatusBar()->GetFieldText(kStatusInfoField).data()), "1:5000");
        EXPECT_EQ(std::string(win->GetStatusBar()->GetFieldText(kStatusTextField).data()), "Status: Done");
        EXPECT_EQ(std::string(plots[1]->CView::GetTitle().data()), "LINE 20");
    }
}

// A line along the northing measured after a slanted one is placed by its
// own direction.
TEST_F(SectionWinTest, ALineAlongAnAxisIgnoresTheSlopeMeasuredBefore) {
    kst::fixture::Rows slant, north;
    for (int i = 0; i <= 10; ++i) {
        const float f = static_cast<float>(i);
        auto r = SurveyRow(f, 100 * f, 100 * f, {f, f});
        r[5] = 141.42f * f;
        slant.push_back(r);
        auto q = SurveyRow(f, 300, 100 * f + 200, {f, f});
        q[5] = 100 * f;
        north.push_back(q);
    }
    SurveyFile s({{1, slant}, {2, north}}, 2);
    win->SetDataFile(s.file.get());
    auto a = s.Line(1);
    auto b = s.Line(2);
    win->GetLineStart(*a);
    // Along the northing: 200 m from the survey's south edge.
    EXPECT_NEAR(win->GetLineStart(*b), 200, 0.01);
    EXPECT_NEAR(win->GetLineEnd(*b), 1200, 0.01);
    EXPECT_EQ(win->IsNorthSouth(), 1);
}

TEST_F(SectionWinTest, UnknownProjectionsAndAFlatSurveyPlaceNothing) {
    SurveyFile flat({EastWest(5, 1000, 1000, 0)}, 2);
    win->SetDataFile(flat.file.get());
    EXPECT_EQ(win->GetSurveyDiagonal(), 0);
    win->Plot();
    EXPECT_EQ(win->GetHorizontalScale(), 0);
    auto line = flat.Line(5);
    const CRect f = win->GetNextSectionFrame(*line);
    EXPECT_EQ(f.left, static_cast<float>(xGraph::HMargin) + 5);

    win->SetDataFile(survey.file.get());
    win->SetProfileAxisType(xProfileAxisType("Altitude", 4));
    auto l10 = survey.Line(10);
    xvt::seam::ClearPosted();
    EXPECT_EQ(win->GetSurveyDiagonal(), 0);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Note, "Sorry, this type of projection not implemented yet."));
    EXPECT_EQ(win->GetLineStart(*l10), 0);
    EXPECT_EQ(win->GetLineEnd(*l10), 0);
}

TEST_F(SectionWinTest, ATooSmallSectionAsksForAPositiveNumber) {
    doc->params.heightMode = 0;
    doc->params.plotsPerScreen = 100;   // far too many: a few pixels each
    const float room = win->GetGraphFrameRect().Height() -
                       static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    const float v = static_cast<float>(xGraph::VMargin);
    // 0 and text are refused and asked again; 2 is taken and stored.
    xvt::seam::QueueString("0");
    xvt::seam::QueueString("many");
    xvt::seam::QueueString("2");
    EXPECT_NEAR(win->GetSectionHeight(), room / 2 - 2 * v - 5, 1e-3);
    EXPECT_EQ(doc->params.plotsPerScreen, 2.0f);
    EXPECT_EQ(doc->stored, 1);
    EXPECT_EQ(xvt::seam::PendingAnswers(), 0u);

    // Cancel keeps the stored value and its small height.
    doc->params.plotsPerScreen = room / (2 * v + 5 + 9.9f);
    xvt::seam::QueueString(std::nullopt);
    EXPECT_NEAR(win->GetSectionHeight(), 9.9f, 1e-3);
    EXPECT_EQ(doc->stored, 1);

    // A stored value that gives no height at all asks too; cancelled, it
    // stays and the height is 0.
    doc->params.heightMode = 1;
    doc->params.verticalScale = -3;
    xvt::seam::QueueString(std::nullopt);
    EXPECT_EQ(win->GetSectionHeight(), 0);
    EXPECT_EQ(doc->params.verticalScale, -3);
    doc->params.heightMode = 7;
    EXPECT_EQ(win->GetSectionHeight(), 200);
}

// A map-scale denominator that is not positive never divides: the last
// good one holds.
TEST_F(SectionWinTest, ANonPositiveScaleKeepsTheLastGoodOne) {
    win->SetDataFile(survey.file.get());
    const float good = win->GetPageRect().Width();
    doc->params.scaleDenominator = 0;
    EXPECT_EQ(win->GetPageRect().Width(), good);
    doc->params.scaleDenominator = -10;
    EXPECT_EQ(win->GetPageRect().Width(), good);
}

// Whether the drawing holds the first curve of the plot.
bool DrewCurve(const pp::test::DrawRecord& rec, xPlot* plot) {
    const std::vector<PNT>& want = plot->GetPoints(0);
    const int n = plot->GetPointCount(0);
    for (const auto& op : rec.OfKind(xvt::test::DrawOp::Kind::Polyline)) {
        if (static_cast<int>(op.pts.size()) < n || n == 0) continue;
        bool same = true;
        for (int i = 0; i < n && same; ++i)
            same = op.pts[static_cast<size_t>(i)].h == want[static_cast<size_t>(i)].h &&
                   op.pts[static_cast<size_t>(i)].v == want[static_cast<size_t>(i)].v;
        if (same) return true;
    }
    return false;
}

TEST_F(SectionWinTest, RedrawingOneSectionDrawsOnlyItsArea) {
    std::vector<xPlot*> plots = DrawAll();
    auto line = survey.Line(10);
    win->DrawNextSection(*line, CRect(), 12, 13, 0, 0, " again");
    plots.push_back(static_cast<xPlot*>(win->GetGraph(0)));
    win->GetPrintArea()->ScrollViews(CPoint(0, 0));
    pp::test::Pump();
    {
        pp::test::DrawRecord all(win);
        win->Invalidate();
        pp::test::Pump();
        EXPECT_TRUE(DrewCurve(all, plots[0]));
    }
    pp::test::DrawRecord rec(win);
    win->RedrawSection(plots[0]);
    pp::test::Pump();
    EXPECT_TRUE(DrewCurve(rec, plots[0]));
    EXPECT_FALSE(DrewCurve(rec, plots[3]));
    const CRect f = win->GetSectionFrame(plots[0]);
    CRect g = plots[0]->GetGlobalFrame();
    g.Inflate(10, 10);
    EXPECT_EQ(f, g.Intersect(f));
    EXPECT_TRUE(win->GetSectionFrame(nullptr).IsEmpty());
}

// A Control-click reaches the window only from a section whose read-out is
// on.
struct ClickWin : xSectionPlotWin {
    using xSectionPlotWin::xSectionPlotWin;
    void ShowDecays(xGraph* g) override { shown.push_back(g); }
    std::vector<xGraph*> shown;
};

TEST_F(SectionWinTest, AControlClickOpensDecaysOnlyOnATrackedSection) {
    win->Close();
    auto* cw = new ClickWin(doc, CRect(20, 20, 820, 620), "Sections");
    win = cw;
    win->SetLayout(1, 1, 1, 1, kGraphToolbarSize, 5, 5);
    win->SetDataKindAndRange(109, 12, 13);
    win->SetProfileAxisType(xProfileAxisType("West-East"));
    std::vector<xPlot*> plots = DrawAll();
    pp::test::Pump();
    // Inside the first section's plot rectangle, on the screen.
    const CPoint mid(static_cast<float>(xGraph::HMargin) + 20, plots[0]->GetLocalFrame().Height() / 2);
    pp::test::MouseDown(plots[0], mid, 0, false, true);
    pp::test::MouseUp(plots[0], mid, 0, false, true);
    EXPECT_TRUE(cw->shown.empty());
    win->EnableTrackingAll(1);
    pp::test::MouseDown(plots[0], mid, 0, false, true);
    pp::test::MouseUp(plots[0], mid, 0, false, true);
    ASSERT_EQ(cw->shown.size(), 1u);
    EXPECT_EQ(cw->shown[0], plots[0]);
}

// The decay viewer opened on a clicked section follows the section's
// slider, and its Previous and Next buttons step the record and move it.
TEST_F(SectionWinTest, AClickedSectionOpensADecayViewerTiedToASlider) {
    doc->rawPath = survey.dir.file("lines.bin");
    std::vector<xPlot*> plots = DrawAll();
    win->EnableTrackingAll(1);
    pp::test::Pump();
    CDocument* tasks = CApplication::GetApplication()->GetTaskDocument();
    auto viewers = [tasks] {
        std::vector<xDecayViewer*> out;
        for (CWindow* w : tasks->GetWindows())
            if (auto* v = dynamic_cast<xDecayViewer*>(w)) out.push_back(v);
        return out;
    };
    ASSERT_TRUE(viewers().empty());
    // Record 3 of line 10 lies at x 1300.
    const CPoint at(plots[0]->WorldToViewX(1300) - plots[0]->GetFrame().left, plots[0]->GetLocalFrame().Height() / 2);
    pp::test::MouseDown(plots[0], at, 0, false, true);
    pp::test::MouseUp(plots[0], at, 0, false, true);
    pp::test::Pump();
    ASSERT_EQ(viewers().size(), 1u);
    xDecayViewer* viewer = viewers()[0];
    EXPECT_EQ(std::string(viewer->GetTitle().data()), "Line 10");
    EXPECT_EQ(viewer->GetSampleIndex(), 3);
    xSlidingBar* bar = nullptr;
    for (CView* v : plots[0]->GetSubviews())
        if (auto* b = dynamic_cast<xSlidingBar*>(v)) bar = b;
    ASSERT_NE(bar, nullptr);
    viewer->DoCommand(kDecayNextCmd);
    EXPECT_EQ(viewer->GetSampleIndex(), 4);
    EXPECT_EQ(bar->GetValue(), 1400);
    viewer->DoCommand(kDecayPreviousCmd);
    viewer->DoCommand(kDecayPreviousCmd);
    EXPECT_EQ(viewer->GetSampleIndex(), 2);
    EXPECT_EQ(bar->GetValue(), 1200);
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(viewer, (kst::test::OutputDir() / "section_decay_viewer.png").string()));
    // The viewer goes with the section window.
    win->Close();
    win = nullptr;
    pp::test::Pump();
    EXPECT_TRUE(viewers().empty());
}

// New labelling intervals reach every section's axes; a window told to
// label a section's vertical axis itself keeps it automatic.
// Command 96 lays the page out again: the sections go, the pad fills the
// print area less its scroll bars, and the print area's virtual frame is
// the graph frame's.
TEST_F(SectionWinTest, RelayoutDropsTheSectionsAndFitsThePadToThePrintArea) {
    DrawAll();
    ASSERT_EQ(win->GetGraphCount(), 3);
    EXPECT_TRUE(win->DoCommand(kRelayoutCmd));
    EXPECT_EQ(win->GetGraphCount(), 0);
    for (CView* v : win->GetSketchPad()->GetSubviews()) EXPECT_EQ(dynamic_cast<xPlot*>(v), nullptr);
    CRect pad = win->GetPrintArea()->GetLocalFrame();
    pad.right -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH));
    pad.bottom -= static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT));
    pad.Inflate(-2, -2);
    EXPECT_EQ(win->GetSketchPad()->GetFrame(), pad);
    const CRect g = win->GetGraphFrameRect();
    EXPECT_FLOAT_EQ(win->GetPrintArea()->GetVirtualFrame().Width(), g.Width() - 1 + 25);
    EXPECT_FLOAT_EQ(win->GetPrintArea()->GetVirtualFrame().Height(), g.Height() - 1 + 25);
}

TEST_F(SectionWinTest, DisplayOptionsRelabelTheAxes) {
    doc->params.horizontalInterval = 250;
    doc->params.verticalInterval = 4;
    win->SetAutoVertAnnotation(1);
    std::vector<xPlot*> plots = DrawAll();
    EXPECT_EQ(plots[0]->GetXAxis()->GetInterval(), 250);
    EXPECT_NE(plots[0]->GetYAxis()->GetInterval(), 4);
    doc->params.horizontalInterval = 500;
    doc->params.verticalInterval = 5;
    win->DoCommand(kDisplayOptionsCmd);
    for (xPlot* p : plots) {
        EXPECT_EQ(p->GetXAxis()->GetInterval(), 500);
        EXPECT_EQ(p->GetYAxis()->GetInterval(), 5);
    }
}

// A line 50 km long at 1:5000 is wider than 16-bit co-ordinates reach: its
// points stop at the edge of the range instead of wrapping around.
TEST_F(SectionWinTest, ASectionBeyondTheDeviceRangeIsCutNotWrapped) {
    SurveyFile wide({EastWest(1, 0, 50000, 0), EastWest(2, 0, 1000, 100)}, 2);
    win->SetDataFile(wide.file.get());
    win->Plot();
    auto line = wide.Line(1);
    win->DrawNextSection(*line, CRect(), 12, 13, 0, 0, "");
    auto* plot = static_cast<xPlot*>(win->GetGraph(0));
    ASSERT_NE(plot, nullptr);
    EXPECT_GT(plot->GetFrameRect().right, 32767);
    const std::vector<PNT>& pts = plot->GetPoints(0);
    const int n = plot->GetPointCount(0);
    ASSERT_GT(n, 2);
    for (int i = 1; i < n; ++i) EXPECT_GE(pts[static_cast<size_t>(i)].h, pts[static_cast<size_t>(i - 1)].h) << i;
    pp::test::DrawRecord rec(win);
    win->Invalidate();
    pp::test::Pump();
    EXPECT_FALSE(rec.Ops().empty());
}

TEST_F(SectionWinTest, CloseSetsTheStopFlagAndPictureOfTheSections) {
    DrawAll();
    win->SetWindowTitle("Sections at 1:5000");
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "section_window.png").string()));
    EXPECT_EQ(win->GetId(), kSectionWindowId);
    win->Close();
    EXPECT_EQ(win->GetStopFlag(), 1);
}

} // namespace
