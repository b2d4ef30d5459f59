/*
 * Checks xFNameView, which shows a bound xFName as an editable base, a fixed extension and an
 * orientation suffix. Initialize ties the view to the fixture's name and has to come before
 * SetFileName; its second argument decides whether the orientation is a list or fixed. From then
 * on typing and SetFileName change the name itself, and Panel records the kFNameChangedCmd sent
 * when the user edits the base or picks a suffix.
 */
#include "core/xFName.h"
#include "ui/xFNameView.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

using pp::test::AppFixture;
using xvt::Gravity;

namespace {

class Panel : public CSubview {
public:
    using CSubview::CSubview;
    BOOLEAN DoCommand(long c, void* d) override {
        // Focus commands are left out so that the count of commands shows how many changes were
        // reported.
        if (c != ENTERcmd && c != LEAVEcmd) commands.push_back({c, d});
        return TRUE;
    }
    std::vector<std::pair<long, void*>> commands;
};

struct FNameViewTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 220), "name");
    Panel* panel = new Panel(win, CRect(0, 0, 400, 200));
    xFName name{RWCString("LINE12.CND")};
    ~FNameViewTest() override {
        // The view keeps working on name after Initialize, so the window closes here, before name
        // is destroyed.
        win->Close();
        pp::test::Pump();
    }
};

} // namespace

TEST_F(FNameViewTest, ShowsTheBaseForEditingAndKeepsTheExtension) {
    auto* v = new xFNameView(panel, CRect(10, 10, 370, 40));
    v->Initialize(&name, 0);
    EXPECT_EQ(v->GetNameField()->GetTitle(), RWCString("LINE12"));
    EXPECT_EQ(v->GetNameField()->GetFrame(),
              CRect(0, 0, 360 - 54, static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_EDIT_TEXT_HEIGHT))));
    EXPECT_EQ(v->GetExtensionText()->GetText(), RWCString(".CND"));
    EXPECT_GT(v->GetExtensionText()->GetFrame().left, v->GetNameField()->GetFrame().right);
    EXPECT_EQ(v->GetOrientationList(), nullptr);

    // TypeText replaces the whole text as one edit: "LINE12" becomes "LINE13", the name keeps its
    // extension, and a single command is sent.
    v->GetNameField()->TypeText("LINE13");   // the name follows every edit
    EXPECT_EQ(name, RWCString("LINE13.CND"));
    ASSERT_EQ(panel->commands.size(), 1u);
    EXPECT_EQ(panel->commands[0], (std::pair<long, void*>{kFNameChangedCmd, v}));

    v->SetExtension("cnd");
    EXPECT_EQ(v->GetExtensionText()->GetText(), RWCString(".CND"));
    v->SetOrientation("_y");   // the fixed form shows it in capitals
    EXPECT_EQ(v->GetOrientation(), RWCString("_Y"));
    EXPECT_EQ(name, RWCString("LINE13.CND"));   // names keep no suffix
    EXPECT_FATAL(v->SetOrientation("_q"), "xFNameView :: Illegal orientation specified.");
    EXPECT_FATAL(v->SetExtension("CNDX"), "xFNameView :: Illegal extension specified.");

    auto* narrow = new xFNameView(panel, CRect(10, 50, 110, 80));
    narrow->Initialize(&name, 0);
    // The width of 100 less the usual 54 would leave 46, so the minimum of 80 applies.
    EXPECT_EQ(narrow->GetNameField()->GetFrame().Width(), 80);   // never narrower than 80
}

TEST_F(FNameViewTest, EditableOrientationIsAListOfTheKnownSuffixes) {
    auto* v = new xFNameView(panel, CRect(10, 10, 370, 40));
    v->Initialize(&name, 1);
    ASSERT_NE(v->GetOrientationList(), nullptr);
    EXPECT_EQ(v->GetOrientationList()->GetAllItems(),
              (std::vector<RWCString>{"_x", "_y", "_z", "_t", ""}));
    // "LINE12.CND" has no suffix, so the empty entry, the fifth, is selected.
    EXPECT_EQ(v->GetOrientationList()->GetSelectPosition(), 4);
    v->SetOrientation("_Y");
    // The lookup ignores case: "_Y" finds "_y" at position 1.
    EXPECT_EQ(v->GetOrientationList()->GetSelectPosition(), 1);
    v->GetOrientationList()->ChooseItem(2);
    EXPECT_EQ(panel->commands.back(), (std::pair<long, void*>{kFNameChangedCmd, v}));
}

TEST_F(FNameViewTest, AMalformedFileNameIsRefusedAndTheViewStays) {
    auto* unbound = new xFNameView(panel, CRect(10, 50, 370, 80));
    EXPECT_FALSE(unbound->SetFileName("X.BIN"));
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Warning,
                                     "You must call \"Initialize\" before calling \"SetFileName\""));

    auto* v = new xFNameView(panel, CRect(10, 10, 370, 40));
    v->Initialize(&name, 0);
    // A refusal must leave both sides untouched: the name and the field keep LINE12.
    EXPECT_FALSE(v->SetFileName("survey.data"));
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Error, "xFName :: Illegal file name supplied (incorrect format)."));
    EXPECT_EQ(name, RWCString("LINE12.CND"));
    EXPECT_EQ(v->GetNameField()->GetTitle(), RWCString("LINE12"));

    EXPECT_TRUE(v->SetFileName("a12.amp"));
    EXPECT_EQ(name, RWCString("a12.amp"));
    EXPECT_EQ(v->GetNameField()->GetTitle(), RWCString("a12"));
    // The name keeps the case it was given, "a12.amp"; the capitals exist in the displayed
    // extension alone.
    EXPECT_EQ(v->GetExtensionText()->GetText(), RWCString(".AMP"));
}
