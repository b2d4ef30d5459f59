/*
 * Tests the tabbed card window: tab layout and order, the current card, the questions before
 * closing, mouse prompts, and numbers passed between the clipboard and a matrix. The fixture's
 * cards write what they are told into one shared log and its window records prompts; tests act
 * through calls, clicks and keys, then compare the log, the tab order and the posted messages.
 * Positions count from 0, but card names and titles from 1. Answers must be queued before the call
 * that asks.
 */
#include "ui/xCard.h"
#include "ui/xDWin.h"

#include "numeric/FloatMatrix.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "testsupport.h"

#include <string>
#include <vector>

using pp::test::AppFixture;
using xvt::Gravity;
namespace seam = xvt::seam;

namespace {

// Shared by the cards of every window, so that the order of calls across cards can be checked; the
// fixture empties it before each test.
std::vector<std::string> gLog;

// A card that logs what it is told and may refuse to close.
class LogCard : public xCard {
public:
    LogCard(CWindow* w, const CRect& r, std::string name) : xCard(w, r), name_(std::move(name)) {}
    BOOLEAN DoCommand(long c, void* d) override {
        if (c == kCardCurrentCmd || c == kCardNotCurrentCmd) gLog.push_back(name_ + " " + std::to_string(c));
        return xCard::DoCommand(c, d);
    }
    BOOLEAN DoMenuCommand(long tag, BOOLEAN, BOOLEAN) override {
        gLog.push_back(name_ + " menu " + std::to_string(tag));
        return tag == 4711;
    }
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN) override {
        gLog.push_back(name_ + " key " + std::to_string(key) + (shift ? " shift" : ""));
        return TRUE;
    }
    BOOLEAN CanClose(RWCString& message) override {
        gLog.push_back(name_ + " asked");
        if (unsaved) message = "The waveform is not saved.";
        return !unsaved;
    }
    std::string name_;
    bool unsaved = false;
};

// Counts the prompts it is asked to show.
class CardWindow : public xDWin {
public:
    using xDWin::xDWin;
    BOOLEAN DoCommand(long c, void* d) override {
        // Null data means that the prompt is to be cleared; it gets an entry of its own so that
        // tests can count it.
        if (c == kShowPromptCmd) prompts.push_back(d ? static_cast<CStringRWC*>(d)->data() : "<none>");
        return xDWin::DoCommand(c, d);
    }
    std::vector<std::string> prompts;
};

struct CardTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    // After the number 9001 come: help on, three tabs to a row, at most five cards, tabs 24 high.
    // Other tests vary these values.
    CardWindow* win = new CardWindow(doc, 9001, 1, 3, 5, 24);
    std::vector<LogCard*> cards;
    CardTest() {
        gLog.clear();
        xPWin::SetHelpOn(1);   // prompts show while help is on
    }
    ~CardTest() override {
        // Without this, a test that leaves the document unsaved could raise the closing question
        // here with no answer queued. The check below keeps a test's own Close from being
        // repeated.
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    void AddCards(int n) {
        for (int i = 0; i < n; ++i) {
            auto* c = new LogCard(win, win->GetCardArea(), "card" + std::to_string(i + 1));
            ASSERT_TRUE(win->AppendCard(c, ("Card " + std::to_string(i + 1)).c_str()));
            cards.push_back(c);
        }
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (int i = 0; i < win->GetNumCards(); ++i) t.push_back(win->GetTab(i)->GetTitleText().data());
        return t;
    }
    std::vector<xCard*> Cards() const {
        std::vector<xCard*> c;
        for (int i = 0; i < win->GetNumCards(); ++i) c.push_back(win->GetTab(i)->GetCard());
        return c;
    }
};

FloatMatrix Matrix(int rows, int cols, std::initializer_list<float> values) {
    FloatMatrix m(rows, cols);
    // Fills row by row; a list shorter than rows x cols leaves the remaining elements as the
    // constructor made them.
    auto it = values.begin();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols && it != values.end(); ++c) m(r, c) = *it++;
    return m;
}

std::vector<float> Elements(const FloatMatrix& m) {
    std::vector<float> v;
    for (int r = m.GetRowFirst(); r <= m.GetRowLast(); ++r)
        for (int c = m.GetColFirst(); c <= m.GetColLast(); ++c) v.push_back(m(r, c));
    return v;
}

} // namespace

