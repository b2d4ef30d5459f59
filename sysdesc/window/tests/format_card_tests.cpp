/*
 * Exercises the card that ties the columns of an ASCII survey file to the quantities held in an
 * xEMFDesc, inside a real window. A test builds the card directly or by opening a sample file,
 * picks items in the column lists, and then reads the outcome from the format object that card and
 * test share. Answers, file names and dialog steps are queued before the call that raises the
 * prompt, because that call consumes them. Column positions count from 1, and 0 means that the
 * item has no column.
 */
#include "sysdesc/window/xEMFCard.h"

#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "sysdesc/xEMDesc.h"
#include "sysdesc/xEMFDesc.h"
#include "ui/xDWin.h"
#include "ui/xEditBox.h"
#include "ui/xGridEdWin.h"
#include "ui/xTxtGrd.h"
#include "xvt/xvt_seam.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <sstream>

using pp::test::AppFixture;
using testing::ElementsAre;
using xvt::seam::Texts;
using G = xvt::Gravity;

namespace {

// Two comment lines, then records of twelve numbers.
const char* kSample = "SURVEY HELI-1\n"
                      "line fid x y z alt p r ch1 ch2 ch3 extra\n"
                      "1010 1 500.5 600 10 30 0.5 0.1 11 12 13 99\n"
                      "1010 2 501.5 601 11 31 0.6 0.2 21 22 23 98\n";

// The order of the fields matters: fx comes first because the document needs its application, and
// it is destroyed last, after the window has been closed. The card starts as null so that a test
// can still change the format before the card is built from it.
struct FormatCardTest : testing::Test {
    AppFixture fx;
    kst::test::TempDir dir;
    xEMFDesc format;
    CDocument* doc = new CDocument(fx.app());
    xDWin* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    xEMFCard* card = nullptr;

    FormatCardTest() {
        win->Size(CRect(0, 0, 760, 520));
        format.SetChannelCount(3, 109);
        format.ResizePositions(3);
        // This flag is shared by all cards, not kept per card. The test that answers "Don't Show
        // Again" silences the question for later tests too, so each one has to switch it on again.
        xEMFCard::WarnOnModeChange() = true;
    }
    ~FormatCardTest() override {
        // The tests leave the document marked as changed, so the mark is dropped first and closing
        // the window finds nothing left to save. A test may have closed the window itself, hence
        // the check. Pump then handles what the close has posted while the application still
        // exists.
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    void Build() {
        card = new xEMFCard(&format, win, win->GetCardArea());
        win->AppendCard(card, "Data Format");
        win->SelectCard(0);
    }
    // Opens the sample through the card's button with the counts set.
    void OpenSample(int comments, int items, const std::string& text = kSample) {
        // The counts go into the format before a missing card is built, so a new card already
        // starts with them. The file is written and queued before the command because the command
        // takes its file name from the queue.
        format.SetCommentLines(comments);
        format.SetItemsPerRecord(items);
        if (!card) Build();
        kst::test::WriteText(dir.file("L1010.asc"), text);
        xvt::seam::QueueFile(dir.file("L1010.asc"));
        card->DoCommand(xEMFCard::kOpenSampleCmd, nullptr);
    }
    // The index k is that of a list on the screen, not of a column. The position it stands for is
    // the first visible column + k + 1: unscrolled, list 4 is position 5, and scrolled by 4, list
    // 0 is position 5.
    NListButton* List(int k) const { return card->GetList(k); }
    RWCString Shown(int k) const { return List(k)->GetSelectedText(); }
    // Items are found by their text because the index of an item shifts with the channel mode and
    // the user items. A missing text is reported as a failure, but the test carries on.
    void Choose(int k, const char* text) {
        const auto items = List(k)->GetAllItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text) return List(k)->ChooseItem(static_cast<int>(i));
        ADD_FAILURE() << "no choice " << text;
    }
    // The first index is the component id and the second the channel, counted from 1. The result
    // is 0 while the channel has no column.
    float Channel(std::int32_t c, std::int32_t j) const { return format.GetChannelPositions()(c, j); }
};

} // namespace

