// Grids of cells holding views.
#include "powerpp/grid.h"

#include <algorithm>

// Holds views in a table of rows and columns and positions them from one width per column and one
// height per row. Insert hands a view to the grid, makes the grid its enclosure and lets PlaceView
// move it to its cell; Reshape carries the table over to new counts. The lookups check against
// rows_ and cols_, so the table and both size lists must change together with them. CFixedGrid
// gives its columns one width and its rows one height.
PP_DEFINE_TYPE(CGrid, 5000070, "CGrid", CSubview::TypeInfo())
PP_DEFINE_TYPE(CFixedGrid, 5000071, "CFixedGrid", CGrid::TypeInfo())

CGrid::CGrid(CSubview* enclosure, const CRect& frame, int rows, int cols)
    : CSubview(enclosure, frame), rows_(std::max(rows, 0)), cols_(std::max(cols, 0)) {
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    cells_.assign(static_cast<std::size_t>(rows_) * cols_, nullptr);
    const float w = cols_ > 0 ? frame.Width() / cols_ : 0.0f;
    const float h = rows_ > 0 ? frame.Height() / rows_ : 0.0f;
    widths_.assign(static_cast<std::size_t>(cols_), w);
    heights_.assign(static_cast<std::size_t>(rows_), h);
}

CGrid::~CGrid() = default;

float CGrid::GetWidth(int col) const {
    return col >= 0 && col < cols_ ? widths_[static_cast<std::size_t>(col)] : 0.0f;
}

float CGrid::GetHeight(int row) const {
    return row >= 0 && row < rows_ ? heights_[static_cast<std::size_t>(row)] : 0.0f;
}

CRect CGrid::GetCellRect(int row, int col) const {
    float x = 0, y = 0;
    // A cell starts where the sizes before it end: with columns of 50, column 2 runs from 100 to
    // 150. A column past the last gives an empty rectangle at the right edge.
    for (int j = 0; j < col && j < cols_; ++j) x += widths_[static_cast<std::size_t>(j)];
    for (int i = 0; i < row && i < rows_; ++i) y += heights_[static_cast<std::size_t>(i)];
    return CRect(x, y, x + GetWidth(col), y + GetHeight(row));
}

int CGrid::GetRow(float y) const {
    float top = 0;
    for (int i = 0; i < rows_; ++i) {
        const float h = heights_[static_cast<std::size_t>(i)];
        // Half-open, so a shared border belongs to the later row: with heights of 20, y = 20 is
        // row 1.
        if (y >= top && y < top + h) return i;
        top += h;
    }
    return -1;
}

int CGrid::GetCol(float x) const {
    float left = 0;
    for (int j = 0; j < cols_; ++j) {
        const float w = widths_[static_cast<std::size_t>(j)];
        if (x >= left && x < left + w) return j;
        left += w;
    }
    return -1;
}

void CGrid::Insert(CView* view, int row, int col) {
    if (!view) return;
    if (!Inside(row, col)) {
        // The grid owns the view from the call on, even when the cell does not exist, so the
        // caller must not use it afterwards.
        delete view;
        return;
    }
    CView*& cell = cells_[Index(row, col)];
    // The former occupant is deleted, but putting a view into its own cell again must not destroy
    // it.
    if (cell && cell != view) delete cell;
    cell = view;
    if (view->GetEnclosure() != this) {
        if (view->GetEnclosure()) view->GetEnclosure()->RemoveSubview(view);
        AddSubview(view);
    }
    PlaceView(view, row, col);
}

CView* CGrid::GetContents(int row, int col) const { return Inside(row, col) ? cells_[Index(row, col)] : nullptr; }

CView* CGrid::Remove(int row, int col) {
    if (!Inside(row, col)) return nullptr;
    CView* v = cells_[Index(row, col)];
    // Only the cell is cleared: the view is not deleted, and its enclosure is not changed here.
    cells_[Index(row, col)] = nullptr;
    return v;
}

