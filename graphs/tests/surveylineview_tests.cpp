// The survey line view: layout with edge crossings, label placement, the
// hit test, selection through the model and the mouse.
#include "graphs/xPlot.h"
#include "graphs/xSurveyLineView.h"

#include "numeric/xWorldPoint.h"
#include "surveydata/xSurveyLine.h"

#include "SurveyFile.h"
#include "WindowTest.h"

#include <cmath>
#include <memory>
#include <vector>

using kst::fixture::Rows;

namespace {

// Nine records from (x0, y0) to (x1, y1): the line's track points are the
// records themselves (the last one twice).
Rows Straight(float x0, float y0, float x1, float y1, int n = 9) {
    Rows rows;
    for (int i = 0; i < n; ++i) {
        const float f = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0;
        rows.push_back(kst::test::SurveyRow(100.0f + static_cast<float>(i), x0 + (x1 - x0) * f, y0 + (y1 - y0) * f));
    }
    return rows;
}

// A plot whose world runs 0..1000 both ways over the rectangle
// (100, 100, 500, 500), recording the commands that reach it.
struct RecordingPlot : xPlot {
    using xPlot::xPlot;
    std::vector<std::pair<long, std::int32_t>> commands;
    BOOLEAN DoCommand(long c, void* data) override {
        if (c == kSurveyLineDoubleCmd || c == kSurveyLineCtrlDoubleCmd) {
            commands.emplace_back(c, data ? *static_cast<std::int32_t*>(data) : -1);
            return TRUE;
        }
        return xPlot::DoCommand(c, data);
    }
};

struct LineViewTest : kst::test::WindowTest {
    std::vector<std::unique_ptr<xSurveyLine>> lines;
    RecordingPlot* plot = nullptr;

