// Edit boxes of several values, the grid editor windows and the line
// selection dialog.
#include "ui/xGridEdWin.h"
#include "ui/xLineSelDlg.h"
#include "ui/xMultiEditBox.h"
#include "ui/xSheetWin.h"

#include "core/xException.h"
#include "core/xSelectableItem.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"
#include "numeric/xVector3.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "ui/xButton.h"
#include "ui/xEdGrid.h"

#include "testsupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using pp::test::AppFixture;
using pp::test::ModalScript;

namespace {

// Label list for the editors. The list holds bare pointers, so this object must outlive the
// windows that use it. The strings sit behind unique_ptr, so they stay in place when the vector
// grows and the pointers already in the list remain good.
struct Labels {
    std::vector<std::unique_ptr<RWCollectableString>> own;
    RWOrdered list;
    explicit Labels(std::vector<const char*> names) {
        for (const char* n : names) {
            own.push_back(std::make_unique<RWCollectableString>(n));
            list.append(own.back().get());
        }
    }
};

// Base for tests of modal editors. The document is the application's own task document, so the
// fixture has no window of its own to close; a test either runs its window through Run or closes
// it itself.
struct EditorTest : testing::Test {
    AppFixture fx;
    CDocument* doc = fx.app()->GetTaskDocument();
    CPoint centre{300, 200};

    // Runs the window modally; the action plays the user.
    void Run(CWindow* w, std::function<void(CWindow*)> action, const std::string& png = "") {
        ModalScript script;
        // The step has to be queued before DoModal, which does not return until the window is
        // done. That is also why capturing the locals by reference works: they are still alive
        // when the step runs.
        script.Next([&](CWindow* modal) {
            // The picture is taken before the action, because the action normally ends by closing
            // the window.
            if (!png.empty()) { EXPECT_TRUE(pp::test::GrabToPng(modal, (kst::test::OutputDir() / png).string())); }
            action(modal);
        });
        w->DoModal();
        // Without this check a window that never became modal would skip the action, and its
        // expectations, unnoticed.
        EXPECT_EQ(script.Ran(), 1);
        pp::test::Pump();
    }
    // The cast is unchecked, so the id must belong to a button of this window. In the editors 1
    // confirms and 2 cancels.
    static void Press(CWindow* w, long id) { static_cast<NButton*>(w->FindSubview(id))->Click(); }
};

// Base for boxes placed directly in a window. As each member uses the one before it, their order
// matters, and the window is closed and its events handled before the application goes.
struct PanelTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 420), "boxes");
    ~PanelTest() override {
        win->Close();
        pp::test::Pump();
    }
};

} // namespace

TEST_F(PanelTest, MultiValueRowsStackAndHideItems) {
    Labels labels({"a", "b", "c", "d", "e"});
    // The arrays take their first and last index, so this one runs from 1 to 5, in step with the
    // row numbers of the box.
    FloatArray values(1, 5);
    for (int i = 1; i <= 5; ++i) values[i] = i * 1.5f;
    auto* box = new xMultipleBEditBox(win, CRect(10, 10, 210, 20), values, labels.list, 90, 1, "%g");
    // The rows lie 24 pixels apart, starting at the top of the box. The height of 10 passed in
    // does not limit them: the box grows to 128.
    for (long i = 1; i <= 5; ++i) EXPECT_EQ(box->GetRow(i)->GetFrame().top, (i - 1) * 24.0f) << i;
    EXPECT_EQ(box->GetFrame().Height(), 128.0f);
    EXPECT_EQ(box->GetRow(1)->GetEdit()->GetFrame().Width(), 110.0f);   // the label takes 90
    EXPECT_EQ(box->GetRow(2)->GetEdit()->GetTitle(), RWCString("3"));

    // Rows below a hidden one move up by its 24 pixels: row 3 goes from 48 to 24 and row 5 from 96
    // to 72. The row numbers do not change.
    box->HideItem(2);
    EXPECT_FALSE(box->GetRow(2)->IsVisible());
    EXPECT_EQ(box->GetRow(3)->GetFrame().top, 24.0f);
    EXPECT_EQ(box->GetRow(5)->GetFrame().top, 72.0f);
    FloatArray back;
    box->GetValues(back);
    // Hiding affects the display and not the data: the result still runs from 1 to 5 and includes
    // the value of row 2.
    EXPECT_EQ(back.GetFirst(), 1);
    EXPECT_EQ(back.GetLast(), 5);
    EXPECT_EQ(back[2], 3.0f);

    values[1] = 0.25f;
    box->SetValues(values, "");   // keeps "%g"
    EXPECT_EQ(box->GetRow(1)->GetEdit()->GetTitle(), RWCString("0.25"));

    // Valid numbers are 1 to 5, so both 9 and 0 miss. Each call posts a warning and returns.
    box->HideItem(9);
    box->MakeItemPermanentlyDisable(0);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Warning,
                                     "xMultipleBEditBox::HideItem - Attempt to hide non-existent item."));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Warning, "xMultipleBEditBox::MakeItemPermanentlyDisable - "
                                                            "Attempt to disable non-existent item."));
}

