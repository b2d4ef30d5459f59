// The text grid and the spreadsheet grid.
#include "ui/xTxtGrd.h"

#include "numeric/FloatMatrix.h"
#include "numeric/xNumStr.h"
#include "powerpp/font.h"
#include "powerpp/window.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

PP_DEFINE_TYPE(xTxtGrd, 23126, "xTxtGrd", CFixedGrid::TypeInfo())
PP_DEFINE_TYPE(xSheetGrid, 23127, "xSheetGrid", xTxtGrd::TypeInfo())

CEnvironment xTxtGrd::CellEnvironment() {
    CEnvironment env;
    env.SetBackgroundColor(COLOR_WHITE, COLOR_WHITE);
    env.SetForegroundColor(COLOR_BLACK, COLOR_BLACK);
    env.SetBrushColor(COLOR_WHITE, COLOR_WHITE);
    env.SetPenColor(COLOR_BLACK, COLOR_BLACK);
    return env;
}

namespace {

// A scroll bar of the grid: it lives in the grid's enclosure, which may
// delete it first; it then clears the grid's pointer to it.
class GridBar : public NScrollBar {
public:
    GridBar(CSubview* enclosure, const CRect& frame, Direction dir, CView* owner, NScrollBar** slot)
        : NScrollBar(enclosure, frame, dir, owner, 16), slot_(slot) {}
    // Clears the slot only while it still names this bar, so a bar that has been replaced cannot
    // wipe out its successor's pointer.
    ~GridBar() override {
        if (slot_ && *slot_ == this) *slot_ = nullptr;
    }

private:
    NScrollBar** slot_;
};

float LabelHeight() { return static_cast<float>(xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_STATIC_TEXT_HEIGHT)); }
} // namespace

xTxtGrd::xTxtGrd(CSubview* enclosure, const CRect& frame, int visibleRows, int visibleCols, BOOLEAN colLabels,
                 BOOLEAN rowLabels, FloatMatrix* matrix)
    : CFixedGrid(enclosure, frame, visibleRows, visibleCols) {
    if (colLabels) colLabels_ = std::make_unique<std::vector<CText*>>();
    if (rowLabels) rowLabels_ = std::make_unique<std::vector<CText*>>();
    SetClipping(TRUE);
    SetPlacement(9);
    SetPlacementOffset(CPoint(4, 0));
    CEnvironment env = CellEnvironment();
    env.SetFont(CFont("helvetica", XVT_FS_NONE, 8));
    SetEnvironment(env, FALSE);
    BuildLabels();
    if (matrix) SetData(matrix, FALSE);
    InvalidateWithLabels();
}

xTxtGrd::~xTxtGrd() {
    // The bars live in the enclosure and could outlast the grid, and each holds the address of one
    // of the grid's members to write to on destruction.
    DeleteScrollBars();
    // Label views belong to the enclosure; DeleteLabels removes them.
}

int xTxtGrd::MatrixRows() const { return matrix_ ? matrix_->GetNRows() : 0; }
int xTxtGrd::MatrixCols() const { return matrix_ ? matrix_->GetNCols() : 0; }

// Maps a visible cell to the matrix, with origin_.x counting columns and origin_.y rows. With the
// origin at x 2, y 5, cell (1, 0) has row offset 6 and column offset 2, which is element (7, 3)
// when the matrix bounds start at 1. Without a matrix or beyond its end the answer is kMissing.
float xTxtGrd::ShownValue(int row, int col) const {
    if (!matrix_) return kMissing;
    const int i = static_cast<int>(origin_.y) + row, j = static_cast<int>(origin_.x) + col;
    if (i < 0 || j < 0 || i >= MatrixRows() || j >= MatrixCols()) return kMissing;
    return (*matrix_)(matrix_->GetRowFirst() + i, matrix_->GetColFirst() + j);
}