    void Survey(const std::vector<kst::fixture::LineSpec>& specs) {
        kst::test::SurveyFile file(specs);
        for (const auto& s : specs) lines.push_back(std::make_unique<xSurveyLine>(*file.Line(s.number)));
        plot = new RecordingPlot(win, CRect(100, 100, 500, 500), xWorldRect(0, 1000, 1000, 0));
    }
    xSurveyLineView* View(int i) { return new xSurveyLineView(plot, lines[static_cast<size_t>(i)].get()); }
    // The window point of a world point, in whole pixels as the track's.
    CPoint W(float x, float y) const {
        const CPoint v = plot->WorldToView(xWorldPoint(x, y, 0));
        return CPoint(std::round(v.x), std::round(v.y));
    }
    // The view point of a world point, in the view's co-ordinates.
    static CPoint Local(const xSurveyLineView* v, const CPoint& window) { return window - v->GetGlobalOrigin(); }
    static float Width(const char* text) {
        CFont f("helvetica", XVT_FS_ITALIC, 8);
        return static_cast<float>(f.GetTextWidth(text));
    }
};

TEST_F(LineViewTest, ATrackLeavingThePlotGetsItsEdgeCrossingsAndAFrameAroundItsPoints) {
    // From (500, 500) to (1500, 1000): it leaves through the right edge.
    Survey({{123456, Straight(500, 500, 1500, 1000)}});
    auto* v = View(0);
    const std::vector<CPoint> pts = v->GetPoints();
    const CRect clip = plot->GetFrameRect();
    EXPECT_EQ(v->GetClipRect(), clip);   // the window's top-left is its origin
    // The crossing with the right edge, on the segment between its
    // neighbours, by that segment's own equation.
    const CPoint a = W(500, 500), b = W(1500, 1000);
    int crossings = 0;
    for (std::size_t i = 1; i + 1 < pts.size(); ++i)
        if (pts[i].x == clip.right) {
            ++crossings;
            const CPoint& p = pts[i - 1];
            const CPoint& q = pts[i + 1];
            const float t = (q.y - p.y) / (q.x - p.x);
            EXPECT_NEAR(pts[i].y, clip.right * t + (p.y - p.x * t), 1e-3);
            EXPECT_LT(p.x, clip.right);
            EXPECT_GT(q.x, clip.right);
        }
    EXPECT_EQ(crossings, 1);
    EXPECT_EQ(pts.size(), 10u + 1u);   // ten track points and the crossing
    EXPECT_EQ(pts.front(), a);
    EXPECT_EQ(pts.back(), b);
    // The frame: the bounding box grown by 15, in the plot's co-ordinates,
    // but to the left, where the long label lies.
    const CRect f = v->GetFrame();
    const CPoint o = plot->GetFrame().GetTopLeft();
    EXPECT_FLOAT_EQ(f.left, a.x - Width("123456") - 2 - o.x);
    EXPECT_FLOAT_EQ(f.top, b.y - 15 - o.y);
    EXPECT_FLOAT_EQ(f.right, b.x + 15 - o.x);
    EXPECT_FLOAT_EQ(f.bottom, a.y + 15 - o.y);
    CRect label = v->GetLabelRect();
    label.Translate(CPoint() - plot->GetGlobalOrigin());
    EXPECT_TRUE(f.ContainsClosed(label.GetTopLeft()) && f.ContainsClosed(CPoint(label.right, label.bottom)));
}

TEST_F(LineViewTest, LabelsFollowWhereTheLineMeetsThePlot) {
    Survey({
        {1, Straight(500, 500, 900, 500)},                  // starts inside, runs east
        {2, Straight(500, 500, 500, 100)},                  // starts inside, runs south
        {3, Straight(200, 300, 600, 300, 2)},               // two records, inside
        {4, Straight(-500, 500, 500, 500)},                 // starts outside west
    });
    const float w1 = Width("1"), w2 = Width("2"), w3 = Width("3"), w4 = Width("4");
    struct Case {
        int line;
        CPoint f;   // the labelled point
        float dx, dy, w;
    };
    const Case cases[] = {
        // Beyond the first point, away from the second (left of it).
        {0, W(500, 500), -w1 - 2, 4, w1},
        // Away from the second point, which lies below it: above.
        {1, W(500, 500), -w2 / 2, -2, w2},
        // Two points: centred just above the first.
        {2, W(200, 300), -w3 / 2, -2, w3},
        // At the crossing of the left edge, inside the list: centred above.
        {3, CPoint(plot->GetFrameRect().left, W(0, 500).y), -w4 / 2, -2, w4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto* v = View(c.line);
        const CRect r = v->GetLabelRect();
        EXPECT_NEAR(r.left, c.f.x + c.dx, 1e-3);
        EXPECT_NEAR(r.bottom, c.f.y + c.dy, 1e-3);
        EXPECT_NEAR(r.top, r.bottom - 8, 1e-3);
        EXPECT_NEAR(r.right, r.left + c.w + 5, 1e-3);
    }
}

TEST_F(LineViewTest, ALineOutsideThePlotKeepsItsLabelAndDrawsNothingInside) {
    Survey({{5, Straight(200, 200, 800, 800)}});
    auto* v = View(0);
    const CRect inside = v->GetLabelRect();
    // Moved right out of the plot (world 2000..2600): the label stays.
    plot->SetWorldFrame(xWorldRect(-3000, 1000, -2000, 0));
    v->DoCommand(kSurveyLineRelayoutCmd, plot);
    for (const CPoint& p : v->GetPoints()) EXPECT_FALSE(plot->GetFrameRect().ContainsClosed(p));
    const CRect kept = v->GetLabelRect();
    EXPECT_NEAR(kept.left, inside.left, 1e-3);
    EXPECT_NEAR(kept.bottom, inside.bottom, 1e-3);
    pp::test::DrawRecord rec(v);
    for (const auto& op : rec.Redraw())
        if (op.kind == xvt::test::DrawOp::Polyline) {
            ASSERT_TRUE(op.clipped);
            EXPECT_TRUE(op.clip.left >= 100 && op.clip.right <= 500);
        }
}

TEST_F(LineViewTest, TheHitTestTakesTheLabelAndSevenUnitsAroundEachSegment) {
    Survey({{6, Straight(200, 300, 800, 700)}});
    auto* v = View(0);
    const CPoint a = W(200, 300), b = W(800, 700);
    const CPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    // Normal distance from the line for a vertical offset d: d·cos θ.
    const float cosT = std::fabs(b.x - a.x) / std::hypot(b.x - a.x, b.y - a.y);
    EXPECT_TRUE(v->IsNearLine(mid));
    EXPECT_TRUE(v->IsNearLine(mid + CPoint(0, 6.9f / cosT)));
    EXPECT_FALSE(v->IsNearLine(mid + CPoint(0, 7.2f / cosT)));
    EXPECT_TRUE(v->IsNearLine(v->GetLabelRect().GetTopLeft() + CPoint(1, 1)));
    // Beyond the segment's bounding box, even on its line.
    EXPECT_FALSE(v->IsNearLine(a + CPoint(-(b.x - a.x) / 10, -(b.y - a.y) / 10)));
}

TEST_F(LineViewTest, HoverWithShiftOrCtrlSetsTheLineAndTheClickToggles) {
    Survey({{8, Straight(200, 500, 800, 500)}});
    auto* v = View(0);
    xSurveyLine* line = lines[0].get();
    const CPoint on = Local(v, W(500, 500));
    const CPoint off = Local(v, W(500, 500) + CPoint(0, 12));
    auto colour = [&] {
        pp::test::DrawRecord rec(v);
        for (const auto& op : rec.Redraw())
            if (op.kind == xvt::test::DrawOp::Polyline) return op.pen.color;
        return COLOR(0);
    };
    EXPECT_EQ(colour(), kSurveyLineNormalColor);
    // Over the line with Shift: the line is selected, the view blue, the
    // pointer trapped; leaving releases it.
    pp::test::MouseMove(v, on, true, false);
    EXPECT_TRUE(line->IsSelected());
    EXPECT_EQ(v->IsSelected(), 1);
    EXPECT_EQ(colour(), kSurveyLineSelectedColor);
    EXPECT_EQ(win->GetTrappingView(), v);
    EXPECT_EQ(xvt_win_get_cursor(win->GetXVTWindow()), CURSOR_HOT);
    pp::test::MouseMove(v, off);
    EXPECT_EQ(win->GetTrappingView(), nullptr);
    EXPECT_EQ(v->IsHovering(), 0);
    EXPECT_EQ(xvt_win_get_cursor(win->GetXVTWindow()), CURSOR_ARROW);
    // With Ctrl: deselected.
    pp::test::MouseMove(v, on, false, true);
    EXPECT_FALSE(line->IsSelected());
    EXPECT_EQ(colour(), kSurveyLineNormalColor);
    pp::test::MouseMove(v, off);
    // A click selects, a second one deselects; the model's answer recolours.
    for (bool expected : {true, false}) {
        pp::test::MouseMove(v, on);
        pp::test::MouseDown(v, on);
        pp::test::MouseUp(v, on);
        EXPECT_EQ(line->IsSelected() != 0, expected);
        EXPECT_EQ(colour(), expected ? kSurveyLineSelectedColor : kSurveyLineNormalColor);
        EXPECT_EQ(win->GetTrappingView(), nullptr);
    }
    // The line's own change reaches the view.
    line->SetState(1);
    EXPECT_EQ(v->IsSelected(), 1);
}

TEST_F(LineViewTest, ADoubleClickDeselectsAndSendsTheLineNumberToThePlot) {
    Survey({{42, Straight(200, 500, 800, 500)}});
    auto* v = View(0);
    lines[0]->SetState(1);
    const CPoint on = Local(v, W(500, 500));
    pp::test::MouseMove(v, on);
    pp::test::MouseDouble(v, on);
    pp::test::MouseUp(v, on);
    pp::test::MouseMove(v, on);
    pp::test::MouseDouble(v, on, 0, false, true);
    pp::test::MouseUp(v, on);
    ASSERT_EQ(plot->commands.size(), 2u);
    EXPECT_EQ(plot->commands[0], std::make_pair(kSurveyLineDoubleCmd, std::int32_t{42}));
    EXPECT_EQ(plot->commands[1], std::make_pair(kSurveyLineCtrlDoubleCmd, std::int32_t{42}));
}

TEST_F(LineViewTest, AViewOutlivingItsLineIgnoresTheMouse) {
    Survey({{9, Straight(200, 500, 800, 500)}});
    auto* v = View(0);
    const CPoint on = Local(v, W(500, 500));
    lines.clear();
    pp::test::MouseMove(v, on);
    pp::test::MouseDown(v, on);
    pp::test::MouseUp(v, on);
    v->DoCommand(kSurveyLineRelayoutCmd, plot);
    EXPECT_TRUE(v->GetPoints().empty());
}

} // namespace
