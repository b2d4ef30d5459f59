/*
 * Exercises the waveform card: its sample and window grids, its plot, the clipboard menus, the
 * unit field and the two modal editors. The fixture fills a small descriptor and builds a card on
 * it. Typed and pasted values stay in the grids until CanClose runs, another card is selected or
 * SetDescriptor swaps the descriptor; only then do they reach the xEMWaveDesc. Meanwhile the
 * recording document collects each new number of windows and counts the descriptors written. The
 * editors run inside DoCommand, so a ModalScript is set up before the command that opens them.
 */
#include "sysdesc/window/xEMWCard.h"

#include "graphs/x2DGPort.h"
#include "numeric/FloatMatrix.h"
#include "powerpp/menu.h"
#include "powerpp/native.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "sysdesc/window/xComponentSelector.h"
#include "sysdesc/xEMDesc.h"
#include "ui/xDWin.h"
#include "ui/xEditBox.h"
#include "ui/xGridEdWin.h"
#include "ui/xMultiEditBox.h"
#include "ui/xSheetWin.h"
#include "xvt/xvt_test.h"

#include "recording_doc.h"
#include "testsupport.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using pp::test::AppFixture;
using pp::test::ModalScript;
using xvt::Gravity;
using xvt::test::DrawOp;
namespace seam = xvt::seam;

namespace {

using Rows = std::vector<std::vector<float>>;

// Takes its width from the first row, so there must be at least one row and no later row may be
// longer. The new matrix is filled from index 0.
FloatMatrix Matrix(const Rows& rows) {
    FloatMatrix m(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < rows[i].size(); ++j) m(static_cast<int>(i), static_cast<int>(j)) = rows[i][j];
    return m;
}

// Adds the matrix's first row and column to each index, so it also reads matrices that do not
// start at 0. The nested vectors compare exactly, float by float.
Rows RowsOf(const FloatMatrix& m) {
    Rows rows;
    for (int i = 0; i < m.GetNRows(); ++i) {
        rows.emplace_back();
        for (int j = 0; j < m.GetNCols(); ++j) rows.back().push_back(m(m.GetRowFirst() + i, m.GetColFirst() + j));
    }
    return rows;
}

// The first column is time and the second amplitude, so the plot runs from 0 to 2 and from 0 to
// 10, with its peak at the middle sample.
const Rows kSamples{{0, 0, 0}, {1, 10, 0}, {2, 0, 0}};
// Each row is the start and end of a window. The windows adjoin, and the last one ends at 2
// together with the waveform, which the plot test relies on.
const Rows kWindows{{0.5f, 1}, {1, 1.5f}, {1.5f, 2}};

// A new descriptor (one component, TzRz, time domain) whose receiver
// primary field has three samples and three windows, with the cards built
// as the System Description document builds them.
struct WaveCardTest : testing::Test {
    AppFixture fx;
    xEMDesc model;
    // Points into model, which is declared before it and so already exists here and is destroyed
    // after it.
    xEMWaveDesc* desc = model.GetCurrentWaveDesc();
    RecordingDoc* doc = new RecordingDoc(fx.app());
    xDWin* win = new xDWin(doc, 9001, 1, 3, 5, 24);
    xEMWCard* card = nullptr;