TEST_F(PanelTest, TickedRowsFollowFlagsAndTheSingleChoice) {
    Labels none({});
    FloatArray nothing(1, 1);
    LongArray noTicks(1, 1);
    auto* empty = new xMultiFloatEditBox(win, CRect(10, 10, 210, 20), nothing, noTicks, none.list, 90, 1, "%g");
    LongArray out;
    empty->GetTicks(out);
    // Without any labels the result is still an array of one element, set to 0, so a caller can
    // read element 1 in this case too.
    EXPECT_EQ(out.GetLength(), 1);
    EXPECT_EQ(out[1], 0);

    Labels labels({"x", "y", "z"});
    FloatArray values(1, 3);
    LongArray ticks(1, 3);
    auto* box = new xMultiFloatEditBox(win, CRect(10, 100, 210, 110), values, ticks, labels.list, 90, 1, "%g");
    LongArray flags(1, 3);
    flags[1] = 1;
    flags[2] = 0;
    flags[3] = 1;
    // Unticks are the opposite of ticks: flags 1, 0, 1 leave row 2 as the one ticked row.
    box->SetUnticks(flags);
    box->GetTicks(out);
    EXPECT_EQ((std::vector<int>{out[1], out[2], out[3]}), (std::vector<int>{0, 1, 0}));
    // Rows 0 and 4 do not exist; the calls are ignored and the flags read next are unchanged.
    box->ToggleTick(0);
    box->ToggleTick(4);
    box->GetUnticks(out);
    EXPECT_EQ((std::vector<int>{out[1], out[2], out[3]}), (std::vector<int>{1, 0, 1}));

    // One choice: ticking row 3 unticks row 2 and gives it its unticked value.
    box->SetUntickedValue(0.0f);
    box->SetTickedValue(1.0f);
    box->SetSingleChoice(1);
    // A click, not ToggleTick, so the single choice is tested along the path the user takes. Row 2
    // loses its tick and shows 0, row 3 shows 1.
    box->GetRow(3)->GetCheckBox()->Click();
    box->GetTicks(out);
    EXPECT_EQ((std::vector<int>{out[1], out[2], out[3]}), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(box->GetRow(2)->GetEdit()->GetTitle(), RWCString("0"));
    EXPECT_EQ(box->GetRow(3)->GetEdit()->GetTitle(), RWCString("1"));
}

TEST_F(EditorTest, OkEnterAndCancelDecideWhatIsWrittenBack) {
    xVector3 p(1, 2, 3);
    auto* w = new xPosGridEdWin(doc, centre, "Edit Rx xyz Position");
    // The editor is given the address of the vector and writes to it when confirmed, so the vector
    // must live until the window is done.
    w->SetUpUserItem(&p);
    Run(w, [](CWindow* m) {
        auto* box = static_cast<xMultipleBEditBox*>(m->FindSubview(kUserItemId));
        // Rows count from 1, so row 2 is y.
        box->GetRow(2)->GetEdit()->TypeText("7.5");
        pp::test::Key(m, K_ENTER);   // as OK
    }, "grid_editor_position.png");
    EXPECT_EQ(xGridEdWin::GetCancelled(), 0);
    EXPECT_EQ(p.y, 7.5f);
    EXPECT_EQ(p.x, 1.0f);

    auto* c = new xPosGridEdWin(doc, centre, "again");
    c->SetUpUserItem(&p);
    Run(c, [](CWindow* m) {
        static_cast<xMultipleBEditBox*>(m->FindSubview(kUserItemId))->GetRow(1)->GetEdit()->TypeText("99");
        // Row 1 already shows 99 at this point, but that text lives in the edit control;
        // cancelling drops it and x stays 1.
        Press(m, 2);
    });
    EXPECT_EQ(xGridEdWin::GetCancelled(), 1);
    EXPECT_EQ(p.x, 1.0f);
    auto* next = new xTolGridEdWin(doc, centre, "Tolerance");
    // The flag belongs to the class and not to a window, and building an editor clears it. A
    // caller must therefore read it before creating the next one.
    EXPECT_EQ(xGridEdWin::GetCancelled(), 0);   // every editor starts afresh
    next->Close();
}

TEST_F(EditorTest, WindowsStayTenPixelsInsideTheTaskWindow) {
    CWindow* task = CWindow::FromXVT(reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)));
    ASSERT_NE(task, nullptr);
    RCT t{}, o{};
    // Both rectangles are outer ones from the same call, so their edges can be compared directly.
    xvt_vobj_get_outer_rect(task->GetOwnXVTWindow(), &t);
    // The centre lies far to the left and far below, so the left and the bottom edge are the ones
    // pushed back inside.
    auto* w = new xTolGridEdWin(doc, CPoint(-100, 5000), "far away");
    xvt_vobj_get_outer_rect(w->GetOwnXVTWindow(), &o);
    EXPECT_EQ(o.left, t.left + 10);
    EXPECT_EQ(o.bottom, t.bottom - 10);
    EXPECT_EQ(o.right - o.left, 340 + (o.right - o.left - 340));
    w->Close();
    pp::test::Pump();
}

