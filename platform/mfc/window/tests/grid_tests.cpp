// The grid control: cells with their attributes, headings as row -1 and
// column -1, drop-down cells, rows inserted and deleted, block selection,
// the clipboard, the context menu, find and replace, and the events it
// sends its dialog.
#include "mfc/grid.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace mfc;

namespace {

// Drives the grid control inside a modal dialog and checks both its cells and the events it sends.
// The dialog binds the grid to a member and its message map turns notifications into short texts
// in one list, so a test can compare the whole sequence at once. A test hands its script to a
// helper that opens the dialog, clears the list, runs the script and cancels. Events give the
// column before the row, whereas the sample cell texts give the row before the column.
enum { IDD_GRID = 4391, IDC_GRID = 1015 };

const DialogTemplate gridTemplate = {
    IDD_GRID, "Grid", 300, 160, "Sans Serif", 8,
    {{IDC_GRID, "KstGrid", "", 5, 5, 290, 130, WS_BORDER | WS_TABSTOP},
     {IDOK, "BUTTON", "OK", 190, 140, 50, 14, BS_DEFPUSHBUTTON},
     {IDCANCEL, "BUTTON", "Cancel", 245, 140, 50, 14, BS_PUSHBUTTON}}};
DialogTemplateRegistration gridRegistration(&gridTemplate);

// Besides recording events, the dialog can claim a typed character or a double click, which lets
// the tests see both what the grid does by itself and what it leaves to its owner.
class CGridDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    CGridDlg() : CDialog(IDD_GRID) {}
    CGridCtrl m_grid;
    std::vector<std::string> events;
    // Characters the dialog takes for itself (it starts editing with them).
    std::string takenKeys;
    // When set, a double click is answered as handled and the grid opens no editor.
    bool takeDoubleClicks = false;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_GRID, m_grid); }
    // One method serves three codes. For a cell change the structure carries the old cell as well
    // as the new.
    void OnGrid(NMHDR* h, LRESULT*) {
        const auto* nm = reinterpret_cast<const NMGRID*>(h);
        if (h->code == GN_SETUP) events.push_back("setup");
        if (h->code == GN_LCLICKED) events.push_back("click " + std::to_string(nm->col) + "," + std::to_string(nm->row));
        if (h->code == GN_CELLCHANGE)
            events.push_back("move " + std::to_string(nm->oldCol) + "," + std::to_string(nm->oldRow) + " to " +
                             std::to_string(nm->col) + "," + std::to_string(nm->row));
    }
    // A result of 1 tells the grid that the dialog has dealt with the event; if it is left alone,
    // the grid goes on with its own action.
    void OnEvent(NMHDR* h, LRESULT* r) {
        const auto* nm = reinterpret_cast<const NMGRID*>(h);
        const std::string at = std::to_string(nm->col) + "," + std::to_string(nm->row);
        switch (h->code) {
        case GN_CHARDOWN:
            events.push_back(std::string("char ") + static_cast<char>(nm->key));
            if (takenKeys.find(static_cast<char>(nm->key)) != std::string::npos) {
                // Editing starts with the typed key already in the editor. The start event arrives
                // during this call, so it is listed after the char event pushed above.
                m_grid.StartEdit(nm->key);
                *r = 1;
            }
            break;
        case GN_DCLICKED:
            events.push_back("dclick " + at);
            if (takeDoubleClicks) *r = 1;
            break;
        case GN_EDITSTART: events.push_back("start " + at); break;
        // The text is the one the edit ended with, and a cancelled edit is marked so that it
        // cannot pass for a stored one.
        case GN_EDITFINISH: events.push_back("finish " + at + " " + nm->text.str() + (nm->cancelled ? " cancelled" : "")); break;
        case GN_MENUCOMMAND:
            events.push_back("menu " + at + " section " + std::to_string(nm->section) + " command " +
                             std::to_string(nm->command));
            break;
        default: break;
        }
    }
};
// Notifications reach the list only through these entries, so a new event to be tested needs a
// line here and a branch in its handler.
BEGIN_MESSAGE_MAP(CGridDlg, CDialog)
ON_NOTIFY(GN_SETUP, IDC_GRID, OnGrid)
ON_NOTIFY(GN_LCLICKED, IDC_GRID, OnGrid)
ON_NOTIFY(GN_CELLCHANGE, IDC_GRID, OnGrid)
ON_NOTIFY(GN_CHARDOWN, IDC_GRID, OnEvent)
ON_NOTIFY(GN_DCLICKED, IDC_GRID, OnEvent)
ON_NOTIFY(GN_EDITSTART, IDC_GRID, OnEvent)
ON_NOTIFY(GN_EDITFINISH, IDC_GRID, OnEvent)
ON_NOTIFY(GN_MENUCOMMAND, IDC_GRID, OnEvent)
END_MESSAGE_MAP()