// Rewrites the cells from the matrix at the present origin, so text put in with SetCellText alone
// does not survive it.
void xTxtGrd::RefillCells() {
    for (int i = 0; i < GetNumRows(); ++i)
        for (int j = 0; j < GetNumCols(); ++j) {
            const float v = ShownValue(i, j);
            // Cells beyond the matrix show empty; a cell never made stays unmade.
            if (v == kMissing && !GetContents(i, j)) continue;
            SetCellValue(v, i, j);
        }
}

void xTxtGrd::SetData(FloatMatrix* matrix, BOOLEAN redraw) {
    // Only the pointer is kept, so the matrix must outlive its use here. Null blanks the cells
    // already made and leaves the grid without scroll bars.
    matrix_ = matrix;
    // A new matrix is shown from its start: an origin kept from a larger
    // one would read past the end of this one.
    const bool moved = origin_ != CPoint(0, 0);
    origin_ = CPoint(0, 0);
    RefillCells();
    if (moved) ScrollLabels();
    DeleteScrollBars();
    MakeScrollBars();
    UpdateLinkedCurve();
    if (redraw) InvalidateWithLabels();
}

void xTxtGrd::GetData(FloatMatrix& out) {
    if (matrix_) out = *matrix_;
}

void xTxtGrd::SetCellText(const RWCString& text, int row, int col) {
    if (auto* t = dynamic_cast<CText*>(GetContents(row, col))) {
        // The cell's text takes the new text's size (within the cell): a
        // longer text was cut at the old one's width.
        t->SetText(text);
        t->FitToText();
        PlaceView(t, row, col);
        return;
    }
    if (row < 0 || row >= GetNumRows() || col < 0 || col >= GetNumCols()) return;
    Insert(new CText(this, CPoint(2, 2), text), row, col);
}

void xTxtGrd::SetCellValue(float value, int row, int col) {
    // Missing values, positions outside the grid and a digit count of zero or less skip the
    // fitting, so the column is known to be valid before its width is asked for.
    if (value == kMissing || cellDigits_ <= 0 || row < 0 || row >= GetNumRows() || col < 0 || col >= GetNumCols()) {
        SetCellText(value == kMissing ? RWCString() : RWCString(xNumStr(value, cellFormat_)), row, col);
        return;
    }
    // The text starts at the placement offset and stays clear of the
    // cell's right line.
    const float room = GetWidth(col) - GetPlacementOffset().x - 1;
    const CFont& font = GetEnvironment()->GetFont();
    RWCString text;
    // Digits are dropped until the text fits: with cellDigits_ at 4, 3.14159 is tried as 3.142,
    // 3.14, 3.1 and 3. If none fits, the one-digit text is used anyway.
    for (int digits = cellDigits_; digits >= 1; --digits) {
        text = xNumStr(value, RWCString("%." + std::to_string(digits) + "g"));
        if (static_cast<float>(font.GetTextWidth(text)) <= room) break;
    }
    SetCellText(text, row, col);
}

// The format shows only while cellDigits_ is zero or less; a positive count makes SetCellValue
// build its own format.
void xTxtGrd::SetCellFormat(const RWCString& format) {
    cellFormat_ = format;
    RefillCells();
}

void xTxtGrd::SetCellDigits(int digits) {
    cellDigits_ = digits;
    RefillCells();
}

void xTxtGrd::SetCellWhole(int value, int row, int col) {
    SetCellText(value == -32767 ? RWCString() : RWCString(xNumStr(value)), row, col);
}

RWCString xTxtGrd::GetCellText(int row, int col) const {
    auto* t = dynamic_cast<CText*>(GetContents(row, col));
    return t ? t->GetText() : RWCString();
}

float xTxtGrd::GetCellValue(int row, int col) const {
    // Reads back the shown text, not the matrix: 3.14159 shown as 3.14 answers 3.14, and an empty
    // cell answers 0 rather than kMissing.
    return static_cast<float>(std::atof(GetCellText(row, col).data()));
}