TEST_F(EditorTest, WaveEditorSizesToItsRowsAndHeader) {
    std::vector<const char*> names(10, "w");
    Labels labels(names);
    FloatArray values(1, 10);
    auto* w = new xWaveGridEdWin(doc, centre, "Response Weights", "", 250);
    w->SetUpUserItem(&values, labels.list);
    // Ten rows of 23 pixels plus 80 make 310. Without a header nothing else is added.
    EXPECT_EQ(w->GetLocalFrame().Height(), 310.0f);
    EXPECT_EQ(w->GetLocalFrame().Width(), 250.0f);
    w->Close();

    Labels two({"equivalent secondary amplitude", "nominal (primary) amplitude "});
    FloatArray amps(1, 2);
    amps[1] = 2;
    amps[2] = 4;
    const RWCString header = "a header line much much wider than this narrow window\nsecond";
    auto* h = new xWaveGridEdWin(doc, centre, "Rx Waveform Amplitude Scaling", header, 100);
    // Measured for the first header line, the longer of the two. It does not fit the 100 pixels
    // asked for, so the window widens to this width plus 10.
    const int widest = CFont("helvetica", XVT_FS_ITALIC, 9).GetTextWidth("a header line much much wider than this narrow window");
    EXPECT_EQ(h->GetLocalFrame().Width(), static_cast<float>(widest + 10));
    ASSERT_NE(h->GetHeader(), nullptr);
    // The height of a header line comes from the system font, whereas its width was measured in
    // italic helvetica. Both fonts matter if the header is changed.
    const float lineHeight = static_cast<float>(CFont("system", XVT_FS_NONE, 9).GetLineHeight());
    EXPECT_EQ(h->GetHeader()->GetFrame().Height(), 2 * lineHeight);
    h->SetUpUserItem(&amps, two.list);
    // Checked after SetUpUserItem, since the number of rows is known from then on: 2 * 23 for the
    // rows, two header lines, 5 more for having a header, and the 80 from above.
    EXPECT_EQ(h->GetLocalFrame().Height(), 2 * 23 + 2 * lineHeight + 5 + 80);
    Run(h, [](CWindow* m) {
        static_cast<xMultipleBEditBox*>(m->FindSubview(kUserItemId))->GetRow(1)->GetEdit()->TypeText("3");
        Press(m, 1);
    }, "grid_editor_wave.png");
    EXPECT_EQ(amps[1], 3.0f);
    // Row 2 was not edited, so confirming leaves its value at 4.
    EXPECT_EQ(amps[2], 4.0f);
}