    WaveCardTest() {
        seam::Reset();
        desc->GetRxWaveformDesc().SetSamples(Matrix(kSamples));
        desc->GetWindowMatrix() = Matrix(kWindows);
        // One weight for each of the three windows, the same match that the card restores whenever
        // it writes.
        desc->ResizeWeights(3);
        card = AddCard("Rx Waveform", desc->GetRxWaveformDesc());
        win->SelectCard(0);
    }
    ~WaveCardTest() override {
        doc->SetSave(FALSE);
        if (!win->IsClosed()) win->Close();
        pp::test::Pump();
    }
    // The cards share one descriptor and are set apart only by their title and the waveform passed
    // in. The grids are filled here, before the card is first selected, so a card that is never
    // visited still has its values to save.
    xEMWCard* AddCard(const char* title, const xEMWaveform& wave) {
        auto* c = new xEMWCard(desc, win, win->GetCardArea());
        c->AddComponentSelector(model.GetComponents());
        win->AppendCard(c, title);
        c->SetWaveform(wave.GetSamples(), FALSE);
        c->SetUnitText(wave.GetAmplitudeUnit());
        c->SetWindows(desc->GetWindowMatrix(), FALSE);
        return c;
    }
    static Rows Grid(xSheetWin* grid) {
        // The size given here is only a start: GetData makes the matrix as large as the rows it
        // returns.
        FloatMatrix m(1, 1);
        grid->GetData(m);
        return RowsOf(m);
    }
    Rows WaveGrid() const { return Grid(card->GetWaveGrid()); }
    Rows WindowGrid() const { return Grid(card->GetWindowGrid()); }
    // Setting the entry's text alone does not change the grid; the commit command carries it into
    // the selected cell. The row just past the last one is allowed and begins a new row.
    static void Type(xSheetWin* grid, int row, int col, const char* text) {
        grid->SelectCell(row, col);
        grid->GetEntry()->SetText(text);
        grid->DoCommand(kCellCommitCmd, grid->GetGrid()->GetCurrent());
    }
    void Menu(long tag) { card->DoMenuCommand(tag, FALSE, FALSE); }
    void Paste(const char* text, long tag) {
        // Drops the messages of the paste before, so that a test can count the notes of this one
        // alone.
        seam::Reset();
        ASSERT_TRUE(xCard::PutClipboardText(text));
        Menu(tag);
    }
};

} // namespace

TEST_F(WaveCardTest, VisitingWithoutEditsChangesNothing) {
    EXPECT_EQ(WaveGrid(), kSamples);
    EXPECT_EQ(WindowGrid(), kWindows);
    EXPECT_EQ(card->GetUnitField()->GetTitle(), RWCString("amp/m"));
    EXPECT_FALSE(card->EditsTransmitter());
    EXPECT_FALSE(card->GetCommonBox()->IsSelected());
    EXPECT_EQ(card->GetSelector()->GetCurrent(), 109);
    RWCString reason;
    // With nothing edited CanClose agrees but writes no descriptor, which is why the count stays
    // at 0.
    EXPECT_TRUE(card->CanClose(reason));
    EXPECT_FALSE(doc->NeedsSaving());
    EXPECT_EQ(doc->written, 0);

    const auto path = kst::test::OutputDir() / "waveform_card.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));
}

// The plot draws the waveform in red over the port's width, its peak
// highest, and one blue segment per window, left to right.
TEST_F(WaveCardTest, ThePlotDrawsTheWaveformAndTheWindows) {
    pp::test::DrawRecord record(card->GetPort());
    record.Redraw();
    const CRect port = card->GetPort()->GetGlobalFrame();

    std::vector<DrawOp> wave;
    // The plot may draw other polylines, so the waveform is picked out by its red pen, and there
    // must be exactly one.
    for (const DrawOp& op : record.OfKind(DrawOp::Polyline))
        if (op.pen.color == COLOR_RED) wave.push_back(op);
    ASSERT_EQ(wave.size(), 1u);
    ASSERT_EQ(wave[0].pts.size(), 3u);
    const auto& p = wave[0].pts;
    EXPECT_LT(p[0].h, p[1].h);
    EXPECT_LT(p[1].h, p[2].h);
    EXPECT_LE(port.left, p[0].h);
    EXPECT_GE(port.right, p[2].h);
    // Vertical positions grow downward on the screen, so the higher amplitude has the smaller v.
    EXPECT_LT(p[1].v, p[0].v);   // the peak stands higher
    EXPECT_EQ(p[0].v, p[2].v);

    std::vector<DrawOp> segments;
    for (const DrawOp& op : record.OfKind(DrawOp::Line))
        if (op.pen.color == COLOR_BLUE) segments.push_back(op);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].pts[1].h, segments[1].pts[0].h);   // window 1 ends where window 2 starts
    EXPECT_EQ(segments[2].pts[1].h, p[2].h);                 // and the last ends with the waveform
    // The first window starts at 0.5 on an axis from 0 to 2, a quarter of the way along, and so
    // lies to the right of the first sample at 0.
    EXPECT_GT(segments[0].pts[0].h, p[0].h);

    // Its axes: the time range under the port, the amplitude range at its
    // left, drawn beside the port and not on it.
    EXPECT_EQ(card->GetAxisLabels(), (std::vector<RWCString>{"0", "2", "0", "10"}));
    pp::test::DrawRecord all(card);
    all.Redraw();
    std::vector<std::string> texts;
    for (const DrawOp& op : all.OfKind(DrawOp::Text)) {
        // A text counts as inside only when its anchor point lies strictly within the port; what
        // is left is drawn at the edge or beside it.
        const bool inside = op.pts[0].h > port.left && op.pts[0].h < port.right && op.pts[0].v > port.top &&
                            op.pts[0].v < port.bottom;
        if (!inside) texts.push_back(op.text);
    }
    for (const char* value : {"0", "2", "10"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), value), texts.end()) << value;

    // A single sample clears the curve; the windows stay.
    card->SetWaveform(Matrix({{0, 1, 0}}), TRUE);
    // Without this the red line of the first drawing would still be in the record and the check
    // below would find it.
    record.Clear();
    record.Redraw();
    for (const DrawOp& op : record.OfKind(DrawOp::Polyline)) EXPECT_NE(op.pen.color, COLOR_RED);
}