// Fills the grid with "r,c" texts.
void Fill(CGridCtrl& g, int cols, long rows) {
    // The size comes first, because a text set outside the grid is refused.
    g.SetNumberCols(cols);
    g.SetNumberRows(rows);
    for (long r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) g.QuickSetText(c, r, (std::to_string(r) + "," + std::to_string(c)).c_str());
}

// Reads a column from top to bottom, so inserted, deleted or pasted rows show up in a single
// comparison. Headings are left out, as the loop starts at row 0.
std::vector<std::string> Column(const CGridCtrl& g, int c) {
    std::vector<std::string> out;
    for (long r = 0; r < g.GetNumberRows(); ++r) out.push_back(g.QuickGetText(c, r).str());
    return out;
}

// Runs the script on the grid dialog.
void WithGrid(const std::function<void(CGridDlg&, CGridCtrl&)>& script) {
    CGridDlg dlg;
    test::QueueModal([&](CWnd&) {
        // The grid has already sent its setup event by now, and clearing it lets scripts compare
        // their own events from the start.
        dlg.events.clear();
        script(dlg, dlg.m_grid);
        test::Click(dlg, IDCANCEL);
    });
    dlg.DoModal();
}

} // namespace

// Walks through cells, headings and editing in one dialog. It does not use the helper, as it wants
// to see the setup event.
TEST(Grid, CellsHeadingsDropDownsAndEvents) {
    CGridDlg dlg;
    test::QueueModal([&](CWnd&) {
        CGridCtrl& g = dlg.m_grid;
        EXPECT_EQ(dlg.events, std::vector<std::string>{"setup"});
        dlg.events.clear();
        g.SetNumberCols(3);
        g.SetNumberRows(4);
        // Row -1 is the top heading and column -1 the side heading. Both are valid, whereas column
        // 3 of 3 and row 4 of 4 are one past the end and refused.
        EXPECT_EQ(g.QuickSetText(1, -1, "2"), UG_SUCCESS);
        EXPECT_EQ(g.QuickSetText(-1, 2, "2"), UG_SUCCESS);
        EXPECT_EQ(g.QuickGetText(1, -1), CString("2"));
        EXPECT_EQ(g.QuickSetText(3, 0, "x"), UG_ERROR);
        EXPECT_EQ(g.QuickSetText(0, 4, "x"), UG_ERROR);

        CUGCell cell;
        cell.SetText("-");
        cell.SetCellType(UGCT_DROPLIST);
        // For a drop-down cell the label text holds the choices, one to a line. The closing
        // newline adds no empty choice, as the editor shows three.
        cell.SetLabelText("-\nline\nFID\n");
        cell.SetBorder(UG_BDR_LTHICK | UG_BDR_TTHICK | UG_BDR_RTHICK | UG_BDR_BTHICK);
        cell.SetTextColor(RGB(0, 0, 255));
        ASSERT_EQ(g.SetCell(0, 0, &cell), UG_SUCCESS);
        // Reading into a second object shows that the attributes come from the grid and not from
        // the object that was set.
        CUGCell back;
        g.GetCell(0, 0, &back);
        EXPECT_EQ(back.GetText(), CString("-"));
        EXPECT_EQ(back.GetCellType(), UGCT_DROPLIST);
        EXPECT_EQ(back.GetTextColor(), RGB(0, 0, 255));
        EXPECT_EQ(back.GetLabelText(), CString("-\nline\nFID\n"));

        const int h = g.GetRowHeight(0);
        g.SetRowHeight(0, h * 4 / 3);
        EXPECT_EQ(g.GetRowHeight(0), h * 4 / 3);

        // Before this there is no current cell, which the event reports as -1,-1.
        g.GotoCell(0, 0);
        ASSERT_EQ(g.StartEdit(), UG_SUCCESS);
        EXPECT_EQ(test::GridEditorChoices(dlg, IDC_GRID), (std::vector<std::string>{"-", "line", "FID"}));
        // The editor is already open on this cell from StartEdit, so the helper goes on with it
        // and the list has a single start for 0,0.
        EXPECT_TRUE(test::EditGridCell(dlg, IDC_GRID, 0, 0, "FID"));
        EXPECT_EQ(g.QuickGetText(0, 0), CString("FID"));
        // Here the helper has to move and open the editor first, giving a move, a start and a
        // finish.
        EXPECT_TRUE(test::EditGridCell(dlg, IDC_GRID, 1, 0, "typed"));
        EXPECT_EQ(g.QuickGetText(1, 0), CString("typed"));
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"move -1,-1 to 0,0", "start 0,0", "finish 0,0 FID", "move 0,0 to 1,0",
                                                        "start 1,0", "finish 1,0 typed"}));

        // A read-only cell opens no editor.
        cell.ClearAll();
        cell.SetText("12.5");
        cell.SetReadOnly(TRUE);
        g.SetCell(2, 1, &cell);
        g.GotoCell(2, 1);
        // Read-only is refused by the return value, without an editor or a start event.
        EXPECT_EQ(g.StartEdit(), UG_ERROR);
        // Deleting a cell empties it even though it is read-only, since that guards against the
        // user and not against code.
        g.DeleteCell(2, 1);
        EXPECT_EQ(g.QuickGetText(2, 1), CString(""));

        g.ShowVScroll(FALSE);
        EXPECT_FALSE(g.IsVScrollShown());
        g.EnableUpdate(FALSE);
        g.EnableUpdate(TRUE);
        EXPECT_EQ(g.GetTopRow(), 0);
        // With all four rows in view the last is 3, counted from zero.
        EXPECT_EQ(g.GetBottomRow(), 3);
        g.SetDefFontFace("arial");
        EXPECT_EQ(g.GetDefFontFace(), CString("arial"));
        test::Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Three rows become seven by single, block and appended inserts, and then five by two deletes.
