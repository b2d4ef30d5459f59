// The survey map window of a survey process, on the demo survey: lines
// drawn by their selection, clicks that toggle them, menus that follow the
// counts, zooms that rebuild the map, the Anomalies menu.
#include "surveydata/windows/xSurveyMapWin.h"

#include "anomaly/engine/xAnmFamily.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "graphs/xSurveyLineView.h"
#include "powerpp/menu.h"
#include "surveydata/xMData.h"

#include "Demo.h"

#include <cmath>
#include <vector>

using kst::test::Demo;

namespace {

// Each test starts with a converted demo survey, its map window open and the survey data attached.
// A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests use p and map without
// null checks.
struct MapTest : testing::Test {
    Demo demo;
    xFileCnv* p = nullptr;
    xSurveyMapWin* map = nullptr;

    void SetUp() override {
        demo.Convert();
        p = demo.Process();
        auto* data = new xMData;
        ASSERT_TRUE(p->OpenInputFile(data, "DEMO.BIN", "", false));
        // From here the process owns the data, which is why TearDown deletes p alone.
        p->SetOwnsData(true);
        p->BuildWindow();
        map = dynamic_cast<xSurveyMapWin*>(p->FindWindow(kSurveyMapId));
        ASSERT_NE(map, nullptr);
        // The data come after the window is built, so every test relies on the map filling itself
        // when SetSurveyData is called.
        ASSERT_TRUE(p->SetSurveyData(data));
    }
    void TearDown() override {
        delete p;
        pp::test::Pump();
    }
    // Collects the line views of the map's present graph, in subview order, and nothing when there
    // is no graph. Call it again after a zoom, because the pointers belong to the graph that was
    // current at the time.
    std::vector<xSurveyLineView*> Views() const {
        std::vector<xSurveyLineView*> v;
        if (xPlot* g = map->GetMapGraph())
            for (CView* s : g->GetSubviews())
                if (auto* l = dynamic_cast<xSurveyLineView*>(s)) v.push_back(l);
        return v;
    }
    // Redraws the view into a record and takes the pen of the first polyline, so the tests check
    // what is really drawn and not a stored state. A view that draws no polyline gives 0.
    static COLOR Colour(xSurveyLineView* v) {
        pp::test::DrawRecord rec(v);
        for (const auto& op : rec.Redraw())
            if (op.kind == xvt::test::DrawOp::Polyline) return op.pen.color;
        return 0;
    }
    // A point on the line's track, in the view's co-ordinates.
    static CPoint OnTrack(xSurveyLineView* v) {
        // Takes the middle of the central segment, which lies on the drawn line even where the
        // track bends: with 6 points, halfway between points 2 and 3. The line must have at least
        // two points, or the first index would wrap below zero.
        const std::vector<CPoint> pts = v->GetPoints();
        const CPoint& a = pts[pts.size() / 2 - 1];
        const CPoint& b = pts[pts.size() / 2];
        return CPoint((a.x + b.x) / 2, (a.y + b.y) / 2) - v->GetGlobalOrigin();
    }
    // A missing item counts as disabled, so an EXPECT_FALSE on this does not prove that the item
    // exists.
    bool Enabled(long tag) const {
        CMenuItem* i = map->GetMenuBar()->FindItem(tag);
        return i && i->IsEnabled();
    }
};

} // namespace

TEST_F(MapTest, LinesAreBlueWhenSelectedAndAClickTogglesThemWithTheMenusFollowing) {
    EXPECT_EQ(map->GetTitle(), RWCString("ASCII->BIN/Survey Flight: ") + RWCString(std::to_string(
                                   static_cast<long>(p->GetSurveyData()->GetFlight()))));
    // The same views are used to the end of the test, through selections of 0, 1, 4 and then 3 of
    // the 4 lines. Tag 603 should be enabled while a line is left to select, and 663 while one is
    // left to deselect.
    std::vector<xSurveyLineView*> views = Views();
    ASSERT_EQ(views.size(), 4u);
    for (auto* v : views) EXPECT_EQ(Colour(v), kSurveyLineNormalColor);
    // None selected: only "Select" > "Lines".
    EXPECT_TRUE(Enabled(603));
    EXPECT_FALSE(Enabled(663));
    // A click on the second line selects it: some selected.
    pp::test::MouseMove(views[1], OnTrack(views[1]));
    pp::test::Click(views[1], OnTrack(views[1]));
    EXPECT_TRUE(p->IsLineSelected(views[1]->GetLineNumber()));
    EXPECT_EQ(Colour(views[1]), kSurveyLineSelectedColor);
    EXPECT_EQ(Colour(views[0]), kSurveyLineNormalColor);
    EXPECT_TRUE(Enabled(603));
    EXPECT_TRUE(Enabled(663));
    // All selected: only "Deselect" > "Lines".
    p->SelectAllLines(true);
    for (auto* v : views) EXPECT_EQ(Colour(v), kSurveyLineSelectedColor);
    EXPECT_FALSE(Enabled(603));
    EXPECT_TRUE(Enabled(663));
    // Clicked again: deselected.
    pp::test::MouseMove(views[1], OnTrack(views[1]));
    pp::test::Click(views[1], OnTrack(views[1]));
    EXPECT_FALSE(p->IsLineSelected(views[1]->GetLineNumber()));
    EXPECT_EQ(Colour(views[1]), kSurveyLineNormalColor);
    EXPECT_TRUE(Enabled(603));
    EXPECT_TRUE(pp::test::GrabToPng(map, (kst::test::OutputDir() / "survey_map.png").string()));
    // The "Lines" button opens the process's line selection dialog.
    pp::test::ModalScript script;
    script.WhenTitle("Select/Deselect Survey Lines", [](CWindow* w) { w->Close(); });
    map->DoCommand(kLinesButtonId, nullptr);
    EXPECT_EQ(script.Ran(), 1);
}