TEST_F(CardTest, TabsWrapIntoASecondRowAboveTheFirst) {
    EXPECT_EQ(win->GetCardArea().top, 53);
    const CRect first = win->GetFirstTabRect();
    // A tab is 24 high and reaches 2 below the top of the card area: from 31 to 55. The second row
    // starts 22 higher, at 9, which leaves the same overlap of 2 between the rows.
    EXPECT_EQ(first.top, 53 - 24 + 2);
    EXPECT_EQ(first.bottom, 55);
    AddCards(5);
    const CRect t0 = win->GetTab(0)->GetFrame();
    const CRect t3 = win->GetTab(3)->GetFrame();
    const CRect t4 = win->GetTab(4)->GetFrame();
    EXPECT_EQ(t0, first);
    EXPECT_EQ(win->GetTab(1)->GetFrame().left, t0.right);
    EXPECT_EQ(t3.left, t0.left + 10);
    EXPECT_EQ(t3.top, t0.top - 22);
    EXPECT_EQ(t4.left, t3.right);
    EXPECT_EQ(win->GetTab(3)->GetRow(), 2);

    auto* extra = new LogCard(win, win->GetCardArea(), "extra");
    EXPECT_FALSE(win->AppendCard(extra, "Extra"));
    EXPECT_EQ(seam::Texts(Gravity::Warning),
              std::vector<std::string>{"xDWin::AppendCard() - exceeded max no of Cards allowed in window (<6>)."});
    EXPECT_EQ(win->GetNumCards(), 5);
    delete extra;   // still the caller's
    for (auto* c : cards) EXPECT_FALSE(c->IsVisible());   // appended cards stay hidden
}

TEST_F(CardTest, AFullSecondRowGetsTheEdgeOfTheCardBehind) {
    auto* six = new CardWindow(doc, 9001, 0, 3, 6, 24);
    auto lines = [six] {
        int n = 0;
        // The connector is a line too and is left out of the count.
        for (CView* v : six->GetSubviews()) n += dynamic_cast<CLine*>(v) && v != six->GetConnector();
        return n;
    };
    // With five cards the second row still has a gap at its right end, so no edge is drawn; the
    // sixth card fills it.
    for (int i = 0; i < 5; ++i) ASSERT_NE(six->CreateNewCard(("C" + std::to_string(i + 1)).c_str()), nullptr);
    EXPECT_EQ(lines(), 0);
    ASSERT_NE(six->CreateNewCard("C6"), nullptr);
    EXPECT_EQ(lines(), 2);   // down from the last tab's right edge, then across to the card area
    EXPECT_EQ(six->CreateNewCard("C7"), nullptr);
    EXPECT_EQ(six->GetNumCards(), 6);
    six->GoToCard(5);
    EXPECT_EQ(six->GetCurrentCard(), six->FindCard("C6"));
    six->Close();
}

TEST_F(CardTest, SelectingATabOfTheSecondRowBringsItsRowToTheFront) {
    AddCards(5);
    win->SelectCard(0);
    EXPECT_EQ(gLog, std::vector<std::string>{"card1 9000"});
    gLog.clear();
    win->SelectCard(0);   // already current: nothing
    EXPECT_TRUE(gLog.empty());

    pp::test::Click(win->GetTab(3)->GetTitleView());   // a click on the title selects the tab
    // Positions 0 and 1 trade cards with 3 and 4. Position 2 stays as it is, since there is no
    // sixth card to trade with, and Card 4 ends up current at position 0.
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Card 4", "Card 5", "Card 3", "Card 1", "Card 2"}));
    EXPECT_EQ(Cards(), (std::vector<xCard*>{cards[3], cards[4], cards[2], cards[0], cards[1]}));
    EXPECT_EQ(win->GetCurrentTab(), win->GetTab(0));
    EXPECT_EQ(win->GetCurrentCard(), cards[3]);
    EXPECT_TRUE(cards[3]->IsVisible());
    EXPECT_FALSE(cards[0]->IsVisible());
    // The old card hears that it is no longer current (9001) before the new one hears that it is
    // (9000).
    EXPECT_EQ(gLog, (std::vector<std::string>{"card1 9001", "card4 9000"}));
    EXPECT_TRUE(win->IsCurrentCard(cards[3]));
    EXPECT_EQ(win->FindCard("Card 2"), cards[1]);
    EXPECT_FALSE(win->HasCard("Card 6"));

    // Menu commands and Shift+Tab reach the current card first.
    gLog.clear();
    pp::test::MenuCommand(win, 4711);
    pp::test::Key(win, K_TAB, true);
    EXPECT_EQ(gLog, (std::vector<std::string>{"card4 menu 4711", "card4 key 9 shift"}));

    // A card that is activated asks to become current.
    cards[1]->Activate();
    EXPECT_EQ(win->GetCurrentCard(), cards[1]);
}

