/*
 * Carries out construction, arithmetic, searching and storage for a float matrix, partly by
 * forwarding to the MatrixCore templates, which receive this class and its message texts. The code
 * written out here covers copying between matrices, nearest-value search, the text dump and the
 * archive forms. Fields such as nrows_ and data_ describe the rows in memory, while the virtual
 * getters and row access describe the whole matrix. The two differ for FloatFMatrix, which holds
 * one page, so a loop's choice between them decides which rows it reaches. ResizeBounds may
 * replace the buffer, so it has to run before data_ is used.
 */
#include "numeric/FloatMatrix.h"

#include "core/xDoc.h"
#include "numeric/xMatrixCore.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"
#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <ostream>

namespace {
// The messages that name this class.
struct Text {
    static constexpr const char* kNoMemory = "FloatMatrix: Out of memory!";
    static constexpr const char* kNoViewMemory = kNoMemory;
    static constexpr const char* kProductDimension =
        "FloatMatrix::operator*() matrix multiplication, dimension error.";
    static constexpr const char* kWriteText = "FloatMatrix: Error writing matrix to ASCII stream.";
    static constexpr const char* kReadText = "FloatMatrix: Error reading matrix from ASCII stream.";
};
using Core = kst::detail::MatrixCore<FloatMatrix, Text>;
} // namespace

// Counts become inclusive ranges: 3 rows give 0..2, and 0 rows give 0..-1, the empty range.
FloatMatrix::FloatMatrix(int rows, int cols) : FloatMatrix(0, rows - 1, 0, cols - 1) {}

FloatMatrix::FloatMatrix(int firstRow, int lastRow, int firstCol, int lastCol) {
    Core::Construct(*this, firstRow, lastRow, firstCol, lastCol);
}

FloatMatrix::FloatMatrix(const FloatArray& row) : FloatMatrix(0, 0, row.GetFirst(), row.GetLast()) {
    // An empty array leaves nothing to copy, so the buffer pointers are not touched.
    if (nelements_ > 0) std::memcpy(data_, row.GetData(), sizeof(float) * nelements_);
}

FloatMatrix::FloatMatrix(const FloatMatrix& o) : CNotifier(o), RWCollectable(o) {
    Core::ConstructCopy(*this, o);
}

// Inside the body o is an lvalue, so both bases are copied even in a move; Core::Take deals with
// the matrix members.
FloatMatrix::FloatMatrix(FloatMatrix&& o) noexcept : CNotifier(o), RWCollectable(o) {
    Core::Take(*this, o);
}

FloatMatrix::~FloatMatrix() { Release(); }

FloatMatrix& FloatMatrix::operator=(const FloatMatrix& o) {
    Core::Assign(*this, o);
    return *this;
}

// The other's elements into this matrix of the same ranges: its buffer
// when it holds every row, else row by row through its row views (a matrix
// kept in a file holds one page and loads the others on demand).
void FloatMatrix::CopyElementsFrom(const FloatMatrix& o) {
    if (nelements_ <= 0) return;
    // Compares the in-memory counts, not GetNRows(). A file matrix of 1000 rows with 100 in its
    // page therefore fails this test against a 1000-row target and goes through the row loop.
    if (o.nrows_ == nrows_ && o.ncols_ == ncols_) {
        std::memcpy(data_, o.data_, sizeof(float) * nelements_);
        return;
    }
    // GetRowView is not const because a file matrix may have to load another page to answer it.
    auto& src = const_cast<FloatMatrix&>(o);
    for (int r = firstRow_; r <= lastRow_; ++r) {
        const FloatArray& row = src.GetRowView(r);
        // The shorter of the two widths bounds the copy, so neither the row view nor the target
        // row is overrun.
        int n = std::min(ncols_, row.GetLength());
        // Each row is copied before the next is requested, since that request may load a new page
        // over the memory this view points to.
        if (n > 0) std::memcpy(data_ + std::ptrdiff_t(r - firstRow_) * ncols_, row.GetData(), 4 * n);
    }
}