TEST_F(WaveCardTest, SavingNeedsADefinedWaveformAndTwoWindows) {
    struct Case {
        const char* name;
        Rows samples;
        Rows windows;
        const char* kind;
        bool ok;
    };
    // Three samples and two windows are the least that passes. Each failing case breaks just one
    // condition, so a refusal can be traced to it.
    const Case cases[] = {
        {"three samples, two windows", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {{1, 2}, {2, 3}}, "nominal", true},
        {"two samples", {{0, 0, 0}, {1, 1, 0}}, kWindows, "nominal", false},
        {"one window", kSamples, {{1, 2}}, "nominal", false},
        {"undefined kind", kSamples, kWindows, "undefined", false},
    };
    for (const Case& c : cases) {
        desc->GetRxWaveformDesc().SetAmplitudeKind(c.kind);
        card->SetWaveform(Matrix(c.samples), FALSE);
        card->SetWindows(Matrix(c.windows), FALSE);
        RWCString reason;
        EXPECT_EQ(static_cast<bool>(card->CanClose(reason)), c.ok) << c.name;
        EXPECT_EQ(reason, RWCString(c.ok ? "" : "Undefined waveform or windows.")) << c.name;
        // Written all the same.
        EXPECT_EQ(RowsOf(desc->GetRxWaveformDesc().GetSamples()), c.samples) << c.name;
        EXPECT_EQ(RowsOf(desc->GetWindowMatrix()), c.windows) << c.name;
        // The weights follow the number of windows even when the card refuses, so the descriptor
        // stays consistent for whatever reads it next.
        EXPECT_EQ(desc->GetWeights().GetLength(), static_cast<int>(c.windows.size())) << c.name;
    }
}

