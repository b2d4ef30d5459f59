// FloatMatrix: rows x columns of 32-bit floats with inclusive row and column
// index ranges that may start at any integer, in one contiguous row-major
// buffer, with one FloatArray view per row. Element (i, j) sits at
// (i - firstRow) * ncols + (j - firstCol). The matrix owns its buffer and
// its row views; views and element addresses stay valid until the matrix
// is destroyed or re-allocated. Element access is unchecked except by
// GetRow.
//
// A notifier that tables can bind to, and a collectable without a class id
// of its own: its owner stores and restores it in place.
#pragma once

#include "numeric/FloatArray.h"
#include "powerpp/tdi.h"
#include "rw/collect.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>

class FloatMatrix : public CNotifier, public RWCollectable {
public:
    FloatMatrix(int rows, int cols);                                  // 0-based, all 0
    FloatMatrix(int firstRow, int lastRow, int firstCol, int lastCol);  // all 0
    explicit FloatMatrix(const FloatArray& row);    // one row 0, the array's range as columns
    FloatMatrix(const FloatMatrix& other);
    FloatMatrix(FloatMatrix&& other) noexcept;
    ~FloatMatrix() override;

    FloatMatrix& operator=(const FloatMatrix& other);

    RWspace binaryStoreSize() const override;
    void restoreGuts(RWvistream& s) override;
    void restoreGuts(RWFile& f) override;
    void saveGuts(RWvostream& s) const override;
    void saveGuts(RWFile& f) const override;

    // Ranges 0..rows-1 x 0..cols-1; the values stay when the shape is
    // unchanged and the first column was 0, else everything is 0.
    virtual void Resize(int rows, int cols);
    // Every element; 0 clears the buffer bytewise.
    virtual void Fill(float value);
    // Row views and elements, unchecked.
    virtual FloatArray& GetRowView(int i) { return RowAt(i); }
    virtual FloatArray& operator[](int i) { return RowAt(i); }
    virtual const FloatArray& operator[](int i) const { return RowAt(i); }
    virtual float& operator()(int i, int j) { return At(i, j); }
    virtual const float& operator()(int i, int j) const { return At(i, j); }
    // The row view, or null outside firstRow..lastRow.
    virtual FloatArray* GetRow(int i);
    virtual void ReadASCII(std::istream& is);
    virtual void ReadBinary(std::istream& is, bool withBounds);
    // A readable table in the file "dump" of the current folder.
    virtual void Dump(const char* title);
    // Not implemented: each posts a note and changes nothing.
    virtual void InsertRow(int before, const FloatArray* row = nullptr);
    virtual void DeleteRow(int row);
    virtual void AppendRow(const FloatArray* row = nullptr);
    // New matrices: the rows in reverse order; the transpose.
    virtual FloatMatrix FlipRows() const;
    virtual FloatMatrix Transposed() const;
    // Transposes in place and exchanges the ranges.
    virtual void Transpose();
    virtual int GetNCols() const { return ncols_; }
    virtual int GetNRows() const { return nrows_; }
    virtual int GetRowFirst() const { return firstRow_; }
    virtual int GetRowLast() const { return lastRow_; }
    virtual int GetColFirst() const { return firstCol_; }
    virtual int GetColLast() const { return lastCol_; }
    // Elements equal to *dummy are skipped; all-dummy input gives the dummy.
    virtual float GetMin(const float* dummy = nullptr) const;
    virtual float GetMax(const float* dummy = nullptr) const;
    virtual float GetColumnMin(int j, const float* dummy = nullptr) const;
    virtual float GetColumnMax(int j, const float* dummy = nullptr) const;
    virtual float GetColumnsMin(int j1, int j2, const float* dummy = nullptr) const;
    virtual float GetColumnsMax(int j1, int j2, const float* dummy = nullptr) const;
    // Releases, then allocates the buffer and the row views, all 0.
    virtual void Allocate();

    void Release();
    // The values stay when the numbers of rows and columns and the first
    // column are unchanged (renumbering rows keeps them by position).
    void ResizeBounds(int firstRow, int lastRow, int firstCol, int lastCol);
    void ResizeLike(const FloatMatrix& other);
    std::int64_t GetDataSize() const { return 4 * std::int64_t(nelements_); }
    float* GetData() { return data_; }
    const float* GetData() const { return data_; }

