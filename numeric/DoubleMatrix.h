// DoubleMatrix: the FloatMatrix design with 64-bit floating-point elements
// and DoubleArray row views, for the double-precision numerics (band and
// work matrices of the smoothing spline, background estimation). Element
// (i, j) sits at (i - firstRow) * ncols + (j - firstCol); views and element
// addresses stay valid until the matrix is destroyed or re-allocated.
// Element access is unchecked except by GetRow. A notifier like
// FloatMatrix; it stores nothing of its own.
#pragma once

#include "numeric/DoubleArray.h"
#include "powerpp/tdi.h"
#include "rw/collect.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>

class DoubleMatrix : public CNotifier, public RWCollectable {
public:
    DoubleMatrix(int rows, int cols);                                  // 0-based, all 0
    DoubleMatrix(int firstRow, int lastRow, int firstCol, int lastCol);  // all 0
    explicit DoubleMatrix(const DoubleArray& row);    // one row 0, the array's range as columns
    DoubleMatrix(const DoubleMatrix& other);
    DoubleMatrix(DoubleMatrix&& other) noexcept;
    ~DoubleMatrix() override;

    DoubleMatrix& operator=(const DoubleMatrix& other);

    // Ranges 0..rows-1 x 0..cols-1; the values stay when the shape is
    // unchanged and the first column was 0, else everything is 0.
    virtual void Resize(int rows, int cols);
    // Every element; 0 clears the buffer bytewise.
    virtual void Fill(double value);
    // Row views and elements, unchecked.
    virtual DoubleArray& GetRowView(int i) { return RowAt(i); }
    virtual DoubleArray& operator[](int i) { return RowAt(i); }
    virtual const DoubleArray& operator[](int i) const { return RowAt(i); }
    virtual double& operator()(int i, int j) { return At(i, j); }
    virtual const double& operator()(int i, int j) const { return At(i, j); }
    // The row view, or null outside firstRow..lastRow.
    virtual DoubleArray* GetRow(int i);
    virtual void ReadASCII(std::istream& is);
    virtual void ReadBinary(std::istream& is, bool withBounds);
    // Asks for a file ("junk.dump" proposed) and writes every row there, a
    // tab before each value; nothing when the user cancels. Defined with the
    // file-backed pieces in kst_numeric_file, since it goes through a file
    // document.
    void Dump();
    // Not implemented: each posts a note and changes nothing.
    virtual void InsertRow(int before, const DoubleArray* row = nullptr);
    virtual void DeleteRow(int row);
    virtual void AppendRow(const DoubleArray* row = nullptr);
    // New matrices: the rows in reverse order; the transpose.
    virtual DoubleMatrix FlipRows() const;
    virtual DoubleMatrix Transposed() const;
    // Transposes in place and exchanges the ranges.
    virtual void Transpose();
    virtual int GetNCols() const { return ncols_; }
    virtual int GetNRows() const { return nrows_; }
    virtual int GetRowFirst() const { return firstRow_; }
    virtual int GetRowLast() const { return lastRow_; }
    virtual int GetColFirst() const { return firstCol_; }
    virtual int GetColLast() const { return lastCol_; }
    // Elements equal to *dummy are skipped; all-dummy input gives the dummy.
    virtual double GetMin(const double* dummy = nullptr) const;
    virtual double GetMax(const double* dummy = nullptr) const;
    virtual double GetColumnMin(int j, const double* dummy = nullptr) const;
    virtual double GetColumnMax(int j, const double* dummy = nullptr) const;
    virtual double GetColumnsMin(int j1, int j2, const double* dummy = nullptr) const;
    virtual double GetColumnsMax(int j1, int j2, const double* dummy = nullptr) const;
    // Releases, then allocates the buffer and the row views, all 0.
    virtual void Allocate();

    void Release();
    // The values stay when the numbers of rows and columns and the first
    // column are unchanged (renumbering rows keeps them by position).
    void ResizeBounds(int firstRow, int lastRow, int firstCol, int lastCol);
    std::int64_t GetDataSize() const { return 8 * std::int64_t(nelements_); }
    double* GetData() { return data_; }
    const double* GetData() const { return data_; }

    void SwapRows(int r1, int r2);
    void SwapColumns(int c1, int c2);
    DoubleMatrix& operator+=(double v);
    DoubleMatrix& operator-=(double v);
    DoubleMatrix& operator*=(double v);
    DoubleMatrix& operator/=(double v);

    DoubleArray GetColumn(int j) const;              // range 0..nrows-1
    DoubleArray GetRowCopy(int i) const;             // owning, firstCol..lastCol
    // Rows r1..r2, columns c1..c2, renumbered from 0.
    DoubleMatrix GetSubMatrix(int r1, int c1, int r2, int c2) const;

    double Sum() const;
    double GetColumnSum(int j) const;
    double GetColumnMean(int j) const;
    void GetMinMaxInBlock(double& mn, double& mx, int r1, int r2, int c1, int c2,
                          const double* dummy = nullptr) const;
    void GetMinMax(double& mn, double& mx, const double* dummy = nullptr) const;

    bool HasSameBounds(const DoubleMatrix& other) const;
    bool HasSameShape(const DoubleMatrix& other) const;
    bool operator==(const DoubleMatrix& other) const;
    bool IsEqualShape(const DoubleMatrix& other) const;

    // Raw form: [firstRow lastRow firstCol lastCol] then the elements row by
    // row; the stream is flushed.
    void WriteBinary(std::ostream& os, bool withBounds) const;
    int GetBinarySize(bool withBounds) const {
        return 8 * nrows_ * ncols_ + (withBounds ? 16 : 0);
    }
    void WriteASCII(std::ostream& os) const;

protected:
    void SetRowRange(int firstRow, int lastRow) {
        firstRow_ = firstRow;
        lastRow_ = lastRow;
        nrows_ = lastRow - firstRow + 1;
        nelements_ = std::ptrdiff_t(nrows_) * ncols_;
    }
    void SetColumnRange(int firstCol, int lastCol) {
        firstCol_ = firstCol;
        lastCol_ = lastCol;
        ncols_ = lastCol - firstCol + 1;
    }

    std::int32_t ncols_ = 0;
    std::int32_t nrows_ = 0;
    std::int32_t firstRow_ = 0;
    std::int32_t lastRow_ = -1;
    std::int32_t firstCol_ = 0;
    std::int32_t lastCol_ = -1;
    std::ptrdiff_t nelements_ = 0;
    double* data_ = nullptr;

private:
    template <class, class> friend struct kst::detail::MatrixCore;

    DoubleArray& RowAt(int i) const {
        KST_DEBUG_ASSERT(i >= firstRow_ && i <= lastRow_);
        return rows_[i - firstRow_];
    }
    double& At(int i, int j) const {
        KST_DEBUG_ASSERT(i >= firstRow_ && i <= lastRow_ && j >= firstCol_ && j <= lastCol_);
        return data_[std::ptrdiff_t(i - firstRow_) * ncols_ + (j - firstCol_)];
    }
    void CopyElementsFrom(const DoubleMatrix& other);

    DoubleArray* rows_ = nullptr;    // allocRows_ views, one per row, in one block
    std::int32_t allocRows_ = 0;
};

// The product with ranges 1..A's rows x 1..B's columns; sums in double.
// The operands are addressed by position, as 1-based matrices.
DoubleMatrix operator*(const DoubleMatrix& a, const DoubleMatrix& b);