TEST_F(WaveCardTest, PastingTakesWholeRowsOnly) {
    // Seven numbers do not make whole rows of three, so the entire paste is refused and not cut
    // down to two rows.
    Paste("1 2 3 4 5 6 7", xEMWCard::kWavePasteTag);
    EXPECT_EQ(seam::Texts(Gravity::Note),
              std::vector<std::string>{"Illegal number of items on clipboard. the total number of items has to be divisible "
                                       "by 3 for wform samples or by 2 for window samples."});
    EXPECT_EQ(WaveGrid(), kSamples);

    // Spaces, tabs and both kinds of line end all separate numbers. Only the total matters: nine
    // numbers make three rows.
    Paste("0 0 0\n1 5 0.1\n2\t0\t0\r\n", xEMWCard::kWavePasteTag);
    EXPECT_TRUE(seam::Texts(Gravity::Note).empty());
    EXPECT_EQ(WaveGrid(), (Rows{{0, 0, 0}, {1, 5, 0.1f}, {2, 0, 0}}));
    EXPECT_TRUE(doc->counts.empty());   // the waveform's rows are not reported

    // Four numbers as windows: two windows, reported; the next write keeps
    // the first two weights.
    desc->GetWeights()(desc->GetWeights().GetFirst()) = 0.5f;
    Paste("1 2 2 3", xEMWCard::kWindowPasteTag);
    EXPECT_EQ(WindowGrid(), (Rows{{1, 2}, {2, 3}}));
    EXPECT_EQ(doc->counts, std::vector<int>{2});
    RWCString reason;
    EXPECT_TRUE(card->CanClose(reason));
    ASSERT_EQ(desc->GetWeights().GetLength(), 2);
    EXPECT_FLOAT_EQ(desc->GetWeights()(desc->GetWeights().GetFirst()), 0.5f);
    // The two pastes above count as one write, because the descriptor is written by CanClose and
    // not by each paste.
    EXPECT_EQ(doc->written, 1);

    // The same count again sends nothing; refusals leave the grid as it was.
    Paste("5 6 7 8", xEMWCard::kWindowPasteTag);
    EXPECT_EQ(doc->counts, std::vector<int>{2});
    // Each text has an even number of items, so the rule of whole rows alone would not turn it
    // away. It is the value that is refused: not a number, a word, or a number too large to hold.
    for (const char* bad : {"1 nan", "1 2 abc 4", "1e999 2"}) {
        Paste(bad, xEMWCard::kWindowPasteTag);
        EXPECT_EQ(seam::Texts(Gravity::Note).size(), 1u) << bad;
        EXPECT_EQ(WindowGrid(), (Rows{{5, 6}, {7, 8}})) << bad;
    }
    EXPECT_EQ(doc->counts, std::vector<int>{2});
}

TEST_F(WaveCardTest, CopyAndCutPutTheGridsOnTheClipboard) {
    RWCString text;
    Menu(xEMWCard::kWaveCopyTag);
    ASSERT_TRUE(xCard::GetClipboardText(text));
    // Each number has a space before it and seven decimals in exponent form, and each row ends
    // with a line feed.
    EXPECT_EQ(std::string(text.data()), " 0.0000000e+00 0.0000000e+00 0.0000000e+00\n"
                                        " 1.0000000e+00 1.0000000e+01 0.0000000e+00\n"
                                        " 2.0000000e+00 0.0000000e+00 0.0000000e+00\n");
    Menu(xEMWCard::kWaveCutTag);
    // Cut leaves one row of zeros, not an empty grid. For the windows that is a change from three
    // rows to one, so 1 is reported; the waveform's rows are not reported.
    EXPECT_EQ(WaveGrid(), (Rows{{0, 0, 0}}));
    EXPECT_TRUE(doc->counts.empty());
    Menu(xEMWCard::kWindowCutTag);
    ASSERT_TRUE(xCard::GetClipboardText(text));
    EXPECT_EQ(std::string(text.data()), " 5.0000000e-01 1.0000000e+00\n 1.0000000e+00 1.5000000e+00\n"
                                        " 1.5000000e+00 2.0000000e+00\n");
    EXPECT_EQ(WindowGrid(), (Rows{{0, 0}}));
    EXPECT_EQ(doc->counts, std::vector<int>{1});
    RWCString reason;
    // One sample and one window are both below what saving needs.
    EXPECT_FALSE(card->CanClose(reason));

    // The windows come back from the clipboard: three again.
    Menu(xEMWCard::kWindowPasteTag);
    EXPECT_EQ(WindowGrid(), kWindows);
    EXPECT_EQ(doc->counts, (std::vector<int>{1, 3}));
}