void FloatMatrix::Release() { Core::Release(*this); }
void FloatMatrix::Allocate() { Core::Allocate(*this); }
void FloatMatrix::Resize(int rows, int cols) { Core::Resize(*this, rows, cols); }

void FloatMatrix::ResizeBounds(int firstRow, int lastRow, int firstCol, int lastCol) {
    Core::ResizeBounds(*this, firstRow, lastRow, firstCol, lastCol);
}

void FloatMatrix::ResizeLike(const FloatMatrix& o) {
    // The virtual getters give the full ranges, so a file matrix with one page in memory still
    // yields a size for all its rows.
    ResizeBounds(o.GetRowFirst(), o.GetRowLast(), o.GetColFirst(), o.GetColLast());
}

void FloatMatrix::Fill(float value) { Core::Fill(*this, value); }
FloatArray* FloatMatrix::GetRow(int i) { return Core::GetRow(*this, i); }

void FloatMatrix::FillRow(int row, float value) {
    // GetRow answers null for a row outside the range, which makes such a call do nothing.
    if (FloatArray* r = GetRow(row)) r->Fill(value);
}

void FloatMatrix::FillColumn(int column, float value) {
    // Points at the column's element in the first row; stepping by ncols_ then goes down the
    // column. With firstCol_ 1 and 4 columns, column 3 is at offsets 2, 6, 10 and so on. The
    // column must lie within the range.
    float* p = data_ + (column - firstCol_);
    for (int r = 0; r < nrows_; ++r) p[std::ptrdiff_t(r) * ncols_] = value;
}

void FloatMatrix::SwapRows(int r1, int r2) { Core::SwapRows(*this, r1, r2); }
void FloatMatrix::SwapColumns(int c1, int c2) { Core::SwapColumns(*this, c1, c2); }

void FloatMatrix::CopyOverlap(const FloatMatrix& o) {
    // The other's row count is limited by nrows_ as well as GetNRows(), because a file matrix
    // reports all its rows but its buffer holds only the page.
    const int nr = std::min({nrows_, o.GetNRows(), o.nrows_});
    const int nc = std::min({ncols_, o.GetNCols(), o.ncols_});
    if (nc <= 0) return;
    for (int r = 0; r < nr; ++r)
        std::memmove(data_ + std::ptrdiff_t(r) * ncols_, o.data_ + std::ptrdiff_t(r) * o.ncols_,
                     sizeof(float) * nc);
}

void FloatMatrix::AddValues(const FloatMatrix& o) {
    // Elements pair up by buffer position, not by index, so they are the same cells only when both
    // matrices have equal column counts.
    const std::ptrdiff_t n = std::min(nelements_, o.nelements_);
    float* p = data_;
    const float* q = o.data_;
    for (std::ptrdiff_t k = 0; k < n; ++k) p[k] += q[k];
}

FloatMatrix& FloatMatrix::operator+=(float v) { return Core::Add(*this, v); }
FloatMatrix& FloatMatrix::operator-=(float v) { return Core::Subtract(*this, v); }
FloatMatrix& FloatMatrix::operator*=(float v) { return Core::Multiply(*this, v); }
FloatMatrix& FloatMatrix::operator/=(float v) { return Core::Divide(*this, v); }

FloatArray FloatMatrix::GetColumn(int j) const { return Core::GetColumn(*this, j); }

FloatArray FloatMatrix::GetColumnInRowRange(int j) const {
    FloatArray a = GetColumn(j);
    a.SetFirst(firstRow_);
    return a;
}

FloatArray FloatMatrix::GetRowCopy(int i) const { return FloatArray((*this)[i]); }

FloatMatrix FloatMatrix::GetSubMatrix(int r1, int c1, int r2, int c2) const {
    return Core::GetSubMatrix(*this, r1, c1, r2, c2);
}

