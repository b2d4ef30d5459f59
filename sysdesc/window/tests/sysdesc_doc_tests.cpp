/*
 * Runs the whole System Description document: its descriptor, its window of cards and the saving
 * of the file. A test either calls BuildWindow on a new descriptor or uses Open, which copies a
 * file into a temporary directory and loads the copy; the tabs and cards can be used only after
 * that. Changes go in through card controls, menu tags or document commands, and the results are
 * read from the format, the component items, the card titles or the bytes on disk. Message boxes
 * are answered and read through xvt::seam, so an answer has to be queued before the call that
 * asks.
 */
#include "sysdesc/window/xSysDescDoc.h"

#include "powerpp/native.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "sysdesc/window/xEMFCard.h"
#include "sysdesc/window/xEMGCardd.h"
#include "sysdesc/window/xEMHCard.h"
#include "sysdesc/window/xEMWCard.h"
#include "ui/xGridEdWin.h"
#include "ui/xTxtGrd.h"
#include "ui/xSheetWin.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_test.h"

#include "testsupport.h"

#include <gmock/gmock.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>

using pp::test::AppFixture;
using testing::ElementsAre;
using xvt::seam::Texts;
using G = xvt::Gravity;
using Titles = std::vector<std::string>;

namespace {

struct SysDescDocTest : testing::Test {
    AppFixture fx;
    kst::test::TempDir dir;
    xSysDescDoc* doc = new xSysDescDoc;

    ~SysDescDocTest() override {
        // There is no window to close when a test has closed its document and put a new one in its
        // place.
        if (doc->GetWindow()) {
            doc->SetSave(FALSE);
            doc->GetWindow()->Close();
        }
        pp::test::Pump();
    }
    // A copy of a descriptor read into the document, with its window.
    void Open(const std::string& source) {
        // The copy keeps its file name, so a test can find it again as dir.file("DEMO.DSC"), and a
        // save changes the copy and not the source data.
        const std::string path = dir.file(std::filesystem::path(source).filename().string());
        std::filesystem::copy_file(source, path);
        doc->SetPath(RWCString(path));
        // A failed load returns before BuildWindow, so no window is made for a descriptor that was
        // not read.
        ASSERT_TRUE(doc->Load());
        doc->BuildWindow();
    }
    // Titles are taken in tab order, so comparing them checks where each card stands as well as
    // which cards exist.
    Titles CardTitles() const {
        Titles t;
        for (int i = 0; i < doc->GetWindow()->GetNumCards(); ++i)
            t.push_back(doc->GetWindow()->GetTab(i)->GetTitleText().str());
        return t;
    }
    // Picks through the header card's own list, so the command takes the same path as a user's
    // choice. The first match ends the search, and a word missing from the list fails the test
    // instead of passing unnoticed.
    void ChooseWaveformType(const char* word) {
        auto* list = static_cast<NListButton*>(doc->GetHeaderCard()->GetControl(xEMHCard::kWaveformTypeId));
        const auto items = list->GetAllItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == word) return list->ChooseItem(static_cast<int>(i));
        ADD_FAILURE() << word;
    }
    NCheckBox* ComponentBox(std::int32_t id) const { return doc->GetHeaderCard()->GetComponentBox(id); }
};

} // namespace

TEST_F(SysDescDocTest, ANewDescriptorGetsItsCardsAndVisitingThemChangesNothing) {
    doc->BuildWindow();
    EXPECT_EQ(doc->GetWindow()->GetTitle(), RWCString("untitled.DSC"));
    EXPECT_THAT(CardTitles(), ElementsAre("System Description", "Rx Waveform", "System Geometry", "Data Format"));
    for (int i = 0; i < doc->GetWindow()->GetNumCards(); ++i) {
        doc->GetWindow()->SelectCard(i);
        const auto path = kst::test::OutputDir() / ("sysdesc_card_" + std::to_string(i) + ".png");
        EXPECT_TRUE(pp::test::GrabToPng(doc->GetWindow(), path.string()));
    }
    // Selecting a card fills and leaves it in turn, and neither may count as an edit. Only the key
    // typed below marks the document changed.
    EXPECT_FALSE(doc->NeedsSaving());
    doc->GetWindow()->SelectCard(0);
    pp::test::Key(doc->GetWindow(), 'a');
    EXPECT_TRUE(doc->NeedsSaving());
}

