// A small two-column table of names and values: an optional header line,
// then one row per entry with a label on the left and a value cell on the
// right. It grows as rows are added. With a command set, every row's label
// and value send command + row number on a click and a double click, and
// the value cells are framed raised (label starting with "*") or sunken
// (label starting with a blank).
#pragma once

#include "powerpp/shapes.h"

#include <vector>

class xNumTable : public CSubview {
    PP_DECLARE_TYPE(xNumTable)
public:
    // A one-pixel table at the point, growing as rows are added.
    xNumTable(CSubview* parent, const CPoint& origin);
    ~xNumTable() override;

    void SetHeader(const RWCString& title);
    // Appends a row; answers its number (1 for the first row).
    int AddRow(const RWCString& label);
    int GetNumRows() const { return static_cast<int>(values_.size()); }
    // The value view of row index i (0-based); null outside the rows.
    CView* GetRow(int i) const;
    CText* GetLabel(int i) const;

    // Show a value in the cell of row index i (not redrawn).
    void SetValue(int i, float value);
    void SetValue(int i, long value);
    void SetValue(int i, int value);
    void SetTitleText(int i, const RWCString& text);
    // Sets the label of row index i and redraws it.
    void SetRowText(int i, const RWCString& text);
    void RedrawValue(int i);
    void RedrawValues();
    // Replaces the value cell of row index i by the view (which the table
    // then holds); the view is deleted when the row does not exist.
    void InsertCell(int i, CView* view);
    // Gives the text value cells the width of the widest one and the placement.
    void ArrangeColumns(int placement);
    void SetLabelPlacement(int placement);

    // 20003 changes nothing; any other command becomes the table's, and the
    // k-th row sends command + k.
    void SetCommand(long command) override;
    bool IsRowCommand(long command) const;

    const CRect& GetValueArea() const { return valueArea_; }
    void Draw(const CRect& clip) override;

private:
    CText* MakeText(const CRect& frame, const RWCString& text);
    void SetCellText(int i, const RWCString& text);
    // At least width wide, height taller.
    void GrowFrame(float width, float height);
    void ComputeValueArea();

    std::vector<CView*> values_;
    std::vector<CText*> labels_;
    CRect valueColumn_;
    CRect labelColumn_;
    CRect valueArea_;
    CPoint rowStep_;
    CFont font_;
};