TEST_F(WaveCardTest, EditMenuOffersTheTablesWhileTheCardIsCurrent) {
    CMenuBar* bar = win->GetMenuBar();
    ASSERT_NE(bar->FindSubmenu(kEditMenuTag), nullptr);
    for (long tag : {3452L, 3453L, 3454L, 3455L, 3457L, 3458L, 3459L, 3460L}) EXPECT_TRUE(bar->HasItem(tag)) << tag;
    EXPECT_EQ(bar->FindSubmenu(3452)->GetTitle(), RWCString("Waveform"));
    EXPECT_EQ(bar->FindSubmenu(3457)->GetTitle(), RWCString("Windows"));

    // Paste depends on what the clipboard holds, so text is put there before the items are
    // checked.
    Menu(xEMWCard::kWindowCopyTag);   // the clipboard holds text: Paste is available
    EXPECT_TRUE(bar->FindItem(3453)->IsEnabled());
    EXPECT_TRUE(bar->FindItem(3458)->IsEnabled());
    EXPECT_TRUE(bar->FindItem(3455)->IsEnabled());
    EXPECT_TRUE(bar->FindItem(3460)->IsEnabled());
    EXPECT_TRUE(bar->FindItem(kShowClipboardCmd)->IsEnabled());

    card->DeactivateMenus();
    // Once the card gives up its menus, both submenus must be gone from the bar and not merely
    // disabled.
    EXPECT_FALSE(bar->HasItem(3452));
    EXPECT_FALSE(bar->HasItem(3457));
}

TEST_F(WaveCardTest, TypedRowsOfTheWindowGridAreReported) {
    // The fixture has three windows, so row 3 is the first free one. It counts as a window only
    // when both cells are filled, and then the count goes from 3 to 4.
    Type(card->GetWindowGrid(), 3, 0, "2");
    EXPECT_TRUE(doc->counts.empty());   // the row is not complete yet
    Type(card->GetWindowGrid(), 3, 1, "2.5");
    EXPECT_EQ(doc->counts, std::vector<int>{4});
    Type(card->GetWaveGrid(), 3, 0, "3");
    Type(card->GetWaveGrid(), 3, 1, "0");
    Type(card->GetWaveGrid(), 3, 2, "0");
    // The fourth sample needs all three of its cells and is never reported, as only the number of
    // windows concerns the document.
    EXPECT_EQ(WaveGrid().size(), 4u);
    EXPECT_EQ(doc->counts, std::vector<int>{4});
}

