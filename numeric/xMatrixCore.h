// The logic that FloatMatrix and DoubleMatrix share: one design with two
// element types and the matching row-view arrays. Each class befriends
// MatrixCore and its members forward here; `Text` (a struct in the class's
// own source file) holds the messages that name the class. What differs
// (copying from a matrix that holds only some rows, the dumps, the
// persistent and text forms FloatMatrix alone has) stays in each class.
// Calls that the classes make through their virtual functions are made the
// same way here, so subclasses see no difference. Included only by the
// classes' source files.
#pragma once

#include "numeric/xMatrixAlgo.h"
#include "core/xReport.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iomanip>
#include <istream>
#include <new>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

namespace kst::detail {

template <class M, class Text> struct MatrixCore {
    using T = std::remove_pointer_t<decltype(M::data_)>;
    using Row = std::remove_pointer_t<decltype(M::rows_)>;

    // Construction and shape.

    // The ranges, then the class's own Allocate (as a constructor calls it).
    static void Construct(M& m, int firstRow, int lastRow, int firstCol, int lastCol) {
        m.SetColumnRange(firstCol, lastCol);
        m.SetRowRange(firstRow, lastRow);
        m.M::Allocate();
    }
    static void ConstructCopy(M& m, const M& o) {
        m.SetColumnRange(o.GetColFirst(), o.GetColLast());
        m.SetRowRange(o.GetRowFirst(), o.GetRowLast());
        m.M::Allocate();
        m.CopyElementsFrom(o);
    }
    static void Take(M& m, M& o) noexcept {
        m.ncols_ = o.ncols_;
        m.nrows_ = o.nrows_;
        m.firstRow_ = o.firstRow_;
        m.lastRow_ = o.lastRow_;
        m.firstCol_ = o.firstCol_;
        m.lastCol_ = o.lastCol_;
        m.nelements_ = o.nelements_;
        m.data_ = o.data_;
        m.rows_ = o.rows_;
        m.allocRows_ = o.allocRows_;
        o.data_ = nullptr;
        o.rows_ = nullptr;
        o.allocRows_ = 0;
        o.SetColumnRange(0, -1);
        o.SetRowRange(0, -1);
    }
    static void Assign(M& m, const M& o) {
        if (&m == &o) return;
        m.ResizeBounds(o.GetRowFirst(), o.GetRowLast(), o.GetColFirst(), o.GetColLast());
        m.CopyElementsFrom(o);
    }
    static void Release(M& m) {
        if (m.rows_) {
            for (int p = 0; p < m.allocRows_; ++p) m.rows_[p].~Row();
            ::operator delete(m.rows_);
            m.rows_ = nullptr;
        }
        m.allocRows_ = 0;
        FreeBuffer(m.data_);
        m.data_ = nullptr;
    }
    // The buffer of the current ranges and one view per row, all 0. A
    // failed buffer and a failed block of row views report with the class's
    // two messages.
    static void Allocate(M& m) {
        m.Release();
        if (m.nrows_ < 0 || m.ncols_ < 0) kst::ReportFatal("%s", Text::kNoMemory);
        m.nelements_ = std::ptrdiff_t(m.nrows_) * m.ncols_;
        if (!AllocZeroed(m.nelements_, m.data_)) kst::ReportFatal("%s", Text::kNoMemory);
        if (m.nrows_ > 0) {
            void* block = ::operator new(sizeof(Row) * std::size_t(m.nrows_), std::nothrow);
            if (!block) kst::ReportFatal("%s", Text::kNoViewMemory);
            m.rows_ = static_cast<Row*>(block);
            for (int p = 0; p < m.nrows_; ++p)
                new (&m.rows_[p]) Row(m.data_ + std::ptrdiff_t(p) * m.ncols_, m.firstCol_, m.lastCol_);
            m.allocRows_ = m.nrows_;
        }
    }
    // Whether a shape change can keep the buffer and the row views.
    static bool KeepsBuffer(const M& m, int nrows, int ncols, int firstCol) {
        return nrows == m.nrows_ && nrows == m.allocRows_ && ncols == m.ncols_ &&
               firstCol == m.firstCol_;
    }
    static void Resize(M& m, int rows, int cols) {
        bool keep = KeepsBuffer(m, rows, cols, 0);
        m.SetColumnRange(0, cols - 1);
        m.SetRowRange(0, rows - 1);
        if (!keep) m.Allocate();
    }
    static void ResizeBounds(M& m, int firstRow, int lastRow, int firstCol, int lastCol) {
        bool keep = KeepsBuffer(m, lastRow - firstRow + 1, lastCol - firstCol + 1, firstCol);
        m.SetColumnRange(firstCol, lastCol);
        m.SetRowRange(firstRow, lastRow);
        if (!keep) m.Allocate();
    }

    // Elements, rows and columns.

    static void Fill(M& m, T value) {
        if (m.nelements_ <= 0) return;
        if (value == T(0))
            std::memset(m.data_, 0, sizeof(T) * m.nelements_);
        else
            std::fill_n(m.data_, m.nelements_, value);
    }
    static Row* GetRow(M& m, int i) {
        if (i < m.firstRow_ || i > m.lastRow_) return nullptr;
        return &m.rows_[i - m.firstRow_];
    }
    static void SwapRows(M& m, int r1, int r2) {
        T* a = m.data_ + std::ptrdiff_t(r1 - m.firstRow_) * m.ncols_;
        T* b = m.data_ + std::ptrdiff_t(r2 - m.firstRow_) * m.ncols_;
        if (a != b) std::swap_ranges(a, a + m.ncols_, b);
    }
    static void SwapColumns(M& m, int c1, int c2) {
        T* p = m.data_;
        for (int r = 0; r < m.nrows_; ++r, p += m.ncols_)
            std::swap(p[c1 - m.firstCol_], p[c2 - m.firstCol_]);
    }
    template <class Op> static M& Each(M& m, Op op) {
        T* p = m.data_;
        const std::ptrdiff_t n = m.nelements_;
        for (std::ptrdiff_t k = 0; k < n; ++k) p[k] = op(p[k]);
        return m;
    }
    static M& Add(M& m, T v) { return Each(m, [v](T x) { return x + v; }); }
    static M& Subtract(M& m, T v) { return Each(m, [v](T x) { return x - v; }); }
    static M& Multiply(M& m, T v) { return Each(m, [v](T x) { return x * v; }); }
    static M& Divide(M& m, T v) { return Each(m, [v](T x) { return x / v; }); }

    // Column j as an owning array 0..nrows-1.
    static Row GetColumn(const M& m, int j) {
        Row a(m.nrows_);
        const T* p = m.data_ + (j - m.firstCol_);
        T* q = a.GetData();
        for (int r = 0; r < m.nrows_; ++r) q[r] = p[std::ptrdiff_t(r) * m.ncols_];
        return a;
    }
    // Rows r1..r2, columns c1..c2, renumbered from 0.
    static M GetSubMatrix(const M& m, int r1, int c1, int r2, int c2) {
        M s(r2 - r1 + 1, c2 - c1 + 1);
        if (s.ncols_ <= 0) return s;
        for (int r = 0; r < s.nrows_; ++r)
            std::memcpy(s.data_ + std::ptrdiff_t(r) * s.ncols_,
                        m.data_ + std::ptrdiff_t(r1 - m.firstRow_ + r) * m.ncols_ + (c1 - m.firstCol_),
                        sizeof(T) * s.ncols_);
        return s;
    }
    static M FlipRows(const M& m) {
        M f(m.firstRow_, m.lastRow_, m.firstCol_, m.lastCol_);
        FlipRowsInto(m.data_, m.nrows_, m.ncols_, f.data_);
        return f;
    }
    static M Transposed(const M& m) {
        M t(m.firstCol_, m.lastCol_, m.firstRow_, m.lastRow_);
        TransposeInto(m.data_, m.nrows_, m.ncols_, t.data_);
        return t;
    }
    // In place, through the matrix's (virtual) Transposed.
    static void Transpose(M& m) {
        M t = m.Transposed();
        std::swap(m.ncols_, t.ncols_);
        std::swap(m.nrows_, t.nrows_);
        std::swap(m.firstRow_, t.firstRow_);
        std::swap(m.lastRow_, t.lastRow_);
        std::swap(m.firstCol_, t.firstCol_);
        std::swap(m.lastCol_, t.lastCol_);
        std::swap(m.nelements_, t.nelements_);
        std::swap(m.data_, t.data_);
        std::swap(m.rows_, t.rows_);
        std::swap(m.allocRows_, t.allocRows_);
    }

    // Reductions, accumulated in the element type.

    static T Sum(const M& m) {
        T s = 0;
        for (std::ptrdiff_t k = 0; k < m.nelements_; ++k) s += m.data_[k];
        return s;
    }
    static T GetColumnSum(const M& m, int j) {
        T s = 0;
        const T* p = m.data_ + (j - m.firstCol_);
        for (int r = 0; r < m.nrows_; ++r) s += p[std::ptrdiff_t(r) * m.ncols_];
        return s;
    }
    template <class Better> static T Extremum(const M& m, const T* dummy, Better better) {
        return kst::detail::Extremum(m.data_, m.nelements_, 1, dummy, better);
    }
    template <class Better>
    static T ColumnExtremum(const M& m, int j, const T* dummy, Better better) {
        if (m.ncols_ <= 0) return dummy ? *dummy : T(0);
        return kst::detail::Extremum(m.data_ + (j - m.firstCol_), m.nrows_, m.ncols_, dummy, better);
    }
    // Over columns j1..j2: each column's in-order result, then combined
    // from column j1 on.
    template <class Better>
    static T ColumnsExtremum(const M& m, int j1, int j2, const T* dummy, Better better) {
        const T start = m.nelements_ > 0 ? m.data_[j1 - m.firstCol_] : T(0);
        if (j2 < j1) return dummy ? *dummy : start;
        std::vector<T> column(std::size_t(j2 - j1 + 1));
        ColumnExtrema(m.data_ + (j1 - m.firstCol_), m.nrows_, m.ncols_, j2 - j1 + 1, dummy, better,
                      column.data());
        return CombineColumns(j1, j2, dummy, start, better,
                              [&](int j) { return column[std::size_t(j - j1)]; });
    }
    static void GetMinMaxInBlock(const M& m, T& mn, T& mx, int r1, int r2, int c1, int c2,
                                 const T* dummy) {
        MinMaxInBlock(m.data_ + std::ptrdiff_t(r1 - m.firstRow_) * m.ncols_ + (c1 - m.firstCol_),
                      r2 - r1 + 1, c2 - c1 + 1, m.ncols_, dummy, mn, mx);
    }

    // Comparison, through the (virtual) range getters.

    static bool HasSameBounds(const M& m, const M& o) {
        return m.GetRowFirst() == o.GetRowFirst() && m.GetRowLast() == o.GetRowLast() &&
               m.GetColFirst() == o.GetColFirst() && m.GetColLast() == o.GetColLast();
    }
    static bool HasSameShape(const M& m, const M& o) {
        return m.GetNCols() == o.GetNCols() && m.GetNRows() == o.GetNRows();
    }
    static bool SameElements(const M& m, const M& o) {
        if (m.nelements_ != o.nelements_) return false;
        for (std::ptrdiff_t k = 0; k < m.nelements_; ++k)
            if (m.data_[k] != o.data_[k]) return false;
        return true;
    }
    static bool Equal(const M& m, const M& o) {
        if (&m == &o) return true;
        return m.HasSameBounds(o) && SameElements(m, o);
    }
    static bool EqualShape(const M& m, const M& o) {
        if (&m == &o) return true;
        return m.HasSameShape(o) && SameElements(m, o);
    }

    // The product with ranges 1..A's rows x 1..B's columns, the operands
    // addressed by position. Operands whose buffers hold fewer rows than
    // their ranges (pages of a file matrix) are read through a full
    // in-memory copy.
    static M Product(const M& a, const M& b) {
        if (a.GetNCols() != b.GetNRows()) kst::ReportFatal("%s", Text::kProductDimension);
        const int n = a.GetNRows(), m = a.GetNCols(), p = b.GetNCols();
        M c(1, n, 1, p);
        auto whole = [](const M& x, std::ptrdiff_t rows, std::ptrdiff_t cols) {
            return std::ptrdiff_t(x.GetDataSize() / std::int64_t(sizeof(T))) == rows * cols;
        };
        if (whole(a, n, m) && whole(b, m, p)) {
            kst::detail::Product(a.GetData(), n, m, b.GetData(), p, c.GetData());
        } else {
            M ca(a), cb(b);
            kst::detail::Product(ca.GetData(), n, m, cb.GetData(), p, c.GetData());
        }
        return c;
    }

    // Raw form: [firstRow lastRow firstCol lastCol] then the elements row by
    // row; writing flushes the stream.

    static void WriteBinary(const M& m, std::ostream& os, bool withBounds) {
        if (withBounds) {
            WriteInt32(os, m.firstRow_);
            WriteInt32(os, m.lastRow_);
            WriteInt32(os, m.firstCol_);
            WriteInt32(os, m.lastCol_);
        }
        WriteRaw(os, m.data_, static_cast<std::size_t>(m.nelements_));
        os.flush();
    }
    static void ReadBinary(M& m, std::istream& is, bool withBounds) {
        if (withBounds) {
            std::int32_t fr = m.firstRow_, lr = m.lastRow_, fc = m.firstCol_, lc = m.lastCol_;
            ReadInt32(is, fr);
            ReadInt32(is, lr);
            ReadInt32(is, fc);
            ReadInt32(is, lc);
            m.ResizeBounds(fr, lr, fc, lc);
        }
        ReadRaw(is, m.data_, static_cast<std::size_t>(m.nelements_));
    }

    // Text form: the four ranges separated by blanks, then a line per row,
    // each element in `width` (0: the stream's default) and a blank. Stream
    // errors are reported after every element and work goes on.
    static void WriteText(const M& m, std::ostream& os, int width) {
        os << m.firstRow_ << ' ' << m.lastRow_ << ' ' << m.firstCol_ << ' ' << m.lastCol_ << "\n";
        const T* p = m.data_;
        for (int r = 0; r < m.nrows_; ++r) {
            for (int c = 0; c < m.ncols_; ++c) {
                os << std::setw(width) << *p++ << ' ';
                if (!os.good()) kst::ReportError("%s", Text::kWriteText);
            }
            os << "\n";
        }
    }
    static void ReadText(M& m, std::istream& is) {
        int fr = ReadIntOr(is, -1);
        int lr = ReadIntOr(is, -1);
        int fc = ReadIntOr(is, -1);
        int lc = ReadIntOr(is, -1);
        m.ResizeBounds(fr, lr, fc, lc);
        for (std::ptrdiff_t k = 0; k < m.nelements_; ++k) {
            is >> m.data_[k];
            if (is.fail()) kst::ReportError("%s", Text::kReadText);
        }
    }
};

} // namespace kst::detail