TEST_F(MapTest, AZoomRebuildsTheMapOverTheAreaAndRestoringOverTheWholeSurvey) {
    const xWorldRect full = map->GetFullExtent();
    xPlot* before = map->GetMapGraph();
    ASSERT_NE(before, nullptr);
    // The middle quarter of the plot, in the sketch pad's co-ordinates.
    const CRect f = before->GetFrameRect();
    // A quarter is cut from each side, leaving half the width and half the height: a frame from 0
    // to 400 gives 100 to 300.
    const CRect region(f.left + f.Width() / 4, f.top + f.Height() / 4, f.right - f.Width() / 4,
                       f.bottom - f.Height() / 4);
    const xWorldRect chosen = before->ViewRectToWorld(region);
    map->Zoom(region);
    xPlot* zoomed = map->GetMapGraph();
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(Views().size(), 4u);
    // The chosen area fills the new map (one of its sides exactly) about
    // the same centre, at equal scales.
    const xWorldRect w = zoomed->GetWorldFrame();
    const float cx = (chosen.GetLeft() + chosen.GetRight()) / 2, cy = (chosen.GetTop() + chosen.GetBottom()) / 2;
    // The tolerance is a thousandth of the co-ordinate plus one unit, so a centre at 5000 may be
    // off by 6.
    EXPECT_NEAR((w.GetLeft() + w.GetRight()) / 2, cx, 1e-3 * std::fabs(cx) + 1);
    EXPECT_NEAR((w.GetTop() + w.GetBottom()) / 2, cy, 1e-3 * std::fabs(cy) + 1);
    // Half the frame would give about half the full width, but equal scales can widen one side
    // beyond the chosen area. The bound of two thirds leaves room for that.
    EXPECT_LT(std::fabs(w.GetRight() - w.GetLeft()), std::fabs(full.GetRight() - full.GetLeft()) / 1.5f);
    // Absolute values are compared because the two axes may run in opposite directions.
    EXPECT_NEAR(std::fabs(zoomed->GetXScale()), std::fabs(zoomed->GetYScale()), 0.02f * std::fabs(zoomed->GetXScale()));
    // Zooming must leave the full extent alone, as it is what the restored map is compared with
    // below.
    EXPECT_EQ(map->GetFullExtent().GetLeft(), full.GetLeft());
    // The zoom selection gets the new scales.
    EXPECT_FLOAT_EQ(map->GetSketchPad()->GetXScale(), std::fabs(zoomed->GetXScale()));
    // Restored: the whole survey again.
    map->RestoreZoom();
    const xWorldRect back = map->GetMapGraph()->GetWorldFrame();
    EXPECT_NEAR(back.GetLeft(), full.GetLeft(), 1e-3f * std::fabs(full.GetLeft()) + 1e-3f);
    EXPECT_NEAR(back.GetRight(), full.GetRight(), 1e-3f * std::fabs(full.GetRight()) + 1e-3f);
    EXPECT_NEAR(back.GetTop(), full.GetTop(), 1e-3f * std::fabs(full.GetTop()) + 1e-3f);
    EXPECT_EQ(Views().size(), 4u);
}

TEST_F(MapTest, TheAnomaliesMenuTagsEachShapeOfTheFamily) {
    constexpr long T = 7000;
    CMenuBar* bar = map->GetMenuBar();
    bar->AppendSubmenu(new CSubmenu("Picker", T));
    xAnmFamily& family = TheAnmFamily();
    // The family object is shared beyond this test, so its setting is kept here and put back at
    // the end.
    const std::int32_t old = family.GetFamily();
    family.SetFamily(xAnmFamily::kShapes);
    // The tag arithmetic below holds for five shapes only, hence the fatal check.
    ASSERT_EQ(family.GetNumberOfShapes(), 5);
    map->BuildAnomaliesMenu(T, 1);
    ASSERT_NE(bar->FindSubmenu(T + 2), nullptr);
    EXPECT_EQ(bar->FindSubmenu(T + 2)->GetTitle(), RWCString("Anomalies"));
    // Each shape takes three tags from T + 5 on, its submenu and two items, so five shapes end at
    // T + 5 + 15 - 1 = T + 19 and T + 20 must be free.
    for (long t = T + 2; t <= T + 19; ++t) EXPECT_TRUE(bar->HasItem(t)) << t;
    EXPECT_FALSE(bar->HasItem(T + 20));
    for (long k = 0; k < 5; ++k) {
        CSubmenu* shape = bar->FindSubmenu(T + 5 + 3 * k);
        ASSERT_NE(shape, nullptr) << k;
        EXPECT_EQ(shape->GetTitle(), AnomalyTypeName(family.ShapeCode(static_cast<std::int32_t>(k))));
        EXPECT_EQ(bar->FindItem(T + 6 + 3 * k)->GetTitle(), RWCString("On Active Lines"));
        EXPECT_EQ(bar->FindItem(T + 7 + 3 * k)->GetTitle(), RWCString("On Survey"));
    }
    family.SetFamily(old);
}
