/*
 * Checks two behaviours of the controls: radio buttons exclude one another only within their own
 * group and report a click to the enclosing panel, and an occluded control leaves the display
 * without losing its shown state or title. Each test builds its own application, document and
 * window, changes the controls through their calls, and closes the window and pumps at the end.
 */
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <vector>

using pp::test::AppFixture;

namespace {
class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void* d) override {
        // Enter and leave commands are dropped because the test compares the whole list, where one
        // of them would break the match.
        if (c != ENTERcmd && c != LEAVEcmd) commands.push_back({c, d});
        return TRUE;
    }
    std::vector<std::pair<long, void*>> commands;
};
} // namespace

TEST(CRadioGroup, KeepsOneButtonOfEachGroupSelected) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app());
    auto* win = new CWindow(doc, CRect(10, 10, 300, 200), "radio");
    auto* panel = new Panel(win, CRect(0, 0, 290, 190));
    auto* a = new CRadioGroup(panel, CRect(10, 10, 140, 90));
    auto* b = new CRadioGroup(panel, CRect(150, 10, 280, 90));
    // The count is read before the button is added, so the tops are 0, 25 and 50, with 3 units
    // between buttons 22 high.
    for (const char* t : {"one", "two", "three"}) a->AddButton(CRect(0, 25.f * a->GetNumButtons(), 120, 25.f * a->GetNumButtons() + 22), t);
    b->AddButton(CRect(0, 0, 120, 22), "other");
    a->SetCommand(600);
    EXPECT_EQ(a->GetSelectedButton(), -1);
    EXPECT_TRUE(a->SetSelectedButton(2));
    EXPECT_FALSE(a->SetSelectedButton(3));
    EXPECT_EQ(a->GetSelectedButton(), 2);
    EXPECT_TRUE(b->SetSelectedButton(0));   // groups do not interfere
    EXPECT_EQ(a->GetSelectedButton(), 2);
    EXPECT_TRUE(panel->commands.empty());   // choices made by the program send nothing

    a->GetButton(0)->Click();
    EXPECT_EQ(a->GetSelectedButton(), 0);
    EXPECT_FALSE(a->GetButton(2)->IsSelected());
    EXPECT_EQ(b->GetSelectedButton(), 0);
    // Exactly one command, and its data is the group, not the clicked button.
    EXPECT_EQ(panel->commands, (std::vector<std::pair<long, void*>>{{600, a}}));
    EXPECT_EQ(static_cast<CNativeView*>(a->GetButton(0))->GetControlType(), CTL_RADIO);
    win->Close();
    pp::test::Pump();
}

TEST(CNativeView, AnOccludedControlIsNotDisplayedButKeepsItsState) {
    AppFixture fx;
    auto* doc = new CDocument(fx.app());
    auto* win = new CWindow(doc, CRect(10, 10, 300, 200), "occluded");
    auto* edit = new NEditControl(win, CRect(10, 10, 110, 33), "kept");
    EXPECT_TRUE(edit->IsDisplayed());
    edit->SetOccluded(true);
    EXPECT_TRUE(edit->IsShown());
    EXPECT_FALSE(edit->IsDisplayed());
    edit->Hide();
    edit->Show();   // showing the view does not display an occluded control
    EXPECT_FALSE(edit->IsDisplayed());
    EXPECT_EQ(edit->GetTitle(), RWCString("kept"));
    // The Show above left the view shown, so lifting the occlusion is enough to display it again.
    edit->SetOccluded(false);
    EXPECT_TRUE(edit->IsDisplayed());
    win->Close();
    pp::test::Pump();
}
