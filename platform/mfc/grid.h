// A grid control of text cells: columns and rows from 0, the column
// heading as row -1 and the row heading as column -1. A cell carries its
// text, text colour, alignment, border, read-only flag and type: plain, or
// a drop-down whose choices are given one per line. Cells are written from
// and read into a working cell (CUGCell), or set directly (QuickSetText).
//
// A template makes it from the control kind "KstGrid". It tells its parent
// in WM_NOTIFY messages carrying an NMGRID: GN_SETUP once it is made,
// GN_LCLICKED when the left button goes down on a cell or a heading,
// GN_CELLCHANGE when the current cell moves, GN_CHARDOWN when a character
// is typed into a cell that is not being edited, GN_DCLICKED on a double
// click, GN_EDITSTART and GN_EDITFINISH when a cell's editor opens and
// closes, and GN_MENUCOMMAND when a command of its context menu is chosen.
// A parent that answers GN_CHARDOWN or GN_DCLICKED with a nonzero result
// has taken the event; otherwise the grid starts editing the cell itself.
//
// The user selects blocks of cells (with Ctrl, several). The grid copies,
// cuts and pastes them as text through the clipboard (a line per row, a
// tab between cells), and has its own "Find" and "Replace" dialogs.
#pragma once

#include "mfc/wnd.h"

#include <utility>
#include <vector>

