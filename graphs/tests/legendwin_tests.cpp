// The legend palette shared by graph windows: one palette, commands to the
// first window, stacking, and closing with the last window.
#include "graphs/xLegendWin.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "powerpp/shapes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A graph window that records two test ids and answers TRUE for them. Everything else goes on to
// the base class, so the window otherwise behaves as usual.
struct CmdWin : xPrintPreviewGraphWin {
    CmdWin(CDocument* d, const CRect& r, const RWCString& t) : xPrintPreviewGraphWin(d, r, t) {}
    BOOLEAN DoCommand(long c, void* data) override {
        if (c == 4242) {
            commands.push_back(c);
            return TRUE;
        }
        return xPrintPreviewGraphWin::DoCommand(c, data);
    }
    BOOLEAN DoMenuCommand(long tag, BOOLEAN s, BOOLEAN c) override {
        // Menu commands arrive by their own route, so they have their own id: a 4243 in the list
        // proves that the palette forwarded DoMenuCommand and not just DoCommand.
        if (tag == 4243) {
            commands.push_back(tag);
            return TRUE;
        }
        return xPrintPreviewGraphWin::DoMenuCommand(tag, s, c);
    }
    std::vector<long> commands;
};

// The fixture member comes first because the document needs its application; members are built in
// this order and destroyed in reverse.
struct LegendTest : testing::Test {
    pp::test::AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CmdWin* first = new CmdWin(doc, CRect(20, 20, 720, 520), "Map");
    CmdWin* second = new CmdWin(doc, CRect(60, 60, 760, 560), "Profile");
    ~LegendTest() override {
        // Closes what a test left open. A test that closes a window and then pumps must set the
        // pointer to null, since IsClosed would otherwise be called on a deleted window.
        for (CmdWin* w : {first, second})
            if (w && !w->IsClosed()) w->Close();
        pp::test::Pump();
    }
};

} // namespace

TEST_F(LegendTest, TwoWindowsShareOnePaletteThatClosesWithTheLast) {
    // With null the call only looks up the palette and makes none.
    EXPECT_EQ(xLegendWin::GetLegendWin(nullptr), nullptr);
    xLegendWin* legend = xLegendWin::GetLegendWin(first);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->GetId(), kLegendWinId);
    EXPECT_EQ(std::string(legend->GetTitle().data()), "Map");
    EXPECT_FALSE(legend->IsShared());
    EXPECT_EQ(xLegendWin::GetLegendWin(second), legend);
    EXPECT_EQ(xLegendWin::GetLegendWin(second), legend);   // attached once
    EXPECT_TRUE(legend->IsShared());
    // The order of attachment matters: the front window receives the palette's commands.
    EXPECT_EQ(legend->GetAttached(), (std::vector<xPrintPreviewGraphWin*>{first, second}));
    EXPECT_EQ(first->FindDependentWindow(kLegendWinId), legend);
    EXPECT_EQ(second->FindDependentWindow(kLegendWinId), legend);
    EXPECT_FLOAT_EQ(legend->GetFrame().Width(), 100);
    EXPECT_FLOAT_EQ(legend->GetFrame().Height(), 150);

    // Commands typed in the palette go to the first window.
    legend->DoCommand(4242);
    pp::test::MenuCommand(legend, 4243);
    EXPECT_EQ(first->commands, (std::vector<long>{4242, 4243}));
    EXPECT_TRUE(second->commands.empty());
    EXPECT_TRUE(legend->DoCommand(NULLcmd));

    // Closing the first leaves the palette with the second; then it goes.
    first->Close();
    EXPECT_FALSE(legend->IsClosed());
    EXPECT_EQ(legend->GetAttached(), (std::vector<xPrintPreviewGraphWin*>{second}));
    // The second window has moved to the front, so the same command now reaches it.
    legend->DoCommand(4242);
    EXPECT_EQ(second->commands, (std::vector<long>{4242}));
    second->Close();
    // This is asked before the pump, while the closed palette can still be read.
    EXPECT_TRUE(legend->IsClosed());
    EXPECT_EQ(xLegendWin::GetLegendWin(nullptr), nullptr);
    pp::test::Pump();
    // Both windows are gone now.
    first = second = nullptr;
}

TEST_F(LegendTest, ClosingThePaletteLetsTheWindowsForgetIt) {
    xLegendWin* legend = xLegendWin::GetLegendWin(first);
    xLegendWin::GetLegendWin(second);
    legend->Close();
    EXPECT_EQ(first->FindDependentWindow(kLegendWinId), nullptr);
    EXPECT_TRUE(second->GetDependentWindows().empty());
    pp::test::Pump();
    xLegendWin* again = xLegendWin::GetLegendWin(second);
    ASSERT_NE(again, nullptr);
    // The new palette starts with the window that asked for it; the first window is not carried
    // over.
    EXPECT_EQ(again->GetAttached(), (std::vector<xPrintPreviewGraphWin*>{second}));
}

TEST_F(LegendTest, ViewsStackFromTheTopAndThePaletteGrowsToHoldThem) {
    xLegendWin* legend = xLegendWin::GetLegendWin(first);
    const CRect start = legend->GetFrame();
    auto* a = new CRectangle(first, CRect(300, 300, 380, 340));
    a->SetId(600);
    legend->AddView(a);
    // AddView takes the rectangle out of the first window and makes the palette its enclosure. Its
    // size of 80 x 40 stays; only its place changes.
    EXPECT_EQ(a->GetEnclosure(), legend);
    EXPECT_EQ(a->GetFrame(), CRect(6, 6, 86, 46));
    EXPECT_EQ(legend->GetFrame(), start);   // 100 x 150 holds it
    auto* b = new CRectangle(nullptr, CRect(0, 0, 200, 130));
    legend->AddView(b);
    // One pixel is left below the first view: 46 + 1 = 47, and 47 + 130 = 177.
    EXPECT_EQ(b->GetFrame(), CRect(6, 47, 206, 177));
    // The frame grows to the views' far edges plus a margin of 6: 206 + 6 = 212 and 177 + 6 = 183.
    // The top left corner stays.
    EXPECT_EQ(legend->GetFrame(), CRect(start.left, start.top, start.left + 212, start.top + 183));
    EXPECT_EQ(legend->FindView(600), a);
    EXPECT_EQ(legend->GetViewId(a), 600);
    // A view that is not in the palette gives -1.
    EXPECT_EQ(legend->GetViewId(first->GetToolbar()), -1);
    EXPECT_EQ(legend->GetViewCount(), 2);

    // Moves the view away without changing its size, so that StackViews has something to put back.
    a->Size(CRect(50, 90, 130, 130));
    legend->StackViews();
    EXPECT_EQ(a->GetFrame(), CRect(6, 6, 86, 46));
    // StackViews packs more tightly than AddView: the second view starts right at 46, and the
    // frame ends at the views' edges, 206 and 176, with no margin added.
    EXPECT_EQ(b->GetFrame(), CRect(6, 46, 206, 176));
    EXPECT_EQ(legend->GetFrame(), CRect(start.left, start.top, start.left + 206, start.top + 176));
    pp::test::Pump(2);
    pp::test::DrawRecord rec(legend);
    EXPECT_FALSE(rec.Redraw().empty());
}