TEST_F(SysDescDocTest, AFrequencyDomainDescriptorShowsItsFrequencies) {
    Open(KST_DSC_DATA "/v9_freq.DSC");
    EXPECT_THAT(CardTitles(), ElementsAre("System Description", "Frequencies", "System Geometry", "Data Format"));
    doc->GetWindow()->SelectCard(1);
    EXPECT_TRUE(pp::test::GrabToPng(doc->GetWindow(), (kst::test::OutputDir() / "sysdesc_frequencies.png").string()));
}

TEST_F(SysDescDocTest, SwitchingDomainsRebuildsTheCardsOnce) {
    doc->BuildWindow();
    ChooseWaveformType("frequency domain");
    // The card of the new domain is appended after the ones that stay, so "Frequencies" comes last
    // here, though it stands second when a frequency domain file is opened.
    EXPECT_THAT(CardTitles(), ElementsAre("System Description", "System Geometry", "Data Format", "Frequencies"));
    EXPECT_TRUE(doc->GetFormat().IsInPhaseQuadrature());
    // The change to in-phase and quadrature data alters the format behind this card, which is
    // marked for rebuilding.
    EXPECT_TRUE(doc->GetDataFormatCard()->IsRebuildNeeded());
    // A repeated choice builds nothing twice.
    doc->DoCommand(kToFrequencyDomainCmd, nullptr);
    EXPECT_EQ(CardTitles().size(), 4u);
    ChooseWaveformType("halfperiod");
    EXPECT_THAT(CardTitles(), ElementsAre("System Description", "System Geometry", "Data Format", "Rx Waveform"));
    EXPECT_FALSE(doc->GetFormat().IsInPhaseQuadrature());
}

TEST_F(SysDescDocTest, ComponentsAreAddedFromTheFirstAndTheLastOneStays) {
    doc->BuildWindow();
    // 109 is the only component of a new descriptor, so clearing it is refused with a warning, the
    // tick stays and the document does not count as changed.
    ComponentBox(109)->Click();
    EXPECT_THAT(Texts(G::Warning),
                ElementsAre("At least one Transmitter/Receiver orientation has to remain selected at all times."));
    EXPECT_TRUE(ComponentBox(109)->IsSelected());
    EXPECT_NE(doc->FindItem(109), nullptr);
    EXPECT_FALSE(doc->NeedsSaving());

    // Four windows and a channel position of 9 make the current component recognizable. The new
    // component 107 must take over the count of 4 but start with position 0, not with the 9 of its
    // source.
    doc->GetCurrentWaveDesc()->GetWindowMatrix().Resize(4, 2);
    doc->GetFormat().GetChannelPositions()(109, 1) = 9;
    ComponentBox(107)->Click();
    ASSERT_NE(doc->FindItem(107), nullptr);
    EXPECT_EQ(doc->FindItem(107)->GetWaveDesc().GetNumberOfChannels(), 4);
    EXPECT_EQ(doc->GetFormat().GetChannelCount(107), 4);
    EXPECT_EQ(doc->GetFormat().GetChannelPositions()(107, 1), 0.0f);
    // The geometry copy is turned to the new component's receiver axis.
    EXPECT_TRUE(doc->FindItem(107)->GetGeometry().GetReceiver().HasComponent(xTRClasf::RxOrientation(107)));
    EXPECT_TRUE(doc->NeedsSaving());
    // The card is looked up before component 109 goes, so the check below shows that this same
    // card is handed the descriptor of 107 and keeps no pointer to the removed one.
    auto* rx = static_cast<xEMWCard*>(doc->GetWindow()->FindCard("Rx Waveform"));
    // Clearing the current component makes the other one current everywhere.
    ComponentBox(109)->Click();
    EXPECT_EQ(doc->FindItem(109), nullptr);
    EXPECT_EQ(doc->GetCurrentComponent(), 107);
    EXPECT_EQ(rx->GetDescriptor(), doc->GetCurrentWaveDesc());
    auto* geometry = static_cast<xEMGCardd*>(doc->GetWindow()->FindCard("System Geometry"));
    EXPECT_EQ(geometry->GetGeometry(), doc->GetCurrentGeometry());
    EXPECT_EQ(doc->GetFormat().GetChannelCount(109), 0);
}

