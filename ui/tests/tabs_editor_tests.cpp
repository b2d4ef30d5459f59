// The tab control, the Done and Help window and the ASCII editor.
#include "ui/xDoneHelpWin.h"
#include "ui/xSimpleTextEditor.h"
#include "ui/xTabCtrl.h"

#include "core/xDoc.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xButton.h"

#include "testsupport.h"

#include <sys/stat.h>

#include <cmath>
#include <functional>

#include <string>
#include <vector>

using pp::test::AppFixture;
using pp::test::ModalScript;

namespace {

class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void* data) override {
        if (c == kTabHeaderCmd) tabs.push_back(static_cast<xTabPage*>(data));
        return TRUE;
    }
    std::vector<xTabPage*> tabs;
};

struct TabTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "tabs");
    Panel* panel = new Panel(win, CRect(0, 0, 400, 300));
    ~TabTest() override {
        win->Close();
        pp::test::Pump();
    }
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
    EXPECT_EQ(c->GetTab(0), nullptr);
    EXPECT_EQ(c->GetTab(2), b);
    EXPECT_EQ(c->GetSelectedTab(), a);
    EXPECT_TRUE(a->GetView()->IsVisible());
    EXPECT_FALSE(b->GetView()->IsVisible());

    c->SelectTab("Plot");
    EXPECT_EQ(c->GetSelectedTab(), b);
    c->SelectTab("no such tab");
    EXPECT_EQ(c->GetSelectedTab(), a);
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(d->IsSelected());

    // A click on a header, the selected one included, passes 70 with its tab.
    pp::test::Click(d->GetHeader());
    pp::test::Click(d->GetHeader());
    EXPECT_EQ(panel->tabs, (std::vector<xTabPage*>{d, d}));
    EXPECT_TRUE(d->GetView()->IsVisible());

    c->RemoveTab(d);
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
    EXPECT_EQ(first->GetFrame(), CRect(1, 1, 1 + Width("Description") + 2 * h, 1 + h + 4));
    EXPECT_EQ(second->GetFrame().left, first->GetFrame().right - std::trunc((h + 4) / 2));
    EXPECT_EQ(c->GetHeaderBar()->GetFrame().bottom, first->GetFrame().bottom + 1);
    EXPECT_EQ(c->GetPageFrame().top, c->GetHeaderBar()->GetFrame().bottom - 2 + 1);

    // The selected header opens into its page: its fill is the page colour.
    pp::test::DrawRecord rec(first);
    rec.Redraw();
    EXPECT_EQ(rec.Texts(), (std::vector<std::string>{"Description"}));
    EXPECT_EQ(first->GetOutline()[1], CPoint(std::trunc((h + 4) / 2), 1));
}

TEST_F(TabTest, ArrowsAppearOnOverflowAndScrollByTwenty) {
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

// ---------------------------------------------------------------------------
TEST_F(TabTest, HelpGrowsTheWindowAndShrinksItBack) {
    auto* w = new xDoneHelpWin(fx.app()->GetTaskDocument(), CRect(100, 100, 500, 300), "Output Options");
    w->SetText("What the options mean.");
    EXPECT_EQ(w->GetWorkArea(), CRect(20, 20, 316, 180));
    ModalScript script;
    script.Next([&](CWindow*) {
        RCT r{};
        const CRect before(*xvt_vobj_get_frame_rect(w->GetOwnXVTWindow(), &r));
        w->GetHelpBox()->Click();
        EXPECT_EQ(CRect(*xvt_vobj_get_frame_rect(w->GetOwnXVTWindow(), &r)).Height(), before.Height() + 200);
        EXPECT_EQ(w->GetHelpText()->GetText(), RWCString("What the options mean."));
        EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "done_help.png").string()));
        w->DoCommand(12345);   // ignored
        w->GetHelpBox()->Click();
        EXPECT_EQ(CRect(*xvt_vobj_get_frame_rect(w->GetOwnXVTWindow(), &r)), before);
        w->GetDoneButton()->Click();
    });
    w->DoModal();
    EXPECT_EQ(script.Ran(), 1);
    pp::test::Pump();
}

