#include "numeric/FloatMatrix.h"

#include "numeric/xMatrixAlgo.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"
#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <new>
#include <ostream>
#include <utility>
#include <vector>

using kst::detail::AllocZeroed;
using kst::detail::FreeBuffer;

namespace {
constexpr const char* kNoMemory = "FloatMatrix: Out of memory!";
[[noreturn]] void OutOfMemory() { xvt_dm_post_fatal_exit("%s", kNoMemory); }
} // namespace

FloatMatrix::FloatMatrix(int rows, int cols) : FloatMatrix(0, rows - 1, 0, cols - 1) {}

FloatMatrix::FloatMatrix(int firstRow, int lastRow, int firstCol, int lastCol) {
    SetColumnRange(firstCol, lastCol);
    SetRowRange(firstRow, lastRow);
    FloatMatrix::Allocate();
}

FloatMatrix::FloatMatrix(const FloatArray& row) : FloatMatrix(0, 0, row.GetFirst(), row.GetLast()) {
    if (nelements_ > 0) std::memcpy(data_, row.GetData(), sizeof(float) * nelements_);
}

FloatMatrix::FloatMatrix(const FloatMatrix& o) : CNotifier(o), RWCollectable(o) {
    SetColumnRange(o.GetColFirst(), o.GetColLast());
    SetRowRange(o.GetRowFirst(), o.GetRowLast());
    FloatMatrix::Allocate();
    CopyElementsFrom(o);
}

FloatMatrix::FloatMatrix(FloatMatrix&& o) noexcept
    : CNotifier(o), RWCollectable(o), ncols_(o.ncols_), nrows_(o.nrows_), firstRow_(o.firstRow_),
      lastRow_(o.lastRow_), firstCol_(o.firstCol_), lastCol_(o.lastCol_),
      nelements_(o.nelements_), data_(o.data_), rows_(o.rows_), allocRows_(o.allocRows_) {
    o.data_ = nullptr;
    o.rows_ = nullptr;
    o.allocRows_ = 0;
    o.SetColumnRange(0, -1);
    o.SetRowRange(0, -1);
}

FloatMatrix::~FloatMatrix() { Release(); }

FloatMatrix& FloatMatrix::operator=(const FloatMatrix& o) {
    if (this == &o) return *this;
    ResizeBounds(o.GetRowFirst(), o.GetRowLast(), o.GetColFirst(), o.GetColLast());
    CopyElementsFrom(o);
    return *this;
}

// The other's elements into this matrix of the same ranges: its buffer
// when it holds every row, else row by row through its row views (a matrix
// kept in a file holds one page and loads the others on demand).
void FloatMatrix::CopyElementsFrom(const FloatMatrix& o) {
    if (nelements_ <= 0) return;
    if (o.nrows_ == nrows_ && o.ncols_ == ncols_) {
        std::memcpy(data_, o.data_, sizeof(float) * nelements_);
        return;
    }
    auto& src = const_cast<FloatMatrix&>(o);
    for (int r = firstRow_; r <= lastRow_; ++r) {
        const FloatArray& row = src.GetRowView(r);
        int n = std::min(ncols_, row.GetLength());
        if (n > 0) std::memcpy(data_ + std::ptrdiff_t(r - firstRow_) * ncols_, row.GetData(), 4 * n);
    }
}

void FloatMatrix::Release() {
    if (rows_) {
        for (int p = 0; p < allocRows_; ++p) rows_[p].~FloatArray();
        ::operator delete(rows_);
        rows_ = nullptr;
    }
    allocRows_ = 0;
    FreeBuffer(data_);
    data_ = nullptr;
}

void FloatMatrix::Allocate() {
    Release();
    if (nrows_ < 0 || ncols_ < 0) OutOfMemory();
    nelements_ = std::ptrdiff_t(nrows_) * ncols_;
    if (!AllocZeroed(nelements_, data_)) OutOfMemory();
    if (nrows_ > 0) {
        void* block = ::operator new(sizeof(FloatArray) * std::size_t(nrows_), std::nothrow);
        if (!block) OutOfMemory();
        rows_ = static_cast<FloatArray*>(block);
        for (int p = 0; p < nrows_; ++p)
            new (&rows_[p]) FloatArray(data_ + std::ptrdiff_t(p) * ncols_, firstCol_, lastCol_);
        allocRows_ = nrows_;
    }
}

