/*
 * Exercises the card that edits a list of frequencies in a grid, over a wave descriptor and a
 * document that records what it is told. Menu commands change only the grid and report its new row
 * count to the document at once. The descriptor gets the values later, when CanClose accepts the
 * grid and writes it. The tests therefore look at the grid, the descriptor and the document
 * separately.
 */
#include "sysdesc/window/xEMFreqCard.h"

#include "numeric/FloatMatrix.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/xEMSysHeader.h"
#include "sysdesc/xEMWaveDesc.h"
#include "sysdesc/xTRClasf.h"
#include "ui/xDWin.h"
#include "ui/xSheetWin.h"

#include "recording_doc.h"
#include "testsupport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using pp::test::AppFixture;
using xvt::Gravity;
namespace seam = xvt::seam;

namespace {

// The descriptor keeps a pointer to the header, so the header is declared before it and outlives
// it. The frequencies must be in the descriptor before the card is built, since the card fills its
// grid from them.
struct FrequencyCardTest : testing::Test {
    AppFixture fx;
    xEMSysHeader header;
    xEMWaveDesc desc;
    RecordingDoc* doc = new RecordingDoc(fx.app());
    xDWin* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    xEMFreqCard* card = nullptr;
    FrequencyCardTest() {
        seam::Reset();
        header.SetWaveformType("frequency domain");
        desc.SetHeader(&header);
        SetFrequencies({900, 7200, 56000});
        card = new xEMFreqCard(&desc, win, win->GetCardArea());
        win->AppendCard(card, "Frequencies");
        xTRClasf t;
        t.Entry(103) = 1;
        card->AddComponentSelector(t);
        win->SelectCard(0);
    }
    ~FrequencyCardTest() override {
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    // Keeps the weights as long as the frequency column, which is the state the card expects to
    // start from. It changes only the descriptor; a card that already exists shows the new values
    // after SetDescriptor.
    void SetFrequencies(std::vector<float> f) {
        FloatMatrix m(static_cast<int>(f.size()), 1);
        for (std::size_t i = 0; i < f.size(); ++i) m(static_cast<int>(i), 0) = f[i];
        desc.GetFrequencyMatrix() = m;
        desc.ResizeWeights(static_cast<int>(f.size()));
    }
    // Reads what the user would see, not what is stored. ReadFrequencyGrid resizes the 1 by 1
    // matrix, and the loop starts at GetRowFirst so that it does not depend on the index base.
    std::vector<float> Grid() const {
        FloatMatrix m(1, 1);
        card->ReadFrequencyGrid(m);
        std::vector<float> v;
        for (int i = 0; i < m.GetNRows(); ++i) v.push_back(m(m.GetRowFirst() + i, m.GetColFirst()));
        return v;
    }
    void Menu(long tag) { card->DoMenuCommand(tag, FALSE, FALSE); }
};

} // namespace

TEST_F(FrequencyCardTest, VisitingWithoutEditsChangesNothing) {
    EXPECT_EQ(Grid(), (std::vector<float>{900, 7200, 56000}));
    RWCString reason;
    // Leaving the card is what triggers a write, so this call shows that an unchanged grid is not
    // written and does not mark the document.
    EXPECT_TRUE(card->CanClose(reason));
    EXPECT_FALSE(doc->NeedsSaving());
    EXPECT_EQ(doc->written, 0);
    EXPECT_NE(card->GetSelector(), nullptr);
    EXPECT_EQ(card->GetSelector()->GetCurrent(), 103);

    const auto path = kst::test::OutputDir() / "frequency_card.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));
}

TEST_F(FrequencyCardTest, PastingFiveFrequenciesGrowsWeightsAtTheNextWrite) {
    // Blanks, a tab, a line feed and a carriage return with line feed all separate values, and the
    // line breaks do not matter for the single column.
    ASSERT_TRUE(xCard::PutClipboardText("100 200\n300\t400 500\r\n"));
    Menu(xEMFreqCard::kPasteTag);
    EXPECT_EQ(Grid(), (std::vector<float>{100, 200, 300, 400, 500}));
    EXPECT_EQ(doc->counts, std::vector<int>{5});
    // The paste has not reached the descriptor yet, so this still sets the first of the three old
    // weights. The write then grows the weights to five, keeping 0.5 and filling the new ones with
    // 1.
    desc.GetWeights()(desc.GetWeights().GetFirst()) = 0.5f;
    RWCString reason;
    EXPECT_TRUE(card->CanClose(reason));
    EXPECT_EQ(desc.GetFrequencyMatrix().GetNRows(), 5);
    ASSERT_EQ(desc.GetWeights().GetLength(), 5);
    const int first = desc.GetWeights().GetFirst();
    EXPECT_FLOAT_EQ(desc.GetWeights()(first), 0.5f);        // kept
    EXPECT_FLOAT_EQ(desc.GetWeights()(first + 4), 1.0f);    // new
    EXPECT_TRUE(doc->NeedsSaving());
    EXPECT_EQ(doc->written, 1);
}

TEST_F(FrequencyCardTest, CopyAndCutPutTheGridOnTheClipboard) {
    Menu(xEMFreqCard::kCopyTag);
    RWCString text;
    ASSERT_TRUE(xCard::GetClipboardText(text));
    // Each value takes 14 characters with seven decimals and ends in a bare line feed.
    EXPECT_EQ(std::string(text.data()), " 9.0000000e+02\n 7.2000000e+03\n 5.6000000e+04\n");

    Menu(xEMFreqCard::kCutTag);
    // Cutting leaves one row holding 0 instead of an empty grid, and CanClose treats that as
    // undefined.
    EXPECT_EQ(Grid(), std::vector<float>{0});
    EXPECT_EQ(doc->counts, std::vector<int>{1});
    RWCString reason;
    EXPECT_FALSE(card->CanClose(reason));
    EXPECT_EQ(reason, RWCString("Undefined frequencies."));
}

TEST_F(FrequencyCardTest, ClipboardRefusalsLeaveTheGridAsItWas) {
    // A paste is refused as a whole: the good numbers beside the bad one are not taken either. The
    // three texts stand for a value that is not finite, a word, and a number too large to hold.
    for (const char* bad : {"1 nan 3", "12 abc", "1e999 2"}) {
        seam::Reset();
        ASSERT_TRUE(xCard::PutClipboardText(bad));
        Menu(xEMFreqCard::kPasteTag);
        EXPECT_EQ(Grid(), (std::vector<float>{900, 7200, 56000})) << bad;
        EXPECT_EQ(seam::Texts(Gravity::Note).size(), 1u) << bad;
    }
    EXPECT_TRUE(doc->counts.empty());

    std::string many;
    // Too many values are handled differently from bad ones: of the 4600 the grid takes 4500, with
    // one note, and the document hears of 4500 rows.
    for (int i = 0; i < 4600; ++i) many += std::to_string(i) + " ";
    seam::Reset();
    ASSERT_TRUE(xCard::PutClipboardText(many.c_str()));
    Menu(xEMFreqCard::kPasteTag);
    EXPECT_EQ(seam::Texts(Gravity::Note), std::vector<std::string>{"Exceeded maximum number of clipboard items."});
    EXPECT_EQ(Grid().size(), 4500u);
    EXPECT_EQ(doc->counts, std::vector<int>{4500});
}

TEST_F(FrequencyCardTest, TwoFrequenciesAreEnoughToSave) {
    SetFrequencies({1000, 2000});
    xEMWaveDesc other;
    other.SetHeader(&header);
    other.GetFrequencyMatrix() = FloatMatrix(1, 1);
    // The frequencies were replaced behind the card's back, so it has to be given the descriptor
    // again to reload its grid.
    card->SetDescriptor(&desc, 103);
    RWCString reason;
    EXPECT_TRUE(card->CanClose(reason));
    card->SetDescriptor(&other, 103);
    EXPECT_FALSE(card->CanClose(reason));
    EXPECT_EQ(reason, RWCString("Undefined frequencies."));
}
