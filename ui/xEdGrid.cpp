// The editable grid.
#include "ui/xEdGrid.h"

#include "numeric/FloatMatrix.h"
#include "numeric/xNumStr.h"
#include "powerpp/shapes.h"
#include "rw/ordcltn.h"
#include "xvt/xvt_dm.h"

#include <cmath>
#include <cstdlib>

PP_DEFINE_TYPE(xEdGrid, 23125, "xEdGrid", CFixedGrid::TypeInfo())

namespace {
// Compared exactly in SetCellFloat; a float holds this whole number without rounding.
constexpr float kMissing = -32767.0f;

// Strips blanks and tabs from both ends; a text of nothing else becomes empty because b stops at
// e.
RWCString Trimmed(const RWCString& s) {
    std::size_t b = 0, e = s.length();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s(b, e - b);
}

RWCString LabelText(const RWOrdered& labels, std::size_t i) {
    // An entry that is not an RWCString gives an empty label, so the later labels keep their
    // places.
    if (auto* s = dynamic_cast<const RWCString*>(labels.at(i))) return *s;
    return RWCString();
}
} // namespace

xEdGrid::xEdGrid(CSubview* enclosure, const CRect& frame, int rows, int cols, int setting)
    : CFixedGrid(enclosure, frame, rows, cols), setting_(setting) {
    IFixedGrid(TRUE, 5, TRUE, FALSE, TRUE, 0);
    SetGlue(NOSTICKY);
    SetGridLines(FALSE, FALSE);
    SizeCell(kCellWidth, kCellHeight);
    SetPlacementOffset(CPoint(1, 1));
}

xEdGrid::~xEdGrid() = default;

void xEdGrid::FillWithLabels(const FloatMatrix& m, const RWOrdered& rowLabels, const RWOrdered& colLabels) {
    FillFromMatrix(m);
    DrawLabels(rowLabels, colLabels);
}

void xEdGrid::FillFromMatrix(const FloatMatrix& m) {
    WINDOW win = GetXVTWindow();
    const CURSOR old = win ? xvt_win_get_cursor(win) : CURSOR_ARROW;
    xvt_scr_set_busy_cursor();
    // The grid takes its size from the matrix, columns first in this call. This must come before
    // filled_ is sized, since that uses the new cell counts; assign also drops the texts of an
    // earlier fill.
    SetNumCells(m.GetNCols(), m.GetNRows(), TRUE);
    filled_.assign(static_cast<std::size_t>(GetNumRows()) * GetNumCols(), RWCString());
    const int lastRow = std::min(m.GetRowFirst() + GetNumRows() - 1, m.GetRowLast());
    const int lastCol = std::min(m.GetColFirst() + GetNumCols() - 1, m.GetColLast());
    for (int i = m.GetRowFirst(); i <= lastRow; ++i)
        for (int j = m.GetColFirst(); j <= lastCol; ++j) {
            const float x = m(i, j);
            // Matrix indices start at the matrix's own first row and column, while cells start at
            // 0: with both firsts 1, element (2, 3) goes to cell (1, 2). The format switch keeps
            // digits: 1234567 shows as 1234567.00, where "%g" would give 1.23457e+06.
            SetCellFloat(x, i - m.GetRowFirst(), j - m.GetColFirst(), std::fabs(x) < 1000000.0f ? "%g" : "%14.2f");
        }
    if (win) xvt_win_set_cursor(win, old);
}

void xEdGrid::DrawLabels(const RWOrdered& rowLabels, const RWOrdered& colLabels) {
    if (!rowLabels.isEmpty()) DrawRowLabels(rowLabels);
    if (!colLabels.isEmpty()) DrawColLabels(colLabels);
}

void xEdGrid::SetCellFloat(float value, int row, int col, const RWCString& format) {
    RWCString text;
    // A missing value leaves the text empty, and a null format falls back to format_.
    if (value != kMissing) text = Trimmed(xNumStr(value, format.isNull() ? format_ : format));
    SetCellText(text, row, col);
}