bool FloatMatrix::KeepsBuffer(int nrows, int ncols, int firstCol) const {
    return nrows == nrows_ && nrows == allocRows_ && ncols == ncols_ && firstCol == firstCol_;
}

void FloatMatrix::Resize(int rows, int cols) {
    bool keep = KeepsBuffer(rows, cols, 0);
    SetColumnRange(0, cols - 1);
    SetRowRange(0, rows - 1);
    if (!keep) Allocate();
}

void FloatMatrix::ResizeBounds(int firstRow, int lastRow, int firstCol, int lastCol) {
    bool keep = KeepsBuffer(lastRow - firstRow + 1, lastCol - firstCol + 1, firstCol);
    SetColumnRange(firstCol, lastCol);
    SetRowRange(firstRow, lastRow);
    if (!keep) Allocate();
}

void FloatMatrix::ResizeLike(const FloatMatrix& o) {
    ResizeBounds(o.GetRowFirst(), o.GetRowLast(), o.GetColFirst(), o.GetColLast());
}

void FloatMatrix::Fill(float value) {
    if (nelements_ <= 0) return;
    if (value == 0.0f)
        std::memset(data_, 0, sizeof(float) * nelements_);
    else
        std::fill_n(data_, nelements_, value);
}

FloatArray* FloatMatrix::GetRow(int i) {
    if (i < firstRow_ || i > lastRow_) return nullptr;
    return &rows_[i - firstRow_];
}

void FloatMatrix::FillRow(int row, float value) {
    if (FloatArray* r = GetRow(row)) r->Fill(value);
}

void FloatMatrix::FillColumn(int column, float value) {
    float* p = data_ + (column - firstCol_);
    for (int r = 0; r < nrows_; ++r) p[std::ptrdiff_t(r) * ncols_] = value;
}

void FloatMatrix::SwapRows(int r1, int r2) {
    float* a = data_ + std::ptrdiff_t(r1 - firstRow_) * ncols_;
    float* b = data_ + std::ptrdiff_t(r2 - firstRow_) * ncols_;
    if (a != b) std::swap_ranges(a, a + ncols_, b);
}

void FloatMatrix::SwapColumns(int c1, int c2) {
    float* p = data_;
    for (int r = 0; r < nrows_; ++r, p += ncols_) std::swap(p[c1 - firstCol_], p[c2 - firstCol_]);
}

void FloatMatrix::CopyOverlap(const FloatMatrix& o) {
    const int nr = std::min({nrows_, o.GetNRows(), o.nrows_});
    const int nc = std::min({ncols_, o.GetNCols(), o.ncols_});
    if (nc <= 0) return;
    for (int r = 0; r < nr; ++r)
        std::memmove(data_ + std::ptrdiff_t(r) * ncols_, o.data_ + std::ptrdiff_t(r) * o.ncols_,
                     sizeof(float) * nc);
}

void FloatMatrix::AddValues(const FloatMatrix& o) {
    const std::ptrdiff_t n = std::min(nelements_, o.nelements_);
    float* p = data_;
    const float* q = o.data_;
    for (std::ptrdiff_t k = 0; k < n; ++k) p[k] += q[k];
}

FloatMatrix& FloatMatrix::operator+=(float v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] += v;
    return *this;
}
FloatMatrix& FloatMatrix::operator-=(float v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] -= v;
    return *this;
}
FloatMatrix& FloatMatrix::operator*=(float v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] *= v;
    return *this;
}
FloatMatrix& FloatMatrix::operator/=(float v) {
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) data_[k] /= v;
    return *this;
}

FloatArray FloatMatrix::GetColumn(int j) const {
    FloatArray a(nrows_);
    const float* p = data_ + (j - firstCol_);
    float* q = a.GetData();
    for (int r = 0; r < nrows_; ++r) q[r] = p[std::ptrdiff_t(r) * ncols_];
    return a;
}

