// Help-prompt windows and note windows.
#include "powerpp/testkit.h"
#include "ui/xApplication.h"
#include "ui/xDocument.h"
#include "ui/xButton.h"
#include "ui/xNoteWin.h"
#include "ui/xPWin.h"

#include "testsupport.h"

#include <gmock/gmock.h>

using pp::test::AppFixture;
using testing::ElementsAre;

namespace {

// Gives all four prompt lines, with "" for an empty one, so that text left over from a longer
// prompt is noticed.
std::vector<std::string> Lines(xPWin* w) {
    std::vector<std::string> r;
    for (int i = 0; i < 4; ++i) r.push_back(w->GetPromptLine(i)->GetText().data());
    return r;
}

struct PWinTest : testing::Test {
    AppFixture fx{new xApplication};
    xDocument* doc = new xDocument(fx.app(), 700);
    // The help switch is static and shared by all windows. It is set before and after each test,
    // because a test that turns it off would otherwise change the next one.
    void SetUp() override { xPWin::SetHelpOn(1); }
    void TearDown() override { xPWin::SetHelpOn(1); }
};

// The notes are looked up here, in the application's task document, and not in the fixture's doc.
CDocument* TaskDoc() { return CApplication::GetApplication()->GetTaskDocument(); }

} // namespace

TEST_F(PWinTest, PromptShowsUpToFourLinesAndNothingWhileHelpIsOff) {
    auto* w = new xPWin(doc, 0, 1);
    CStringRWC six("one\ntwo\nthree\nfour\nfive\nsix");
    w->DoCommand(kShowPromptCmd, &six);
    EXPECT_THAT(Lines(w), ElementsAre("one", "two", "three", "four"));
    // Lines five and six are dropped. The shorter prompt that follows must clear the remaining
    // three lines, and with help off the same command empties all four.
    CStringRWC single("only a line");
    w->DoCommand(kShowPromptCmd, &single);
    EXPECT_THAT(Lines(w), ElementsAre("only a line", "", "", ""));
    xPWin::SetHelpOn(0);
    w->DoCommand(kShowPromptCmd, &six);
    EXPECT_THAT(Lines(w), ElementsAre("", "", "", ""));
}

TEST_F(PWinTest, FirstPromptAreaWinsEdgesCountAndLeavingSendsNullOnce) {
    // Notes each prompt command before passing it on, so the window still shows the text. A null
    // argument, sent when the mouse leaves the areas, is noted as "<null>".
    struct Counting : xPWin {
        using xPWin::xPWin;
        std::vector<std::string> shown;
        BOOLEAN DoCommand(long c, void* d) override {
            if (c == kShowPromptCmd) shown.push_back(d ? static_cast<CStringRWC*>(d)->data() : "<null>");
            return xPWin::DoCommand(c, d);
        }
    };
    auto* w = new Counting(doc, 0, 1);
    CStringRWC first("first"), second("second");
    w->AddPromptItem(new CRectRWC(10, 10, 100, 100), &first);
    w->AddPromptItem(new CRectRWC(50, 50, 150, 150), &second);
    // The areas span 10 to 100 and 50 to 150. (60, 60) lies in both and the one added first wins;
    // (70, 70) sends nothing new; (100, 100) is still on the first one's edge; (120, 120) is only
    // in the second. (300, 300) sends null once, and (310, 310) stays silent.
    for (CPoint p : {CPoint(60, 60), CPoint(70, 70), CPoint(100, 100), CPoint(120, 120), CPoint(300, 300),
                     CPoint(310, 310)})
        pp::test::MouseMove(w, p);
    EXPECT_THAT(w->shown, ElementsAre("first", "second", "<null>"));
    EXPECT_THAT(Lines(w), ElementsAre("", "", "", ""));
    // The point (10, 10) is a corner of the first area only, so that one goes and (60, 60) now
    // finds the second.
    w->RemovePromptItem(CPoint(10, 10));
    pp::test::MouseMove(w, CPoint(60, 60));
    EXPECT_EQ(w->shown.back(), "second");
}

TEST_F(PWinTest, PromptAreasReachTheWindowOverItsViewsToo) {
    auto* w = new xPWin(doc, 0, 1);
    auto* b = new xButton(w, CRect(20, 20, 120, 50));
    (void)b;
    CStringRWC text("Runs the chain");
    // The area equals the button's frame, so the mouse at (30, 30) is over the button, and the
    // prompt must still appear.
    w->AddPromptItem(new CRectRWC(20, 20, 120, 50), &text);
    pp::test::MouseMove(w, CPoint(30, 30));
    EXPECT_EQ(std::string(w->GetPromptLine(0)->GetText().data()), "Runs the chain");
}