    void FillRow(int row, float value);
    void FillColumn(int column, float value);
    void SwapRows(int r1, int r2);
    void SwapColumns(int c1, int c2);
    // Copies the top-left block both matrices hold, cell to same cell.
    void CopyOverlap(const FloatMatrix& other);
    // Adds the other's buffer element by element over the smaller count.
    void AddValues(const FloatMatrix& other);
    FloatMatrix& operator+=(float v);
    FloatMatrix& operator-=(float v);
    FloatMatrix& operator*=(float v);
    FloatMatrix& operator/=(float v);

    FloatArray GetColumn(int j) const;              // range 0..nrows-1
    FloatArray GetColumnInRowRange(int j) const;    // range firstRow..lastRow
    FloatArray GetRowCopy(int i) const;             // owning, firstCol..lastCol
    // Rows r1..r2, columns c1..c2, renumbered from 0.
    FloatMatrix GetSubMatrix(int r1, int c1, int r2, int c2) const;

    float Sum() const;
    float GetColumnSum(int j) const;
    float GetColumnMean(int j) const;
    void GetMinMaxInBlock(float& mn, float& mx, int r1, int r2, int c1, int c2,
                          const float* dummy = nullptr) const;
    void GetMinMax(float& mn, float& mx, const float* dummy = nullptr) const;
    // The row whose element in column j is nearest to value, for a column
    // that rises or falls monotonically.
    int FindRowInColumn(float value, int j) const;

    bool HasSameBounds(const FloatMatrix& other) const;
    bool HasSameShape(const FloatMatrix& other) const;
    bool operator==(const FloatMatrix& other) const;
    bool operator!=(const FloatMatrix& other) const { return !(*this == other); }
    bool IsEqualShape(const FloatMatrix& other) const;

    // Raw form: [firstRow lastRow firstCol lastCol] then the elements row by
    // row; the stream is flushed.
    void WriteBinary(std::ostream& os, bool withBounds) const;
    int GetBinarySize(bool withBounds) const {
        return 4 * nrows_ * ncols_ + (withBounds ? 16 : 0);
    }
    void WriteASCII(std::ostream& os) const;

protected:
    // Row views of a page window that holds fewer rows than were allocated:
    // a subclass moves the ranges without re-allocating.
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
    int AllocatedRows() const { return allocRows_; }
    FloatArray& ViewAt(std::ptrdiff_t p) { return rows_[p]; }

    std::int32_t ncols_ = 0;
    std::int32_t nrows_ = 0;
    std::int32_t firstRow_ = 0;
    std::int32_t lastRow_ = -1;
    std::int32_t firstCol_ = 0;
    std::int32_t lastCol_ = -1;
    std::ptrdiff_t nelements_ = 0;
    float* data_ = nullptr;

private:
    template <class, class> friend struct kst::detail::MatrixCore;

    FloatArray& RowAt(int i) const {
        KST_DEBUG_ASSERT(i >= firstRow_ && i <= lastRow_);
        return rows_[i - firstRow_];
    }
    float& At(int i, int j) const {
        KST_DEBUG_ASSERT(i >= firstRow_ && i <= lastRow_ && j >= firstCol_ && j <= lastCol_);
        return data_[std::ptrdiff_t(i - firstRow_) * ncols_ + (j - firstCol_)];
    }
    void CopyElementsFrom(const FloatMatrix& other);

    FloatArray* rows_ = nullptr;    // allocRows_ views, one per row, in one block
    std::int32_t allocRows_ = 0;
};

// The product with ranges 1..A's rows x 1..B's columns; sums in float. The
// operands are addressed by position, as 1-based matrices.
FloatMatrix operator*(const FloatMatrix& a, const FloatMatrix& b);
// A - B with A's ranges; the four ranges must agree.
FloatMatrix operator-(const FloatMatrix& a, const FloatMatrix& b);

// Text form: the four ranges in fields of 10, then one line per row with
// fields of 20.
std::ostream& operator<<(std::ostream& os, const FloatMatrix& m);
std::istream& operator>>(std::istream& is, FloatMatrix& m);