void CGrid::PlaceView(CView* view, int row, int col) {
    if (!view || !Inside(row, col)) return;
    const CRect cell = GetCellRect(row, col);
    const CRect& f = view->GetFrame();
    // The view keeps its size and moves to the cell's corner plus the offset: 30 by 10 in a cell
    // at (100, 40) with offset (2, 3) gives (102, 43, 132, 53).
    CRect placed(0, 0, f.Width(), f.Height());
    placed.Translate(cell.left + offset_.x, cell.top + offset_.y);
    if (clipping_) {
        // A view never reaches beyond its cell.
        placed.right = std::min(placed.right, cell.right);
        placed.bottom = std::min(placed.bottom, cell.bottom);
    }
    if (placed != f) view->Size(placed);
}

void CGrid::Reshape(int rows, int cols) {
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    std::vector<CView*> cells(static_cast<std::size_t>(rows) * cols, nullptr);
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < cols_; ++j) {
            CView* v = cells_[Index(i, j)];
            if (!v) continue;
            // Index still counts with the old cols_, so the members may change only after this
            // loop. From three columns to two, cell (1, 0) moves from slot 3 to slot 2.
            if (i < rows && j < cols) cells[static_cast<std::size_t>(i) * cols + j] = v;
            else delete v;
        }
    // Added columns and rows take the size of the last one, or 0 if there was none.
    const float w = widths_.empty() ? 0.0f : widths_.back();
    const float h = heights_.empty() ? 0.0f : heights_.back();
    widths_.resize(static_cast<std::size_t>(cols), w);
    heights_.resize(static_cast<std::size_t>(rows), h);
    rows_ = rows;
    cols_ = cols;
    cells_ = std::move(cells);
}

void CGrid::Draw(const CRect&) {
    if (!hLines_ && !vLines_) return;
    CDrawingContext dc(this);
    if (!dc.IsValid()) return;
    const CRect f = GetLocalFrame();
    if (hLines_) {
        float y = 0;
        // One line more than there are rows closes the grid: three rows of 20 give lines at 0, 20,
        // 40 and 60. The test below stops the last turn from reading past the heights.
        for (int i = 0; i <= rows_; ++i) {
            dc.DrawLine(CPoint(0, y), CPoint(f.right, y));
            if (i < rows_) y += heights_[static_cast<std::size_t>(i)];
        }
    }
    if (vLines_) {
        float x = 0;
        for (int j = 0; j <= cols_; ++j) {
            dc.DrawLine(CPoint(x, 0), CPoint(x, f.bottom));
            if (j < cols_) x += widths_[static_cast<std::size_t>(j)];
        }
    }
}

CFixedGrid::CFixedGrid(CSubview* enclosure, const CRect& frame, int rows, int cols)
    : CGrid(enclosure, frame, rows, cols) {}

void CFixedGrid::IFixedGrid(BOOLEAN visible, unsigned long glue, BOOLEAN hLines, BOOLEAN vLines, BOOLEAN clipping,
                            long) {
    SetGlue(glue);
    SetGridLines(hLines, vLines);
    SetClipping(clipping);
    if (visible) Show();
    else Hide();
}

void CFixedGrid::SetNumCells(int cols, int rows, BOOLEAN redraw) {
    // Reshape takes the rows first, the reverse of this method's order.
    Reshape(rows, cols);
    if (redraw) Invalidate();
}

void CFixedGrid::SizeCell(float width, float height) {
    std::fill(widths_.begin(), widths_.end(), width);
    std::fill(heights_.begin(), heights_.end(), height);
    // New sizes shift the cells, so the contents are placed again; PlaceView skips the null of an
    // empty cell.
    for (int i = 0; i < GetNumRows(); ++i)
        for (int j = 0; j < GetNumCols(); ++j) PlaceView(GetContents(i, j), i, j);
}
