#include "numeric/DoubleMatrix.h"

#include "numeric/xMatrixAlgo.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <new>
#include <ostream>
#include <utility>
#include <vector>

using kst::detail::AllocZeroed;
using kst::detail::FreeBuffer;

namespace {
// A failed element buffer and a failed row-view block report differently.
[[noreturn]] void OutOfMemory() { xvt_dm_post_fatal_exit("%s", "DoubleMatrix: Out of memory!"); }
[[noreturn]] void OutOfViewMemory() { xvt_dm_post_fatal_exit("%s", "xDoubleMatrix: Out of memory!"); }
} // namespace

DoubleMatrix::DoubleMatrix(int rows, int cols) : DoubleMatrix(0, rows - 1, 0, cols - 1) {}

DoubleMatrix::DoubleMatrix(int firstRow, int lastRow, int firstCol, int lastCol) {
    SetColumnRange(firstCol, lastCol);
    SetRowRange(firstRow, lastRow);
    DoubleMatrix::Allocate();
}

DoubleMatrix::DoubleMatrix(const DoubleArray& row) : DoubleMatrix(0, 0, row.GetFirst(), row.GetLast()) {
    if (nelements_ > 0) std::memcpy(data_, row.GetData(), sizeof(double) * nelements_);
}

DoubleMatrix::DoubleMatrix(const DoubleMatrix& o) : CNotifier(o), RWCollectable(o) {
    SetColumnRange(o.GetColFirst(), o.GetColLast());
    SetRowRange(o.GetRowFirst(), o.GetRowLast());
    DoubleMatrix::Allocate();
    CopyElementsFrom(o);
}

DoubleMatrix::DoubleMatrix(DoubleMatrix&& o) noexcept
    : CNotifier(o), RWCollectable(o), ncols_(o.ncols_), nrows_(o.nrows_), firstRow_(o.firstRow_),
      lastRow_(o.lastRow_), firstCol_(o.firstCol_), lastCol_(o.lastCol_),
      nelements_(o.nelements_), data_(o.data_), rows_(o.rows_), allocRows_(o.allocRows_) {
    o.data_ = nullptr;
    o.rows_ = nullptr;
    o.allocRows_ = 0;
    o.SetColumnRange(0, -1);
    o.SetRowRange(0, -1);
}

DoubleMatrix::~DoubleMatrix() { Release(); }

DoubleMatrix& DoubleMatrix::operator=(const DoubleMatrix& o) {
    if (this == &o) return *this;
    ResizeBounds(o.GetRowFirst(), o.GetRowLast(), o.GetColFirst(), o.GetColLast());
    CopyElementsFrom(o);
    return *this;
}

void DoubleMatrix::CopyElementsFrom(const DoubleMatrix& o) {
    const std::ptrdiff_t n = std::min(nelements_, o.nelements_);
    if (n > 0) std::memcpy(data_, o.data_, sizeof(double) * n);
}

void DoubleMatrix::Release() {
    if (rows_) {
        for (int p = 0; p < allocRows_; ++p) rows_[p].~DoubleArray();
        ::operator delete(rows_);
        rows_ = nullptr;
    }
    allocRows_ = 0;
    FreeBuffer(data_);
    data_ = nullptr;
}

void DoubleMatrix::Allocate() {
    Release();
    if (nrows_ < 0 || ncols_ < 0) OutOfMemory();
    nelements_ = std::ptrdiff_t(nrows_) * ncols_;
    if (!AllocZeroed(nelements_, data_)) OutOfMemory();
    if (nrows_ > 0) {
        void* block = ::operator new(sizeof(DoubleArray) * std::size_t(nrows_), std::nothrow);
        if (!block) OutOfViewMemory();
        rows_ = static_cast<DoubleArray*>(block);
        for (int p = 0; p < nrows_; ++p)
            new (&rows_[p]) DoubleArray(data_ + std::ptrdiff_t(p) * ncols_, firstCol_, lastCol_);
        allocRows_ = nrows_;
    }
}