void xTxtGrd::SetOrigin(const CPoint& origin) {
    // An unchanged origin causes no redraw and no command. The origin is not limited here;
    // Scrolled keeps it in range for the scroll bars.
    if (origin == origin_) return;
    origin_ = origin;
    RefillCells();
    ScrollLabels();
    InvalidateWithLabels();
    DoCommand(kGridOriginCmd, &origin_);
}

void xTxtGrd::UpdateLinkedCurve() {
    if (!linked_) return;
    FloatMatrix data(1, 1);
    GetData(data);
    // A grid without a matrix leaves data at 1 by 1, so it too counts as having fewer than two
    // rows and clears the curve.
    if (data.GetNRows() < 2) {
        linked_->Clear();
    } else {
        linked_->SetData(&data);
        linked_->BuildPoints();
    }
    linked_->Invalidate();
}

void xTxtGrd::InvalidateWithLabels() {
    CRect g = GetGlobalFrame();
    g.top -= LabelHeight();
    if (WINDOW w = GetXVTWindow()) {
        RCT r = g.ToRCT();
        xvt_dwin_invalidate_rect(w, &r);
    }
}

void xTxtGrd::MakeScrollBars() {
    CSubview* encl = GetEnclosure();
    // vBar_ and hBar_ are overwritten below, so DeleteScrollBars must have run before; otherwise
    // the old bars would stay in the enclosure.
    if (!encl || !matrix_) return;
    const CRect& f = GetFrame();
    const int R = GetNumRows(), C = GetNumCols();
    if (R > 0 && R < MatrixRows()) {
        // One row is one step of the bar. With a top of 10, a height of 200, 10 visible rows and
        // 30 matrix rows, the step is 20 and the range runs from 10 to 410, whose end stands for a
        // first row of 20.
        const int step = static_cast<int>(f.Height() / R);
        vBar_ = new GridBar(encl, CRect(f.right - 1, f.top, f.right + xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_VERT_SBAR_WIDTH), f.bottom),
                            NScrollBar::Vertical, this, &vBar_);
        vBar_->SetRange(static_cast<int>(f.top), static_cast<int>(f.top) + (MatrixRows() - R) * step);
        vBar_->SetPosition(static_cast<int>(f.top));
        vBar_->SetIncrements(step, R * step);
    }
    if (C > 0 && C < MatrixCols()) {
        const int step = static_cast<int>(f.Width() / C);
        hBar_ = new GridBar(encl, CRect(f.left, f.bottom - 1, f.right, f.bottom + xvt_vobj_get_attr(NULL_WIN, ATTR_CTL_HORZ_SBAR_HEIGHT)),
                            NScrollBar::Horizontal, this, &hBar_);
        hBar_->SetRange(static_cast<int>(f.left), static_cast<int>(f.left) + (MatrixCols() - C) * step);
        hBar_->SetPosition(static_cast<int>(f.left));
        hBar_->SetIncrements(step, C * step);
    }
}

void xTxtGrd::DeleteScrollBars() {
    delete vBar_;   // each bar clears its pointer
    delete hBar_;
}

namespace {
// The new first row (or column) for a scroll event.
float Scrolled(int event, int position, float first, int visible, int total, const NScrollBar* bar) {
    if (visible <= 0) return first;
    // The greatest first row that still fills the grid: 30 rows with 10 visible give 20, and a
    // matrix smaller than the grid gives 0.
    const float last = static_cast<float>(std::max(total - visible, 0));
    switch (event) {
    case SC_LINE_UP: return std::max(first - 1, 0.0f);
    case SC_LINE_DOWN: return std::min(first + 1, last);
    case SC_PAGE_UP: return std::max(first - visible, 0.0f);
    case SC_PAGE_DOWN: return std::min(first + visible, last);
    case SC_THUMB: {
        const int inc = bar ? bar->GetLineIncrement() : 0;
        if (!bar || inc <= 0) return first;
        // Undoes the scale of MakeScrollBars. With a minimum of 10 and a step of 20, position 50
        // gives 2, while 51 is rounded up to 3.
        const float v = std::ceil(static_cast<float>(position - bar->GetMin()) / inc);
        return std::clamp(v, 0.0f, last);
    }
    default: return first;
    }
}
} // namespace