FloatMatrix FloatMatrix::FlipRows() const { return Core::FlipRows(*this); }
FloatMatrix FloatMatrix::Transposed() const { return Core::Transposed(*this); }
void FloatMatrix::Transpose() { Core::Transpose(*this); }

float FloatMatrix::Sum() const { return Core::Sum(*this); }
float FloatMatrix::GetColumnSum(int j) const { return Core::GetColumnSum(*this, j); }
float FloatMatrix::GetColumnMean(int j) const { return GetColumnSum(j) / GetNRows(); }

using kst::detail::Greater;
using kst::detail::Less;

float FloatMatrix::GetMin(const float* dummy) const { return Core::Extremum(*this, dummy, Less{}); }
float FloatMatrix::GetMax(const float* dummy) const { return Core::Extremum(*this, dummy, Greater{}); }
float FloatMatrix::GetColumnMin(int j, const float* dummy) const {
    return Core::ColumnExtremum(*this, j, dummy, Less{});
}
float FloatMatrix::GetColumnMax(int j, const float* dummy) const {
    return Core::ColumnExtremum(*this, j, dummy, Greater{});
}
float FloatMatrix::GetColumnsMin(int j1, int j2, const float* dummy) const {
    return Core::ColumnsExtremum(*this, j1, j2, dummy, Less{});
}
float FloatMatrix::GetColumnsMax(int j1, int j2, const float* dummy) const {
    return Core::ColumnsExtremum(*this, j1, j2, dummy, Greater{});
}

void FloatMatrix::GetMinMaxInBlock(float& mn, float& mx, int r1, int r2, int c1, int c2,
                                   const float* dummy) const {
    Core::GetMinMaxInBlock(*this, mn, mx, r1, r2, c1, c2, dummy);
}

void FloatMatrix::GetMinMax(float& mn, float& mx, const float* dummy) const {
    // Passes the ranges of the rows in memory, not those of the virtual getters.
    GetMinMaxInBlock(mn, mx, firstRow_, lastRow_, firstCol_, lastCol_, dummy);
}

// Interpolates a starting row, then walks one row at a time until value lies between two
// neighbours. For rows 0..4 holding 0, 10, 20, 30, 40 and value 23, the guess is 4 * 23 / 40 =
// 2.3, so row 2. The step to row 3 brackets 23 between 20 and 30, and row 2 is returned as the
// nearer.
int FloatMatrix::FindRowInColumn(float value, int j) const {
    if (nrows_ <= 0) return firstRow_;
    auto at = [&](int r) { return (*this)(r, j); };
    const float d = at(firstRow_), f = at(lastRow_);
    // First guess from the column's end values, clamped to the rows.
    int r;
    // Equal end values would divide by zero, so such a column starts at the first row. The guess
    // only chooses where the walk begins.
    float g = f != d ? float(lastRow_) * (value - d) / (f - d) : float(firstRow_);
    // Written as a negated comparison so that a NaN guess also lands on the first row; converting
    // NaN or an out-of-range float to int is undefined.
    if (!(g > float(firstRow_)))
        r = firstRow_;
    else if (g > float(lastRow_))
        r = lastRow_;
    else
        r = static_cast<int>(g);
    float t = at(r);
    // In a rising column a larger value lies at higher rows, in a falling one at lower rows; the
    // sign of the product covers both. An exact hit gives 0 and steps forward.
    const int s = (value - t) * (f - d) >= 0 ? 1 : -1;
    for (;;) {
        const int previous = r;
        r += s;
        // Walking off either end means no neighbours bracketed the value, so the end row is the
        // answer.
        if (r > lastRow_) return lastRow_;
        if (r < firstRow_) return firstRow_;
        const float u = at(r);
        // The product is not negative when value lies between t and u, ends included. On equal
        // distances the row just reached wins: 25 between 20 and 30 gives the row of 30 when
        // walking forward.
        if ((value - t) * (u - value) >= 0)
            return std::fabs(u - value) <= std::fabs(value - t) ? r : previous;
        t = u;
    }
}