bool DoubleMatrix::KeepsBuffer(int nrows, int ncols, int firstCol) const {
    return nrows == nrows_ && nrows == allocRows_ && ncols == ncols_ && firstCol == firstCol_;
}

void DoubleMatrix::Resize(int rows, int cols) {
    bool keep = KeepsBuffer(rows, cols, 0);
    SetColumnRange(0, cols - 1);
    SetRowRange(0, rows - 1);
    if (!keep) Allocate();
}

void DoubleMatrix::ResizeBounds(int firstRow, int lastRow, int firstCol, int lastCol) {
    bool keep = KeepsBuffer(lastRow - firstRow + 1, lastCol - firstCol + 1, firstCol);
    SetColumnRange(firstCol, lastCol);
    SetRowRange(firstRow, lastRow);
    if (!keep) Allocate();
}

void DoubleMatrix::Fill(double value) {
    if (nelements_ <= 0) return;
    if (value == 0.0)
        std::memset(data_, 0, sizeof(double) * nelements_);
    else
        std::fill_n(data_, nelements_, value);
}

DoubleArray* DoubleMatrix::GetRow(int i) {
    if (i < firstRow_ || i > lastRow_) return nullptr;
    return &rows_[i - firstRow_];
}

void DoubleMatrix::SwapRows(int r1, int r2) {
    double* a = data_ + std::ptrdiff_t(r1 - firstRow_) * ncols_;
    double* b = data_ + std::ptrdiff_t(r2 - firstRow_) * ncols_;
    if (a != b) std::swap_ranges(a, a + ncols_, b);
}

void DoubleMatrix::SwapColumns(int c1, int c2) {
    double* p = data_;
    for (int r = 0; r < nrows_; ++r, p += ncols_) std::swap(p[c1 - firstCol_], p[c2 - firstCol_]);
}

DoubleMatrix& DoubleMatrix::operator+=(double v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] += v;
    return *this;
}
DoubleMatrix& DoubleMatrix::operator-=(double v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] -= v;
    return *this;
}
DoubleMatrix& DoubleMatrix::operator*=(double v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] *= v;
    return *this;
}
DoubleMatrix& DoubleMatrix::operator/=(double v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] /= v;
    return *this;
}

DoubleArray DoubleMatrix::GetColumn(int j) const {
    DoubleArray a(nrows_);
    const double* p = data_ + (j - firstCol_);
    double* q = a.GetData();
    for (int r = 0; r < nrows_; ++r) q[r] = p[std::ptrdiff_t(r) * ncols_];
    return a;
}

DoubleArray DoubleMatrix::GetRowCopy(int i) const { return DoubleArray((*this)[i]); }

DoubleMatrix DoubleMatrix::GetSubMatrix(int r1, int c1, int r2, int c2) const {
    DoubleMatrix m(r2 - r1 + 1, c2 - c1 + 1);
    if (m.ncols_ <= 0) return m;
    for (int r = 0; r < m.nrows_; ++r)
        std::memcpy(m.data_ + std::ptrdiff_t(r) * m.ncols_,
                    data_ + std::ptrdiff_t(r1 - firstRow_ + r) * ncols_ + (c1 - firstCol_),
                    sizeof(double) * m.ncols_);
    return m;
}

DoubleMatrix DoubleMatrix::FlipRows() const {
    DoubleMatrix m(firstRow_, lastRow_, firstCol_, lastCol_);
    kst::detail::FlipRowsInto(data_, nrows_, ncols_, m.data_);
    return m;
}

DoubleMatrix DoubleMatrix::Transposed() const {
    DoubleMatrix m(firstCol_, lastCol_, firstRow_, lastRow_);
    kst::detail::TransposeInto(data_, nrows_, ncols_, m.data_);
    return m;
}

void DoubleMatrix::Transpose() {
    DoubleMatrix t = Transposed();
    std::swap(ncols_, t.ncols_);
    std::swap(nrows_, t.nrows_);
    std::swap(firstRow_, t.firstRow_);
    std::swap(lastRow_, t.lastRow_);
    std::swap(firstCol_, t.firstCol_);
    std::swap(lastCol_, t.lastCol_);
    std::swap(nelements_, t.nelements_);
    std::swap(data_, t.data_);
    std::swap(rows_, t.rows_);
    std::swap(allocRows_, t.allocRows_);
}