namespace mfc {

enum : int { UG_SUCCESS = 0, UG_ERROR = 1 };
enum : short { UG_ALIGNLEFT = 1, UG_ALIGNRIGHT = 2, UG_ALIGNCENTER = 4, UG_ALIGNTOP = 8, UG_ALIGNVCENTER = 32 };
enum : short { UG_BDR_LTHIN = 1, UG_BDR_TTHIN = 2, UG_BDR_RTHIN = 4, UG_BDR_BTHIN = 8, UG_BDR_LTHICK = 16,
               UG_BDR_TTHICK = 32, UG_BDR_RTHICK = 64, UG_BDR_BTHICK = 128 };
enum : int { UGCT_NORMAL = 0, UGCT_DROPLIST = 1 };
enum : UINT { GN_SETUP = 0x7001, GN_LCLICKED = 0x7002, GN_CELLCHANGE = 0x7003, GN_CHARDOWN = 0x7004,
               GN_DCLICKED = 0x7005, GN_EDITSTART = 0x7006, GN_EDITFINISH = 0x7007, GN_MENUCOMMAND = 0x7008 };
// Where a context menu was opened.
enum : int { UG_GRID = 1, UG_TOPHEADING = 2, UG_SIDEHEADING = 3 };
// The find and replace dialogs: their templates and controls (IDOK is
// "Find Next").
enum : UINT { IDD_GRID_FIND = 30720, IDD_GRID_REPLACE = 30721 };
enum : int { IDC_GRID_FIND_WHAT = 1152, IDC_GRID_REPLACE_WITH = 1153, IDC_GRID_MATCH_CASE = 1041,
             IDC_GRID_REPLACE = 1024, IDC_GRID_REPLACE_ALL = 1025 };

struct NMGRID {
    NMHDR hdr;
    int col = 0;
    long row = 0;
    int oldCol = 0;
    long oldRow = 0;
    BOOL down = FALSE;        // GN_LCLICKED: the button went down
    BOOL processed = FALSE;   // GN_LCLICKED: the grid already handled it
    int key = 0;              // GN_CHARDOWN: the character's code
    int section = 0;          // GN_MENUCOMMAND: UG_GRID, UG_TOPHEADING or UG_SIDEHEADING
    int command = 0;          // GN_MENUCOMMAND: the item's command number
    CString text;             // GN_EDITFINISH: the cell's new text
    BOOL cancelled = FALSE;   // GN_EDITFINISH: the edit was cancelled
};

// The working cell.
class CUGCell {
public:
    void SetText(const char* t) { text_ = t; }
    CString GetText() const { return text_; }
    void SetTextColor(COLORREF c) { colour_ = c; }
    COLORREF GetTextColor() const { return colour_; }
    void SetAlignment(short a) { alignment_ = a; }
    short GetAlignment() const { return alignment_; }
    void SetBorder(short b) { border_ = b; }
    short GetBorder() const { return border_; }
    void SetReadOnly(BOOL r) { readOnly_ = r; }
    BOOL GetReadOnly() const { return readOnly_; }
    void SetCellType(int t) { type_ = t; }
    int GetCellType() const { return type_; }
    // The drop-down's choices, one per line.
    void SetLabelText(const char* t) { choices_ = t; }
    CString GetLabelText() const { return choices_; }
    void ClearAll() { *this = CUGCell(); }

private:
    CString text_;
    COLORREF colour_ = 0;
    short alignment_ = UG_ALIGNLEFT;
    short border_ = 0;
    BOOL readOnly_ = FALSE;
    int type_ = UGCT_NORMAL;
    CString choices_;
};

class CGridCtrl : public CWnd {
    DECLARE_DYNAMIC(CGridCtrl)
public:
    int SetNumberCols(int n);
    int GetNumberCols() const;
    int SetNumberRows(long n);
    long GetNumberRows() const;
    // Column -1 is the side-heading column; widths in pixels.
    int SetColWidth(int col, int width);
    int GetColWidth(int col) const;
    // Inserts rows at the row (those from there down move down), appends
    // one at the end, deletes one; the new rows are empty.
    int InsertRow(long row);
    int InsertRows(long row, long count);
    int AppendRow();
    int DeleteRow(long row);
    int SetCell(int col, long row, const CUGCell* cell);
    int GetCell(int col, long row, CUGCell* cell) const;
    int QuickSetText(int col, long row, const char* text);
    CString QuickGetText(int col, long row) const;
    int QuickSetTextColor(int col, long row, COLORREF colour);
    // Empties the cell: no text, plain, default colour and border.
    int DeleteCell(int col, long row);
    int GetRowHeight(long row) const;
    int SetRowHeight(long row, int height);
    // Suspends (FALSE) or resumes (TRUE) drawing.
    void EnableUpdate(BOOL on);
    void RedrawAll();
    void RedrawRow(long row);
    void ShowVScroll(BOOL show);
    BOOL IsVScrollShown() const;
    long GetTopRow() const;
    long GetBottomRow() const;
    // Moves the current cell (GN_CELLCHANGE follows when it moved).
    int GotoCell(int col, long row);
    int GetCurrentCol() const;
    long GetCurrentRow() const;
    // Opens the current cell's editor, as a click on it would; with a key,
    // the editor starts with that character as its text.
    int StartEdit();
    int StartEdit(int key);
    // Closes an open editor, keeping its text (GN_EDITFINISH follows).
    int EndEdit();
    BOOL IsEditing() const;

    // Block selection.
    BOOL IsSelected(int col, long row) const;
    // Adds the block of cells to the selection.
    int SelectRange(int startCol, long startRow, int endCol, long endRow);
    void ClearSelections();
    // The clipboard: the selected cells (the current one when none is) as
    // lines of tab-separated texts; a cut empties them; a paste writes
    // from the current cell, within the grid, skipping read-only cells.
    int CopySelected();
    int CutSelected();
    int Paste();
    // The grid's own dialogs (modal).
    int FindDialog();
    int ReplaceDialog();

    // The context menu: shown on a right click once enabled; an item with
    // empty text is a separator.
    void EnableMenu(BOOL on);
    int AddMenuItem(int command, const char* text);
    void EmptyMenu();
    std::vector<std::pair<int, CString>> GetMenuItems() const;
    void SetDefFontFace(const char* face);
    CString GetDefFontFace() const;

    // The control's widget (used by the template's factory).
    static CWnd* Make(void* parentWidget, void** widget);
    // Tells the parent that the grid is set up.
    void SendSetup();
};

} // namespace mfc