// ---------------------------------------------------------------------------
namespace {
struct EditorFileTest : testing::Test {
    AppFixture fx;
    kst::test::TempDir dir;
    std::string path = dir.file("L1010.asc");
    const std::string lines = "1010 100.0 5.5\n1010 101.0 \xE9x 6.5\n1010 102.0 7.5\n";
    xDoc file;
    void SetUp() override {
        kst::test::WriteText(path, lines);
        file.SetPath(path.c_str());
        ASSERT_TRUE(file.OpenForInput());
    }
    // Opens the editor on the line at start and runs it; the action edits.
    xSimpleTextEditor* Edit(long start, long end, std::function<void(xSimpleTextEditor*)> action) {
        auto* e = new xSimpleTextEditor(&file);
        e->SetRange(start, end);
        ModalScript script;
        script.Next([&](CWindow*) {
            action(e);
            e->Close();
        });
        e->DoModal();
        pp::test::Pump();
        return nullptr;
    }
};
} // namespace

TEST_F(EditorFileTest, LongerAndShorterLinesKeepTheRestOfTheFile) {
    const long second = 15;
    Edit(second, second + 12, [](xSimpleTextEditor* e) {
        EXPECT_EQ(e->GetLoadedText(), RWCString("1010 101.0 \xE9x 6.5"));
        EXPECT_EQ(e->GetTextEdit()->GetSelectionStart(), 12);
        EXPECT_EQ(e->GetTextEdit()->GetSelectionEnd(), 13);
        const int w = xvt_dwin_get_text_width(e->GetOwnXVTWindow(), "1010 101.0 \xE9", 12);
        EXPECT_EQ(e->GetTextEdit()->GetHorizontalScroll(), w);
        e->GetTextEdit()->SetText("1010 101.0 99999.25 6.5");
        xvt::seam::QueueAnswer(0);   // "Yes"
    });
    EXPECT_EQ(kst::test::ReadText(path), "1010 100.0 5.5\n1010 101.0 99999.25 6.5\n1010 102.0 7.5\n");
    // The document reads on from the line, in the new bytes.
    EXPECT_EQ(file.ReadLine(), RWCString("1010 101.0 99999.25 6.5"));
    EXPECT_EQ(file.ReadLine(), RWCString("1010 102.0 7.5"));

    Edit(0, 0, [](xSimpleTextEditor* e) {
        EXPECT_EQ(e->GetTextEdit()->GetSelectionStart(), 0);
        EXPECT_EQ(e->GetTextEdit()->GetHorizontalScroll(), 0);
        e->GetTextEdit()->SetText("1");
        xvt::seam::QueueAnswer(0);
    });
    EXPECT_EQ(kst::test::ReadText(path), "1\n1010 101.0 99999.25 6.5\n1010 102.0 7.5\n");
}

TEST_F(EditorFileTest, NoSaveWithoutChangesNoOrAReadOnlyFile) {
    Edit(15, 10, [](xSimpleTextEditor*) {});   // end before start: nothing asked
    Edit(15, 16, [](xSimpleTextEditor* e) {
        e->GetTextEdit()->SetText("changed");
        xvt::seam::QueueAnswer(1);   // "No"
    });
    EXPECT_EQ(kst::test::ReadText(path), lines);
    Edit(5000, 5001, [](xSimpleTextEditor* e) { EXPECT_EQ(e->GetLoadedText(), RWCString("")); });

    file.Close();
    ::chmod(path.c_str(), 0444);
    ASSERT_TRUE(file.OpenForInput());
    Edit(0, 1, [](xSimpleTextEditor* e) {
        e->GetTextEdit()->SetText("x");
        xvt::seam::QueueAnswer(0);
    });
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "xSimpleTextEditor Error: Cannot save, the file is read only."));
    EXPECT_EQ(kst::test::ReadText(path), lines);
    ::chmod(path.c_str(), 0644);
}

TEST_F(EditorFileTest, AMegabyteLineIsEditedWhole) {
    std::string big(1 << 20, 'a');
    kst::test::WriteText(path, "head\n" + big + "\ntail\n");
    file.Close();
    ASSERT_TRUE(file.OpenForInput());
    Edit(5, 5 + 100, [&](xSimpleTextEditor* e) {
        EXPECT_EQ(e->GetLoadedText().length(), big.size());
        e->GetTextEdit()->SetText("short");
        xvt::seam::QueueAnswer(0);
    });
    EXPECT_EQ(kst::test::ReadText(path), "head\nshort\ntail\n");
}