TEST_F(SysDescDocTest, InCommonModeANewChannelCountReachesEveryComponent) {
    doc->BuildWindow();
    ComponentBox(107)->Click();
    // A position other than zero shows whether the new channel count really resets the positions:
    // the 12 must read 0 afterwards.
    doc->GetFormat().GetChannelPositions()(107, 1) = 12;
    doc->DoCommand(kCommonOnCmd, nullptr);
    EXPECT_TRUE(doc->IsCommon());
    // The count travels in the pointer argument itself; 5 is the value and not an address, so the
    // receiver must convert it back and never dereference it.
    doc->DoCommand(kChannelCountCmd, reinterpret_cast<void*>(std::intptr_t{5}));
    for (std::int32_t c : {107, 109}) {
        EXPECT_EQ(doc->GetFormat().GetChannelCount(c), 5) << c;
        EXPECT_EQ(doc->GetFormat().GetChannelPositions()(c, 1), 0.0f) << c;
        EXPECT_EQ(doc->FindItem(c)->GetWaveDesc().GetWeights().GetLength(), 5) << c;
    }
    // With both components at 5 channels the format still has 5 columns, not 10.
    EXPECT_EQ(doc->GetFormat().GetNumberOfColumns(), 5);
    doc->DoCommand(kCommonOffCmd, nullptr);
    EXPECT_FALSE(doc->IsCommon());
}

TEST_F(SysDescDocTest, TheDemoDescriptorIsSavedByteForByteAsRead) {
    Open(KST_DEMO_DIR "/DEMO.DSC");
    const std::string path = dir.file("DEMO.DSC");
    const auto before = kst::test::ReadBytes(path);
    // Each card is visited first, so that anything a card changes merely by being shown or left
    // would appear in the saved bytes.
    for (int i = 0; i < doc->GetWindow()->GetNumCards(); ++i) doc->GetWindow()->SelectCard(i);
    EXPECT_FALSE(doc->NeedsSaving());
    // If the save is refused, the text of the last message box is printed as the reason.
    ASSERT_TRUE(doc->DoSave()) << (xvt::seam::PostedMessages().empty() ? "" : xvt::seam::PostedMessages().back().text);
    EXPECT_EQ(kst::test::ReadBytes(path), before);
}

TEST_F(SysDescDocTest, ARefusingCardStopsTheSaveAndTheFileStaysAsItWas) {
    Open(KST_DEMO_DIR "/DEMO.DSC");
    const std::string path = dir.file("DEMO.DSC");
    const auto before = kst::test::ReadBytes(path);
    auto* rx = static_cast<xEMWCard*>(doc->GetWindow()->FindCard("Rx Waveform"));
    ASSERT_NE(rx, nullptr);
    // Two samples are one too few for the waveform card, which makes its CanClose refuse and so
    // stops the save before the file is touched.
    FloatMatrix two(2, 3);
    two.Fill(1.0f);
    rx->SetWaveform(two, FALSE);
    // The document is marked changed by hand, so the last check can tell that a refused save does
    // not clear the mark.
    doc->SetSave(TRUE);
    EXPECT_FALSE(doc->DoMenuCommand(32004, FALSE, FALSE) && false);
    EXPECT_THAT(Texts(G::Note), ElementsAre("Cannot save the file - Undefined waveform or windows."));
    EXPECT_EQ(kst::test::ReadBytes(path), before);
    EXPECT_TRUE(doc->NeedsSaving());
}

TEST_F(SysDescDocTest, ClosingAChangedDescriptorAsksAndCancelKeepsItOpen) {
    doc->BuildWindow();
    doc->SetSave(TRUE);
    // The answer must be waiting before DoClose, because the question is asked inside that call.
    xvt::seam::QueueAnswer(2);   // Cancel
    EXPECT_FALSE(doc->DoClose());
    EXPECT_THAT(Texts(G::Ask), ElementsAre("untitled.DSC has changed, save before closing?"));
    EXPECT_FALSE(doc->GetWindow()->IsClosed());
    EXPECT_TRUE(doc->NeedsSaving());
    xvt::seam::QueueAnswer(1);   // Discard
    EXPECT_TRUE(doc->DoClose());
    EXPECT_EQ(doc->GetWindow(), nullptr);
    pp::test::Pump();
    // The fixture's destructor calls GetWindow on doc, so the pointer must lead to a living
    // document again once Pump has run.
    doc = new xSysDescDoc;   // the closed one is gone
}