double DoubleMatrix::Sum() const {
    double s = 0.0;
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) s += data_[k];
    return s;
}

double DoubleMatrix::GetColumnSum(int j) const {
    double s = 0.0;
    const double* p = data_ + (j - firstCol_);
    for (int r = 0; r < nrows_; ++r) s += p[std::ptrdiff_t(r) * ncols_];
    return s;
}

double DoubleMatrix::GetColumnMean(int j) const { return GetColumnSum(j) / GetNRows(); }

double DoubleMatrix::GetMin(const double* dummy) const {
    return kst::detail::Extremum(data_, nelements_, 1, dummy, kst::detail::Less{});
}
double DoubleMatrix::GetMax(const double* dummy) const {
    return kst::detail::Extremum(data_, nelements_, 1, dummy, kst::detail::Greater{});
}
double DoubleMatrix::GetColumnMin(int j, const double* dummy) const {
    if (ncols_ <= 0) return dummy ? *dummy : 0.0;
    return kst::detail::Extremum(data_ + (j - firstCol_), nrows_, ncols_, dummy, kst::detail::Less{});
}
double DoubleMatrix::GetColumnMax(int j, const double* dummy) const {
    if (ncols_ <= 0) return dummy ? *dummy : 0.0;
    return kst::detail::Extremum(data_ + (j - firstCol_), nrows_, ncols_, dummy,
                                 kst::detail::Greater{});
}
double DoubleMatrix::GetColumnsMin(int j1, int j2, const double* dummy) const {
    const double start = nelements_ > 0 ? data_[j1 - firstCol_] : 0.0;
    if (j2 < j1) return dummy ? *dummy : start;
    std::vector<double> column(std::size_t(j2 - j1 + 1));
    kst::detail::ColumnExtrema(data_ + (j1 - firstCol_), nrows_, ncols_, j2 - j1 + 1, dummy,
                               kst::detail::Less{}, column.data());
    return kst::detail::CombineColumns(j1, j2, dummy, start, kst::detail::Less{},
                                       [&](int j) { return column[std::size_t(j - j1)]; });
}
double DoubleMatrix::GetColumnsMax(int j1, int j2, const double* dummy) const {
    const double start = nelements_ > 0 ? data_[j1 - firstCol_] : 0.0;
    if (j2 < j1) return dummy ? *dummy : start;
    std::vector<double> column(std::size_t(j2 - j1 + 1));
    kst::detail::ColumnExtrema(data_ + (j1 - firstCol_), nrows_, ncols_, j2 - j1 + 1, dummy,
                               kst::detail::Greater{}, column.data());
    return kst::detail::CombineColumns(j1, j2, dummy, start, kst::detail::Greater{},
                                       [&](int j) { return column[std::size_t(j - j1)]; });
}

void DoubleMatrix::GetMinMaxInBlock(double& mn, double& mx, int r1, int r2, int c1, int c2,
                                   const double* dummy) const {
    kst::detail::MinMaxInBlock(data_ + std::ptrdiff_t(r1 - firstRow_) * ncols_ + (c1 - firstCol_),
                               r2 - r1 + 1, c2 - c1 + 1, ncols_, dummy, mn, mx);
}

void DoubleMatrix::GetMinMax(double& mn, double& mx, const double* dummy) const {
    GetMinMaxInBlock(mn, mx, firstRow_, lastRow_, firstCol_, lastCol_, dummy);
}

bool DoubleMatrix::HasSameBounds(const DoubleMatrix& o) const {
    return GetRowFirst() == o.GetRowFirst() && GetRowLast() == o.GetRowLast() &&
           GetColFirst() == o.GetColFirst() && GetColLast() == o.GetColLast();
}

