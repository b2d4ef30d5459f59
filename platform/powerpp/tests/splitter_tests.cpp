// The splitters: equal panes between bars, bars dragged between their
// neighbours, views in panes following them, the two-pane form.
#include "powerpp/powerpp.h"
#include "powerpp/splitter.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

using pp::test::AppFixture;

namespace {

struct SplitterTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "split");
    ~SplitterTest() override {
        win->Close();
        pp::test::Pump();
    }
};

TEST_F(SplitterTest, FixedSplittersCutEqualPanesAlongTheirDirection) {
    // 3 panes over 302 pixels with 2-pixel sashes: 99 each.
    auto* v = new CVerticalFixedSplitter(win, CRect(0, 0, 200, 302), 3, 2, 5151);
    EXPECT_TRUE(PPCanCast<CFixedSplitter>(v));
    ASSERT_EQ(v->GetNumPanes(), 3);
    EXPECT_EQ(v->GetPaneCreationSize(0), CRect(0, 0, 200, 99));
    EXPECT_EQ(v->GetPaneCreationSize(1), CRect(0, 101, 200, 200));
    EXPECT_EQ(v->GetPaneCreationSize(2), CRect(0, 202, 200, 302));
    EXPECT_EQ(v->GetPaneCreationSize(3), CRect());
    auto* h = new CHorizontalFixedSplitter(win, CRect(0, 0, 202, 50), 2, 2, 5151);
    EXPECT_EQ(h->GetPaneCreationSize(1), CRect(102, 0, 202, 50));
    // One pane: the whole frame, no bar.
    auto* one = new CVerticalFixedSplitter(win, CRect(0, 0, 80, 60), 1, 2, 5151);
    EXPECT_EQ(one->GetPaneCreationSize(0), CRect(0, 0, 80, 60));
    EXPECT_EQ(one->GetPane(-1), nullptr);
}

TEST_F(SplitterTest, ABarDraggedStaysBetweenItsNeighboursAndPaneViewsFollow) {
    auto* s = new CVerticalFixedSplitter(win, CRect(0, 0, 200, 302), 3, 2, 5151);
    // A view put into pane 1 with an inset of 3 keeps the inset.
    CRect r = s->GetPaneCreationSize(1);
    r.Inflate(-3);
    auto* view = new CView(s, r);
    s->IFixedPane(1, view);
    EXPECT_EQ(view->GetEnclosure(), s->GetPane(1));
    EXPECT_EQ(view->GetFrame(), CRect(3, 3, 197, 96));
    // Drag the first bar from 99 down to 150.
    pp::test::MouseDown(s, CPoint(100, 100));
    pp::test::MouseMove(s, CPoint(100, 151));
    pp::test::MouseUp(s, CPoint(100, 151));
    EXPECT_EQ(s->GetBarPosition(0), 150);
    EXPECT_EQ(view->GetFrame(), CRect(3, 3, 197, 45));
    // Beyond the second bar it stops one bar's width before it.
    s->SetBarPosition(0, 400);
    EXPECT_EQ(s->GetBarPosition(0), s->GetBarPosition(1) - 2);
    EXPECT_EQ(s->GetPaneCreationSize(1).Height(), 0);
    // Resizing keeps every bar's share.
    s->SetBarPosition(0, 99);
    s->Size(CRect(0, 0, 200, 604));
    EXPECT_EQ(s->GetBarPosition(0), 198);
    EXPECT_EQ(s->GetBarPosition(1), 400);
}

TEST_F(SplitterTest, TheTwoPaneSplitterFillsAPaneWithOneView) {
    auto* s = new CSplitter(win, CRect(0, 0, 300, 100), 2, 5151, 120);
    EXPECT_TRUE(s->IsSideBySide());
    EXPECT_EQ(s->GetSplit(), 120);
    auto* a = new CView(s->GetPane(0), CRect(0, 0, 10, 10));
    s->SetPaneView(0, a);
    EXPECT_EQ(a->GetFrame(), CRect(0, 0, 120, 100));
    auto* b = new CView(s->GetPane(0), CRect(0, 0, 10, 10));
    s->SetPaneView(0, b);   // a goes
    EXPECT_EQ(s->GetPaneView(0), b);
    EXPECT_EQ(s->GetPane(0)->GetSubviews().size(), 1u);
    s->SetSplit(200);
    EXPECT_EQ(b->GetFrame(), CRect(0, 0, 200, 100));
    EXPECT_EQ(s->GetPane(1)->GetFrame(), CRect(204, 0, 300, 100));
}

} // namespace
