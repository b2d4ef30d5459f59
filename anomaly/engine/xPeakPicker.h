// xPeakPicker: walks a float matrix of profile values with half-overlapping
// windows of n rows (step n / 2, at least 1) and, for every window, finds
// the largest value among the data columns (those after the leading
// ones; ties keep the first in row, then column order). When it lies
// strictly inside the window the result is: columns 0, 1 and 2 of its row,
// the code of its column (entry (column - leading) mod L of the codes) and
// the maximum; otherwise all five are 0. A window of fewer than three rows
// picks nothing and ends the walk at once.
//
// A paged matrix (FloatFMatrix) is walked without writing pages back: the
// picker only reads, so the page in memory is written to the file once,
// when the picker is made (and on Reset), and rows that were only appended
// to it reach the file before the walk pages them out. The matrix must not
// change while it is walked.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"

#include <cstdint>

class FloatFMatrix;

class xPeakPicker {
public:
    xPeakPicker(const FloatMatrix& m, const LongArray& codes, std::int32_t windowRows, std::int32_t leadingColumns);

    // The result of the next window (the same array each time), or null at
    // the end of the matrix.
    FloatArray* Next();
    void Reset();
    std::int32_t GetWindowRows() const { return rows_; }
    std::int32_t GetStep() const { return step_; }
    std::int32_t GetCurrentRow() const { return current_; }

private:
    // Row r of the matrix for reading (null outside it).
    const FloatArray* RowToRead(std::int32_t r);

    const FloatMatrix& m_;
    FloatFMatrix* paged_;   // the matrix when it is paged, else null
    LongArray codes_;
    FloatArray result_{0, 4};
    std::int32_t rows_;
    std::int32_t step_;
    std::int32_t leading_;
    std::int32_t current_;
};
