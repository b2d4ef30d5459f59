// xSheetWin: a float matrix edited like a small spreadsheet. An entry line
// at the top takes the value of the selected cell, a label left of it names
// the cell ("row,column", counted from 1), and the spreadsheet grid below
// shows the cells. The arrow keys move the selection; leaving the entry
// line commits its text to the selected cell (an empty text stores the
// missing value −32767).
#pragma once

#include "ui/xTxtGrd.h"
#include "ui/xValueLineText.h"

inline constexpr long kEntryFocusCmd = 9980;
inline constexpr long kEntryLeaveCmd = 9981;

class xSheetWin : public CSubview {
    PP_DECLARE_TYPE(xSheetWin)
public:
    xSheetWin(CSubview* enclosure, const CRect& frame, int visibleRows, int visibleCols, int rows, int cols,
              FloatMatrix* matrix = nullptr);
    ~xSheetWin() override;

    void SetData(FloatMatrix* matrix, BOOLEAN redraw);
    void GetData(FloatMatrix& out);
    void SelectCell(int row, int col);
    void SetFont(const CFont& font);
    // The grid's linked curve (null when there is no grid).
    void SetLinkedCurve(xGridCurve* curve) {
        if (grid_) grid_->SetLinkedCurve(curve);
    }
    xGridCurve* GetLinkedCurve() const { return grid_ ? grid_->GetLinkedCurve() : nullptr; }

    xSheetGrid* GetGrid() const { return grid_; }
    CText* GetLabel() const { return label_; }
    xFloatLineText* GetEntry() const { return entry_; }
    // Width of the grid's columns, the rows holding data, the visible rows.
    float GetColumnWidth(int column = 0) const { return grid_ ? grid_->GetWidth(column) : 0.0f; }
    long GetRowsInUse() const { return grid_ ? grid_->GetDataRows() : 0; }
    int GetVisibleRows() const { return grid_ ? grid_->GetNumRows() : 0; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;
    void MouseDown(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN DoKey(int key, BOOLEAN shift, BOOLEAN control) override;

private:
    void EnableBars(bool on);
    xSheetGrid* grid_ = nullptr;
    CText* label_ = nullptr;
    xFloatLineText* entry_ = nullptr;
    float cellWidth_ = 0;   // where the entry line starts: the cell name's room
    bool entryFocused_ = false;
};
