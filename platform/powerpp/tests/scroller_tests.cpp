// The scroller: subviews move by the change of the scrolling origin, the
// origin applied last is kept, the virtual frame grows to fit, and the
// scroll events step within the virtual frame.
#include "powerpp/powerpp.h"
#include "powerpp/printmgr.h"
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

// The print manager draws each queued page once, through its view's
// DoPrintDraw on a window of the job sized to the page, and gives every view
// back to its enclosure and frame; an empty queue or an invalid record
// starts no job, and a page that fails to open fails the job.
TEST_F(ScrollerTest, ThePrintManagerDrawsEachQueuedPageOnceAndGivesTheViewsBack) {
    struct Pages : CScroller {
        using CScroller::CScroller;
        void DoPrintDraw(const CRect& page) override {
            drawn.push_back(page);
            windows.push_back(GetXVTWindow());
            frames.push_back(GetFrame());
        }
        std::vector<CRect> drawn;
        std::vector<WINDOW> windows;
        std::vector<CRect> frames;
    };
    auto* a = new Pages(win, CRect(10, 10, 110, 60), 400, 400);
    auto* b = new Pages(win, CRect(120, 10, 220, 60), 400, 400);
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 300, 400, 96);

    CPrintMgr mgr;
    EXPECT_FALSE(mgr.Print(rcd, "Kestrane-Empty"));
    EXPECT_FALSE(mgr.Failed());
    mgr.Insert(a, CRect(0, 0, 300, 400), 0);
    EXPECT_FALSE(mgr.Print(nullptr, "Kestrane-None"));
    EXPECT_TRUE(mgr.GetQueue().empty());   // the queue is spent either way
    EXPECT_TRUE(a->drawn.empty());

    mgr.Insert(a, CRect(0, 0, 300, 400), 0);
    mgr.Insert(b, CRect(0, 400, 300, 800), 1);
    mgr.Insert(a, CRect(0, 800, 300, 1200), 2);
    EXPECT_TRUE(mgr.Print(rcd, "Kestrane-Pages"));
    EXPECT_FALSE(mgr.Failed());
    EXPECT_EQ(xvt_print_get_page_count(rcd), 3);
    EXPECT_EQ(a->drawn, (std::vector<CRect>{CRect(0, 0, 300, 400), CRect(0, 800, 300, 1200)}));
    EXPECT_EQ(b->drawn, (std::vector<CRect>{CRect(0, 400, 300, 800)}));
    // Drawn on the job's window, at the page's size, not on their own.
    EXPECT_NE(a->windows[0], win->GetXVTWindow());
    EXPECT_EQ(a->frames[0], CRect(0, 0, 300, 400));
    EXPECT_EQ(a->GetEnclosure(), win);
    EXPECT_EQ(b->GetEnclosure(), win);
    EXPECT_EQ(a->GetFrame(), CRect(10, 10, 110, 60));
    EXPECT_EQ(b->GetFrame(), CRect(120, 10, 220, 60));

    // The second page does not open: the job stops there and failed.
    xvt::test::FailPrintPageAfter(1);
    mgr.Insert(a, CRect(0, 0, 300, 400), 0);
    mgr.Insert(b, CRect(0, 400, 300, 800), 1);
    EXPECT_FALSE(mgr.Print(rcd, "Kestrane-Broken"));
    xvt::test::FailPrintPageAfter(-1);
    EXPECT_TRUE(mgr.Failed());
    EXPECT_EQ(b->drawn.size(), 1u);
    EXPECT_EQ(b->GetEnclosure(), win);
    xvt_print_destroy(rcd);
}