TEST_F(PWinTest, NavigableViewsWrapAndUnknownViewsAnswerNone) {
    auto* w = new xPWin(doc, 0, 1);
    auto* a = new CView(w, CRect(0, 0, 10, 10));
    auto* b = new CView(w, CRect(0, 20, 10, 30));
    auto* stranger = new CView(w, CRect(0, 40, 10, 50));
    // A view takes part only after AddNavigableView; until then it has no next view, even itself.
    EXPECT_EQ(w->GetNextNavigableView(a), nullptr);
    w->AddNavigableView(a);
    w->AddNavigableView(b);
    EXPECT_EQ(w->GetNextNavigableView(a), b);
    EXPECT_EQ(w->GetNextNavigableView(b), a);
    EXPECT_EQ(w->GetNextNavigableView(stranger), nullptr);
    EXPECT_EQ(w->GetNextNavigableView(nullptr), nullptr);
    w->SetFocusView(b);
    w->SetFocusView(a);
    EXPECT_EQ(w->GetKeyFocus(), a);
    // Moving the focus to a also deactivates b, which had it before.
    EXPECT_FALSE(b->IsActive());
}

TEST_F(PWinTest, HelpItemTogglesTheSwitchAndItsTitle) {
    auto* w = new xPWin(doc, 0, 1);
    CMenuBar* bar = w->GetMenuBar();
    EXPECT_EQ(bar->FindSubmenu(32050), nullptr);
    EXPECT_EQ(bar->FindSubmenu(32350), nullptr);
    // The title names what choosing the item will do, so it reads "Off" while help is on. The item
    // stays disabled until UpdateMenus runs.
    EXPECT_EQ(std::string(bar->FindItem(kHelpToggleTag)->GetTitle().data()), "Turn Help Off");
    EXPECT_FALSE(bar->FindItem(kHelpToggleTag)->IsEnabled());
    w->UpdateMenus(bar);
    EXPECT_TRUE(bar->FindItem(kHelpToggleTag)->IsEnabled());
    pp::test::MenuCommand(w, kHelpToggleTag);
    EXPECT_EQ(xPWin::IsHelpOn(), 0);
    EXPECT_EQ(std::string(bar->FindItem(kHelpToggleTag)->GetTitle().data()), "Turn Help On");
    pp::test::MenuCommand(w, kHelpToggleTag);
    EXPECT_EQ(std::string(bar->FindItem(kHelpToggleTag)->GetTitle().data()), "Turn Help Off");
}

TEST_F(PWinTest, AWindowWithoutHelpSwitchesAllPromptsOffAndRefusesAreas) {
    auto* with = new xPWin(doc, 0, 1);
    // Creating a window without help turns the shared switch off, so even the window that supports
    // help shows no prompt below.
    auto* without = new xPWin(doc, 0, 0);
    EXPECT_EQ(xPWin::IsHelpOn(), 0);
    EXPECT_FALSE(without->SupportsHelp());
    CStringRWC t("x");
    without->AddPromptItem(new CRectRWC(0, 0, 1, 1), &t);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Warning,
                                     "xPWin::AddPromptItem() >> current window does not support help!"));
    with->DoCommand(kShowPromptCmd, &t);
    EXPECT_EQ(std::string(with->GetPromptLine(0)->GetText().data()), "");
    EXPECT_EQ(without->GetContentBottom(), static_cast<int>(without->GetLocalFrame().bottom));
    // A window with help gives up 70 at its bottom for the prompt; one without uses its full
    // height.
    EXPECT_EQ(with->GetContentBottom(), static_cast<int>(with->GetLocalFrame().bottom) - 70);
}

TEST_F(PWinTest, EachNewWindowIsOffsetByTwentyPixelsPerOpenWindow) {
    auto* first = new xPWin(doc, 0, 1);
    auto* second = new xPWin(doc, 0, 1);
    auto* third = new xPWin(doc, 0, 1);
    // The offset grows with the number of windows open: the second is moved by 20, the third by 2
    // * 20 = 40.
    EXPECT_EQ(second->GetFrame().left - first->GetFrame().left, 20);
    EXPECT_EQ(third->GetFrame().top - first->GetFrame().top, 40);
}