TEST(Grid, RowsAreInsertedAppendedAndDeletedAndColumnsTakeTheirWidths) {
    WithGrid([](CGridDlg&, CGridCtrl& g) {
        Fill(g, 2, 3);
        g.QuickSetText(-1, 0, "1");
        // The new row goes before the index given: 0,0 / blank / 1,0 / 2,0. The next call puts two
        // blanks on top and the one after adds a blank at the end.
        EXPECT_EQ(g.InsertRow(1), UG_SUCCESS);
        EXPECT_EQ(g.InsertRows(0, 2), UG_SUCCESS);
        EXPECT_EQ(g.AppendRow(), UG_SUCCESS);
        EXPECT_EQ(Column(g, 0), (std::vector<std::string>{"", "", "0,0", "", "1,0", "2,0", ""}));
        // Side headings move with their rows; new rows have none.
        EXPECT_EQ(g.QuickGetText(-1, 2), CString("1"));
        EXPECT_EQ(g.QuickGetText(-1, 0), CString(""));
        // Row 3 is the blank between 0,0 and 1,0. Deleting from the higher index first keeps the
        // second index simple to follow.
        EXPECT_EQ(g.DeleteRow(3), UG_SUCCESS);
        EXPECT_EQ(g.DeleteRow(0), UG_SUCCESS);
        EXPECT_EQ(Column(g, 1), (std::vector<std::string>{"", "0,1", "1,1", "2,1", ""}));
        // Five rows are left, numbered 0 to 4, so 5 is past the end. Inserting at 6 and a negative
        // count are refused too.
        EXPECT_EQ(g.DeleteRow(5), UG_ERROR);
        EXPECT_EQ(g.InsertRow(6), UG_ERROR);
        EXPECT_EQ(g.InsertRows(0, -1), UG_ERROR);

        // Column -1 sets the width of the side heading; column 2 does not exist in a grid of two.
        EXPECT_EQ(g.SetColWidth(-1, 20), UG_SUCCESS);
        EXPECT_EQ(g.GetColWidth(-1), 20);
        EXPECT_EQ(g.SetColWidth(1, 70), UG_SUCCESS);
        EXPECT_EQ(g.GetColWidth(1), 70);
        EXPECT_EQ(g.SetColWidth(2, 70), UG_ERROR);
    });
}