FloatArray FloatMatrix::GetColumnInRowRange(int j) const {
    FloatArray a = GetColumn(j);
    a.SetFirst(firstRow_);
    return a;
}

FloatArray FloatMatrix::GetRowCopy(int i) const { return FloatArray((*this)[i]); }

FloatMatrix FloatMatrix::GetSubMatrix(int r1, int c1, int r2, int c2) const {
    FloatMatrix m(r2 - r1 + 1, c2 - c1 + 1);
    if (m.ncols_ <= 0) return m;
    for (int r = 0; r < m.nrows_; ++r)
        std::memcpy(m.data_ + std::ptrdiff_t(r) * m.ncols_,
                    data_ + std::ptrdiff_t(r1 - firstRow_ + r) * ncols_ + (c1 - firstCol_),
                    sizeof(float) * m.ncols_);
    return m;
}

FloatMatrix FloatMatrix::FlipRows() const {
    FloatMatrix m(firstRow_, lastRow_, firstCol_, lastCol_);
    kst::detail::FlipRowsInto(data_, nrows_, ncols_, m.data_);
    return m;
}

FloatMatrix FloatMatrix::Transposed() const {
    FloatMatrix m(firstCol_, lastCol_, firstRow_, lastRow_);
    kst::detail::TransposeInto(data_, nrows_, ncols_, m.data_);
    return m;
}

void FloatMatrix::Transpose() {
    FloatMatrix t = Transposed();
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

float FloatMatrix::Sum() const {
    float s = 0.0f;
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) s += data_[k];
    return s;
}

float FloatMatrix::GetColumnSum(int j) const {
    float s = 0.0f;
    const float* p = data_ + (j - firstCol_);
    for (int r = 0; r < nrows_; ++r) s += p[std::ptrdiff_t(r) * ncols_];
    return s;
}

float FloatMatrix::GetColumnMean(int j) const { return GetColumnSum(j) / GetNRows(); }

float FloatMatrix::GetMin(const float* dummy) const {
    return kst::detail::Extremum(data_, nelements_, 1, dummy, kst::detail::Less{});
}
float FloatMatrix::GetMax(const float* dummy) const {
    return kst::detail::Extremum(data_, nelements_, 1, dummy, kst::detail::Greater{});
}
float FloatMatrix::GetColumnMin(int j, const float* dummy) const {
    if (ncols_ <= 0) return dummy ? *dummy : 0.0f;
    return kst::detail::Extremum(data_ + (j - firstCol_), nrows_, ncols_, dummy, kst::detail::Less{});
}
float FloatMatrix::GetColumnMax(int j, const float* dummy) const {
    if (ncols_ <= 0) return dummy ? *dummy : 0.0f;
    return kst::detail::Extremum(data_ + (j - firstCol_), nrows_, ncols_, dummy,
                                 kst::detail::Greater{});
}
float FloatMatrix::GetColumnsMin(int j1, int j2, const float* dummy) const {
    const float start = nelements_ > 0 ? data_[j1 - firstCol_] : 0.0f;
    if (j2 < j1) return dummy ? *dummy : start;
    std::vector<float> column(std::size_t(j2 - j1 + 1));
    kst::detail::ColumnExtrema(data_ + (j1 - firstCol_), nrows_, ncols_, j2 - j1 + 1, dummy,
                               kst::detail::Less{}, column.data());
    return kst::detail::CombineColumns(j1, j2, dummy, start, kst::detail::Less{},
                                       [&](int j) { return column[std::size_t(j - j1)]; });
}
float FloatMatrix::GetColumnsMax(int j1, int j2, const float* dummy) const {
    const float start = nelements_ > 0 ? data_[j1 - firstCol_] : 0.0f;
    if (j2 < j1) return dummy ? *dummy : start;
    std::vector<float> column(std::size_t(j2 - j1 + 1));
    kst::detail::ColumnExtrema(data_ + (j1 - firstCol_), nrows_, ncols_, j2 - j1 + 1, dummy,
                               kst::detail::Greater{}, column.data());
    return kst::detail::CombineColumns(j1, j2, dummy, start, kst::detail::Greater{},
                                       [&](int j) { return column[std::size_t(j - j1)]; });
}