void xEdGrid::SetCellText(const RWCString& text, int row, int col) {
    const RWCString t = Trimmed(text);
    // A cell that already has a view is given a new title; otherwise a control is inserted,
    // provided the position lies inside the grid.
    if (CView* v = GetContents(row, col)) {
        v->SetTitle(t);
    } else {
        if (row < 0 || row >= GetNumRows() || col < 0 || col >= GetNumCols()) return;
        Insert(new NEditControl(this, CRect(0, 0, 95, 23), t, 32784), row, col);
    }
    // Cells are stored row by row: with 4 columns, cell (2, 1) has index 9. The resize below
    // covers cells set before any matrix was filled in. The trimmed text is recorded, the same one
    // the control received, so that ReadMatrix can compare the two.
    const std::size_t k = static_cast<std::size_t>(row) * GetNumCols() + col;
    if (filled_.size() != static_cast<std::size_t>(GetNumRows()) * GetNumCols())
        filled_.resize(static_cast<std::size_t>(GetNumRows()) * GetNumCols());
    filled_[k] = t;
}

NEditControl* xEdGrid::GetCell(int row, int col) const { return dynamic_cast<NEditControl*>(GetContents(row, col)); }

float xEdGrid::GetCellValue(int row, int col) const {
    CView* v = GetContents(row, col);
    // atof reads the leading number, so "12abc" gives 12 and a text without a number gives 0, as
    // does a cell without a view.
    return v ? static_cast<float>(std::atof(v->GetTitle().data())) : 0.0f;
}

short xEdGrid::ReadMatrix(FloatMatrix& m) const {
    short changed = 0;
    for (int r = 0; r < GetNumRows(); ++r)
        for (int c = 0; c < GetNumCols(); ++c) {
            const int i = m.GetRowFirst() + r, j = m.GetColFirst() + c;
            // Cells beyond the matrix's last row or column have no element and are skipped.
            if (i > m.GetRowLast() || j > m.GetColLast()) continue;
            CView* v = GetContents(r, c);
            if (!v) continue;
            // A cell the user did not edit keeps its element.
            const std::size_t k = static_cast<std::size_t>(r) * GetNumCols() + c;
            // Without this test an untouched 0.123456789, shown as 0.123457, would be written back
            // rounded, and an empty missing cell would become 0.
            if (k < filled_.size() && v->GetTitle() == filled_[k]) continue;
            const float x = GetCellValue(r, c);
            // Retyping 1 as 1.0 changes the text but not the number, so it does not count as a
            // change.
            if (m(i, j) != x) {
                m(i, j) = x;
                changed = 1;
            }
        }
    return changed;
}

void xEdGrid::DrawRowLabels(const RWOrdered& labels) {
    if (static_cast<int>(labels.entries()) != GetNumRows()) {
        xvt_dm_post_warning("xEdGrid::DrawRowLabels -> no of labels does not correspond to number of rows...");
        return;
    }
    // The labels are children of the enclosure because they lie outside the grid's frame. They use
    // the enclosure's coordinates, as the frame does, and without an enclosure nothing is drawn.
    CSubview* encl = GetEnclosure();
    if (!encl) return;
    const CRect& f = GetFrame();
    // Row 0's height serves for the whole column of labels, which therefore relies on rows of
    // equal height.
    const float h = GetHeight(0);
    CRect r(4, f.top, f.left - 4, f.top + h);
    for (std::size_t i = 0; i < labels.entries(); ++i) {
        auto* t = new CText(encl, r, LabelText(labels, i));
        t->SetPlacement(PLACE_RIGHT);
        r.Translate(0, h);
    }
}

void xEdGrid::DrawColLabels(const RWOrdered& labels) {
    if (static_cast<int>(labels.entries()) != GetNumCols()) {
        xvt_dm_post_warning("xEdGrid::DrawColLabels -> no of labels does not correspond to number of cols...");
        return;
    }
    CSubview* encl = GetEnclosure();
    if (!encl) return;
    const CRect& f = GetFrame();
    const float w = GetWidth(0), h = GetHeight(0);
    // The strip is one cell high and ends at the grid's top edge; each label is as wide as column
    // 0.
    CRect r(f.left, f.top - h, f.left + w, f.top);
    for (std::size_t i = 0; i < labels.entries(); ++i) {
        auto* t = new CText(encl, r, LabelText(labels, i));
        t->SetPlacement(PLACE_CENTER);
        r.Translate(w, 0);
    }
}

BOOLEAN xEdGrid::DoCommand(long command, void* data) {
    return GetEnclosure() ? GetEnclosure()->DoCommand(command, data) : FALSE;
}