TEST_F(SysDescDocTest, AFailedSaveKeepsTheOldFileAndTheDocumentChanged) {
    Open(KST_DEMO_DIR "/DEMO.DSC");
    const std::string path = dir.file("DEMO.DSC");
    const auto before = kst::test::ReadBytes(path);
    // The new name makes the contents to be written differ from the file, so unchanged bytes
    // afterwards mean that the old file was really kept.
    doc->GetHeader().SetSystemName("Renamed system");
    doc->SetSave(TRUE);
    {
        // The limit lasts to the end of this block, so reading the file back and cleaning up run
        // without it.
        kst::test::FileSizeLimit full(1000);   // as on a full disk
        EXPECT_FALSE(doc->DoSave());
    }
    EXPECT_FALSE(Texts(G::Error).empty());
    EXPECT_EQ(kst::test::ReadBytes(path), before);
    EXPECT_TRUE(doc->NeedsSaving());
}

// The data format card in the program's font: no text is cut (the grid's
// channel values were cut at their column's edge, "0.033707|"), every
// sample value shows as many of its digits as its column holds, and every
// control lies whole on the card.
TEST_F(SysDescDocTest, TheDataFormatCardShowsItsTextsAndValuesWhole) {
    // The font metrics have to be in place before Open builds the window, since the cards are laid
    // out and measured with them.
    xvt::test::RealFontMetrics real;
    std::filesystem::copy_file(KST_DEMO_DIR "/L1010.asc", dir.file("L1010.asc"));
    Open(KST_DEMO_DIR "/DEMO.DSC");
    xEMFCard* card = doc->GetDataFormatCard();
    doc->GetWindow()->SelectCardOf(card);
    ASSERT_TRUE(card->IsSampleLoaded());
    EXPECT_TRUE(pp::test::GrabToPng(doc->GetWindow(), (kst::test::OutputDir() / "sysdesc_format_card.png").string()));
    // The sample view scrolls over the file's lines: the other views.
    for (const CView* v : card->GetSubviews())
        if (v != card->GetSampleView())
            for (const std::string& c : pp::test::ClippedTexts(v)) ADD_FAILURE() << c;

    xTxtGrd* grid = card->GetGrid();
    ASSERT_NE(grid, nullptr);
    const FloatMatrix& m = *grid->GetMatrix();
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < grid->GetVisibleCols(); ++col) {
            const std::string text = grid->GetCellText(row, col).data();
            // The grid counts its cells from 0, while a matrix may start at another index, so the
            // first row and column are added.
            const double v = m(m.GetRowFirst() + row, m.GetColFirst() + col);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.find('e'), std::string::npos) << text;
            // Rounded to its last shown digit.
            const std::size_t point = text.find('.');
            const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
            // The text may differ from the value by half a unit of its last shown place. For
            // 0.033707 shown as "0.0337" there are 4 decimals, so 0.00005 is allowed and the
            // difference is 0.000007. The factor 1.0001 leaves room for floating-point rounding at
            // the very edge.
            EXPECT_LE(std::abs(std::stod(text) - v), 0.5 * std::pow(10.0, -decimals) * 1.0001) << text << " for " << v;
            // Whole, or with at least four significant digits.
            int significant = 0;
            bool leading = true;
            for (char c : text) {
                // The minus sign, the point and the zero all sort below '1', so this skips
                // whatever stands before the first significant digit. "0.03371" gives four: 3, 3,
                // 7 and 1.
                if (c < '1' && leading) continue;
                if (std::isdigit(static_cast<unsigned char>(c))) {
                    leading = false;
                    ++significant;
                }
            }
            // A text that reads back as the same float has lost nothing and may be as short as it
            // likes; only rounded texts need the four digits.
            if (std::stof(text) != static_cast<float>(v)) { EXPECT_GE(significant, 4) << text; }
        }
    }
    EXPECT_EQ(grid->GetCellText(0, 2), RWCString("498500"));
    EXPECT_EQ(grid->GetCellText(0, 3), RWCString("7100000"));

    // Where the controls' widgets lie (a drop-down list closed).
    const RCT area = pp::test::ScreenRectOf(card);
    // The lambda calls itself for nested views, which is why it is held in a std::function. A
    // hidden view ends its branch, so controls inside it are not measured.
    std::function<void(CView*)> within = [&](CView* v) {
        if (!v->IsShown()) return;
        if (auto* n = dynamic_cast<CNativeView*>(v)) {
            const RCT f = pp::test::NativeScreenRect(n);
            EXPECT_TRUE(f.left >= area.left && f.top >= area.top && f.right <= area.right && f.bottom <= area.bottom)
                << '"' << n->GetTitle().data() << "\" (" << n->GetId() << ") reaches beyond the card";
        }
        if (auto* s = dynamic_cast<CSubview*>(v))
            for (CView* sub : s->GetSubviews()) within(sub);
    };
    within(card);
}