TEST_F(FormatCardTest, ASampleFileIsShownParsedAndItsColumnsScroll) {
    Build();
    EXPECT_EQ(card->FindSubview(xEMFCard::kParseButtonId)->GetTitle(), RWCString("Open Sample ASCII Data..."));
    // The two comment lines and two records give the 4 lines expected below. The comment lines
    // must not reach the matrix: its first row starts at 1010, so the third value there is 500.5,
    // and the last value of the second row is 98.
    OpenSample(2, 12);
    EXPECT_EQ(card->GetSampleView()->GetNumLines(), 4);
    EXPECT_TRUE(card->IsSampleLoaded());
    EXPECT_EQ(card->FindSubview(xEMFCard::kParseButtonId)->GetTitle(), RWCString("Parse data"));
    EXPECT_FALSE(card->FindSubview(xEMFCard::kParseButtonId)->IsEnabled());
    const FloatMatrix& v = card->GetSampleValues();
    ASSERT_EQ(v.GetNCols(), 12);
    EXPECT_EQ(v(v.GetRowFirst(), v.GetColFirst() + 2), 500.5f);
    EXPECT_EQ(v(v.GetRowFirst() + 1, v.GetColFirst() + 11), 98.0f);
    // 12 items: 8 lists, the grid scrolls.
    EXPECT_EQ(card->GetVisibleColumns(), 8);
    ASSERT_NE(card->GetGrid(), nullptr);
    EXPECT_NE(card->GetGrid()->GetHorizontalBar(), nullptr);
    // Three channels are set, yet only TzRz[1] is offered: in sequential mode the others follow
    // the first one. The entry z(ASL) is a user item that a new format already has.
    EXPECT_THAT(List(0)->GetAllItems(),
                ElementsAre("***", "line", "FID", "east", "north", "z_topo", "altitude", "Rx_pitch", "Rx_roll", "Rx_yaw",
                            "Tx_pitch", "Tx_roll", "Tx_yaw", "z(ASL)", "TzRz[1]"));
    Choose(4, "altitude");
    EXPECT_EQ(format.GetPosition(xEMFDesc::kAltitude), 5);
    EXPECT_TRUE(doc->NeedsSaving());
    // The origin counts in columns. With 12 items and 8 lists, 4 is the furthest scroll that still
    // leaves a column behind every list, and the lists have to be refilled for the columns they
    // now stand for.
    card->GetGrid()->SetOrigin(CPoint(4, 0));
    EXPECT_EQ(card->GetFirstVisibleColumn(), 4);
    EXPECT_EQ(Shown(0), RWCString("altitude"));   // list 0 now stands for position 5

    const auto path = kst::test::OutputDir() / "format_card.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));
}

TEST_F(FormatCardTest, SequentialChannelsFollowTheFirstAndFreeWhatHeldTheirPositions) {
    OpenSample(2, 12);
    card->GetGrid()->SetOrigin(CPoint(4, 0));   // lists 0..7 stand for positions 5..12
    // List 7 is position 4 + 7 + 1 = 12. The line number is put there on purpose, in the way of
    // the third channel.
    Choose(7, "line");
    EXPECT_EQ(format.GetPosition(xEMFDesc::kLine), 12);
    // List 5 is position 10, so the three channels take 10, 11 and 12. The line number loses 12
    // and falls back to 0, without a queued answer.
    Choose(5, "TzRz[1]");
    EXPECT_EQ(Channel(109, 1), 10.0f);
    EXPECT_EQ(Channel(109, 2), 11.0f);
    EXPECT_EQ(Channel(109, 3), 12.0f);
    EXPECT_EQ(format.GetPosition(xEMFDesc::kLine), 0);
    // Lists 6 and 7 show "***" although channels 2 and 3 hold their positions, since sequential
    // mode has no entry for the followers.
    card->ShowAllAssignments();
    EXPECT_EQ(Shown(5), RWCString("TzRz[1]"));
    EXPECT_EQ(Shown(6), RWCString("***"));
    EXPECT_EQ(Shown(7), RWCString("***"));
    // "***" releases what held the position.
    Choose(5, "***");
    EXPECT_EQ(Channel(109, 1), 0.0f);
}