void xTxtGrd::VScroll(int event, int position) {
    SetOrigin(CPoint(origin_.x, Scrolled(event, position, origin_.y, GetNumRows(), MatrixRows(), vBar_)));
}

void xTxtGrd::HScroll(int event, int position) {
    SetOrigin(CPoint(Scrolled(event, position, origin_.x, GetNumCols(), MatrixCols(), hBar_), origin_.y));
}

void xTxtGrd::BuildLabels() {
    if (colLabels_) {
        // DeleteLabels also resets colLabels_, so the vector has to be made again before labels
        // are added.
        DeleteLabels();
        colLabels_ = std::make_unique<std::vector<CText*>>();
        CSubview* encl = GetEnclosure();
        const CRect& f = GetFrame();
        const float w = GetWidth(0);
        CRect r(f.left, f.top - LabelHeight(), f.left + w, f.top);
        for (int i = 1; encl && i <= GetNumCols(); ++i) {
            auto* t = new CText(encl, r, xNumStr(i));
            t->SetPlacement(PLACE_CENTER);
            colLabels_->push_back(t);
            r.Translate(w, 0);
        }
    }
    if (rowLabels_) xvt_dm_post_warning("xTxtGrd::BuildLabels() row labelling not implemented yet.");
}

void xTxtGrd::ScrollLabels() {
    // Label k names a matrix column counted from 1: with origin_.x at 3 the first label reads 4.
    if (colLabels_)
        for (std::size_t k = 0; k < colLabels_->size(); ++k)
            (*colLabels_)[k]->SetText(xNumStr(static_cast<int>(origin_.x) + 1 + static_cast<int>(k)));
    if (rowLabels_) xvt_dm_post_warning("xTxtGrd::ScrollLabels() row labelling not implemented yet.");
}

void xTxtGrd::DeleteLabels() {
    if (colLabels_) {
        for (CText* t : *colLabels_) delete t;
        colLabels_.reset();
    }
    if (rowLabels_) xvt_dm_post_warning("xTxtGrd::DeleteLabels() row labelling not implemented yet.");
}

// ---------------------------------------------------------------------------
xSheetGrid::xSheetGrid(CSubview* enclosure, const CRect& frame, int visibleRows, int visibleCols, int rows, int cols)
    : xTxtGrd(enclosure, frame, visibleRows, visibleCols, FALSE, FALSE, nullptr) {
    SetCommand(kSheetGridCmd);
    if (enclosure) {
        // The frame lies in the enclosure, with a hollow brush so that the cell shows through; its
        // size stays zero until a cell is selected.
        highlight_ = new CRectangle(enclosure, CRect(0, 0, 0, 0));
        CEnvironment env;
        env.SetBackgroundColor(COLOR_WHITE);
        env.SetForegroundColor(COLOR_BLACK);
        env.SetBrushColor(COLOR_WHITE);
        env.SetBrushPattern(PAT_HOLLOW);
        env.SetPenColor(COLOR_RED);
        env.SetPenPattern(PAT_SOLID);
        env.SetPenWidth(2);
        highlight_->SetEnvironment(env, FALSE);
    }
    data_ = std::make_unique<FloatMatrix>(0, std::max(rows, 1) - 1, 0, std::max(cols, 1) - 1);
    data_->Fill(kMissing);
    // The base version just takes the pointer; this class's own SetData would blank data_ before
    // copying from it.
    xTxtGrd::SetData(data_.get(), FALSE);
}

// matrix_ points to data_, which is gone by the time the base destructor runs.
xSheetGrid::~xSheetGrid() { matrix_ = nullptr; }

