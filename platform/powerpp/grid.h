// Grids: subviews cut into rows and columns of cells, each cell holding at
// most one view. CGrid keeps the cells and places their views; CFixedGrid
// has a fixed number of rows and columns whose sizes the owner sets.
//
// A cell's view is a subview of the grid, placed at the cell's top-left
// corner plus the placement offset. Row and column numbers count from 0.
#pragma once

#include "powerpp/view.h"

#include <vector>

class CGrid : public CSubview {
    PP_DECLARE_TYPE(CGrid)
public:
    CGrid(CSubview* enclosure, const CRect& frame, int rows, int cols);
    ~CGrid() override;

    int GetNumRows() const { return rows_; }
    int GetNumCols() const { return cols_; }
    // Width of a column and height of a row (0 outside the grid).
    float GetWidth(int col) const;
    float GetHeight(int row) const;
    // The cell's rectangle in the grid's local co-ordinates.
    CRect GetCellRect(int row, int col) const;
    // The row and column under a local co-ordinate; −1 outside the cells.
    int GetRow(float y) const;
    int GetCol(float x) const;

    // Puts the view into the cell (a view already there is deleted) and
    // places it; a cell outside the grid deletes the view.
    void Insert(CView* view, int row, int col);
    // The cell's view, or null.
    CView* GetContents(int row, int col) const;
    // Takes the view out of its cell (it stays a subview of the grid).
    CView* Remove(int row, int col);
    // Moves the view to its cell's top-left corner plus the offset.
    void PlaceView(CView* view, int row, int col);
    void SetPlacementOffset(const CPoint& offset) { offset_ = offset; }
    const CPoint& GetPlacementOffset() const { return offset_; }
    // How views sit in their cells (a code of the owner's; kept).
    void SetPlacement(int placement) { placement_ = placement; }
    int GetPlacement() const { return placement_; }
    // Whether the lines between rows and between columns are drawn.
    void SetGridLines(BOOLEAN horizontal, BOOLEAN vertical) {
        hLines_ = horizontal;
        vLines_ = vertical;
    }
    BOOLEAN DrawsHorizontalLines() const { return hLines_; }
    BOOLEAN DrawsVerticalLines() const { return vLines_; }
    // Whether cell views are clipped to their cells.
    void SetClipping(BOOLEAN on) { clipping_ = on; }
    BOOLEAN IsClipping() const { return clipping_; }

    void Draw(const CRect& clip) override;

protected:
    // New numbers of rows and columns; views of cells that go are deleted.
    void Reshape(int rows, int cols);
    std::vector<float> widths_;
    std::vector<float> heights_;

private:
    std::size_t Index(int row, int col) const { return static_cast<std::size_t>(row) * cols_ + col; }
    bool Inside(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }
    int rows_;
    int cols_;
    std::vector<CView*> cells_;
    CPoint offset_;
    int placement_ = 0;
    BOOLEAN hLines_ = TRUE;
    BOOLEAN vLines_ = TRUE;
    BOOLEAN clipping_ = TRUE;
};

class CFixedGrid : public CGrid {
    PP_DECLARE_TYPE(CFixedGrid)
public:
    // Cells share the frame equally until sized.
    CFixedGrid(CSubview* enclosure, const CRect& frame, int rows, int cols);

    // Visibility, glue, the lines' switches (horizontal, vertical) and
    // clipping; the last value is kept for the owner.
    void IFixedGrid(BOOLEAN visible, unsigned long glue, BOOLEAN hLines, BOOLEAN vLines, BOOLEAN clipping,
                    long reserved = 0);
    // Columns first, then rows; new cells take the size of the last ones.
    void SetNumCells(int cols, int rows, BOOLEAN redraw = TRUE);
    // Every cell becomes width by height; the grid's frame follows.
    void SizeCell(float width, float height);
};
