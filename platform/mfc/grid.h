// A grid control of text cells: columns and rows from 0, the column
// heading as row -1 and the row heading as column -1. A cell carries its
// text, text colour, alignment, border, read-only flag and type: plain, or
// a drop-down whose choices are given one per line. Cells are written from
// and read into a working cell (CUGCell), or set directly (QuickSetText).
//
// A template makes it from the control kind "KstGrid". It tells its parent
// in WM_NOTIFY messages carrying an NMGRID: GN_SETUP once it is made,
// GN_LCLICKED when the left button goes down on a cell or a heading, and
// GN_CELLCHANGE when the current cell moves.
#pragma once

#include "mfc/wnd.h"

namespace mfc {

enum : int { UG_SUCCESS = 0, UG_ERROR = 1 };
enum : short { UG_ALIGNLEFT = 1, UG_ALIGNRIGHT = 2, UG_ALIGNCENTER = 4, UG_ALIGNTOP = 8, UG_ALIGNVCENTER = 32 };
enum : short { UG_BDR_LTHIN = 1, UG_BDR_TTHIN = 2, UG_BDR_RTHIN = 4, UG_BDR_BTHIN = 8, UG_BDR_LTHICK = 16,
               UG_BDR_TTHICK = 32, UG_BDR_RTHICK = 64, UG_BDR_BTHICK = 128 };
enum : int { UGCT_NORMAL = 0, UGCT_DROPLIST = 1 };
enum : UINT { GN_SETUP = 0x7001, GN_LCLICKED = 0x7002, GN_CELLCHANGE = 0x7003 };

struct NMGRID {
    NMHDR hdr;
    int col = 0;
    long row = 0;
    int oldCol = 0;
    long oldRow = 0;
    BOOL down = FALSE;        // GN_LCLICKED: the button went down
    BOOL processed = FALSE;   // GN_LCLICKED: the grid already handled it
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
    // Opens the current cell's editor, as a click on it would.
    int StartEdit();
    BOOL IsEditing() const;
    void SetDefFontFace(const char* face);
    CString GetDefFontFace() const;

    // The control's widget (used by the template's factory).
    static CWnd* Make(void* parentWidget, void** widget);
    // Tells the parent that the grid is set up.
    void SendSetup();
};

} // namespace mfc