TEST_F(PWinTest, OkAndCancelCloseTheWindow) {
    auto* w = new xPWin(doc, 0, 1);
    w->CreateOkCancelButtons();
    // This relies on OK being the second subview; the assertion ends the test before the pointer
    // is used if that order changes.
    auto* ok = dynamic_cast<NButton*>(w->GetSubviews()[1]);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(std::string(ok->GetTitle().data()), "OK");
    float m = 3, R = w->GetLocalFrame().right;
    // The panel ends left of the button column: 5 + 65 + 2 * 3 = 76 short of the right edge.
    EXPECT_EQ(w->GetPanel()->GetFrame().right, R - 5 - 65 - 2 * m);
    ok->Click();
    EXPECT_TRUE(w->IsClosed());
}

TEST_F(PWinTest, PictureOfAHelpWindowWithButtons) {
    // The picture needs real text sizes, whereas tests that work out heights rely on the fixed
    // test metrics.
    xvt::test::RealFontMetrics real;
    auto* w = new xPWin(doc, 0, 1);
    w->SetTitle("Parameters");
    w->CreateOkCancelButtons();
    auto* a = new xButton(w, CPoint(30, 30), "ASCII->Bin");
    a->GetState()->SetPrompt("Converts the ASCII survey files");
    auto* b = new xButton(w, CRect(150, 30, 250, 90));
    b->SetTitle("Basis\nFunc");
    b->BuildTitleView("Basis\nFunc");
    auto* c = new xButton(w, CPoint(280, 30), "Deconv.");
    c->SetTogglable(TRUE);
    c->SetToggleState(1);
    auto* d = new xButton(w, CPoint(380, 30), "Inverter");
    d->SetEnabledLook(FALSE, FALSE);
    CStringRWC prompt("Converts the ASCII survey files of the project\ninto binary line files.\n"
                      "Double-click to set its parameters.");
    w->DoCommand(kShowPromptCmd, &prompt);
    pp::test::Pump();
    pp::test::MouseMove(a, CPoint(4, 4));
    std::string path = (kst::test::OutputDir() / "help_window_buttons.png").string();
    ASSERT_TRUE(pp::test::GrabToPng(w, path));
}

// ---------------------------------------------------------------------------
TEST_F(PWinTest, ShowNoteTwiceKeepsOneWindowAndRestartsTheTimeOut) {
    ShowNote("Reading", 500);
    pp::test::Advance(300);
    // The second note comes at 300 and restarts the 500, so the window must last until 800 and not
    // 500. The two steps below check 799 and 800.
    ShowNote("Writing", 500);
    auto* note = dynamic_cast<xNoteWin*>(TaskDoc()->FindWindow(kNoteWindowId));
    ASSERT_NE(note, nullptr);
    int notes = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (CWindow* w : TaskDoc()->GetWindows()) notes += w->GetId() == kNoteWindowId;
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(std::string(static_cast<CText*>(note->FindSubview(kNoteTextId))->GetText().data()), "Writing");
    pp::test::Advance(499);
    EXPECT_EQ(TaskDoc()->FindWindow(kNoteWindowId), note);
    pp::test::Advance(1);
    EXPECT_EQ(TaskDoc()->FindWindow(kNoteWindowId), nullptr);
}

TEST_F(PWinTest, NoteDialogOnAnOpenNoteReplacesItsTextAndAnswersAtOnce) {
    xNoteWin::SetChoice(2);
    ShowNote("Plain", 0);
    // With a note already open the call does not wait: it changes the text and returns the stored
    // choice, the 2 set above. That is why no modal script is needed here.
    EXPECT_EQ(ShowNoteDialog("Changed", 1000, "OK", nullptr, nullptr), 2);
    auto* note = TaskDoc()->FindWindow(kNoteWindowId);
    EXPECT_EQ(std::string(static_cast<CText*>(note->FindSubview(kNoteTextId))->GetText().data()), "Changed");
    EXPECT_EQ(note->GetSubviews().size(), 1u);   // just the panel, no buttons
    // The note and the static choice would otherwise carry over into the next test.
    note->Close();
    xNoteWin::SetChoice(0);
}