// Counts the rows before the first one with a missing value in its first limit columns; a limit of
// 0 checks all columns. For rows 1 2 3, then 4 5 missing, then all missing, limit 0 gives 1 and
// limit 2 gives 2.
long xSheetGrid::DataRowCount(long limit) const {
    const FloatMatrix& d = *data_;
    int lastCol = d.GetColLast();
    if (limit != 0 && limit < d.GetNCols()) lastCol = d.GetColFirst() + static_cast<int>(limit) - 1;
    for (int i = d.GetRowFirst(); i <= d.GetRowLast(); ++i)
        for (int j = d.GetColFirst(); j <= lastCol; ++j)
            if (d(i, j) == kMissing) return i - d.GetRowFirst();
    return d.GetNRows();
}

void xSheetGrid::SetData(FloatMatrix* matrix, BOOLEAN redraw) {
    if (matrix) {
        // The sheet grows but never shrinks: 10 by 3 given a 4 by 5 matrix becomes 10 by 5, with
        // the rest missing. The values are copied, so the caller's matrix may go afterwards, but
        // it must not be data_ itself.
        const int rows = std::max(data_->GetNRows(), matrix->GetNRows());
        const int cols = std::max(data_->GetNCols(), matrix->GetNCols());
        data_->ResizeBounds(0, rows - 1, 0, cols - 1);
        data_->Fill(kMissing);
        for (int i = 0; i < matrix->GetNRows(); ++i)
            for (int j = 0; j < matrix->GetNCols(); ++j)
                (*data_)(i, j) = (*matrix)(matrix->GetRowFirst() + i, matrix->GetColFirst() + j);
    } else {
        data_->Fill(kMissing);
    }
    matrix_ = data_.get();
    dataRows_ = DataRowCount(0);
    origin_ = CPoint(0, 0);
    ColourRows(0, static_cast<int>(dataRows_), 0, GetNumCols() - 1, COLOR_BLACK);
    RefillCells();
    ScrollLabels();
    DeleteScrollBars();
    MakeScrollBars();
    if (current_) ReselectCurrent();
    UpdateLinkedCurve();
    if (redraw) InvalidateWithLabels();
}

void xSheetGrid::GetData(FloatMatrix& out) {
    // Only complete leading rows are handed out, under the first row and column numbers that out
    // already has. With none, out becomes a single element whose value is not set here.
    const long n = DataRowCount(0);
    if (n == 0) {
        out.ResizeBounds(0, 0, 0, 0);
        return;
    }
    const int a = out.GetRowFirst(), b = out.GetColFirst();
    out.ResizeBounds(a, a + static_cast<int>(n) - 1, b, b + data_->GetNCols() - 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < data_->GetNCols(); ++j) out(a + i, b + j) = (*data_)(i, j);
}

// Changes the data behind a visible cell and answers 1 only if the value differs from the stored
// one. The cell's text is left alone; SetCellText has to follow, and it also does the recolouring
// asked for by repaint_.
short xSheetGrid::SetValue(float value, int row, int col) {
    const int i = static_cast<int>(origin_.y) + row, j = static_cast<int>(origin_.x) + col;
    if (i < 0 || j < 0 || i >= data_->GetNRows() || j >= data_->GetNCols()) return 0;
    if ((*data_)(i, j) == value) return 0;
    (*data_)(i, j) = value;
    const long n = DataRowCount(0);
    // While no row is complete, each change is reported even though the count stays at 0.
    if (n != dataRows_ || dataRows_ == 0) {
        dataRows_ = n;
        repaint_ = 1;
        UpdateLinkedCurve();
        DoCommand(kDataRowsCmd, this);
    } else {
        // A changed value within the data rows: the curve shows it too.
        UpdateLinkedCurve();
    }
    return 1;
}

float xSheetGrid::GetValue(int row, int col) const {
    const int i = static_cast<int>(origin_.y) + row, j = static_cast<int>(origin_.x) + col;
    if (i < 0 || j < 0 || i >= data_->GetNRows() || j >= data_->GetNCols()) return kMissing;
    return (*data_)(i, j);
}