// Typing on "Tx Waveform" and going to "Rx Waveform" writes the
// transmitter's samples and leaves the receiver's primary field alone.
TEST_F(WaveCardTest, EachCardWritesItsOwnWaveform) {
    xEMWaveform& tx = desc->GetTxWaveformDesc();
    // As the saving test shows, CanClose refuses a waveform whose kind is undefined.
    tx.SetAmplitudeKind("nominal");
    tx.SetSamples(Matrix({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
    auto* txCard = AddCard("Tx Waveform", tx);
    EXPECT_TRUE(txCard->EditsTransmitter());
    win->SelectCard(1);
    EXPECT_EQ(Grid(txCard->GetWaveGrid()), (Rows{{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
    Type(txCard->GetWaveGrid(), 1, 1, "7");
    // Leaving the transmitter card is what writes it: the typed 7 is in the descriptor straight
    // after this call.
    win->SelectCard(0);
    EXPECT_EQ(RowsOf(tx.GetSamples()), (Rows{{0, 1, 0}, {1, 7, 0}, {2, 1, 0}}));
    EXPECT_EQ(RowsOf(desc->GetRxWaveformDesc().GetSamples()), kSamples);
    EXPECT_EQ(WaveGrid(), kSamples);
    EXPECT_TRUE(doc->NeedsSaving());
    // Only the card that was edited writes, so there is one write although two cards are open on
    // the same descriptor.
    EXPECT_EQ(doc->written, 1);
}

TEST_F(WaveCardTest, TheUnitWordIsKeptUnlessEdited) {
    // Shown before the card is first visited, so a save keeps it.
    auto* txCard = AddCard("Tx Waveform", desc->GetTxWaveformDesc());
    RWCString reason;
    // The answer does not matter here, since values are written even when the card refuses; the
    // unit left behind is what is tested.
    txCard->CanClose(reason);
    EXPECT_EQ(desc->GetTxWaveformDesc().GetAmplitudeUnit(), RWCString("amp"));

    card->GetUnitField()->TypeText("nT/s");
    card->CanClose(reason);
    EXPECT_EQ(desc->GetRxWaveformDesc().GetAmplitudeUnit(), RWCString("nT/s"));
    // The receiver's new unit must not spill over to the transmitter, though both belong to the
    // same descriptor.
    EXPECT_EQ(desc->GetTxWaveformDesc().GetAmplitudeUnit(), RWCString("amp"));
    EXPECT_TRUE(doc->NeedsSaving());
}

TEST_F(WaveCardTest, ScalingAndWeightEditorsChangeOnlyOnOk) {
    // Opens the editor, types the real amplitude and closes it with command 1 to accept or 2 to
    // cancel. The script is set first, because DoCommand returns only when the editor has closed.
    auto scaling = [&](bool ok, const char* real) {
        ModalScript script;
        script.WhenTitle("Rx Waveform Amplitude Scaling", [&](CWindow* w) {
            auto* box = dynamic_cast<xMultipleBEditBox*>(w->FindSubview(kUserItemId));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->GetRow(1)->GetLabel()->GetText(), RWCString("equivalent secondary amplitude"));
            EXPECT_EQ(box->GetRow(2)->GetLabel()->GetText(), RWCString("nominal (primary) amplitude "));
            box->GetRow(1)->GetEdit()->SetTitle(real);
            w->DoCommand(ok ? 1 : 2);
        });
        card->DoCommand(xEMWCard::kScaleCmd);
        // If the editor never opened, the expectations in the script would be skipped silently;
        // the count shows that they ran.
        EXPECT_EQ(script.Ran(), 1);
    };
    scaling(false, "3");
    EXPECT_FLOAT_EQ(desc->GetRxWaveformDesc().GetRealAmplitude(), 1.0f);
    EXPECT_FALSE(doc->NeedsSaving());
    scaling(true, "3");
    EXPECT_FLOAT_EQ(desc->GetRxWaveformDesc().GetRealAmplitude(), 3.0f);
    EXPECT_FLOAT_EQ(desc->GetRxWaveformDesc().GetNominalAmplitude(), 1.0f);
    EXPECT_TRUE(doc->NeedsSaving());

    // The scaling has already marked the document changed. Clearing the mark lets the last check
    // see what the weights editor does by itself.
    doc->SetSave(FALSE);
    ModalScript script;
    script.WhenTitle("Edit Response Weights", [&](CWindow* w) {
        auto* sheet = static_cast<xBipoleGridEdWin*>(w)->GetSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Grid(sheet).size(), 3u);
        Type(sheet, 2, 0, "0.25");
        w->DoCommand(1);
    });
    card->DoCommand(xEMWCard::kWeightsCmd);
    EXPECT_EQ(script.Ran(), 1);
    const FloatArray& weights = desc->GetWeights();
    // Row 2 of the sheet is the third weight, found by adding 2 to the array's first index. The
    // first weight shows that its neighbours were not touched.
    EXPECT_FLOAT_EQ(weights(weights.GetFirst() + 2), 0.25f);
    EXPECT_FLOAT_EQ(weights(weights.GetFirst()), 1.0f);
    EXPECT_TRUE(doc->NeedsSaving());
}

// The amplitude scaling editor in the program's fonts: each label shows
// whole beside its field ("equivalent secondary amplitude" ran under the
// field at the 90-pixel label width), and each field is wide enough for its
// value's text.
TEST_F(WaveCardTest, TheScalingEditorsLabelsAndValuesShowWhole) {
    xvt::test::RealFontMetrics real;
    // A negative value with a full mantissa and a negative exponent gives a long text, which puts
    // the width of the field to the test.
    desc->GetRxWaveformDesc().SetRealAmplitude(-1.2345678e-12f);
    ModalScript script;
    script.WhenTitle("Rx Waveform Amplitude Scaling", [&](CWindow* w) {
        auto* box = dynamic_cast<xMultipleBEditBox*>(w->FindSubview(kUserItemId));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "wave_scaling_editor.png").string()));
        for (long row = 1; row <= box->GetNumRows(); ++row) {
            xEditBox* r = box->GetRow(row);
            const CText* label = r->GetLabel();
            const CRect lf = label->GetGlobalFrame();
            const CRect ef = r->GetEdit()->GetGlobalFrame();
            // The width of the text is measured, not that of the label's frame, because a text
            // that is too long would run past its frame without changing it.
            const float labelRight = lf.left + static_cast<float>(label->GetEnvironment()->GetFont().GetTextWidth(label->GetText()));
            EXPECT_LE(labelRight, ef.left) << label->GetText().data();
            RWCString text;
            r->GetText(text);
            const float textWidth = static_cast<float>(r->GetEdit()->GetEnvironment()->GetFont().GetTextWidth(text));
            // The 8 pixels allow for the space between the field's border and its text.
            EXPECT_LE(textWidth + 8, ef.Width()) << text.data();
            EXPECT_LE(ef.right, w->GetLocalFrame().right - 10) << text.data();
        }
        w->DoCommand(2);
    });
    card->DoCommand(xEMWCard::kScaleCmd);
    EXPECT_EQ(script.Ran(), 1);
}

// A selected cell's value shows whole in the entry line, in the card's
// two-column window grid and in the one-column weights editor (the line was
// too narrow and showed "1.0000000e+00" without its first digit), and the
// cell's name keeps its room beside it.
TEST_F(WaveCardTest, TheEntryLineShowsTheSelectedValueWhole) {
    xvt::test::RealFontMetrics real;
    auto check = [](xSheetWin* sheet, int row, const char* where) {
        sheet->SelectCell(row, 0);
        xFloatLineText* entry = sheet->GetEntry();
        const RWCString text = entry->GetText();
        // An empty text would fit any width, so the check would prove nothing without this.
        ASSERT_FALSE(text.isNull()) << where;
        const int need = entry->GetEnvironment()->GetFont().GetTextWidth(text) + 8;
        EXPECT_GE(entry->GetFrame().Width(), static_cast<float>(need)) << where << ": " << text.data();
        const CText* name = sheet->GetLabel();
        // The end of the cell's name is worked out from its text, so a long name running under the
        // entry line is noticed even if the frames do not overlap.
        EXPECT_LE(name->GetFrame().left + static_cast<float>(name->GetEnvironment()->GetFont().GetTextWidth(name->GetText())),
                  entry->GetFrame().left)
            << where << ": " << name->GetText().data();
    };
    desc->GetWindowMatrix()(desc->GetWindowMatrix().GetRowFirst() + 2, desc->GetWindowMatrix().GetColFirst()) =
        -1.2345678e-12f;
    // The card filled its grid when the fixture built it, so the long value put into the
    // descriptor has to be loaded again before row 2 can show it.
    card->SetWindows(desc->GetWindowMatrix(), FALSE);
    check(card->GetWindowGrid(), 2, "window grid");
    check(card->GetWaveGrid(), 1, "waveform grid");
    ModalScript script;
    script.WhenTitle("Edit Response Weights", [&](CWindow* w) {
        auto* sheet = static_cast<xBipoleGridEdWin*>(w)->GetSheet();
        ASSERT_NE(sheet, nullptr);
        check(sheet, 1, "weights");
        EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "wave_weights_editor.png").string()));
        w->DoCommand(2);
    });
    card->DoCommand(xEMWCard::kWeightsCmd);
    EXPECT_EQ(script.Ran(), 1);
}