TEST_F(PWinTest, NoteDialogWithATimeOutWaitsUntilItClosesItself) {
    xNoteWin::SetChoice(0);
    // ShowNoteDialog blocks, so the test cannot advance the clock itself; each pass of the loop
    // adds 100 until the 1000 are over. No button is pressed, so the answer is the 0 set before.
    xvt::test::SetAdvancePerPass(100);
    EXPECT_EQ(ShowNoteDialog("Done with line 1020", 1000, "OK", nullptr, nullptr), 0);
    EXPECT_EQ(TaskDoc()->FindWindow(kNoteWindowId), nullptr);
    EXPECT_GE(xvt::test::Now(), 1000);
}

TEST_F(PWinTest, ButtonsStackFromTheTopWithTheirPositionsCommands) {
    pp::test::ModalScript script;
    std::vector<long> commands;
    std::vector<float> tops;
    script.Next([&](CWindow* w) {
        for (CView* v : w->GetSubviews())
            if (auto* b = dynamic_cast<xButton*>(v)) {
                commands.push_back(b->GetCommand());
                tops.push_back(b->GetFrame().top);
            }
        // The last subview is the button made last, here "No".
        auto* last = dynamic_cast<xButton*>(w->GetSubviews().back());
        pp::test::Click(last);
    });
    // The answer is the button's position counted from 0, so the third gives 2. Leaving out the
    // first text does not renumber the others, but it leaves no gap either: the first button shown
    // still starts at 10.
    EXPECT_EQ(ShowNoteDialog("Go on?", 0, nullptr, "Yes", "No"), 2);
    EXPECT_THAT(commands, ElementsAre(23015, 23016));
    EXPECT_THAT(tops, ElementsAre(10, 37));
}

TEST_F(PWinTest, LongTextGrowsTheDialogAndALongFirstWordStartsWithAnEmptyLine) {
    pp::test::ModalScript script;
    float grown = 0;
    std::string shown;
    script.Next([&](CWindow* w) {
        // Height and text are copied here because the window is gone once the command below has
        // ended the dialog.
        grown = w->GetFrame().Height();
        shown = static_cast<NTextEdit*>(w->FindSubview(kNoteTextId))->GetText().data();
        w->DoCommand(kNoteButton1Cmd, nullptr);
    });
    std::string word(80, 'w');   // wider than the text view
    std::string text = word;
    // Enough further text to need more lines than the view holds, which forces the dialog to grow.
    for (int i = 0; i < 40; ++i) text += " more words";
    ShowNoteDialog(text.c_str(), 0, "OK", nullptr, nullptr);
    EXPECT_EQ(shown.substr(0, 1), "\n");
    // The text view is 500 - 40 - 70 - 4 = 386 wide and 56 high; lines of
    // helvetica 8 are 12 high under the test metrics.
    int lines = 1 + static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
    // The dialog is 100 high plus what the text exceeds the view by, and 5 more. Ten lines, for
    // example, would give 100 + (120 - 56 + 5) = 169.
    EXPECT_EQ(grown, 100 + (lines * 12 - 56 + 5));
}

TEST_F(PWinTest, SkipAllTickIsWrittenBackWithTheChoice) {
    pp::test::ModalScript script;
    // Starts as true so that the check below fails if the script does not run.
    bool startedTicked = true;
    script.Next([&](CWindow* w) {
        auto* note = static_cast<xNoteSkipAllWin*>(w);
        startedTicked = note->GetCheckBox()->IsSelected();
        note->GetCheckBox()->Click();
        for (CView* v : w->GetSubviews())
            if (auto* b = dynamic_cast<xButton*>(v); b && b->GetCommand() == kNoteButton2Cmd) pp::test::Click(b);
    });
    // The 0 makes the box start unticked; the click on it must come back as 1 through the same
    // variable. The second button gives choice 1.
    short skip = 0;
    EXPECT_EQ(ShowNoteSkipAll("Bad record in line 10", &skip, "Terminate", "Text Editor", "Skip record"), 1);
    EXPECT_FALSE(startedTicked);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(script.Ran(), 1);
}

TEST_F(PWinTest, PictureOfANoteDialog) {
    xvt::test::RealFontMetrics real;
    pp::test::ModalScript script;
    script.Next([](CWindow* w) {
        pp::test::Pump();
        std::string path = (kst::test::OutputDir() / "note_dialog.png").string();
        EXPECT_TRUE(pp::test::GrabToPng(w, path));
        // Ends the dialog after the picture; without it the call below would not return, as its
        // time-out is 0.
        w->DoCommand(kNoteButton1Cmd, nullptr);
    });
    ShowNoteDialog("The process has finished. The results are in the folder Deconvolution of the project.", 0,
                   "OK", "Open", nullptr);
}
