// The list box of selectable items.
#include "ui/xSelectItemListBox.h"

#include "anomaly/sign/xAnmSign.h"
#include "core/xSelectableItem.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"

#include "testsupport.h"

#include <memory>
#include <vector>

using pp::test::AppFixture;

namespace {

// Encloses the list box and keeps the commands that reach it, in order. Enter, leave and 1000 are
// dropped, yet they too are answered with TRUE.
class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void*) override {
        if (c != ENTERcmd && c != LEAVEcmd && c != 1000) commands.push_back(c);
        return TRUE;
    }
    std::vector<long> commands;
};

struct ListBoxTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 320, 320), "list");
    Panel* panel = new Panel(win, CRect(0, 0, 300, 300));
    // RWOrdered holds bare pointers, so names must keep the strings alive; declared first, it is
    // destroyed after strings.
    std::vector<std::unique_ptr<RWCollectableString>> names;
    RWOrdered strings;
    // The window closes and the pending events run while the application fixture and the strings
    // still exist, since members are destroyed after this body.
    ~ListBoxTest() override {
        win->Close();
        pp::test::Pump();
    }
    // Rows count from 0 but their texts from 1: row 1 is "Graph 2". A second call would append to
    // the same list, so its box would also get the earlier strings.
    xSelectItemListBox* Make(int rows) {
        for (int i = 0; i < rows; ++i) {
            names.push_back(std::make_unique<RWCollectableString>(("Graph " + std::to_string(i + 1)).c_str()));
            strings.append(names.back().get());
        }
        auto* box = new xSelectItemListBox(panel, CRect(10, 10, 210, 110));
        box->SetItems(strings);
        return box;
    }
};

} // namespace

TEST_F(ListBoxTest, RowClicksToggleTheirChecksAndSendTheirCommands) {
    xSelectItemListBox* box = Make(4);
    EXPECT_EQ(box->GetNumRows(), 4);
    EXPECT_EQ(box->GetLabel(1)->GetText(), RWCString("  Graph 2"));
    pp::test::Click(box->GetLabel(2));
    EXPECT_EQ(box->GetState(2), 1);
    EXPECT_EQ(box->GetState(1), 0);
    // The check itself: toggled once, not twice.
    pp::test::Click(box->GetCheck(0));
    EXPECT_EQ(box->GetState(0), 1);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "select_list_box.png").string()));
    // The scroller holds the whole table.
    EXPECT_GE(box->GetScroller()->GetVirtualFrame().Height(), box->GetFrame().Height());
}

TEST_F(ListBoxTest, AMaskBindsTheCallersItemsBothWays) {
    xSelectItemListBox* box = Make(3);
    std::vector<std::unique_ptr<xSelectableItem>> own;
    RWOrdered items;
    for (int n : {101, 102, 103}) {
        own.push_back(std::make_unique<xSelectableItem>(n));
        items.append(own.back().get());
    }
    own[1]->SetState(1);
    RWOrdered shorter;
    shorter.append(own[0].get());
    // One item for three rows: the list is refused with a message and the box stays unmasked.
    box->SetMask(shorter);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "xSelectItemListBox Error: Inappropriate mask list length."));
    EXPECT_EQ(box->IsMasked(), 0);

    box->SetMask(items);
    EXPECT_EQ(box->IsMasked(), 1);
    // Binding takes over the items' states: own[1] was set before SetMask, and row 1 shows it.
    EXPECT_EQ(box->GetState(1), 1);
    pp::test::Click(box->GetLabel(2));   // the row sets its item
    EXPECT_EQ(own[2]->IsSelected(), 1);
    own[0]->SetState(1);                  // the item sets its row
    EXPECT_EQ(box->GetState(0), 1);
    // Destroying the list box leaves the items alive and unbound.
    delete box->GetScroller();
    // The box is already deleted, so this would call into a dead row if the item were still bound
    // to it.
    own[1]->SetState(0);
    EXPECT_EQ(own[1]->IsSelected(), 0);
}