void FloatMatrix::GetMinMaxInBlock(float& mn, float& mx, int r1, int r2, int c1, int c2,
                                   const float* dummy) const {
    kst::detail::MinMaxInBlock(data_ + std::ptrdiff_t(r1 - firstRow_) * ncols_ + (c1 - firstCol_),
                               r2 - r1 + 1, c2 - c1 + 1, ncols_, dummy, mn, mx);
}

void FloatMatrix::GetMinMax(float& mn, float& mx, const float* dummy) const {
    GetMinMaxInBlock(mn, mx, firstRow_, lastRow_, firstCol_, lastCol_, dummy);
}

int FloatMatrix::FindRowInColumn(float value, int j) const {
    if (nrows_ <= 0) return firstRow_;
    auto at = [&](int r) { return (*this)(r, j); };
    const float d = at(firstRow_), f = at(lastRow_);
    // First guess from the column's end values, clamped to the rows.
    int r;
    float g = f != d ? float(lastRow_) * (value - d) / (f - d) : float(firstRow_);
    if (!(g > float(firstRow_)))
        r = firstRow_;
    else if (g > float(lastRow_))
        r = lastRow_;
    else
        r = static_cast<int>(g);
    float t = at(r);
    const int s = (value - t) * (f - d) >= 0 ? 1 : -1;
    for (;;) {
        const int previous = r;
        r += s;
        if (r > lastRow_) return lastRow_;
        if (r < firstRow_) return firstRow_;
        const float u = at(r);
        if ((value - t) * (u - value) >= 0)
            return std::fabs(u - value) <= std::fabs(value - t) ? r : previous;
        t = u;
    }
}

bool FloatMatrix::HasSameBounds(const FloatMatrix& o) const {
    return GetRowFirst() == o.GetRowFirst() && GetRowLast() == o.GetRowLast() &&
           GetColFirst() == o.GetColFirst() && GetColLast() == o.GetColLast();
}

bool FloatMatrix::HasSameShape(const FloatMatrix& o) const {
    return GetNCols() == o.GetNCols() && GetNRows() == o.GetNRows();
}

namespace {
bool SameElements(const float* a, const float* b, std::ptrdiff_t n) {
    for (std::ptrdiff_t k = 0; k < n; ++k)
        if (a[k] != b[k]) return false;
    return true;
}
} // namespace

bool FloatMatrix::operator==(const FloatMatrix& o) const {
    if (this == &o) return true;
    return HasSameBounds(o) && nelements_ == o.nelements_ &&
           SameElements(data_, o.data_, nelements_);
}

bool FloatMatrix::IsEqualShape(const FloatMatrix& o) const {
    if (this == &o) return true;
    return HasSameShape(o) && nelements_ == o.nelements_ &&
           SameElements(data_, o.data_, nelements_);
}

void FloatMatrix::InsertRow(int, const FloatArray*) {
    xvt_dm_post_note("%s", "WARNING: FloatMatrix::InsertRow() not implemented!");
}
void FloatMatrix::DeleteRow(int) {
    xvt_dm_post_note("%s", "WARNING: FloatMatrix::DeleteRow() not implemented!");
}
void FloatMatrix::AppendRow(const FloatArray*) {
    xvt_dm_post_note("%s", "WARNING: FloatMatrix::AppendRow() not implemented!");
}

FloatMatrix operator*(const FloatMatrix& a, const FloatMatrix& b) {
    if (a.GetNCols() != b.GetNRows())
        xvt_dm_post_fatal_exit("%s", "FloatMatrix::operator*() matrix multiplication, dimension error.");
    const int n = a.GetNRows(), m = a.GetNCols(), p = b.GetNCols();
    FloatMatrix c(1, n, 1, p);
    // Operands whose buffers hold fewer rows than their ranges (pages of a
    // file matrix) are read through a full in-memory copy.
    auto whole = [](const FloatMatrix& x, std::ptrdiff_t rows, std::ptrdiff_t cols) {
        return std::ptrdiff_t(x.GetDataSize() / 4) == rows * cols;
    };
    if (whole(a, n, m) && whole(b, m, p)) {
        kst::detail::Product(a.GetData(), n, m, b.GetData(), p, c.GetData());
    } else {
        FloatMatrix ca(a), cb(b);
        kst::detail::Product(ca.GetData(), n, m, cb.GetData(), p, c.GetData());
    }
    return c;
}

