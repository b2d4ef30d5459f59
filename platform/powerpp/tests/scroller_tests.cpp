// The scroller: subviews move by the change of the scrolling origin, the
// origin applied last is kept, the virtual frame grows to fit, and the
// scroll events step within the virtual frame.
#include "powerpp/powerpp.h"
#include "powerpp/scroller.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

using pp::test::AppFixture;

namespace {

struct ScrollerTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "scroll");
    ~ScrollerTest() override {
        win->Close();
        pp::test::Pump();
    }
};

TEST_F(ScrollerTest, SubviewsFollowTheOrigin) {
    auto* s = new CScroller(win, CRect(10, 10, 110, 60), 400, 0);
    EXPECT_EQ(s->GetVirtualFrame(), CRect(0, 0, 400, 50));
    auto* v = new CView(s, CRect(5, 5, 25, 15));
    EXPECT_EQ(s->GetAppliedOrigin(), nullptr);
    s->ScrollViews(CPoint(-30, 0));
    ASSERT_NE(s->GetAppliedOrigin(), nullptr);
    EXPECT_EQ(*s->GetAppliedOrigin(), CPoint(-30, 0));
    EXPECT_EQ(v->GetFrame(), CRect(-25, 5, -5, 15));
    s->ScrollViews(CPoint(-10, 0));
    EXPECT_EQ(v->GetFrame().left, -5);
}

TEST_F(ScrollerTest, StepsStayInsideTheVirtualFrame) {
    auto* s = new CScroller(win, CRect(0, 0, 100, 50), 400, 50);
    s->HScroll(SC_PAGE_DOWN, 0);
    EXPECT_EQ(s->GetScrollingOrigin().x, -30);
    s->HScroll(SC_LINE_UP, 0);
    EXPECT_EQ(s->GetScrollingOrigin().x, -27);
    s->HScroll(SC_THUMB, 1000);
    EXPECT_EQ(s->GetScrollingOrigin().x, -300);
    s->HScroll(SC_THUMBTRACK, 10);   // not tracking: nothing
    EXPECT_EQ(s->GetScrollingOrigin().x, -300);
    s->SetThumbTracking(TRUE);
    s->HScroll(SC_THUMBTRACK, 10);
    EXPECT_EQ(s->GetScrollingOrigin().x, -10);
    s->SetVirtualFrame(50, 50);   // smaller than the view: back to 0
    EXPECT_EQ(s->GetScrollingOrigin().x, 0);
    s->EnlargeToFit(CRect(0, 0, 500, 80));
    EXPECT_EQ(s->GetVirtualFrame(), CRect(0, 0, 500, 80));
}

TEST_F(ScrollerTest, ShrinkToFitHoldsJustTheSubviewsUnscrolled) {
    auto* s = new CScroller(win, CRect(0, 0, 100, 50), 400, 200);
    auto* v = new CView(s, CRect(5, 5, 160, 30));
    new CView(s, CRect(20, 10, 40, 45));
    s->ScrollViews(CPoint(-30, 0));
    s->ShrinkToFit();
    EXPECT_EQ(s->GetVirtualFrame(), CRect(0, 0, 160, 45));
    // Still wider than the view: the origin stays.
    EXPECT_EQ(s->GetScrollingOrigin(), CPoint(-30, 0));
    // Every view left of the scrolled view: (5, 5, 80, 30) unscrolled.
    v->Size(CRect(-25, 5, 50, 30));
    s->ScrollViews(CPoint(-90, 0));
    EXPECT_LT(v->GetFrame().right, 0);
    s->ShrinkToFit();
    EXPECT_EQ(s->GetVirtualFrame(), CRect(0, 0, 80, 45));
    EXPECT_EQ(s->GetScrollingOrigin(), CPoint(0, 0));
    EXPECT_EQ(v->GetFrame(), CRect(5, 5, 80, 30));
}

} // namespace