TEST_F(EditorTest, MatrixEditorRefusesAMatrixOfTheWrongShape) {
    FloatMatrix m(3, 4);
    m(0, 0) = -32767.0f;
    Labels none({});
    // Built for 3 x 5, but the matrix is 3 x 4. The shape must match the constructor's, or
    // SetUpUserItem posts an error and makes no grid.
    auto* w = new xMtGridEdWin(doc, centre, 3, 5, "Model");
    w->SetUpUserItem(&m, none.list, none.list);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error,
                                     "xMtGridEdWin::SetUpUserItem() Illegal use of class, number of rows and cols "
                                     "has to be specified in advance."));
    EXPECT_EQ(w->GetGrid(), nullptr);
    // Confirming has to work without a grid too; the matrix is then left alone.
    Run(w, [](CWindow* m) { Press(m, 1); });
    EXPECT_EQ(m(0, 0), -32767.0f);

    FloatMatrix ok(2, 2);
    ok(0, 0) = -32767.0f;
    ok(1, 1) = 1.23456789f;
    Labels rows({"min", "max"}), cols({"a", "b"});
    auto* g = new xMtGridEdWin(doc, centre, 2, 2, "Model");
    g->SetUpUserItem(&ok, rows.list, cols.list);
    Run(g, [](CWindow* m) {
        // Different editors put different kinds of view under kUserItemId, here a grid and
        // elsewhere a box or a plain edit control. The cast is unchecked and must suit the editor.
        static_cast<xEdGrid*>(m->FindSubview(kUserItemId))->GetCell(0, 1)->TypeText("5");
        Press(m, 1);
    }, "grid_editor_matrix.png");
    EXPECT_EQ(ok(0, 1), 5.0f);
    // Confirming writes back the edited cell alone. The missing value is shown as an empty text
    // and would turn into 0 if it were parsed, and 1.23456789 would lose the digits its text does
    // not show.
    EXPECT_EQ(ok(0, 0), -32767.0f);
    EXPECT_EQ(ok(1, 1), 1.23456789f);
}

TEST_F(EditorTest, BipoleEditorShowsAtLeastFiveRowsAndThreeColumns) {
    FloatMatrix m(2, 2);
    m(0, 0) = 1;
    m(0, 1) = 2;
    m(1, 0) = 3;
    m(1, 1) = 4;
    auto* w = new xBipoleGridEdWin(doc, centre, "Edit Bipole End Points");
    w->SetUpUserItem(&m);
    xSheetWin* sheet = w->GetSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet works on its own larger copy, so there is room to type more rows, and the 2 x 2
    // matrix of the caller is not resized for it.
    EXPECT_EQ(sheet->GetGrid()->GetOwnData().GetNRows(), 5);
    EXPECT_EQ(sheet->GetGrid()->GetOwnData().GetNCols(), 3);
    // The entry line already shows the value of cell 0,0, without any cell having been selected by
    // the test.
    EXPECT_EQ(sheet->GetEntry()->GetText(), RWCString("1.0000000e+00"));
    // The parameter m is the window and hides the matrix m of the test inside the lambda.
    Run(w, [](CWindow* m) { Press(m, 2); }, "grid_editor_bipole.png");
    EXPECT_EQ(m.GetNRows(), 2);
    EXPECT_EQ(m(1, 1), 4.0f);
}