TEST_F(FormatCardTest, SequentialInPhaseAndQuadratureInterleave) {
    // The mode and the channel count are set before the card exists, because the card decides in
    // its constructor whether the positions look sequential.
    format.SetInPhaseQuadrature(true);
    format.SetChannelCount(2, 109);
    format.ResizePositions(2);
    OpenSample(2, 12);
    // Unplaced pairs do not step by 2: the card starts at random positioning.
    auto* random = static_cast<NCheckBox*>(card->FindSubview(xEMFCard::kRandomBoxId));
    EXPECT_TRUE(random->IsSelected());
    // The answer numbers belong to the question asked: for the change of mode 0 is Proceed, 1 is
    // Don't Show Again and 2 is Cancel, while 0 means No when a taken item is chosen again.
    xvt::seam::QueueAnswer(0);   // Proceed
    random->Click();
    card->GetGrid()->SetOrigin(CPoint(4, 0));
    EXPECT_THAT(List(0)->GetAllItems(), testing::IsSupersetOf({RWCString("P TzRz[1]"), RWCString("Q TzRz[1]")}));
    EXPECT_THAT(List(0)->GetAllItems(), testing::Not(testing::Contains(RWCString("P TzRz[2]"))));
    // In-phase and quadrature values alternate, so a channel steps by 2. P of channel 1 at 10 puts
    // P of channel 2 at 12, and Q at 11 puts the next Q at 13.
    Choose(5, "P TzRz[1]");
    Choose(6, "Q TzRz[1]");
    EXPECT_EQ(format.GetInPhasePositions()(109, 1), 10.0f);
    EXPECT_EQ(format.GetInPhasePositions()(109, 2), 12.0f);
    EXPECT_EQ(format.GetQuadraturePositions()(109, 1), 11.0f);
    EXPECT_EQ(format.GetQuadraturePositions()(109, 2), 13.0f);
    EXPECT_FALSE(format.IsRandomPositioning());
}

TEST_F(FormatCardTest, AnItemTakenElsewhereMovesOnlyWhenTheUserSaysYes) {
    // Eight items fit the eight lists exactly, so this is the largest record that needs no scroll
    // bar.
    OpenSample(0, 8, "1 2 3 4 5 6 7 8\n1 2 3 4 5 6 7 8\n");
    EXPECT_EQ(card->GetVisibleColumns(), 8);
    EXPECT_EQ(card->GetGrid()->GetHorizontalBar(), nullptr);
    Choose(0, "east");
    xvt::seam::QueueAnswer(0);   // No
    // Answering No must undo both sides: the format keeps east at 1, and the list that was just
    // used goes back to "***" instead of showing a choice that was not stored.
    Choose(1, "east");
    EXPECT_THAT(Texts(G::Ask), ElementsAre("You have already selected east. Do you want to erase that selection?"));
    EXPECT_EQ(format.GetPosition(xEMFDesc::kEast), 1);
    EXPECT_EQ(Shown(1), RWCString("***"));
    xvt::seam::QueueAnswer(1);   // Yes
    Choose(1, "east");
    EXPECT_EQ(format.GetPosition(xEMFDesc::kEast), 2);
    EXPECT_EQ(Shown(0), RWCString("***"));
}