TEST_F(CardTest, RemovingTheCurrentCardSelectsItsNeighbourAndKeepsTheOrder) {
    // One row of five tabs, so that position 3 can be the current one.
    auto* row = new CardWindow(doc, 9001, 1, 5, 5, 24);
    std::vector<LogCard*> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back(new LogCard(row, row->GetCardArea(), "c" + std::to_string(i + 1)));
        row->AppendCard(five.back(), ("C" + std::to_string(i + 1)).c_str());
    }
    auto cardsOf = [row] {
        std::vector<xCard*> c;
        for (int i = 0; i < row->GetNumCards(); ++i) c.push_back(row->GetTab(i)->GetCard());
        return c;
    };
    row->SelectCard(3);
    EXPECT_FALSE(row->RemoveCard("No such card"));
    // The current C4 goes: C5 moves from position 4 to 3, and the card below, C3 at position 2,
    // becomes current. The list of navigable views shrinks to 4 with it.
    EXPECT_TRUE(row->RemoveCardAt(3));
    EXPECT_EQ(cardsOf(), (std::vector<xCard*>{five[0], five[1], five[2], five[4]}));
    EXPECT_EQ(row->GetCurrentCard(), five[2]);
    EXPECT_EQ(row->GetCurrentTab(), row->GetTab(2));
    EXPECT_EQ(row->GetTab(3)->GetTitleText(), RWCString("C5"));
    EXPECT_EQ(row->GetNavigableViews()->size(), 4u);

    // A card before the current one goes: the current card keeps its tab.
    EXPECT_TRUE(row->RemoveCard("C1"));
    EXPECT_EQ(cardsOf(), (std::vector<xCard*>{five[1], five[2], five[4]}));
    EXPECT_EQ(row->GetCurrentCard(), five[2]);
    // The current position drops from 2 to 1 along with the cards; a number left at 2 would point
    // at C5.
    EXPECT_EQ(row->GetCurrentTab(), row->GetTab(1));
    row->Close();
}

TEST_F(CardTest, TheCurrentOfTwoCardsAtPositionZeroIsNotRemoved) {
    AddCards(2);
    win->SelectCard(0);
    // A removed current card hands over to the position below it. Position 0 has none, so the call
    // is refused; position 1 is not current and can go.
    EXPECT_FALSE(win->RemoveCardAt(0));
    EXPECT_EQ(win->GetNumCards(), 2);
    EXPECT_TRUE(win->RemoveCardAt(1));
    EXPECT_EQ(Titles(), std::vector<std::string>{"Card 1"});
}

TEST_F(CardTest, ClosingAsksTheCardsOnlyWhenTheDocumentNeedsSaving) {
    AddCards(3);
    cards[1]->unsaved = true;
    doc->SetSave(TRUE);
    seam::QueueAnswer(0);   // "No": the window stays
    EXPECT_FALSE(win->Close());
    EXPECT_EQ(seam::Texts(Gravity::Ask),
              std::vector<std::string>{"The waveform is not saved. Do you want to proceed without saving?"});
    EXPECT_FALSE(win->IsClosed());
    seam::QueueAnswer(2);   // "Cancel"
    EXPECT_FALSE(win->Close());
    // Emptied so that the log holds the last round alone. Each Close starts again at the first
    // card and stops at the first refusal, here that of card2.
    gLog.clear();
    seam::QueueAnswer(1);   // "Yes": discarded, the third card is not asked
    EXPECT_TRUE(win->Close());
    EXPECT_EQ(gLog, (std::vector<std::string>{"card1 asked", "card2 asked"}));
    // The window is read after Close, here and in the destructor, so Close must not delete it at
    // once.
    EXPECT_TRUE(win->IsClosed());
}

TEST_F(CardTest, AWindowThatNeedsNoSavingClosesWithoutAskingItsCards) {
    AddCards(2);
    cards[0]->unsaved = true;
    EXPECT_TRUE(win->Close());
    EXPECT_TRUE(gLog.empty());
    RWCString why;
    // Asked directly, the cards are consulted although the document needs no saving, and the
    // reason comes back without the question that the window adds.
    EXPECT_FALSE(win->CanCloseCards(why));
    EXPECT_EQ(why, RWCString("The waveform is not saved."));
}

