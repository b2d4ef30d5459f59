/*
 * Drives the header card in a real window, with a document that only notes the commands the card
 * sends. The tests pick list words, click component boxes and set edit texts by control number,
 * then look at the xEMSysHeader behind the card, the noted commands and the save flag. The
 * waveform type and amplitude kind reach the header as soon as they are chosen, while typed texts
 * and the time unit wait for CanClose. Because the document swallows the domain commands, a test
 * that wants the card to switch must call ToFrequencyDomain or ToTimeDomain itself.
 */
#include "sysdesc/window/xEMHCard.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "sysdesc/xEMSysHeader.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xDWin.h"
#include "ui/xEditBox.h"

#include "testsupport.h"

#include <vector>

using pp::test::AppFixture;

namespace {

// A document that records the commands its cards send.
class RecordingDoc : public CDocument {
public:
    using CDocument::CDocument;
    BOOLEAN DoCommand(long c, void* d) override {
        // Commands in this range stop here and are answered TRUE, so nothing acts on them; the
        // rest go on to CDocument.
        if (c >= 9345 && c <= 9355) {
            commands.push_back(c);
            return TRUE;
        }
        return CDocument::DoCommand(c, d);
    }
    std::vector<long> commands;
};

struct HeaderCardTest : testing::Test {
    // The order of the members matters: doc is built from fx.app() and win from doc. The header is
    // a member too, so it outlives the destructor body that closes the window whose card points at
    // it.
    AppFixture fx;
    xEMSysHeader header;
    RecordingDoc* doc = new RecordingDoc(fx.app());
    xDWin* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    xEMHCard* card = nullptr;
    HeaderCardTest() {
        win->Size(CRect(0, 0, 760, 520));
        card = new xEMHCard(&header, win, win->GetCardArea());
        win->AppendCard(card, "System Description");
        card->SetComponentBoxes(xTRClasf());
        win->SelectCard(0);
    }
    ~HeaderCardTest() override {
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    NListButton* List(long id) const { return static_cast<NListButton*>(card->GetControl(id)); }
    xEditBox* Box(long id) const { return static_cast<xEditBox*>(card->GetControl(id)); }
    // Finds the item by its word, so the tests do not depend on the order of the list. A word the
    // list does not hold chooses nothing and is not reported here.
    void Choose(long id, const char* word) {
        const auto items = List(id)->GetAllItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == word) List(id)->ChooseItem(static_cast<int>(i));
    }
    int ShownTimeDomainControls() const {
        int n = 0;
        for (long id : {5006L, 5005L, 5008L, 5007L, 5013L, 5009L, 5019L}) n += card->GetControl(id)->IsShown() ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(HeaderCardTest, ANewHeaderShowsItsWordsAndTheTickedComponent) {
    EXPECT_EQ(List(5004)->GetSelectedText(), RWCString("halfperiod"));
    EXPECT_EQ(List(5012)->GetSelectedText(), RWCString("total field"));
    EXPECT_EQ(List(5005)->GetSelectedText(), RWCString("undefined"));
    EXPECT_FALSE(List(5005)->IsEnabled());
    EXPECT_EQ(List(5007)->GetSelectedText(), RWCString("nominal"));
    EXPECT_EQ(List(5009)->GetSelectedText(), RWCString("sec"));
    for (std::int32_t c = 100; c <= 109; ++c) {
        EXPECT_EQ(card->GetComponentBox(c)->IsSelected(), c == 109 ? TRUE : FALSE) << c;
        EXPECT_EQ(card->GetComponentBox(c)->GetTitle(), xTRClasf::ComponentName(c));
    }
    // Unlike box 101 in a later test, box 100 neither takes the tick nor sends a command when
    // clicked.
    card->GetComponentBox(100)->Click();
    EXPECT_FALSE(card->GetComponentBox(100)->IsSelected());
    EXPECT_TRUE(doc->commands.empty());

    const auto path = kst::test::OutputDir() / "header_card.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));
}

TEST_F(HeaderCardTest, TheWaveformTypeSwitchesDomainsOnlyWhenItChanges) {
    // The word is already selected, so choosing it again must neither send a command nor mark the
    // document changed.
    Choose(5004, "halfperiod");
    EXPECT_TRUE(doc->commands.empty());
    EXPECT_FALSE(doc->NeedsSaving());

    Choose(5004, "frequency domain");
    EXPECT_EQ(doc->commands, (std::vector<long>{9349}));
    EXPECT_EQ(header.GetWaveformType(), RWCString("frequency domain"));
    EXPECT_TRUE(doc->NeedsSaving());
    card->ToFrequencyDomain();
    EXPECT_EQ(ShownTimeDomainControls(), 0);
    // Showing the card again must not bring back the controls that the domain switch has hidden.
    card->Hide();
    card->Show();
    EXPECT_EQ(ShownTimeDomainControls(), 0);

    Choose(5004, "transient");
    EXPECT_EQ(doc->commands, (std::vector<long>{9349, 9350}));
    card->ToTimeDomain();
    EXPECT_EQ(ShownTimeDomainControls(), 7);
}

TEST_F(HeaderCardTest, AmplitudeKindsAndComponentBoxesGoToTheDocument) {
    // The recorded order pairs each action with its command: "undefined" sends 9348, "averaged"
    // 9347, ticking box 101 sends 9354, and clearing box 109, ticked from the start, sends 9355.
    Choose(5007, "undefined");
    Choose(5007, "averaged");
    EXPECT_EQ(header.GetFirstAmplitudeKind(), RWCString("averaged"));
    card->GetComponentBox(101)->Click();
    card->GetComponentBox(109)->Click();
    EXPECT_EQ(doc->commands, (std::vector<long>{9348, 9347, 9354, 9355}));
}

TEST_F(HeaderCardTest, FieldsReachTheHeaderOnlyWhenTheCardMayClose) {
    Box(5000)->SetText("HeliProbe");
    Box(5013)->SetText("0");
    Choose(5012, "component");
    Choose(5009, "mSec");
    EXPECT_EQ(header.GetSystemName(), RWCString(""));   // not before CanClose

    RWCString reason;
    EXPECT_FALSE(card->CanClose(reason));
    EXPECT_EQ(reason, RWCString("Undefined halfperiod in real time."));
    EXPECT_EQ(header.GetSystemName(), RWCString("HeliProbe"));
    EXPECT_EQ(header.GetNormalization(), RWCString("component"));
    // The refusal comes after the name and normalization are written but before the time unit is,
    // so a refused card leaves the header partly updated.
    EXPECT_EQ(header.GetTimeUnit(), RWCString("sec"));   // left unwritten

    Box(5013)->SetText("0.0125");
    Box(5019)->SetText("0");
    EXPECT_FALSE(card->CanClose(reason));
    EXPECT_EQ(reason, RWCString("Undefined halfperiod in nominal time."));
    EXPECT_FLOAT_EQ(header.GetRealHalfPeriod(), 0.0125f);
    EXPECT_FLOAT_EQ(header.GetHalfPeriodCopy(), 0.0125f);

    Box(5019)->SetText("5");
    EXPECT_TRUE(card->CanClose(reason));
    EXPECT_FLOAT_EQ(header.GetNominalHalfPeriod(), 5.0f);
    EXPECT_EQ(header.GetTimeUnit(), RWCString("mSec"));
    // With 5 nominal and 0.0125 mSec real, the factor is 5 / (0.001 * 0.0125) = 400000.
    EXPECT_FLOAT_EQ(header.TimeFactor(), 5.0f / (1e-3f * 0.0125f));
}

TEST_F(HeaderCardTest, AFrequencyDomainHeaderSavesWithZeroHalfPeriods) {
    Choose(5004, "frequency domain");
    Box(5013)->SetText("0");
    Box(5019)->SetText("0");
    RWCString reason;
    EXPECT_TRUE(card->CanClose(reason));
    // The zero that is refused in the time domain passes here, and the header reads 1 instead of
    // the typed 0.
    EXPECT_FLOAT_EQ(header.GetRealHalfPeriod(), 1.0f);
}

// Units stored in any case, or as "µsec" (the byte 0xB5), select their word
// and keep their spelling unless the user picks another unit.
struct HeaderCardUnitTest : testing::Test {
    AppFixture fx;
    RecordingDoc* doc = new RecordingDoc(fx.app());
    xDWin* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    ~HeaderCardUnitTest() override {
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
};

TEST_F(HeaderCardUnitTest, AUnitInAnyCaseSelectsItsWordAndKeepsItsSpelling) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    win->Size(CRect(0, 0, 760, 520));
    // The escape \xB5 ends before the s, which is no hexadecimal digit. "fortnight" matches no
    // word, so nothing is selected, yet it too must survive CanClose.
    for (const Case& c : {Case{"msec", "mSec"}, Case{"\xB5sec", "microsec"}, Case{"SEC", "sec"}, Case{"fortnight", ""}}) {
        SCOPED_TRACE(c.stored);
        xEMSysHeader header;
        header.SetTimeUnit(c.stored);
        // A zero halfperiod could make CanClose refuse before it gets to the unit, and the
        // spelling would then go untested.
        header.SetRealHalfPeriod(1);
        header.SetHalfPeriodCopy(1);
        auto* card = new xEMHCard(&header, win, win->GetCardArea());
        win->AppendCard(card, c.stored);
        auto* unit = static_cast<NListButton*>(card->GetControl(5009));
        EXPECT_EQ(unit->GetSelectedText(), RWCString(c.shown));
        RWCString reason;
        EXPECT_TRUE(card->CanClose(reason));
        EXPECT_EQ(header.GetTimeUnit(), RWCString(c.stored));
    }
}