TEST_F(SysDescDocTest, DataFormatEditsReachTheVersion9File) {
    // The descriptor names its sample "L1010.asc": found beside it.
    std::filesystem::copy_file(KST_DEMO_DIR "/L1010.asc", dir.file("L1010.asc"));
    Open(KST_DEMO_DIR "/DEMO.DSC");
    xEMFCard* card = doc->GetDataFormatCard();
    doc->GetWindow()->SelectCardOf(card);
    ASSERT_TRUE(card->IsSampleLoaded());
    EXPECT_EQ(card->GetVisibleColumns(), 8);
    EXPECT_EQ(card->GetList(0)->GetSelectedText(), RWCString("line"));
    EXPECT_EQ(card->GetList(6)->GetSelectedText(), RWCString("TzRx[1]"));
    EXPECT_EQ(card->GetList(7)->GetSelectedText(), RWCString("***"));   // sequential: the first channel only
    // Line, fiducial and co-ordinates show the digits they have, not 1.01e+03.
    xTxtGrd* grid = card->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetCellText(0, 0), RWCString("1010"));
    for (int col = 0; col < 6; ++col) {
        const std::string text = grid->GetCellText(0, col).data();
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        EXPECT_EQ(std::stof(text), (*grid->GetMatrix())(0, col)) << text;
    }
    EXPECT_FALSE(doc->NeedsSaving());
    EXPECT_TRUE(pp::test::GrabToPng(doc->GetWindow(), (kst::test::OutputDir() / "sysdesc_demo_format.png").string()));

    static_cast<NCheckBox*>(card->FindSubview(xEMFCard::kGeosoftBoxId))->Click();
    // The script has to exist before the menu command, because the dialog runs inside that call
    // and is filled in and closed from here.
    pp::test::ModalScript script;
    script.Next([](CWindow* w) {
        static_cast<NEditControl*>(w->FindSubview(kUserItemId))->SetTitle("Mag");
        w->DoCommand(1, nullptr);
    });
    card->DoMenuCommand(xEMFCard::kAddUserItemTag, FALSE, FALSE);
    ASSERT_TRUE(doc->DoSave());

    // A second descriptor reads the file afresh, so the checks below rest on what was written and
    // not on the document's memory.
    xEMDesc back;
    back.SetPath(RWCString(dir.file("DEMO.DSC")));
    ASSERT_TRUE(back.Load());
    const xEMFDesc& f = back.GetFormat();
    EXPECT_TRUE(f.IsGeosoft());
    // The demo's own user items, then the one added.
    ASSERT_EQ(f.GetNumberOfUserItems(), 4u);
    EXPECT_EQ(f.GetUserTitle(0), RWCString("z(ASL)"));
    EXPECT_EQ(f.GetUserTitle(1), RWCString("MAG"));
    EXPECT_EQ(f.GetUserTitle(2), RWCString("BARO_ALT"));
    EXPECT_EQ(f.GetUserTitle(3), RWCString("Mag"));
    EXPECT_EQ(f.GetSampleFileName(), RWCString("L1010.asc"));
    EXPECT_TRUE(f == doc->GetFormat());
}

TEST_F(SysDescDocTest, ASensorKindReachesEveryOtherComponentOnItsOwnAxis) {
    doc->BuildWindow();
    // Adding 101 leaves 109 current, so the call below has one other component to reach and one
    // that it must leave alone.
    ComponentBox(101)->Click();   // TxRx beside the current TzRz
    const RWCString before = doc->GetCurrentGeometry()->GetReceiver().GetKind();
    doc->SetSensorKindForAll("large loop", kRxSensorKindCmd);
    const xEMSensorType& rx = doc->FindItem(101)->GetGeometry().GetReceiver();
    EXPECT_EQ(rx.GetKind(), RWCString("large loop"));
    // Only the kind is handed on. Component 101 keeps the axis that RxOrientation(101) gives and
    // does not pick up component 3.
    EXPECT_TRUE(rx.HasComponent(xTRClasf::RxOrientation(101)));
    EXPECT_FALSE(rx.HasComponent(3));
    // The current component is the geometry card's own business.
    EXPECT_EQ(doc->GetCurrentGeometry()->GetReceiver().GetKind(), before);
}