bool FloatMatrix::HasSameBounds(const FloatMatrix& o) const { return Core::HasSameBounds(*this, o); }
bool FloatMatrix::HasSameShape(const FloatMatrix& o) const { return Core::HasSameShape(*this, o); }
bool FloatMatrix::operator==(const FloatMatrix& o) const { return Core::Equal(*this, o); }
bool FloatMatrix::IsEqualShape(const FloatMatrix& o) const { return Core::EqualShape(*this, o); }

void FloatMatrix::InsertRow(int, const FloatArray*) {
    kst::ReportNote("%s", "WARNING: FloatMatrix::InsertRow() not implemented!");
}
void FloatMatrix::DeleteRow(int) {
    kst::ReportNote("%s", "WARNING: FloatMatrix::DeleteRow() not implemented!");
}
void FloatMatrix::AppendRow(const FloatArray*) {
    kst::ReportNote("%s", "WARNING: FloatMatrix::AppendRow() not implemented!");
}

FloatMatrix operator*(const FloatMatrix& a, const FloatMatrix& b) { return Core::Product(a, b); }

FloatMatrix operator-(const FloatMatrix& a, const FloatMatrix& b) {
    if (!a.HasSameBounds(b))
        kst::ReportFatal("%s", "FloatMatrix::operator-() matrix subtraction, dimension error.");
    FloatMatrix c(a.GetRowFirst(), a.GetRowLast(), a.GetColFirst(), a.GetColLast());
    // GetDataSize() counts bytes, hence the division by 4. The result is sized for all of a's
    // rows, while a file matrix operand has only its page in memory, so the smallest buffer sets
    // the limit.
    const std::ptrdiff_t n = std::min({c.GetDataSize(), a.GetDataSize(), b.GetDataSize()}) / 4;
    const float* pa = a.GetData();
    const float* pb = b.GetData();
    float* pc = c.GetData();
    for (std::ptrdiff_t k = 0; k < n; ++k) pc[k] = pa[k] - pb[k];
    return c;
}

void FloatMatrix::WriteBinary(std::ostream& os, bool withBounds) const {
    Core::WriteBinary(*this, os, withBounds);
}
void FloatMatrix::ReadBinary(std::istream& is, bool withBounds) {
    Core::ReadBinary(*this, is, withBounds);
}
void FloatMatrix::WriteASCII(std::ostream& os) const { Core::WriteText(*this, os, 15); }
void FloatMatrix::ReadASCII(std::istream& is) { Core::ReadText(*this, is); }

void FloatMatrix::Dump(const char* title) {
    std::ostringstream f;
    f << (title ? title : "") << "\n";
    f << "   ---  ";
    // Each heading takes 8 characters, "   [" plus 3 digits plus "]", to line up with the values'
    // width of 8; the row labels match the 8-character corner. An index longer than 3 digits
    // widens its own cell.
    for (int j = firstCol_; j <= lastCol_; ++j) f << "   [" << std::setw(3) << j << "]";
    f << "\n\n";
    f << std::fixed << std::setprecision(2);
    for (int i = firstRow_; i <= lastRow_; ++i) {
        f << "   [" << std::setw(3) << i << "]";
        const float* p = data_ + std::ptrdiff_t(i - firstRow_) * ncols_;
        for (int c = 0; c < ncols_; ++c) f << std::setw(8) << p[c];
        f << "\n";
    }
    // Replaces the file whole, as every file of the program is written.
    const std::string text = f.str();
    WriteFileReplacing("dump", text.data(), text.size());
}

RWspace FloatMatrix::binaryStoreSize() const {
    // The 28 bytes are the seven 32-bit integers saveGuts writes ahead of the elements. A 2 x 3
    // matrix adds 28 + 24 = 52 to the base size. Keep this in step with saveGuts.
    return RWCollectable::binaryStoreSize() + 28 + 4 * static_cast<RWspace>(nelements_);
}