FloatMatrix operator-(const FloatMatrix& a, const FloatMatrix& b) {
    if (!a.HasSameBounds(b))
        xvt_dm_post_fatal_exit("%s", "FloatMatrix::operator-() matrix subtraction, dimension error.");
    FloatMatrix c(a.GetRowFirst(), a.GetRowLast(), a.GetColFirst(), a.GetColLast());
    const std::ptrdiff_t n = std::min({c.GetDataSize(), a.GetDataSize(), b.GetDataSize()}) / 4;
    const float* pa = a.GetData();
    const float* pb = b.GetData();
    float* pc = c.GetData();
    for (std::ptrdiff_t k = 0; k < n; ++k) pc[k] = pa[k] - pb[k];
    return c;
}

void FloatMatrix::WriteBinary(std::ostream& os, bool withBounds) const {
    if (withBounds) {
        kst::detail::WriteInt32(os, firstRow_);
        kst::detail::WriteInt32(os, lastRow_);
        kst::detail::WriteInt32(os, firstCol_);
        kst::detail::WriteInt32(os, lastCol_);
    }
    kst::detail::WriteRaw(os, data_, static_cast<std::size_t>(nelements_));
    os.flush();
}

void FloatMatrix::ReadBinary(std::istream& is, bool withBounds) {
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

void FloatMatrix::WriteASCII(std::ostream& os) const {
    os << firstRow_ << ' ' << lastRow_ << ' ' << firstCol_ << ' ' << lastCol_ << "\n";
    const float* p = data_;
    for (int r = 0; r < nrows_; ++r) {
        for (int c = 0; c < ncols_; ++c) {
            os << std::setw(15) << *p++ << ' ';
            if (!os.good()) xvt_dm_post_error("%s", "FloatMatrix: Error writing matrix to ASCII stream.");
        }
        os << "\n";
    }
}

void FloatMatrix::ReadASCII(std::istream& is) {
    int fr = kst::detail::ReadIntOr(is, -1);
    int lr = kst::detail::ReadIntOr(is, -1);
    int fc = kst::detail::ReadIntOr(is, -1);
    int lc = kst::detail::ReadIntOr(is, -1);
    ResizeBounds(fr, lr, fc, lc);
    for (std::ptrdiff_t k = 0; k < nelements_; ++k) {
        is >> data_[k];
        if (is.fail()) xvt_dm_post_error("%s", "FloatMatrix: Error reading matrix from ASCII stream.");
    }
}

void FloatMatrix::Dump(const char* title) {
    std::ofstream f("dump");
    f << (title ? title : "") << "\n";
    f << "   ---  ";
    for (int j = firstCol_; j <= lastCol_; ++j) f << "   [" << std::setw(3) << j << "]";
    f << "\n\n";
    f << std::fixed << std::setprecision(2);
    for (int i = firstRow_; i <= lastRow_; ++i) {
        f << "   [" << std::setw(3) << i << "]";
        const float* p = data_ + std::ptrdiff_t(i - firstRow_) * ncols_;
        for (int c = 0; c < ncols_; ++c) f << std::setw(8) << p[c];
        f << "\n";
    }
}

RWspace FloatMatrix::binaryStoreSize() const {
    return RWCollectable::binaryStoreSize() + 28 + 4 * static_cast<RWspace>(nelements_);
}

void FloatMatrix::saveGuts(RWFile& f) const {
    RWCollectable::saveGuts(f);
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
    std::int32_t v[7] = {};
    for (auto& x : v)
        if (!f.Read(x)) return;
    ResizeBounds(v[5], v[6], v[3], v[4]);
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
    float* p = m.GetData();
    const std::ptrdiff_t n = m.GetDataSize() / 4;
    for (std::ptrdiff_t k = 0; k < n; ++k) is >> p[k];
    return is;
}