TEST_F(FormatCardTest, CountsAreCheckedBeforeAParse) {
    struct Case {
        int comments, items;
        std::vector<int> answers;
        bool parsed;
        const char* message;
    };
    // The limits are inclusive: 30 comment lines and 256 items pass without a question, 31 and 257
    // ask first. Answer 1 goes on and 2 stops. In the last case the user agrees to the size, and
    // the parse is still refused for lack of memory.
    const Case cases[] = {
        {0, 5, {}, false, "The data record has to contain at least eight items comprising Flight number, Line number, FID, "
                          "x, y, altitude and two data channels."},
        {-1, 9, {}, false, "Negative number of comment lines in file header specified."},
        {30, 256, {}, true, nullptr},
        {31, 10, {2}, false, "Are you sure the data file headers contain more than 30 comment lines?"},
        {0, 257, {1}, true, "Are you sure the data file records contain more than 256 items?"},
        {0, 4000000, {1}, false, "Not enough memory for two data records of 4000000 items."},
    };
    OpenSample(0, 8);
    for (const Case& c : cases) {
        // A refused parse has to leave the earlier matrix alone, so its width is noted first. The
        // width carries over from case to case: it is 8 at the start, 256 after the third case and
        // 257 after the fifth.
        const int before = card->GetSampleValues().GetNCols();
        // Old messages are dropped so that the last one posted belongs to this case.
        xvt::seam::ClearPosted();
        for (int a : c.answers) xvt::seam::QueueAnswer(a);
        static_cast<xEditBox*>(card->FindSubview(xEMFCard::kCommentLinesId))->SetValue(static_cast<long>(c.comments));
        static_cast<xEditBox*>(card->FindSubview(xEMFCard::kItemsPerRecordId))->SetValue(static_cast<long>(c.items));
        card->SetRebuildNeeded(0);
        card->DoCommand(xEMFCard::kParseCmd, nullptr);
        // The width follows the count that was asked for, not the text: the sample's records have
        // only 12 values, yet a parse for 256 items gives 256 columns.
        EXPECT_EQ(card->GetSampleValues().GetNCols(), c.parsed ? c.items : before) << c.items;
        if (c.message) { EXPECT_FALSE(xvt::seam::PostedMessages().empty()) << c.items; }
        if (c.message) { EXPECT_EQ(xvt::seam::PostedMessages().back().text, c.message); }
        // An answer left in the queue would mean that the question never came up, and it would
        // also be taken by the next case.
        EXPECT_EQ(xvt::seam::PendingAnswers(), 0u);
    }
}

TEST_F(FormatCardTest, ClosingNeedsTheRequiredPositions) {
    Build();
    RWCString why;
    EXPECT_FALSE(card->CanClose(why));
    EXPECT_EQ(why, RWCString("Undefined position of line number."));
    format.SetGeosoft(true);
    // The text has to be emptied before each call, because CanClose also refuses when it receives
    // a reason that is already filled in. The last check below relies on this: all positions are
    // set and the card still refuses.
    why = "";
    EXPECT_FALSE(card->CanClose(why));
    EXPECT_EQ(why, RWCString("Undefined position of FID."));
    format.SetPosition(xEMFDesc::kFID, 2);
    format.SetPosition(xEMFDesc::kEast, 3);
    format.SetPosition(xEMFDesc::kNorth, 4);
    why = "";
    EXPECT_FALSE(card->CanClose(why));
    EXPECT_EQ(why, RWCString("Undefined position of some channels."));
    // The channels go to 9, 10 and 11. The line number is still undefined at this point, and the
    // Geosoft format closes without it.
    for (int j = 1; j <= 3; ++j) format.GetChannelPositions()(109, j) = static_cast<float>(8 + j);
    why = "";
    EXPECT_TRUE(card->CanClose(why));
    why = "an earlier card refused";
    EXPECT_FALSE(card->CanClose(why));
}

TEST_F(FormatCardTest, SwitchingToRandomAsksAndClearsTheChannels) {
    OpenSample(2, 12);
    // The positions are written straight into the matrix, 10 to 12, so that the test can tell
    // whether the change of mode clears them. Cancel has to keep channel 2 at 11, and going ahead
    // has to set it to 0.
    for (int j = 1; j <= 3; ++j) format.GetChannelPositions()(109, j) = static_cast<float>(9 + j);
    auto* random = static_cast<NCheckBox*>(card->FindSubview(xEMFCard::kRandomBoxId));
    xvt::seam::QueueAnswer(2);   // Cancel
    random->Click();
    EXPECT_FALSE(random->IsSelected());
    EXPECT_EQ(Channel(109, 2), 11.0f);
    xvt::seam::QueueAnswer(1);   // Don't Show Again
    random->Click();
    EXPECT_TRUE(card->IsRandomPositioning());
    EXPECT_EQ(Channel(109, 2), 0.0f);
    // Random mode offers each channel by itself, so the third one can be picked without the first.
    EXPECT_THAT(List(0)->GetAllItems(), testing::IsSupersetOf({RWCString("TzRz[1]"), RWCString("TzRz[3]")}));
    random->Click();   // no question any more
    EXPECT_FALSE(card->IsRandomPositioning());
    EXPECT_EQ(Texts(G::Ask).size(), 2u);
}