// Edits made on the card reach the file: stored as version 9 and read back.
TEST_F(WaveCardTest, EditsSurviveASavedFile) {
    // Twelve numbers make four samples, and the four below make two windows, both enough for
    // CanClose to agree.
    Paste("0 0 0 0.5 1 0 1 0 0 1.5 -1 0", xEMWCard::kWavePasteTag);
    Paste("0.1 0.2 0.2 0.4", xEMWCard::kWindowPasteTag);
    card->GetUnitField()->TypeText("pT");
    RWCString reason;
    // Until this call the edits exist only in the card, and Store would write the model without
    // them.
    ASSERT_TRUE(card->CanClose(reason));

    kst::test::TempDir dir;
    model.SetPath(dir.file("EDITED.DSC").c_str());
    ASSERT_TRUE(model.Store());
    // Searching backwards from position 0 can match only at the start, so this checks how the file
    // begins.
    EXPECT_EQ(kst::test::ReadText(dir.file("EDITED.DSC")).rfind("FILE FORMAT VERSION\r\n9\r\n", 0), 0u);
    xEMDesc back;
    back.SetPath(dir.file("EDITED.DSC").c_str());
    ASSERT_TRUE(back.Load());
    xEMWaveDesc* w = back.GetCurrentWaveDesc();
    EXPECT_EQ(RowsOf(w->GetRxWaveformDesc().GetSamples()), (Rows{{0, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}, {1.5f, -1, 0}}));
    EXPECT_EQ(RowsOf(w->GetWindowMatrix()), (Rows{{0.1f, 0.2f}, {0.2f, 0.4f}}));
    // The descriptor began with three weights; the file must hold two, in step with the pasted
    // windows.
    EXPECT_EQ(w->GetWeights().GetLength(), 2);
    EXPECT_EQ(w->GetRxWaveformDesc().GetAmplitudeUnit(), RWCString("pT"));
}

