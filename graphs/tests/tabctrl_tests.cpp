// The tab control: numbering and selection, header sizes, scroll arrows,
// and pages that print.
#include "graphs/xTabCtrl.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xButton.h"
#include "xvt/xvt_print.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using pp::test::AppFixture;

namespace {

// Stands in for the owner of the control. DoCommand returns TRUE for each command it gets, so
// commands that climb up from the control end here.
class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void* data) override {
        // The data pointer is read as a page for this one command; the test must come before the
        // cast.
        if (c == kTabHeaderCmd) tabs.push_back(static_cast<xTabPage*>(data));
        return TRUE;
    }
    std::vector<xTabPage*> tabs;
};

// Members are built in the order they are declared: the application first, then the document that
// needs it, the window on that document and the panel inside the window. Moving a line here
// changes that order.
struct TabTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "tabs");
    Panel* panel = new Panel(win, CRect(0, 0, 400, 300));
    // This body runs before fx is destroyed, so the window closes and its pending events are
    // handled while the application still exists.
    ~TabTest() override {
        win->Close();
        pp::test::Pump();
    }
    // Expected sizes are measured at run time, so the tests do not depend on the pixel sizes of
    // one platform's font. Family, style and size must match what the headers use.
    int LineHeight() const { return CFont("helvetica", XVT_FS_NONE, 8).GetLineHeight(); }
    int Width(const char* t) const { return CFont("helvetica", XVT_FS_NONE, 8).GetTextWidth(t); }
};

} // namespace

TEST_F(TabTest, TabsAreNumberedAndOneIsSelected) {
    auto* c = new xTabCtrl(panel, CRect(10, 10, 390, 290));
    xTabPage* a = c->AddTab("Description");
    xTabPage* b = c->AddTab("Plot");
    xTabPage* d = c->AddTab("Plot(TzRz)");
    c->ArrangeTabs();
    EXPECT_EQ(a->GetIndex(), 1);
    EXPECT_EQ(d->GetIndex(), 3);
    // Numbers start at 1, so 0 names no tab and gives null.
    EXPECT_EQ(c->GetTab(0), nullptr);
    EXPECT_EQ(c->GetTab(2), b);
    EXPECT_EQ(c->GetSelectedTab(), a);
    EXPECT_TRUE(a->GetView()->IsVisible());
    EXPECT_FALSE(b->GetView()->IsVisible());

    c->SelectTab("Plot");
    EXPECT_EQ(c->GetSelectedTab(), b);
    // A title that is not found selects the first tab; it does not leave Plot selected.
    c->SelectTab("no such tab");
    EXPECT_EQ(c->GetSelectedTab(), a);
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(d->IsSelected());

    // A click on a header, the selected one included, passes 70 with its tab.
    pp::test::Click(d->GetHeader());
    pp::test::Click(d->GetHeader());
    // Two entries for two clicks: the command is sent again even though the second click changes
    // no selection.
    EXPECT_EQ(panel->tabs, (std::vector<xTabPage*>{d, d}));
    EXPECT_TRUE(d->GetView()->IsVisible());

    c->RemoveTab(d);
    // Removing the selected tab leaves the control with no selection; no neighbour takes its
    // place.
    EXPECT_EQ(c->GetSelectedTab(), nullptr);
    EXPECT_EQ(c->FindTab("Plot(TzRz)"), nullptr);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "tab_control.png").string()));
}

TEST_F(TabTest, HeadersAreSizedByTheirTitlesAndOverlapByHalf) {
    auto* c = new xTabCtrl(panel, CRect(10, 10, 390, 290));
    c->AddTab("Description");
    c->AddTab("Plot");
    c->ArrangeTabs();
    const float h = static_cast<float>(LineHeight());
    xTabCtrl_Header_Button* first = c->GetTab(1)->GetHeader();
    xTabCtrl_Header_Button* second = c->GetTab(2)->GetHeader();
    // With a line height of 10 and a title 50 wide, the frame runs from 1 to 71 across and from 1
    // to 15 down. The next header then starts at 71 - 7 = 64.
    EXPECT_EQ(first->GetFrame(), CRect(1, 1, 1 + Width("Description") + 2 * h, 1 + h + 4));
    EXPECT_EQ(second->GetFrame().left, first->GetFrame().right - std::trunc((h + 4) / 2));
    EXPECT_EQ(c->GetHeaderBar()->GetFrame().bottom, first->GetFrame().bottom + 1);
    // Continuing those numbers, the bar ends at 16 and the page starts at 15, so the two overlap
    // by one unit.
    EXPECT_EQ(c->GetPageFrame().top, c->GetHeaderBar()->GetFrame().bottom - 2 + 1);

    // The selected header opens into its page: its fill is the page colour.
    pp::test::DrawRecord rec(first);
    rec.Redraw();
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"Description"}));
    // The outline's second point lies half a header height in, the same distance by which
    // neighbouring headers overlap.
    EXPECT_EQ(first->GetOutline()[1], CPoint(std::trunc((h + 4) / 2), 1));
    // The title stands on the text origin, its letters within the tab.
    int ascent = 0, descent = 0;
    CFont("helvetica", XVT_FS_NONE, 8).GetMetrics(nullptr, &ascent, &descent);
    const auto texts = rec.OfKind(xvt::test::DrawOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    const CRect g = first->GetGlobalFrame();
    // Recorded points are in window coordinates, so the header's global top is added to its local
    // text origin.
    EXPECT_EQ(texts[0].pts[0].v, static_cast<short>(g.top + first->GetTextOrigin().y));
    EXPECT_GE(texts[0].pts[0].v - ascent, g.top);
    EXPECT_LE(texts[0].pts[0].v + descent, g.bottom);
}

