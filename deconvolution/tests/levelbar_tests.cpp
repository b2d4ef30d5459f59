// The level bar: its range rules and what it draws when the value moves.
#include "deconvolution/xLevelBar.h"

#include "powerpp/testkit.h"
#include "powerpp/window.h"

#include <gtest/gtest.h>

using xvt::test::DrawOp;

namespace {

struct Bar {
    pp::test::AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 320, 220), "bar");
    xLevelBar* bar = new xLevelBar(win, CRect(0, 0, 200, 60));
    ~Bar() {
        win->Close();
        pp::test::Pump();
    }
};

} // namespace

TEST(LevelBar, RangesClampAndFillFromTheBase) {
    Bar b;
    xLevelBar& l = *b.bar;
    l.SetOrientation(2);
    EXPECT_EQ(l.GetBarRect(), CRect(20, 30, 180, 48));
    const float five = 5;
    l.SetRange(five, five);
    EXPECT_EQ(l.GetMinimum(), 4.0f);
    EXPECT_EQ(l.GetMaximum(), 6.0f);
    const float lo = 0, hi = 100;
    l.SetRange(lo, hi);
    EXPECT_EQ(l.GetValue(), 0.0f);

    pp::test::DrawRecord rec(&l);
    l.SetValue(50);   // raised: the fill colour from the left end to the middle
    auto rects = rec.OfKind(DrawOp::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].brush.color, COLOR_GREEN);
    EXPECT_EQ(rects[0].rect.left, 20);
    EXPECT_EQ(rects[0].rect.right, 100);
    rec.Clear();
    l.SetValue(25);   // lowered: only the part right of the new level is cleared
    rects = rec.OfKind(DrawOp::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].brush.color, COLOR_LTGRAY);
    EXPECT_EQ(rects[0].rect.left, 60);
    EXPECT_EQ(rects[0].rect.right, 180);
    l.SetValue(500);   // beyond the maximum: drawn at it
    EXPECT_EQ(l.GetValue(), 100.0f);
    l.SetValue(-3);
    EXPECT_EQ(l.GetValue(), 0.0f);

    // An inverted range is kept as given.
    const float a = 10, z = 0;
    l.SetRange(a, z);
    EXPECT_EQ(l.GetMinimum(), 10.0f);
    EXPECT_EQ(l.GetMaximum(), 0.0f);
}

TEST(LevelBar, TheMaximumLabelStaysInsideTheView) {
    Bar b;
    xLevelBar& l = *b.bar;
    l.SetOrientation(2);
    l.SetTitle("Peak(%)");
    pp::test::DrawRecord rec(&l);
    const float lo = 0, hi = 99999;
    l.SetRange(lo, hi);
    const auto texts = rec.OfKind(DrawOp::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "99999.0");
    const long width = CFont("helvetica", 0, 6).GetTextWidth("99999.0");
    EXPECT_LE(texts[1].pts[0].h + width, 200 - 3);
    // The whole view: background, title, labels and the bar.
    rec.Clear();
    const auto& all = rec.Redraw();
    EXPECT_FALSE(all.empty());
    bool title = false;
    for (const auto& t : rec.Texts()) title = title || t == "Peak(%)";
    EXPECT_TRUE(title);
}