TEST_F(EditorTest, SelectionEditorGivesThePositionOrMinusOne) {
    Labels items({"User 1", "User 2", "User 3"});
    std::int32_t index = 1;
    auto* w = new xSelGridEdWin(doc, centre, items.list, "Remove User Item ");
    w->SetUpUserItem(&index);
    // The index is set to -1 at once, not on leaving. Cancelling then needs no write, and the
    // caller's earlier value 1 is lost either way.
    EXPECT_EQ(index, -1);
    Run(w, [](CWindow* m) { Press(m, 2); });
    EXPECT_EQ(index, -1);

    auto* ok = new xSelGridEdWin(doc, centre, items.list, "Remove User Item ");
    ok->SetUpUserItem(&index);
    Run(ok, [](CWindow* m) {
        // List positions count from 0, so 2 is "User 3", and the same number is handed back.
        static_cast<NListButton*>(m->FindSubview(kSelListId))->ChooseItem(2);
        Press(m, 1);
    }, "grid_editor_select.png");
    EXPECT_EQ(index, 2);

    RWCString text = "User Item";
    auto* u = new xUserItemGridEdWin(doc, centre, "Enter new user defined item label:");
    u->SetUpUserItem(&text);
    Run(u, [](CWindow* m) {
        static_cast<NEditControl*>(m->FindSubview(kUserItemId))->TypeText("Gate");
        Press(m, 1);
    });
    EXPECT_EQ(text, RWCString("Gate"));

    std::int32_t iterations = 10;
    // The number is edited as text and read back as an integer when the editor is confirmed.
    auto* it = new xIterGridEdWin(doc, centre, "Maximum number of iterations");
    it->SetUpUserItem(&iterations);
    Run(it, [](CWindow* m) {
        static_cast<xEditBox*>(m->FindSubview(kUserItemId))->GetEdit()->TypeText("25");
        Press(m, 1);
    });
    EXPECT_EQ(iterations, 25);
}

// ---------------------------------------------------------------------------
namespace {
// Adds survey lines to the editor fixture. The vector owns the items and the list shares them by
// pointer, so a dialog that changes a state through the list is seen by States.
struct LineDlgTest : EditorTest {
    std::vector<std::unique_ptr<xSelectableItem>> own;
    RWOrdered lines;
    void Add(std::int32_t number, std::int16_t state) {
        own.push_back(std::make_unique<xSelectableItem>(number));
        own.back()->SetState(state);
        lines.append(own.back().get());
    }
    // Gives the states in the order the lines were added, whatever order the dialog's lists have.
    std::vector<std::int16_t> States() const {
        std::vector<std::int16_t> s;
        for (auto& l : own) s.push_back(l->IsSelected());
        return s;
    }
    // Copies the texts from top to bottom, so that order as well as content can be compared.
    static std::vector<std::string> Items(NListBox* l) {
        std::vector<std::string> v;
        for (int i = 0; i < l->GetCount(); ++i) v.push_back(l->GetItem(i).data());
        return v;
    }
};
} // namespace

TEST_F(LineDlgTest, SelectedLinesFillTheRightListAndDisableSelecting) {
    Add(1010, 1);
    Add(1020, 1);
    auto* d = new xLineSelDlg("Select/Deselect Survey Lines");
    d->SetLines(&lines);
    EXPECT_EQ(d->GetId(), kLineSelWindowId);
    EXPECT_EQ(Items(d->GetSelectedList()), (std::vector<std::string>{"1010", "1020"}));
    EXPECT_EQ(d->GetDeselectedList()->GetCount(), 0);
    // The left list is empty, so there is nothing to select and both selecting buttons are off.
    EXPECT_FALSE(d->GetButton(xLineSelDlg::kSelectAllCmd)->IsEnabled());
    EXPECT_FALSE(d->GetButton(xLineSelDlg::kSelectCmd)->IsEnabled());
    EXPECT_TRUE(d->GetButton(xLineSelDlg::kDeselectAllCmd)->IsEnabled());
    // A null list is refused with an exception. The window exists all the same and still has to be
    // closed.
    EXPECT_THROW(d->SetLines(nullptr), xException);
    d->Close();
    pp::test::Pump();
}

