// Walks down the records (rows) of a line matrix and yields, for every
// position of a sliding window of 2 x (largest width) rows, a bank of
// zero-sum box filters applied to every response column at every width:
// a positive centre box of w rows between two negative boxes of w / 2 rows,
// divided by w. A constant or linearly sloping column gives 0; a peak about
// w records wide centred in the window gives the largest value.
//
// Row layout, with q = columns - leading response columns and m widths
// (q m + leading values): 0 FID, 1 X, 2 Y of the window's centre row
// (row c = N / 2 of the N-row window); then, width after width, the q
// filtered columns; the last leading - 3 values are 0.
//
// The window starts at the first row and moves one row at a time; the
// first row yielded describes row first + N / 2, and a line of R rows
// yields R - N + 1 rows. A line shorter than the window yields none.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/LongArray.h"

#include <cstdint>
#include <vector>

class xPeakFilterIterator {
public:
    // widths: increasing, indexed from 0. The third argument has no effect.
    xPeakFilterIterator(const FloatMatrix& matrix, const LongArray& widths, std::int32_t unused,
                        std::int32_t leading);
    xPeakFilterIterator(const xPeakFilterIterator&) = delete;
    xPeakFilterIterator& operator=(const xPeakFilterIterator&) = delete;

    // The next row (owned by the iterator, overwritten by the next call),
    // or null at the end of the matrix.
    FloatArray* Next();
    void Reset() { current_ = matrix_.GetRowFirst(); }
    // The window's length in rows.
    std::int32_t GetWindowLength() const { return window_; }
    std::int32_t GetCurrentRow() const { return current_; }
    int GetOutputLength() const { return output_.GetLength(); }

private:
    const FloatMatrix& matrix_;
    LongArray widths_;
    FloatArray output_;
    std::int32_t leading_;
    std::int32_t window_ = 0;
    std::int32_t current_ = 0;
    std::vector<const float*> rows_;
};
