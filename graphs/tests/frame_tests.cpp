/*
 * Checks how graph frames turn world values into view positions and back, on linear and
 * asinh-based log scales, and how axes derive their values, labels and tick polyline from a frame.
 * Most tests build frames without a window, since conversions and layout need none; the label test
 * opens a real one because it draws. An axis is given its range and tick settings first, then
 * SetAnnotation fixes the values, and Arrange builds the polyline and labels from them. Log scales
 * have to accept zero and negative values, which is why many ranges here cross zero.
 */
#include "graphs/xAxis.h"
#include "graphs/xGraphFrame.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_seam.h"

#include "testsupport.h"

#include <cmath>

namespace {

// AsinhLog10 against the textbook asinh: log10(v + sqrt(v² + 1)) =
// asinh(v) / ln 10; the inverse is exact, also through 0 and below.
TEST(GraphFrameTest, AsinhLog10AndItsInverse) {
    for (float v : {-1000.f, -2.5f, -0.01f, 0.f, 0.3f, 1.f, 17.f, 12345.f}) {
        double want = std::asinh(double(v)) / std::log(10.0);
        // The tolerance grows with the result, so it is absolute near 0 and relative for large
        // values, where float precision is the limit.
        EXPECT_NEAR(AsinhLog10(v), want, 1e-6 * (1 + std::fabs(want))) << v;
        EXPECT_NEAR(AsinhLog10Inverse(AsinhLog10(v)), v, 1e-4 * (1 + std::fabs(v))) << v;
    }
    EXPECT_EQ(AsinhLog10Inverse(0.f), 0.f);
    // For a large negative v the root cancels v completely; -20 stands in for the logarithm of 0,
    // which would be minus infinity.
    EXPECT_EQ(AsinhLog10(-1e30f), -20.f);   // the sum underflows to 0
}

struct Range {
    float start, end, multiplier;
};

TEST(GraphFrameTest, XLogMultipliers) {
    xGraphFrame f(nullptr, CRect(0, 0, 402, 302));
    for (Range r : {Range{0, 1000, 100}, Range{5, 1000, 100}, Range{0.05f, 2, 1000}, Range{300, 3000, 1},
                    Range{-7, 7, 100}}) {
        f.SetXRange(r.start, r.end);
        // The expected values fit 100 * 10^(-e), where e is the truncated log10 of the smaller
        // end's magnitude, or 0 when that end is 0. For 300..3000, e = 2 gives 1; for 0.05..2,
        // log10(0.05) = -1.3 truncates to -1 and gives 1000.
        EXPECT_FLOAT_EQ(f.GetXLogMultiplier(), r.multiplier) << r.start << ".." << r.end;
    }
    // Y: 10^(−e/2)·K, then scaled by 10^(e2 + 2) when the span's decade is small.
    f.SetYRange(1000, 0);
    EXPECT_FLOAT_EQ(f.GetYLogMultiplier(), 100);
    f.SetYRange(50, 5);   // d = 5, e = 0: m = 1; e2 = trunc(log10 45) = 1 → m·10^3
    EXPECT_FLOAT_EQ(f.GetYLogMultiplier(), 1000);
}

TEST(GraphFrameTest, LinearConversionsAndEdges) {
    xGraphFrame f(nullptr, CRect(10, 20, 412, 322));
    EXPECT_EQ(f.GetWStartX(), 12345678.f);   // unset
    f.SetXRange(0, 100);
    f.SetYRange(50, -50);
    // The plot lies one pixel inside the frame on each side, so 402 pixels of width leave 400 for
    // 100 units, 4 per unit. World 0 falls at 10 + 1 and world 100 at 11 + 400.
    EXPECT_FLOAT_EQ(f.WorldToViewX(0), 11);
    EXPECT_FLOAT_EQ(f.WorldToViewX(100), 411);
    EXPECT_FLOAT_EQ(f.WorldToViewY(50), 21);
    EXPECT_FLOAT_EQ(f.WorldToViewY(-50), 321);
    // World Y grows upwards and view Y downwards, so the rectangle's edges change order on the
    // way; the result must still have top above bottom.
    CRect v = f.WorldRectToView(xWorldRect(10, -40, 90, 40));
    EXPECT_LE(v.top, v.bottom);
    EXPECT_LE(v.left, v.right);
    // ViewToWorld takes local co-ordinates of the frame.
    EXPECT_NEAR(f.ViewToWorldX(200), 50, 1e-4);
    // 300 pixels cover 100 units, 3 per unit counted down from the start value: 50 - 150 / 3 = 0.
    EXPECT_NEAR(f.ViewToWorldY(150), 0, 1e-4);
    EXPECT_EQ(f.GetXLow(), 0);
    // Low and high go by value, not by position: Y starts at 50 and ends at -50, yet the high
    // value is the start.
    EXPECT_EQ(f.GetYHigh(), 50);
}

// Equal ends: scale 0; every X maps to plot left + 1, and reading a
// position back gives the one value instead of dividing by zero.
TEST(GraphFrameTest, ZeroSpanReadsBackItsValue) {
    xGraphFrame f(nullptr, CRect(0, 0, 202, 102));
    f.SetXRange(7, 7);
    f.SetYRange(3, 3);
    EXPECT_EQ(f.GetXScale(), 0);
    EXPECT_FLOAT_EQ(f.WorldToViewX(123), 1);
    EXPECT_FLOAT_EQ(f.ViewToWorldX(50), 7);
    EXPECT_FLOAT_EQ(f.ViewToWorldY(50), 3);
    // The log scale has its own inverse, so the zero span has to be caught there as well.
    f.SetXScaleType(kLogScale);
    EXPECT_FLOAT_EQ(f.ViewToWorldX(50), 7);
    EXPECT_TRUE(std::isfinite(f.ViewToWorld(CPoint(3, 4)).GetX()));
}

// On log axes positions read back to the world values that made them,
// zero and negative values included.
TEST(GraphFrameTest, LogAxesRoundTripThroughZeroAndNegatives) {
    xGraphFrame f(nullptr, CRect(0, 0, 1002, 602));
    f.SetXRange(-100, 1000);
    f.SetYRange(50, -5);
    f.SetXScaleType(kLogScale);
    f.SetYScaleType(kLogScale);
    for (float x : {-100.f, -3.f, 0.f, 0.5f, 10.f, 999.f}) {
        float v = f.WorldToPlotX(x);
        // WorldToPlotX and ViewToWorldX share one origin, so the position goes back in without an
        // offset.
        EXPECT_NEAR(f.ViewToWorldX(v), x, 1e-3f * (1 + std::fabs(x))) << x;
    }
    for (float y : {-5.f, -0.25f, 0.f, 2.f, 50.f}) {
        float v = f.WorldToPlotY(y);
        EXPECT_NEAR(f.ViewToWorldY(v), y, 1e-3f * (1 + std::fabs(y))) << y;
    }
}

TEST(GraphFrameTest, ScaleTypesFollowAndNestedFramesResize) {
    xGraphFrame parent(nullptr, CRect(0, 0, 300, 200));
    parent.SetWorldFrame(xWorldRect(0, 10, 100, 0));
    auto* child = new xGraphFrame(&parent, xWorldRect(0, 0, 0, 0));
    auto* loner = new xGraphFrame(&parent, xWorldRect(0, 0, 0, 0));
    // A change of scale type on the parent passes only to children that follow it; the "All"
    // variant reaches this one too.
    loner->SetFollowParentScale(0);
    EXPECT_EQ(child->GetWStartX(), 0);
    EXPECT_EQ(child->GetWEndY(), 0);
    parent.SetXScaleType(kLogScale);
    EXPECT_EQ(child->GetXScaleType(), kLogScale);
    EXPECT_EQ(loner->GetXScaleType(), kLinearScale);
    parent.SetXScaleTypeAll(kLogScale);
    EXPECT_EQ(loner->GetXScaleType(), kLogScale);
    parent.ResizeAll(CRect(0, 0, 500, 400));
    EXPECT_EQ(child->GetFrame(), CRect(0, 0, 500, 400));
    // The cast to CView first makes the check depend on the object's run-time class, not on the
    // pointer's type.
    EXPECT_TRUE(PPCanCast<xGraphFrame>(static_cast<CView*>(child)));
}

TEST(GraphFrameTest, TitleFittedAndCentred) {
    xGraphFrame f(nullptr, CRect(0, 0, 300, 100));
    f.SetTitleAndFit("Decays");
    const CRect t = f.GetTitleText()->GetFrame();
    EXPECT_EQ(std::string(f.GetTitleText()->GetText().data()), "Decays");
    EXPECT_NEAR(t.left + t.Width() / 2, 150, 0.5);
    // A width above 20 shows that the box was fitted to the text; centring alone would also hold
    // for an empty box.
    EXPECT_GT(t.Width(), 20);
}

TEST(GraphFrameTest, ResizeKeepsMarginsAndRescales) {
    xGraphFrame f(nullptr, CRect(0, 0, 200, 100));
    f.SetPlotRect(CRect(20, 10, 180, 90));
    f.SetXRange(0, 10);
    f.ResizeFrame(CRect(0, 0, 400, 300));
    // The margins are kept in pixels: 200 - 180 = 20 at the right and 100 - 90 = 10 at the bottom
    // give 400 - 20 and 300 - 10.
    EXPECT_EQ(f.GetFrameRect(), CRect(20, 10, 380, 290));
    // The plot is now 360 wide, and the one-pixel inset on both sides leaves 358 for 10 units.
    EXPECT_FLOAT_EQ(f.GetXScale(), (360.f - 2) / 10);
}

// --- axes -----------------------------------------------------------------------

struct AxisTest : testing::Test {
    xGraphFrame parent{nullptr, CRect(0, 0, 600, 400)};
    AxisTest() { parent.SetWorldFrame(xWorldRect(0, 100, 1000, 0)); }
    // The axis line spans the parent's whole world width whatever lo and hi are; these two set
    // only the range to annotate. The axis is left to its parent, so callers do not delete it.
    xAxis* Horizontal(float lo, float hi) {
        auto* a = new xAxis(&parent, xWorldPoint(0, 0, 0), xWorldPoint(1000, 0, 0));
        a->SetStartValue(lo);
        a->SetEndValue(hi);
        return a;
    }
    static std::vector<float> Values(const FloatArray& a) {
        std::vector<float> v;
        // A FloatArray carries its own index bounds, both inclusive, so the loop runs from
        // GetFirst to GetLast and not from 0 to a length.
        for (int i = a.GetFirst(); i <= a.GetLast(); ++i) v.push_back(a[i]);
        return v;
    }
};

TEST_F(AxisTest, LinearAnnotationWithInterval) {
    xAxis* a = Horizontal(0, 10);
    a->SetInterval(2);
    a->SetAnnotation(nullptr);
    // With no list given, the axis works out the values itself. The end value is added after the
    // steps, so it appears twice when the interval divides the range exactly.
    EXPECT_EQ(Values(a->GetLinearValues()), (std::vector<float>{0, 2, 4, 6, 8, 10, 10}));
}

TEST_F(AxisTest, LogAnnotationDecades) {
    struct Case {
        float lo, hi;
        std::vector<float> want;
    };
    for (const Case& c : {Case{1, 1000, {1, 10, 100, 1000}}, Case{10, 1000, {100, 1000}},
                          Case{-100, 1000, {-100, 1000}}}) {
        xAxis* a = Horizontal(c.lo, c.hi);
        a->SetAnnotation(nullptr);
        EXPECT_EQ(Values(a->GetLogValues()), c.want) << c.lo << ".." << c.hi;
    }
    // −100..100 gives one value: the list stays as it was.
    xAxis* a = Horizontal(-100, 100);
    a->SetAnnotation(nullptr);
    EXPECT_EQ(Values(a->GetLogValues()), (std::vector<float>{1, 2}));
}

TEST_F(AxisTest, EqualEndsShowTheirOneValue) {
    xAxis* a = Horizontal(5, 5);
    a->ShowTicks(1);
    a->SetTickLength(5);
    a->SetAnnotation(nullptr);
    // With a span of 0 there is no step to advance by, so the start is listed once and Arrange
    // makes a single label.
    EXPECT_EQ(Values(a->GetLinearValues()), (std::vector<float>{5}));
    a->Arrange(3);
    EXPECT_EQ(a->GetLabels().size(), 1u);
}

TEST_F(AxisTest, FormatsFromTheEndPoints) {
    struct Case {
        float a, b;
        const char* want;
    };
    for (Case c : {Case{0, 100, "%7.1f"}, Case{-5, 5, "%6.2f"}, Case{0, 1e9f, "%g"}}) {
        // The world range is set before the axis is built, so that the axis end points coincide
        // with the frame's edges in each case.
        parent.SetWorldFrame(xWorldRect(c.a, 100, c.b, 0));
        xAxis a(&parent, xWorldPoint(c.a, 0, 0), xWorldPoint(c.b, 0, 0));
        EXPECT_EQ(std::string(a.BuildFormat().data()), c.want) << c.a << ".." << c.b;
        // The axis is a local variable while the parent serves the next case too, so it is taken
        // out before its scope ends and leaves no dangling subview.
        parent.RemoveSubview(&a);
    }
}

TEST_F(AxisTest, PolylineHasAnExcursionPerTick) {
    xAxis* a = Horizontal(0, 1000);
    a->ShowTicks(1);
    a->SetTickLength(5);
    a->SetTickSide(kTicksUp);
    a->SetMinorTicks(1);
    // Bounds 0 and 2 give three elements.
    FloatArray values(0, 2);
    values[0] = 0;
    values[1] = 500;
    values[2] = 1000;
    a->SetAnnotation(&values);
    a->Arrange(3);
    const auto& p = a->GetPolyline();
    // Three major ticks take 3 points each (foot, tip, foot), the two gaps between them hold one
    // minor tick of 3 points each, and the two ends of the line add 2: 9 + 6 + 2 = 17. Hence p[0]
    // is the start, p[1] to p[3] the first major tick and p[4] to p[6] the minor one.
    ASSERT_EQ(p.size(), static_cast<size_t>(3 * 3 + 3 * 1 * 2 + 2));
    EXPECT_EQ(p[1].h, parent.WorldToNative(xWorldPoint(0, 0, 0)).h);
    EXPECT_EQ(p[2].v, p[1].v - 10);   // a major tick: twice the length, up
    EXPECT_EQ(p[5].v, p[4].v - 5);    // the minor tick between
    EXPECT_EQ(a->GetLabels().size(), 3u);
}

// Labels beyond the ticks the polyline holds are not drawn (they would be
// read past its end).
TEST_F(AxisTest, LabelAxisDrawsNoMoreStringsThanTicks) {
    pp::test::AppFixture fx;
    auto* doc = new CDocument(fx.app());
    auto* win = new CWindow(doc, CRect(20, 20, 720, 520), "axis");
    auto* frame = new xGraphFrame(win, CRect(0, 0, 600, 400));
    frame->SetWorldFrame(xWorldRect(0, 100, 1000, 0));
    auto* a = new xGrAxis(frame, xWorldPoint(0, 0, 0), xWorldPoint(1000, 0, 0));
    a->SetStartValue(0);
    a->SetEndValue(1000);
    a->ShowTicks(1);
    a->SetTickLength(4);
    a->SetMinorTicks(0);
    FloatArray values(0, 2);
    values[0] = 0;
    values[1] = 500;
    values[2] = 1000;
    // Earlier messages are cleared so that the check below can only be met by this call.
    xvt::seam::ClearPosted();
    // Five strings for three values: the mismatch is reported, but the list is still used as far
    // as the ticks go.
    a->SetLabelStringList(values, {"a", "b", "c", "d", "e"});
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "xGrAxis Error: Wrong SetLabelStringList parameters"));
    a->Arrange(3);
    pp::test::DrawRecord rec(a);
    rec.Redraw();
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"a", "b", "c"}));
    win->Close();
    pp::test::Pump();
}

TEST_F(AxisTest, ThinAxisFrameAndHitDistance) {
    CRect r = FrameFromEndPoints(CPoint(10, 50), CPoint(200, 50));
    // A level line has no height of its own, so the frame is widened to 5 pixels.
    EXPECT_EQ(r.Height(), 5);
    xAxis* a = Horizontal(0, 1000);
    a->Arrange(3);
    PNT s = a->GetPolyline().front();
    // The point lies 40 pixels along the line and 3 below it, so only the perpendicular 3 counts.
    EXPECT_NEAR(a->HitDistance(CPoint(s.h + 40, s.v + 3)), 3, 1e-4);
}

} // namespace