// Compares what happens when the dialog claims an input with what happens when it does not.
TEST(Grid, TypedCharactersDoubleClicksAndEditsReachTheDialog) {
    WithGrid([](CGridDlg& dlg, CGridCtrl& g) {
        Fill(g, 2, 2);
        // Moved before the list is cleared, so the move is not among the events compared below.
        g.GotoCell(0, 1);
        dlg.takenKeys = "-";
        dlg.events.clear();
        // A character the dialog takes starts editing with it.
        test::GridKey(dlg, IDC_GRID, '-');
        EXPECT_TRUE(g.IsEditing());
        EXPECT_EQ(test::GridEditorText(dlg, IDC_GRID), "-");
        // With an editor open the key goes to it, which is why the list has no event for the 4.
        test::GridKey(dlg, IDC_GRID, '4');
        EXPECT_EQ(g.EndEdit(), UG_SUCCESS);
        EXPECT_FALSE(g.IsEditing());
        EXPECT_EQ(g.QuickGetText(0, 1), CString("-4"));
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"char -", "start 0,1", "finish 0,1 -4"}));

        // One it does not take: the grid edits the cell by itself.
        dlg.takenKeys.clear();
        dlg.events.clear();
        // The dialog hears of the key first, and as it does not claim it the grid opens the
        // editor.
        test::GridKey(dlg, IDC_GRID, 'e');
        EXPECT_TRUE(g.IsEditing());
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"char e", "start 0,1"}));
        g.EndEdit();

        // A double click: the dialog hears it; taken, no editor opens.
        dlg.takeDoubleClicks = true;
        dlg.events.clear();
        // Arguments are column then row. The double click brings a move and a plain click ahead of
        // its own event.
        test::GridDoubleClick(dlg, IDC_GRID, 1, 0);
        EXPECT_FALSE(g.IsEditing());
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"move 0,1 to 1,0", "click 1,0", "dclick 1,0"}));
        dlg.takeDoubleClicks = false;
        test::GridDoubleClick(dlg, IDC_GRID, 1, 0);
        EXPECT_TRUE(g.IsEditing());
        g.EndEdit();

        // Editing by the test helper tells start and finish with the text.
        dlg.events.clear();
        test::EditGridCell(dlg, IDC_GRID, 1, 1, "x");
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"move 1,0 to 1,1", "start 1,1", "finish 1,1 x"}));

        // The edit was already finished by the helper, so there is nothing to end.
        EXPECT_EQ(g.EndEdit(), UG_ERROR);
    });
}

// Ranges are given as column, row, column, row, and a second range adds to the first.
TEST(Grid, BlocksAreSelectedCopiedCutAndPasted) {
    WithGrid([](CGridDlg& dlg, CGridCtrl& g) {
        Fill(g, 3, 4);
        g.ClearSelections();
        g.SelectRange(0, 0, 1, 1);
        g.SelectRange(2, 3, 2, 3);
        EXPECT_TRUE(g.IsSelected(1, 1));
        EXPECT_TRUE(g.IsSelected(2, 3));
        EXPECT_FALSE(g.IsSelected(2, 0));
        EXPECT_FALSE(g.IsSelected(0, 2));

        // The bounds of all blocks go, cells outside the blocks empty.
        ASSERT_EQ(g.CopySelected(), UG_SUCCESS);
        // Pasting starts at the current cell, so it has to be set to the corner where the block
        // should go.
        g.GotoCell(0, 0);
        g.ClearSelections();
        ASSERT_EQ(g.Paste(), UG_SUCCESS);
        // The two blocks span columns 0 to 2 and rows 0 to 3. Rows 2 and 3 of column 0 lay outside
        // both, so they were copied as empty and overwrite what was there.
        EXPECT_EQ(Column(g, 0), (std::vector<std::string>{"0,0", "1,0", "", ""}));
        EXPECT_EQ(Column(g, 2), (std::vector<std::string>{"", "", "", "3,2"}));
        // The paste emptied cells, and the next part needs the full texts again.
        Fill(g, 3, 4);

        // A paste stops at the grid's edges and skips read-only cells.
        g.ClearSelections();
        g.SelectRange(0, 0, 2, 1);
        g.CopySelected();
        CUGCell locked;
        locked.SetText("locked");
        locked.SetReadOnly(TRUE);
        g.SetCell(2, 3, &locked);
        // A block of 3 x 2 pasted at column 1 would reach column 3, which does not exist, so its
        // last column is dropped.
        g.GotoCell(1, 2);
        g.ClearSelections();
        g.Paste();
        EXPECT_EQ(Column(g, 1), (std::vector<std::string>{"0,1", "1,1", "0,0", "1,0"}));
        // The locked cell would have received \"1,1\"; its neighbours are pasted as usual.
        EXPECT_EQ(Column(g, 2), (std::vector<std::string>{"0,2", "1,2", "0,1", "locked"}));

        // A cut copies and empties the selected cells.
        g.ClearSelections();
        g.SelectRange(0, 1, 0, 2);
        ASSERT_EQ(g.CutSelected(), UG_SUCCESS);
        EXPECT_EQ(Column(g, 0), (std::vector<std::string>{"0,0", "", "", "3,0"}));
        // Two cells were cut but one row is left from here, so \"1,0\" fits and \"2,0\" falls off
        // the bottom.
        g.GotoCell(0, 3);
        g.ClearSelections();
        g.Paste();
        EXPECT_EQ(g.QuickGetText(0, 3), CString("1,0"));
        (void)dlg;
    });
}