TEST_F(WaveCardTest, ANewDescriptorWritesTheOldOneFirst) {
    // A copy with samples of its own, so the grid shows clearly which of the two descriptors it
    // was filled from.
    xEMWaveDesc other(*desc);
    other.GetRxWaveformDesc().SetSamples(Matrix({{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}));
    Type(card->GetWaveGrid(), 0, 1, "4");
    // The typed 4 is still only in the grid at this point. The old descriptor must receive it
    // before the grid is refilled, or the edit would be lost.
    card->SetDescriptor(&other, 109);
    EXPECT_EQ(desc->GetRxWaveformDesc().GetSamples()(desc->GetRxWaveformDesc().GetSamples().GetRowFirst(), 1), 4.0f);
    EXPECT_EQ(WaveGrid(), (Rows{{5, 5, 5}, {6, 6, 6}, {7, 7, 7}}));
    EXPECT_EQ(card->GetDescriptor(), &other);
}

// Grids emptied cell by cell hold no complete row: the descriptor gets one
// row of zeros, as after Cut, and the file is still written whole.
TEST_F(WaveCardTest, EmptiedGridsWriteOneZeroRow) {
    // Only the cells of row 0 are emptied, yet rows 1 and 2 do not come through either, and a
    // single zero row is written.
    for (int c = 0; c < 2; ++c) Type(card->GetWindowGrid(), 0, c, "");
    for (int c = 0; c < 3; ++c) Type(card->GetWaveGrid(), 0, c, "");
    RWCString reason;
    EXPECT_FALSE(card->CanClose(reason));
    EXPECT_EQ(reason, RWCString("Undefined waveform or windows."));
    EXPECT_EQ(RowsOf(desc->GetWindowMatrix()), (Rows{{0, 0}}));
    EXPECT_EQ(RowsOf(desc->GetRxWaveformDesc().GetSamples()), (Rows{{0, 0, 0}}));
    EXPECT_EQ(desc->GetWeights().GetLength(), 1);

    kst::test::TempDir dir;
    model.SetPath(dir.file("EMPTIED.DSC").c_str());
    // The refusal is the card's alone: the model still stores, and its single zero row can be read
    // back.
    ASSERT_TRUE(model.Store());
    xEMDesc back;
    back.SetPath(dir.file("EMPTIED.DSC").c_str());
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(RowsOf(back.GetCurrentWaveDesc()->GetWindowMatrix()), (Rows{{0, 0}}));
}