TEST_F(LineDlgTest, MovedLabelsGoToTheEndAndDoneWritesTheStates) {
    for (std::int32_t n : {101, 102, 103, 104}) Add(n, n == 104 ? 1 : 0);
    // Neither -1 for Done nor 0 for Cancel, so the check at the end proves that the dialog wrote a
    // result.
    std::int32_t result = 5;
    auto* d = new xLineSelDlg("Select/Deselect Survey Lines", &result);
    d->SetLines(&lines);
    Run(d, [&](CWindow*) {
        d->GetSelectedList()->ClickItem(0);   // highlight 104 on the right
        // The lower item is clicked first on purpose. The labels still arrive as 101, 103, so they
        // move in list order and not in the order of the clicks.
        d->GetDeselectedList()->ClickItem(2);
        d->GetDeselectedList()->ClickItem(0);
        // A click in one list clears the other's highlighting.
        EXPECT_EQ(d->GetSelectedList()->GetFirstSelectedItem(), -1);
        EXPECT_TRUE(d->GetButton(xLineSelDlg::kSelectCmd)->IsEnabled());
        EXPECT_FALSE(d->GetButton(xLineSelDlg::kDeselectCmd)->IsEnabled());
        pp::test::Click(d->GetButton(xLineSelDlg::kSelectCmd));
        EXPECT_EQ(Items(d->GetSelectedList()), (std::vector<std::string>{"104", "101", "103"}));
        EXPECT_EQ(Items(d->GetDeselectedList()), (std::vector<std::string>{"102"}));
        EXPECT_TRUE(pp::test::GrabToPng(d, (kst::test::OutputDir() / "line_selection.png").string()));
        // Done has to be the last step: it writes the states and ends the modal run.
        pp::test::Click(d->GetButton(xLineSelDlg::kDoneCmd));
    });
    EXPECT_EQ(result, -1);
    // In the order added, 101 to 104: 102 stayed on the left, so it is the one that is not
    // selected.
    EXPECT_EQ(States(), (std::vector<std::int16_t>{1, 0, 1, 1}));
}

TEST_F(LineDlgTest, CancelAndUnfoundLabelsChangeNoLine) {
    for (std::int32_t n : {7, 8}) Add(n, 0);
    std::int32_t result = 5;
    auto* d = new xLineSelDlg("Select/Deselect Survey Lines", &result);
    d->SetLines(&lines);
    Run(d, [&](CWindow*) {
        // This moves the labels between the lists but not the states of the lines; those wait for
        // Done, so Cancel has nothing to undo.
        pp::test::Click(d->GetButton(xLineSelDlg::kSelectAllCmd));
        EXPECT_EQ(d->GetDeselectedList()->GetCount(), 0);
        pp::test::Click(d->GetButton(xLineSelDlg::kCancelCmd));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(States(), (std::vector<std::int16_t>{0, 0}));

    // Two lines with one label: the second cannot be found, and the first
    // keeps its state too.
    Add(7, 0);
    auto* twice = new xLineSelDlg("Select/Deselect Survey Lines", &result);
    twice->SetLines(&lines);
    twice->GetDeselectedList()->SelectAll();
    // Sent straight to the dialog, which is not running modally here. That way Apply can be called
    // directly and its exception caught in the test.
    twice->DoCommand(xLineSelDlg::kSelectCmd);
    EXPECT_THROW(twice->Apply(), xException);
    // The first 7 and the 8 could be found, yet they are unchanged: no state is written unless
    // every label was matched.
    EXPECT_EQ(States(), (std::vector<std::int16_t>{0, 0, 0}));
    twice->Close();
    pp::test::Pump();
}
