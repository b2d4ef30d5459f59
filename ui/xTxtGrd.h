// xTxtGrd: a window of a float matrix as a grid of text cells. It shows a
// fixed number of visible rows and columns from an origin (x = first
// visible column, y = first visible row; the matrix counts from its own
// first row and column), numbered column labels above it when asked, and
// scroll bars when the matrix is larger than the visible part. Scrolling
// rewrites the visible cells only and sends command 3333 with the origin.
// −32767 shows as an empty cell.
//
// xSheetGrid: the spreadsheet grid over a matrix it owns (rows and columns
// from 0), with a red frame on the current cell, keys that move it and
// scroll one row or column at a time, and rows coloured black while they
// hold data (and the row after them, where the next row is typed), grey
// below. It sends 9441 with the cell view when a cell becomes current, 9442
// when the current cell is left and 9400 with itself when the number of
// leading complete rows changes.
#pragma once

#include "powerpp/grid.h"
#include "powerpp/native.h"
#include "powerpp/shapes.h"

#include <memory>
#include <vector>

class FloatMatrix;

// What a grid keeps showing its data: a curve of a graph port (the graphs
// give x2DCurve this form, xCurveLink).
class xGridCurve {
public:
    virtual ~xGridCurve() = default;
    virtual void Clear() = 0;
    // Takes the matrix's first two columns (copied).
    virtual void SetData(FloatMatrix* m) = 0;
    virtual void BuildPoints() = 0;
    virtual void Invalidate() = 0;
};

inline constexpr long kGridOriginCmd = 3333;
inline constexpr long kSheetGridCmd = 9440;
inline constexpr long kCellSelectedCmd = 9441;
inline constexpr long kCellCommitCmd = 9442;
inline constexpr long kDataRowsCmd = 9400;

class xTxtGrd : public CFixedGrid {
    PP_DECLARE_TYPE(xTxtGrd)
public:
    static constexpr float kMissing = -32767.0f;
    // White cells with black text and lines, the standard font.
    static CEnvironment CellEnvironment();

    xTxtGrd(CSubview* enclosure, const CRect& frame, int visibleRows, int visibleCols, BOOLEAN colLabels,
            BOOLEAN rowLabels, FloatMatrix* matrix);
    ~xTxtGrd() override;

    // Shows the matrix (not owned) from the origin (0, 0); cells outside it
    // show empty.
    virtual void SetData(FloatMatrix* matrix, BOOLEAN redraw);
    // A copy of the shown matrix.
    virtual void GetData(FloatMatrix& out);
    virtual void SetCellText(const RWCString& text, int row, int col);
    void SetCellValue(float value, int row, int col);
    void SetCellWhole(int value, int row, int col);
    // The printf format of the values (a float, as a double); empty, the
    // default, is the number strings' own. Refills the cells.
    void SetCellFormat(const RWCString& format);
    // Values with at most that many significant digits ("%.<digits>g"),
    // fewer where the cell is too narrow for them in the grid's font: a
    // value is rounded to what its cell shows, never cut at its edge. 0, the
    // default, shows them in the cell format. Refills the cells.
    void SetCellDigits(int digits);
    float GetCellValue(int row, int col) const;
    RWCString GetCellText(int row, int col) const;
    // Scrolls to a new first row (y) and column (x).
    virtual void SetOrigin(const CPoint& origin) override;
    const CPoint& GetOrigin() const { return origin_; }
    FloatMatrix* GetMatrix() const { return matrix_; }
    NScrollBar* GetVerticalBar() const { return vBar_; }
    NScrollBar* GetHorizontalBar() const { return hBar_; }
    int GetVisibleRows() const { return GetNumRows(); }
    int GetVisibleCols() const { return GetNumCols(); }

    // The curve (not owned) refreshed from the data; null unlinks.
    void SetLinkedCurve(xGridCurve* curve) { linked_ = curve; }
    xGridCurve* GetLinkedCurve() const { return linked_; }
    // With fewer than 2 rows the curve is cleared, otherwise it takes the
    // data and rebuilds its points; then it is redrawn.
    virtual void UpdateLinkedCurve();

    void BuildLabels();
    void ScrollLabels();
    void DeleteLabels();
    const std::vector<CText*>* GetColumnLabels() const { return colLabels_.get(); }

    void HScroll(int event, int position) override;
    void VScroll(int event, int position) override;

protected:
    int MatrixRows() const;
    int MatrixCols() const;
    // The matrix element shown at visible (row, col) from the origin;
    // missing outside the matrix.
    float ShownValue(int row, int col) const;
    void RefillCells();
    void InvalidateWithLabels();
    void MakeScrollBars();
    void DeleteScrollBars();

    FloatMatrix* matrix_ = nullptr;
    xGridCurve* linked_ = nullptr;
    CPoint origin_;
    NScrollBar* hBar_ = nullptr;
    NScrollBar* vBar_ = nullptr;
    std::unique_ptr<std::vector<CText*>> colLabels_;
    std::unique_ptr<std::vector<CText*>> rowLabels_;
    RWCString cellFormat_;
    int cellDigits_ = 0;
};

class xSheetGrid : public xTxtGrd {
    PP_DECLARE_TYPE(xSheetGrid)
public:
    xSheetGrid(CSubview* enclosure, const CRect& frame, int visibleRows, int visibleCols, int rows, int cols);
    ~xSheetGrid() override;

    // Copies the matrix into the owned data (grown to hold it, the rest
    // missing) and shows it from (0, 0); null empties the data.
    void SetData(FloatMatrix* matrix, BOOLEAN redraw) override;
    // The leading complete rows and every column.
    void GetData(FloatMatrix& out) override;
    // Stores the value at the visible cell; 1 when the element changed.
    short SetValue(float value, int row, int col);
    float GetValue(int row, int col) const;
    void SetCellText(const RWCString& text, int row, int col) override;
    virtual void SelectCell(int row, int col, short notify);
    void Deselect();
    void ReselectCurrent();
    void SetOrigin(const CPoint& origin) override;
    // Leading rows without a missing value among the first limit columns
    // (all when limit is 0).
    long DataRowCount(long limit) const;
    long GetDataRows() const { return dataRows_; }
    long GetRowsInUse() const { return dataRows_; }
    CView* GetCurrent() const { return current_; }
    // The visible row and column of a cell view; FALSE when it is none.
    BOOLEAN GetPosition(const CView* cell, int& row, int& col) const;
    CRectangle* GetHighlight() const { return highlight_; }
    const FloatMatrix& GetOwnData() const { return *data_; }

    void MouseUp(const CPoint& p, short button, BOOLEAN shift, BOOLEAN control) override;
    BOOLEAN Key(int key, BOOLEAN shift, BOOLEAN control) override;

private:
    void ColourRows(int firstRow, int lastRow, int firstCol, int lastCol, COLOR colour);
    void FollowOrigin();
    std::unique_ptr<FloatMatrix> data_;
    CRectangle* highlight_ = nullptr;
    CView* current_ = nullptr;
    short repaint_ = 1;
    long dataRows_ = 0;
};