void FloatMatrix::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
    // The count is narrowed to 32 bits so that the stored field has the same size whatever the
    // width of ptrdiff_t. The order of these seven fields is the file format, and restoreGuts
    // picks them out by position.
    f.Write(static_cast<std::int32_t>(nelements_));
    f.Write(ncols_);
    f.Write(nrows_);
    f.Write(firstCol_);
    f.Write(lastCol_);
    f.Write(firstRow_);
    f.Write(lastRow_);
    f.Write(data_, static_cast<std::size_t>(nelements_));
}

void FloatMatrix::saveGuts(RWvostream& s) const {
    RWCollectable::saveGuts(s);
    // Same field order as the RWFile form; the stream restoreGuts depends on it.
    s.put(static_cast<std::int32_t>(nelements_));
    s.put(ncols_);
    s.put(nrows_);
    s.put(firstCol_);
    s.put(lastCol_);
    s.put(firstRow_);
    s.put(lastRow_);
    s.put(data_, static_cast<std::size_t>(nelements_));
}

// A stored element count that disagrees with the stored ranges marks the
// input failed instead of reading past the buffer.
void FloatMatrix::restoreGuts(RWFile& f) {
    RWCollectable::restoreGuts(f);
    // Holds count, columns, rows, first and last column, first and last row, in stored order. A
    // 0-based 2 x 3 matrix reads as 6, 3, 2, 0, 2, 0, 1. A failed read returns before the matrix
    // is changed.
    std::int32_t v[7] = {};
    for (auto& x : v)
        if (!f.Read(x)) return;
    // Rows are stored after columns but passed first, hence the index order. The stored row and
    // column counts are not used, as the ranges imply them.
    ResizeBounds(v[5], v[6], v[3], v[4]);
    // By now the matrix has taken the stored ranges, so a mismatch leaves it resized without the
    // stored elements.
    if (v[0] != nelements_) {
        f.SetError();
        return;
    }
    f.Read(data_, static_cast<std::size_t>(nelements_));
}

void FloatMatrix::restoreGuts(RWvistream& s) {
    RWCollectable::restoreGuts(s);
    std::int32_t v[7] = {};
    for (auto& x : v)
        if (!s.get(x).good()) return;
    // As in the RWFile form, the ranges are applied first so that nelements_ can be checked
    // against the stored count.
    ResizeBounds(v[5], v[6], v[3], v[4]);
    if (v[0] != nelements_) {
        s.setFail();
        return;
    }
    s.get(data_, static_cast<std::size_t>(nelements_));
}

std::ostream& operator<<(std::ostream& os, const FloatMatrix& m) {
    os << std::setw(10) << m.GetRowFirst() << std::setw(10) << m.GetRowLast() << std::setw(10)
       << m.GetColFirst() << std::setw(10) << m.GetColLast() << "\n";
    // Goes through the virtual getters and operator[], so a file matrix is written in full, with
    // pages loaded as the rows are reached.
    for (int i = m.GetRowFirst(); i <= m.GetRowLast(); ++i) {
        const FloatArray& row = m[i];
        const float* p = row.GetData();
        for (int c = 0; c < row.GetLength(); ++c) os << std::setw(20) << p[c];
        os << "\n";
    }
    return os;
}

std::istream& operator>>(std::istream& is, FloatMatrix& m) {
    int fr = kst::detail::ReadIntOr(is, -1);
    int lr = kst::detail::ReadIntOr(is, -1);
    int fc = kst::detail::ReadIntOr(is, -1);
    int lc = kst::detail::ReadIntOr(is, -1);
    m.ResizeBounds(fr, lr, fc, lc);
    // Fetched after ResizeBounds, which may have re-allocated the buffer. The elements then fill
    // it in row order, and line ends in the text count as plain white space.
    float* p = m.GetData();
    const std::ptrdiff_t n = m.GetDataSize() / 4;
    for (std::ptrdiff_t k = 0; k < n; ++k) is >> p[k];
    return is;
}