void xSheetGrid::SetCellText(const RWCString& text, int row, int col) {
    if (auto* t = dynamic_cast<CText*>(GetContents(row, col))) {
        t->SetText(text);
        PlaceView(t, row, col);
        if (repaint_) {
            repaint_ = 0;
            // The first incomplete row stays black as well: with dataRows_ 5 and origin_.y 2 the
            // edge is 3, so grid rows 0 to 3 are black and those from 4 on grey.
            const int edge = static_cast<int>(dataRows_ - origin_.y);
            ColourRows(0, edge, 0, GetNumCols() - 1, COLOR_BLACK);
            ColourRows(edge + 1, GetNumRows() - 1, 0, GetNumCols() - 1, COLOR_LTGRAY);
            t->Invalidate();
        }
        return;
    }
    if (row < 0 || row >= GetNumRows() || col < 0 || col >= GetNumCols()) return;
    auto* t = new CText(this, CPoint(2, 2), text);
    CEnvironment env = *GetEnvironment();
    env.SetBackgroundColor(COLOR_UNSET);
    env.SetForegroundColor(COLOR_UNSET);
    env.SetBrushColor(COLOR_WHITE);
    env.SetBrushPattern(PAT_SOLID);
    env.SetPenColor(COLOR_BLACK);
    env.SetPenPattern(PAT_SOLID);
    env.SetPenWidth(1);
    t->SetEnvironment(env, FALSE);
    Insert(t, row, col);
}

void xSheetGrid::ColourRows(int firstRow, int lastRow, int firstCol, int lastCol, COLOR colour) {
    CView* first = GetContents(0, 0);
    CEnvironment env = first ? *first->GetEnvironment() : *GetEnvironment();
    env.SetForegroundColor(colour);
    // The bounds are inclusive and clipped to the grid, so a last row of -3, when the view is
    // scrolled past the data, colours nothing.
    for (int i = std::max(firstRow, 0); i <= lastRow && i < GetNumRows(); ++i)
        for (int j = std::max(firstCol, 0); j <= lastCol && j < GetNumCols(); ++j) {
            CView* v = GetContents(i, j);
            if (!v || v->GetEnvironment()->GetForegroundColor() == colour) continue;
            v->SetEnvironment(env, FALSE);
            v->Invalidate();
        }
}

// row and col stay as they were if the cell is not found, so callers set them to 0 first.
BOOLEAN xSheetGrid::GetPosition(const CView* cell, int& row, int& col) const {
    for (int i = 0; i < GetNumRows(); ++i)
        for (int j = 0; j < GetNumCols(); ++j)
            if (GetContents(i, j) == cell) {
                row = i;
                col = j;
                return TRUE;
            }
    return FALSE;
}

void xSheetGrid::SelectCell(int row, int col, short notify) {
    current_ = GetContents(row, col);
    const CRect& f = GetFrame();
    const float w = GetWidth(col), h = GetHeight(row);
    if (highlight_) {
        // Both the old and the new place need repainting, hence a call on each side of the
        // resizing.
        highlight_->Invalidate();
        highlight_->Size(CRect(f.left + w * col, f.top + h * row, f.left + w * (col + 1), f.top + h * (row + 1)));
        highlight_->Invalidate();
    }
    if (notify) DoCommand(kCellSelectedCmd, current_);
}

void xSheetGrid::Deselect() {
    if (!current_) return;
    // The command goes out while current_ still names the cell being left. current_ is kept
    // afterwards, so GetPosition can find the cell again.
    DoCommand(kCellCommitCmd, current_);
    if (highlight_) {
        highlight_->Invalidate();
        highlight_->Size(CRect(0, 0, 0, 0));
    }
}

void xSheetGrid::ReselectCurrent() {
    int r = 0, c = 0;
    if (current_ && GetPosition(current_, r, c)) SelectCell(r, c, 1);
    else SelectCell(0, 0, 1);
}

