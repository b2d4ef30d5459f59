/*
 * Slides a window down a matrix and computes box-filter sums straight from row pointers, refreshed
 * on each call. The matrix is held by reference and must outlive the iterator. Next fills one
 * reused buffer, so a caller that needs a row longer must copy it.
 */
#include "inversion/engine/xPeakFilterIterator.h"

#include <algorithm>

xPeakFilterIterator::xPeakFilterIterator(const FloatMatrix& matrix, const LongArray& widths, std::int32_t,
                                         std::int32_t leading)
    : matrix_(matrix), widths_(widths), leading_(std::max<std::int32_t>(leading, 3)) {
    const int q = std::max(matrix_.GetNCols() - leading_, 0);
    const int m = widths_.GetLength();
    output_.ResizeBounds(0, q * m + leading_ - 1);
    // Takes the last width as the largest. With c at half the window, that kernel spans rows 0 to
    // window_ - 1 exactly.
    window_ = m > 0 ? 2 * widths_(widths_.GetLast()) : 0;
    rows_.resize(static_cast<std::size_t>(std::max(window_, 0)));
    current_ = matrix_.GetRowFirst();
}

FloatArray* xPeakFilterIterator::Next() {
    // A line shorter than the window yields nothing: the wider kernels
    // would reach outside it.
    if (window_ < 2 || current_ + window_ - 1 > matrix_.GetRowLast())
        return nullptr;
    const int c0 = matrix_.GetColFirst();
    for (int r = 0; r < window_; ++r)
        rows_[static_cast<std::size_t>(r)] = matrix_[current_ + r].GetData();
    const int c = window_ / 2;
    float* out = output_.GetData();
    std::fill(out, out + output_.GetLength(), 0.0f);
    for (int j = 0; j < 3; ++j)
        out[j] = rows_[static_cast<std::size_t>(c)][j];
    int at = 3;
    const int lastCol = matrix_.GetColLast() - c0;
    for (int i = widths_.GetFirst(); i <= widths_.GetLast(); ++i) {
        // For w = 4, h is 2: rows c-4..c-3 and c+2..c+3 are subtracted, c-2..c+1 added.
        const int w = widths_(i), h = w / 2;
        for (int j = leading_; j <= lastCol; ++j) {
            float s = 0.0f;
            for (int r = c - w; r <= c - h - 1; ++r)
                s -= rows_[static_cast<std::size_t>(r)][j];
            for (int r = c - h; r <= c + h - 1; ++r)
                s += rows_[static_cast<std::size_t>(r)][j];
            for (int r = c + h; r <= c + w - 1; ++r)
                s -= rows_[static_cast<std::size_t>(r)][j];
            out[at++] = s / static_cast<float>(w);
        }
    }
    ++current_;
    return &output_;
}