TEST_F(CardTest, PromptsFollowTheMouseAcrossTheCardsControls) {
    AddCards(1);
    win->SelectCard(0);
    LogCard* card = cards[0];
    auto* a = new NButton(card, CRect(10, 10, 90, 35), "A");
    auto* b = new NButton(card, CRect(100, 10, 180, 35), "B");
    auto* c = new CText(card, CRect(10, 80, 180, 100), "far away");
    const CPoint o = card->GetGlobalOrigin();
    CStringRWC prompt("Both buttons\nsecond line");
    // The area is in window co-ordinates, hence the card's origin o. Within the card it spans 5 to
    // 190 across and 5 to 40 down, which covers both buttons, while the text starts at 80 down and
    // lies outside.
    card->AddPromptItem(new CRectRWC(o.x + 5, o.y + 5, o.x + 190, o.y + 40), &prompt);

    pp::test::MouseMove(a, CPoint(5, 5));
    pp::test::MouseMove(b, CPoint(5, 5));   // the same area: no second prompt
    pp::test::MouseMove(c, CPoint(5, 5));
    EXPECT_EQ(win->prompts, (std::vector<std::string>{"Both buttons\nsecond line", "<none>"}));
    pp::test::MouseMove(b, CPoint(5, 5));
    EXPECT_EQ(win->GetPromptLine(0)->GetText(), RWCString("Both buttons"));
    EXPECT_EQ(win->GetPromptLine(1)->GetText(), RWCString("second line"));

    card->RemovePromptItem(CPoint(o.x + 6, o.y + 6));
    pp::test::MouseMove(a, CPoint(6, 6));   // the area is gone: no prompt for it
    // The third entry came from the return to B; the removal and the move after it add nothing,
    // not even a null prompt.
    EXPECT_EQ(win->prompts.size(), 3u);
}

TEST_F(CardTest, WithoutAHelpLineACardKeepsNoPrompts) {
    auto* plain = new CardWindow(doc, 9001, 0, 3, 5, 24);
    xCard* card = plain->CreateNewCard("Only");
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->HasPromptLists());
    CStringRWC text("x");
    card->AddPromptItem(new CRectRWC(0, 0, 10, 10), &text);
    card->RemovePromptItem(CPoint(1, 1));
    EXPECT_EQ(seam::Texts(Gravity::Warning),
              (std::vector<std::string>(2, "xCard::AddPromptItem() >> current window does not support help!")));
    plain->Close();
}

TEST_F(CardTest, NavigableViewsCycle) {
    AddCards(1);
    xCard* card = cards[0];
    auto* a = new CText(card, CPoint(1, 1), "a");
    auto* b = new CText(card, CPoint(1, 20), "b");
    EXPECT_EQ(card->NextNavigableView(a), nullptr);   // no list yet
    card->AddNavigableView(a);
    card->AddNavigableView(b);
    EXPECT_EQ(card->NextNavigableView(a), b);
    EXPECT_EQ(card->NextNavigableView(b), a);
    EXPECT_EQ(card->NextNavigableView(nullptr), nullptr);
    card->RemoveNavigableView(a);
    // A view outside the list has no successor, and the last one left is its own.
    EXPECT_EQ(card->NextNavigableView(a), nullptr);
    EXPECT_EQ(card->NextNavigableView(b), b);
}