TEST_F(FormatCardTest, UserItemsAreCheckedOnAddAndRemovedWithTheirOwnPositions) {
    OpenSample(2, 12);
    pp::test::ModalScript script;
    // Makes one dialog step that types a title and presses a button. Each refused title opens the
    // dialog again, so the first menu command below uses up five steps.
    auto answer = [](const char* text, int button) {
        return [text, button](CWindow* w) {
            auto* edit = static_cast<NEditControl*>(w->FindSubview(kUserItemId));
            edit->SetTitle(text);
            w->DoCommand(button, nullptr);
        };
    };
    // Refused titles are asked again; the accepted one is appended.
    script.Next(answer("two words", 1));
    script.Next(answer("", 1));
    // This title has 21 letters, one more than allowed. The empty title before it gets the same
    // message as one with a blank.
    script.Next(answer("abcdefghijklmnopqrstu", 1));
    script.Next(answer("z(ASL)", 1));
    script.Next(answer("Mag", 1));
    card->DoMenuCommand(xEMFCard::kAddUserItemTag, FALSE, FALSE);
    EXPECT_THAT(Texts(G::Note), ElementsAre("No blanks allowed in item names!", "No blanks allowed in item names!",
                                            "Item name must not exceed 20 characters!",
                                            "Duplicate item names are not allowed!"));
    script.Next(answer("Gate", 1));
    card->DoMenuCommand(xEMFCard::kAddUserItemTag, FALSE, FALSE);
    ASSERT_EQ(format.GetNumberOfUserItems(), 3u);
    // The three positions differ, so a removal that drops a title but shifts the wrong position
    // would show up in the checks below.
    format.SetUserPosition(0, 7);    // z(ASL)
    format.SetUserPosition(1, 11);   // Mag
    format.SetUserPosition(2, 12);   // Gate
    EXPECT_THAT(List(0)->GetAllItems(), testing::Contains("Gate"));

    // The list offers Mag and Gate; picking the first removes Mag, not z(ASL).
    script.Next([](CWindow* w) {
        // The list leaves out z(ASL), so its entry 0 is user item 1. The index from the list
        // cannot be used on the format as it is.
        static_cast<NListButton*>(w->FindSubview(kSelListId))->ChooseItem(0);
        w->DoCommand(1, nullptr);
    });
    card->DoMenuCommand(xEMFCard::kRemoveUserItemTag, FALSE, FALSE);
    ASSERT_EQ(format.GetNumberOfUserItems(), 2u);
    EXPECT_EQ(format.GetUserTitle(0), RWCString("z(ASL)"));
    EXPECT_EQ(format.GetUserPosition(0), 7);
    EXPECT_EQ(format.GetUserTitle(1), RWCString("Gate"));
    EXPECT_EQ(format.GetUserPosition(1), 12);

    // What is written keeps z(ASL) and Gate at their positions.
    std::ostringstream os;
    format.Write(os);
    EXPECT_THAT(os.str(), testing::HasSubstr("z(ASL)        7   2   \r\nGate          12  2   \r\n"));

    // With only z(ASL) left, Remove opens nothing.
    format.RemoveUserItem(1);
    // No step is queued for this call, which would need one if a dialog opened.
    card->DoMenuCommand(xEMFCard::kRemoveUserItemTag, FALSE, FALSE);
    EXPECT_EQ(format.GetNumberOfUserItems(), 1u);
}

TEST_F(FormatCardTest, TheUserItemMenuIsTheCardsWhileItIsCurrent) {
    Build();
    // The bar is fetched once and asked again after the change of card, so the item has to come
    // and go in this same menu bar.
    CMenuBar* bar = win->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->FindSubmenu(32025)->FindItem(xEMFCard::kUserItemMenuTag), nullptr);
    win->AppendCard(win->CreateNewCard("Other"), "Other");
    win->SelectCard(1);
    EXPECT_EQ(bar->FindSubmenu(32025)->FindItem(xEMFCard::kUserItemMenuTag), nullptr);
}