void xSheetGrid::SetOrigin(const CPoint& origin) {
    if (origin == origin_) return;
    if (!current_) SelectCell(0, 0, 1);
    int r = 0, c = 0;
    GetPosition(current_, r, c);
    // The selection keeps its place on the screen while the data moves under it. The commit has to
    // come before the origin changes, because SetValue and GetValue turn a grid row and column
    // into a data position through origin_.
    Deselect();
    repaint_ = 1;
    xTxtGrd::SetOrigin(origin);
    SelectCell(r, c, 1);
}

void xSheetGrid::MouseUp(const CPoint& p, short, BOOLEAN, BOOLEAN) {
    const int row = GetRow(p.y), col = GetCol(p.x);
    if (row < 0 || col < 0) return;
    if (IsActive() && current_) Deselect();
    SelectCell(row, col, 1);
}

void xSheetGrid::FollowOrigin() {
    // The inverse of the thumb case in Scrolled: row 2 with a minimum of 10 and an increment of 20
    // puts the thumb at 50.
    if (vBar_) vBar_->SetPosition(vBar_->GetMin() + static_cast<int>(origin_.y) * vBar_->GetLineIncrement());
    if (hBar_) hBar_->SetPosition(hBar_->GetMin() + static_cast<int>(origin_.x) * hBar_->GetLineIncrement());
}

BOOLEAN xSheetGrid::Key(int key, BOOLEAN, BOOLEAN control) {
    if (!current_) return FALSE;
    int row = 0, col = 0;
    if (!GetPosition(current_, row, col)) return FALSE;
    const int R = GetNumRows(), C = GetNumCols();
    const int NR = data_->GetNRows(), NC = data_->GetNCols();
    const int oy = static_cast<int>(origin_.y), ox = static_cast<int>(origin_.x);
    // Each arrow move first tries the next cell in the grid, then scrolls by one, and only then
    // gives up.
    switch (key) {
    case K_UP:
        if (row > 0) {
            Deselect();
            SelectCell(row - 1, col, 1);
        } else if (oy != 0) {
            SetOrigin(CPoint(origin_.x, origin_.y - 1));
        } else {
            xvt_scr_beep();
        }
        break;
    case K_DOWN:
    case 13:
    case 3:
        if (row + 1 < R) {
            Deselect();
            SelectCell(row + 1, col, 1);
        } else if (oy + row < NR - 1) {
            SetOrigin(CPoint(origin_.x, origin_.y + 1));
        } else {
            xvt_scr_beep();
        }
        break;
    case K_LEFT:
        if (col > 0) {
            Deselect();
            SelectCell(row, col - 1, 1);
        } else if (ox != 0) {
            SetOrigin(CPoint(origin_.x - 1, origin_.y));
        } else {
            xvt_scr_beep();
        }
        break;
    case K_RIGHT:
    case K_TAB:
        if (col + 1 < C) {
            Deselect();
            SelectCell(row, col + 1, 1);
        } else if (ox + col < NC - 1) {
            SetOrigin(CPoint(origin_.x + 1, origin_.y));
        } else if (row + 1 < R) {
            Deselect();
            // Column 0 is the leftmost visible column; origin_.x does not go back to 0.
            SelectCell(row + 1, 0, 1);
        } else if (oy + row < NR - 1) {
            SetOrigin(CPoint(origin_.x, origin_.y + 1));
            // SetOrigin has selected the same grid cell again, so that selection is ended before
            // column 0 is chosen.
            Deselect();
            SelectCell(row, 0, 1);
        }
        break;
    case 'I':
    case 'i':
        if (control) xvt_dm_post_note("Row insertion not implemented yet.");
        break;
    case 'X':
    case 'x':
        if (control) xvt_dm_post_note("Row deletion not implemented yet.");
        break;
    default: break;
    }
    // Keys move the origin without the bars, so the thumbs are brought into line here.
    FollowOrigin();
    return TRUE;
}