TEST_F(CardTest, SamplesPasteRowByRowWhateverTheLineBreaks) {
    AddCards(1);
    xCard* card = cards[0];
    ASSERT_TRUE(xCard::PutClipboardText("1 2 3\n4\t5 6\r\n"));

    // The arguments are first and last row, then first and last column: one row numbered 1,
    // columns 0 to 2. Six numbers over three columns make two rows, so the last row becomes 2.
    FloatMatrix three(1, 1, 0, 2);   // rows keep their first index
    EXPECT_TRUE(card->PasteSamples(three));
    EXPECT_EQ(three.GetRowFirst(), 1);
    EXPECT_EQ(three.GetRowLast(), 2);
    EXPECT_EQ(Elements(three), (std::vector<float>{1, 2, 3, 4, 5, 6}));

    // Over two columns the same six numbers make rows 0 to 2; the line break after 3 falls inside
    // row 1 and does not matter.
    FloatMatrix two(0, 0, 0, 1);
    EXPECT_TRUE(card->PasteSamples(two));
    EXPECT_EQ(two.GetRowLast(), 2);
    EXPECT_EQ(Elements(two), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(seam::PostedMessages().empty());
}

TEST_F(CardTest, ClipboardThatIsNotATableLeavesTheMatrixAlone) {
    AddCards(1);
    xCard* card = cards[0];
    // The bad-character texts hold six items each, which suits three columns, so only the item
    // itself can fail: 3e lacks its exponent, nan and inf are not accepted as numbers, and 1e39 is
    // beyond the largest float, about 3.4e38. Blank text fails without a message.
    struct Case {
        const char* text;
        const char* note;   // null: none
    } cases[] = {
        {"1 2 3 4", "Illegal number of items on clipboard. the total number of items has to be divisible by 3 "
                    "for wform samples or by 2 for window samples."},
        {"1 2 x 4 5 6", "Clipboard contains illegal character. Numbers only please (scientific notation OK)."},
        {"1 2 3e 4 5 6", "Clipboard contains illegal character. Numbers only please (scientific notation OK)."},
        {"1 2 nan 4 5 6", "Clipboard contains illegal character. Numbers only please (scientific notation OK)."},
        {"1 2 inf 4 5 6", "Clipboard contains illegal character. Numbers only please (scientific notation OK)."},
        {"1 2 1e39 4 5 6", "Clipboard contains illegal character. Numbers only please (scientific notation OK)."},
        {" \n\t ", nullptr},
    };
    for (const auto& c : cases) {
        seam::Reset();
        ASSERT_TRUE(xCard::PutClipboardText(c.text));
        FloatMatrix m = Matrix(1, 3, {7, 8, 9});
        EXPECT_FALSE(card->PasteSamples(m)) << c.text;
        EXPECT_EQ(Elements(m), (std::vector<float>{7, 8, 9})) << c.text;
        if (c.note)
            EXPECT_EQ(seam::Texts(Gravity::Note), std::vector<std::string>{c.note}) << c.text;
        else
            EXPECT_TRUE(seam::PostedMessages().empty()) << c.text;
    }
}

TEST_F(CardTest, AtMost4500NumbersArePasted) {
    AddCards(1);
    xCard* card = cards[0];
    // The note comes at exactly 4500 numbers as well as above. The first 4500, 0 to 4499, make
    // 1500 rows of three, so the last element is (1499, 2); of 4501 numbers the final one is
    // dropped.
    for (int n : {4500, 4501}) {
        seam::Reset();
        std::string text;
        for (int i = 0; i < n; ++i) text += std::to_string(i) + " ";
        ASSERT_TRUE(xCard::PutClipboardText(text.c_str()));
        FloatMatrix m(0, 0, 0, 2);
        EXPECT_TRUE(card->PasteSamples(m)) << n;
        EXPECT_EQ(m.GetRowLast(), 1499) << n;
        EXPECT_EQ(m(1499, 2), 4499.0f);
        EXPECT_EQ(seam::Texts(Gravity::Note), std::vector<std::string>{"Exceeded maximum number of clipboard items."});
        FloatMatrix seven(0, 0, 0, 6);   // 4500 numbers do not fill rows of seven
        // 4500 = 7 x 642 + 6, so the last row would be one number short.
        EXPECT_FALSE(card->PasteSamples(seven));
    }
}

TEST_F(CardTest, CopiedSamplesPasteBackToTheSameValues) {
    AddCards(1);
    xCard* card = cards[0];
    FloatMatrix m = Matrix(2, 3, {1.5f, -0.375f, 3.0f, 1234.5678f, 0.1f, -7.0f});
    ASSERT_TRUE(card->CopySamples(m));
    RWCString text;
    ASSERT_TRUE(xCard::GetClipboardText(text));
    // Each number has eight significant digits and a space before it. The 45 characters are the
    // first row (14 + 15 + 14), its line break and the space that opens the second row.
    EXPECT_EQ(text.str().substr(0, 45), " 1.5000000e+00 -3.7500000e-01 3.0000000e+00\n ");
    FloatMatrix back(0, 0, 0, 2);
    ASSERT_TRUE(card->PasteSamples(back));
    const auto a = Elements(m), b = Elements(back);
    ASSERT_EQ(a.size(), b.size());
    // Eight digits do not fix every float exactly, so the comparison allows a few units in the
    // last place.
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_FLOAT_EQ(a[i], b[i]);
}

TEST_F(CardTest, ClipboardWindowShowsTheTextLineByLine) {
    AddCards(1);
    ASSERT_TRUE(xCard::PutClipboardText("first line\nsecond line"));
    // The text opens in a window of its own, which the test has to close itself.
    CWindow* shown = cards[0]->ReadClipboard();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTitle(), RWCString("clipboard"));
    auto* text = dynamic_cast<NScrollText*>(shown->GetSubviews().at(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetNumLines(), 2);
    EXPECT_EQ(text->GetText(), RWCString("first line\nsecond line"));
    shown->Close();
}