TEST_F(TabTest, ArrowsAppearOnOverflowAndScrollByTwenty) {
    // At 200 units wide the control has room for one short title but not for all seven.
    auto* c = new xTabCtrl(panel, CRect(10, 10, 210, 290));
    c->AddTab("One");
    c->ArrangeTabs();
    xTabHeaderBar* bar = c->GetHeaderBar();
    EXPECT_EQ(bar->GetFirstArrow(), nullptr);
    for (const char* t : {"Two", "Three", "Four", "Five", "Six", "Seven"}) c->AddTab(t);
    c->ArrangeTabs();
    ASSERT_NE(bar->GetFirstArrow(), nullptr);
    ASSERT_NE(bar->GetSecondArrow(), nullptr);
    // Overflowing to the right only: 71 enabled, 72 disabled.
    EXPECT_TRUE(bar->GetFirstArrow()->IsEnabled());
    EXPECT_FALSE(bar->GetSecondArrow()->IsEnabled());
    const float x = c->GetTab(1)->GetHeader()->GetFrame().left;
    pp::test::Click(bar->GetFirstArrow());
    // The first arrow moves the headers left. That hides something on the left, which is why the
    // second arrow becomes enabled.
    EXPECT_EQ(c->GetTab(1)->GetHeader()->GetFrame().left, x - 20);
    EXPECT_TRUE(bar->GetSecondArrow()->IsEnabled());
    pp::test::Click(bar->GetSecondArrow());
    EXPECT_EQ(c->GetTab(1)->GetHeader()->GetFrame().left, x);
    EXPECT_FALSE(bar->GetSecondArrow()->IsEnabled());
    // Scrolled back so that all fit, the arrows stay until the bar resizes.
    for (int i = 2; i <= 7; ++i) c->RemoveTab(c->GetTab(i));
    EXPECT_NE(bar->GetFirstArrow(), nullptr);
    c->ArrangeTabs();
    EXPECT_EQ(bar->GetFirstArrow(), nullptr);
}


// A page is a print area: what lies on it prints onto the pages of a job,
// and the page goes back to its control afterwards.
TEST_F(TabTest, APagePrintsWhatLiesOnIt) {
    auto* c = new xTabCtrl(panel, CRect(10, 10, 390, 290));
    xTabPage* tab = c->AddTab("Plot");
    c->ArrangeTabs();
    xTabPageView* page = tab->GetView();
    auto* box = new CRectangle(page, CRect(20, 20, 120, 80));
    CEnvironment env;
    env.SetBrushColor(COLOR_RED);
    env.SetPenColor(COLOR_RED);
    box->SetEnvironment(env, FALSE);
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 400, 300, 96);   // screen pixels
    fx.app()->SetPrintRecord(rcd);
    win->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    const CRect frame = page->GetFrame();
    EXPECT_TRUE(page->DoPrint(frame));
    ASSERT_GE(xvt_print_get_page_count(rcd), 1);
    XVT_IMAGE image = xvt_print_get_page_image(rcd, 0);
    ASSERT_NE(image, nullptr);
    // The box, 2 pixels in for the page's margin; white beside it.
    EXPECT_EQ(xvt_image_get_pixel(image, PNT{50, 70}) & 0xFFFFFF, COLOR_RED & 0xFFFFFF);
    // A PNT holds v before h. The box covers 22 to 122 across and 22 to 82 down, so (v 50, h 70)
    // falls inside it and h 200 lies to its right.
    EXPECT_EQ(xvt_image_get_pixel(image, PNT{50, 200}) & 0xFFFFFF, COLOR_WHITE & 0xFFFFFF);
    xvt_image_destroy(image);
    EXPECT_EQ(page->GetEnclosure(), c);
    EXPECT_EQ(page->GetFrame(), frame);
}
