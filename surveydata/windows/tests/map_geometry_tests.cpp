// The survey map's world frame: margins, empty extents and the fit to the
// plot's aspect ratio against the closed form (equal scales, same centre),
// and the map graphs of degenerate surveys.
#include "surveydata/windows/xSurveyMapGeometry.h"

#include "graphs/xPlot.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMData.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SurveyMapGeometry, AxisRangesWithMarginsAndEmptyExtents) {
    struct Case {
        float min, max, low, high;
    };
    const Case cases[] = {
        {100, 200, 80, 220},       // 0.2 of 100 on each side
        {-500, -100, -580, -20},
        {100, 100, 90, 110},       // empty: 0.9 to 1.1 times
        {-100, -100, -110, -90},   // negative: the smaller end stays low
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float low = 0, high = 0;
        SurveyMapAxisRange(c.min, c.max, low, high);
        EXPECT_FLOAT_EQ(low, c.low) << c.min;
        EXPECT_FLOAT_EQ(high, c.high) << c.max;
        EXPECT_LE(low, high);
    }
}

TEST(SurveyMapGeometry, TheFitGivesEqualScalesAboutTheSameCentreWithNorthUp) {
    const CRect frame(0, 0, 400, 200);   // W = 400, H = 200
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        float scale;   // world units per pixel, by hand
    };
    const Case cases[] = {
        {"tall", 0, 0, 10, 1000, 5.0f},          // 1000 / 200 beats 10 / 400
        {"wide", 0, 0, 4000, 10, 10.0f},         // 4000 / 400
        {"negative", -900, -2100, -100, -2000, 2.0f},
        {"empty x", 0, 180, 0, 220, 0.2f},
        {"one point at the origin", 0, 0, 0, 0, 1.0f / 200.0f},   // the unit box, by its height
    };
    for (const Case& c : cases) {
        float x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        const xWorldRect r = FitWorldRect(frame, x0, y0, x1, y1);
        EXPECT_FLOAT_EQ((x1 - x0) / 400.0f, c.scale) << c.what;
        EXPECT_FLOAT_EQ((y1 - y0) / 200.0f, c.scale) << c.what;
        EXPECT_FLOAT_EQ((x0 + x1) / 2, (c.x0 + c.x1) / 2) << c.what;
        EXPECT_FLOAT_EQ((y0 + y1) / 2, (c.y0 + c.y1) / 2) << c.what;
        EXPECT_FLOAT_EQ(r.GetLeft(), x0) << c.what;
        EXPECT_FLOAT_EQ(r.GetTop(), y1) << c.what;   // north up
    }
}

TEST(SurveyMapGeometry, AFrameUnderOnePixelChangesNothing) {
    for (const CRect& frame : {CRect(0, 0, 0.5f, 100), CRect(0, 0, 100, 0), CRect(10, 10, 5, 5)}) {
        float x0 = 1, y0 = 2, x1 = 3, y1 = 4;
        const xWorldRect r = FitWorldRect(frame, x0, y0, x1, y1);
        EXPECT_EQ(x0, 1);
        EXPECT_EQ(x1, 3);
        EXPECT_EQ(r.GetTop(), 4);
    }
}

TEST(SurveyMapGeometry, ASurveysFrame) {
    // X 1000..2000, Y 5000..5100 in a square plot: X rules, Y is widened.
    const xWorldRect r = SurveyMapFrame(CRect(0, 0, 300, 300), 1000, 2000, 5000, 5100);
    EXPECT_FLOAT_EQ(r.GetLeft(), 800);
    EXPECT_FLOAT_EQ(r.GetTop(), 5050 + 700);
}

} // namespace

// Survey files of one point, of points sharing an X, and of no lines get a
// map whose world frame has a size on both axes and the survey in its
// middle; a plot of under a pixel divides by nothing.
TEST(SurveyMapGraph, DegenerateSurveysGetAMapOfSomeSize) {
    pp::test::AppFixture fx;
    auto* doc = new CDocument(fx.app());
    auto* win = new CWindow(doc, CRect(20, 20, 620, 520), "map");
    using kst::fixture::Rows;
    struct Case {
        const char* name;
        Rows rows;   // fiducial, X, Y; none: a file without lines
        float cx, cy;
    };
    const Case cases[] = {
        {"one point at the origin", {{1, 0, 0}}, 0, 0},
        {"one point", {{1, 500, -300}}, 500, -300},
        {"a line along Y", {{1, 500, 100}, {2, 500, 300}}, 500, 200},
        {"no lines", {}, 0, 0},
    };
    kst::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows = c.rows;
        for (auto& r : rows) r.resize(13, 0.0f);
        xMData w;
        w.DefineUniformLayout(1, kst::fixture::Components({109}), 0);
        std::vector<kst::fixture::LineSpec> lines;
        if (!rows.empty()) lines.push_back({1, rows});
        kst::fixture::WriteFile(w, dir.file("S.BIN"), lines);
        xMData f;
        ASSERT_TRUE(f.OpenPath(dir.file("S.BIN").c_str()) && f.ReadHeader());
        xPlot* plot = BuildSurveyMapGraph(f, win, CRect(100, 100, 400, 300), 0, 0);
        ASSERT_NE(plot, nullptr);
        const xWorldRect r = plot->GetWorldFrame();
        EXPECT_GT(std::fabs(r.GetRight() - r.GetLeft()), 0.0f);
        EXPECT_GT(std::fabs(r.GetTop() - r.GetBottom()), 0.0f);
        EXPECT_NEAR((r.GetLeft() + r.GetRight()) / 2, c.cx, 1e-3f);
        EXPECT_NEAR((r.GetTop() + r.GetBottom()) / 2, c.cy, 1e-3f);
        EXPECT_TRUE(std::isfinite(plot->GetXScale()) && std::isfinite(plot->GetYScale()));
        delete plot;
        xPlot* tiny = BuildSurveyMapGraph(f, win, CRect(100, 100, 100.5f, 100.5f), 0, 0);
        ASSERT_NE(tiny, nullptr);
        EXPECT_TRUE(std::isfinite(tiny->GetXScale()) && std::isfinite(tiny->GetYScale()));
        delete tiny;
    }
    win->Close();
    pp::test::Pump();
}