// The section in an event says where the click fell: 1 for a cell, 2 for the top heading, 3 for
// the side heading.
TEST(Grid, TheContextMenuSendsTheChosenCommandWithItsCell) {
    WithGrid([](CGridDlg& dlg, CGridCtrl& g) {
        Fill(g, 2, 3);
        // Off: a right click shows nothing (no answer is taken).
        test::GridContextMenu(dlg, IDC_GRID, 0, 0);
        EXPECT_TRUE(dlg.events.empty());
        g.EnableMenu(TRUE);
        g.AddMenuItem(1000, "Insert New Row");
        g.AddMenuItem(7000, "");
        g.AddMenuItem(2000, "Delete Row(s)");
        EXPECT_EQ(g.GetMenuItems().size(), 3u);
        // The choice is queued before the click, because the menu takes its answer while it is
        // being shown.
        test::QueueMenuChoice(2000);
        test::GridContextMenu(dlg, IDC_GRID, 1, 2);
        test::QueueMenuChoice(1000);
        test::GridContextMenu(dlg, IDC_GRID, 1, -1);
        test::QueueMenuChoice(1000);
        test::GridContextMenu(dlg, IDC_GRID, -1, 1);
        test::QueueMenuChoice(0);   // dismissed
        test::GridContextMenu(dlg, IDC_GRID, 0, 0);
        // Three events for four clicks with the menu on: the dismissed one sends nothing.
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"menu 1,2 section 1 command 2000", "menu 1,-1 section 2 command 1000",
                                                        "menu -1,1 section 3 command 1000"}));
        g.EmptyMenu();
        EXPECT_TRUE(g.GetMenuItems().empty());
    });
}

// Two cells hold the word, at column 1 of row 0 and at column 0 of row 2. The dialogs move the
// grid's current cell, so the script can watch it between clicks.
TEST(Grid, FindAndReplaceDialogsSearchFromTheCurrentCellRoundToTheStart) {
    WithGrid([](CGridDlg& dlg, CGridCtrl& g) {
        Fill(g, 2, 3);
        g.QuickSetText(1, 0, "Step");
        g.QuickSetText(0, 2, "step up");
        // The search begins after the current cell, so although this one matches, the first hit is
        // the cell in row 2.
        g.GotoCell(1, 0);
        test::QueueModal([&](CWnd& f) {
            test::Type(f, IDC_GRID_FIND_WHAT, "STEP");
            // OK means find next here and leaves the dialog open; Cancel closes it.
            test::Click(f, IDOK);
            EXPECT_EQ(g.GetCurrentRow(), 2);
            EXPECT_EQ(g.GetCurrentCol(), 0);
            test::Click(f, IDOK);   // round to the start
            EXPECT_EQ(g.GetCurrentRow(), 0);
            EXPECT_EQ(g.GetCurrentCol(), 1);
            test::Click(f, IDC_GRID_MATCH_CASE);
            // With case matched, \"STEP\" fits neither text. Earlier messages are cleared first,
            // so the one found below comes from this search.
            seam::ClearMessages();
            test::Click(f, IDOK);
            EXPECT_TRUE(seam::WasShown("Cannot find \"STEP\"."));
            test::Click(f, IDCANCEL);
        });
        EXPECT_EQ(g.FindDialog(), UG_SUCCESS);

        // The find dialog left the current cell on \"Step\", which is where replacing starts.
        // Lower-case \"step\" matches it, so the case setting ticked in that dialog is not in
        // force here.
        test::QueueModal([&](CWnd& f) {
            test::Type(f, IDC_GRID_FIND_WHAT, "step");
            test::Type(f, IDC_GRID_REPLACE_WITH, "ramp");
            // The current cell matches: replaced, then the next is found.
            test::Click(f, IDC_GRID_REPLACE);
            EXPECT_EQ(g.QuickGetText(1, 0), CString("ramp"));
            EXPECT_EQ(g.GetCurrentRow(), 2);
            test::Click(f, IDC_GRID_REPLACE_ALL);
            // The matching part alone is replaced, and the rest of the cell text stays.
            EXPECT_EQ(g.QuickGetText(0, 2), CString("ramp up"));
            test::Click(f, IDCANCEL);
        });
        EXPECT_EQ(g.ReplaceDialog(), UG_SUCCESS);
        (void)dlg;
    });
}