bool DoubleMatrix::HasSameShape(const DoubleMatrix& o) const {
    return GetNCols() == o.GetNCols() && GetNRows() == o.GetNRows();
}

namespace {
bool SameElements(const double* a, const double* b, std::ptrdiff_t n) {
    for (std::ptrdiff_t k = 0; k < n; ++k)
        if (a[k] != b[k]) return false;
    return true;
}
} // namespace

bool DoubleMatrix::operator==(const DoubleMatrix& o) const {
    if (this == &o) return true;
    return HasSameBounds(o) && nelements_ == o.nelements_ &&
           SameElements(data_, o.data_, nelements_);
}

bool DoubleMatrix::IsEqualShape(const DoubleMatrix& o) const {
    if (this == &o) return true;
    return HasSameShape(o) && nelements_ == o.nelements_ &&
           SameElements(data_, o.data_, nelements_);
}

void DoubleMatrix::InsertRow(int, const DoubleArray*) {
    xvt_dm_post_note("%s", "WARNING: DoubleMatrix::InsertRow() not implemented!");
}
void DoubleMatrix::DeleteRow(int) {
    xvt_dm_post_note("%s", "WARNING: DoubleMatrix::DeleteRow() not implemented!");
}
void DoubleMatrix::AppendRow(const DoubleArray*) {
    xvt_dm_post_note("%s", "WARNING: DoubleMatrix::AppendRow() not implemented!");
}

DoubleMatrix operator*(const DoubleMatrix& a, const DoubleMatrix& b) {
    if (a.GetNCols() != b.GetNRows())
        xvt_dm_post_fatal_exit("%s", "DoubleMatrix::operator*() matrix multiplication error.");
    const int n = a.GetNRows(), m = a.GetNCols(), p = b.GetNCols();
    DoubleMatrix c(1, n, 1, p);
    kst::detail::Product(a.GetData(), n, m, b.GetData(), p, c.GetData());
    return c;
}

void DoubleMatrix::WriteBinary(std::ostream& os, bool withBounds) const {
    if (withBounds) {
        kst::detail::WriteInt32(os, firstRow_);
        kst::detail::WriteInt32(os, lastRow_);
        kst::detail::WriteInt32(os, firstCol_);
        kst::detail::WriteInt32(os, lastCol_);
    }
    kst::detail::WriteRaw(os, data_, static_cast<std::size_t>(nelements_));
    os.flush();
}

void DoubleMatrix::ReadBinary(std::istream& is, bool withBounds) {
    if (withBounds) {
        std::int32_t fr = firstRow_, lr = lastRow_, fc = firstCol_, lc = lastCol_;
        kst::detail::ReadInt32(is, fr);
        kst::detail::ReadInt32(is, lr);
        kst::detail::ReadInt32(is, fc);
        kst::detail::ReadInt32(is, lc);
        ResizeBounds(fr, lr, fc, lc);
    }
    kst::detail::ReadRaw(is, data_, static_cast<std::size_t>(nelements_));
}

void DoubleMatrix::WriteASCII(std::ostream& os) const {
    os << firstRow_ << ' ' << lastRow_ << ' ' << firstCol_ << ' ' << lastCol_ << "\n";
    const double* p = data_;
    for (int r = 0; r < nrows_; ++r) {
        for (int c = 0; c < ncols_; ++c) {
            os << *p++ << ' ';
            if (!os.good()) xvt_dm_post_error("%s", "DoubleMatrix: Error writing matrix to ASCII stream.");
        }
        os << "\n";
    }
}

void DoubleMatrix::ReadASCII(std::istream& is) {
    int fr = kst::detail::ReadIntOr(is, -1);
    int lr = kst::detail::ReadIntOr(is, -1);
    int fc = kst::detail::ReadIntOr(is, -1);
    int lc = kst::detail::ReadIntOr(is, -1);
    ResizeBounds(fr, lr, fc, lc);
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) {
        is >> data_[k];
        if (is.fail()) xvt_dm_post_error("%s", "DoubleMatrix: Error reading matrix from ASCII stream.");
    }
}

