// Buffer-level algorithms shared by FloatMatrix and DoubleMatrix. Buffers
// are row-major; positions count from 0.
#pragma once

#include "numeric/xArrayAlgo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kst::detail {

// dst (nc x nr) = transpose of src (nr x nc), in cache-sized tiles.
template <class T> void TransposeInto(const T* src, std::ptrdiff_t nr, std::ptrdiff_t nc, T* dst) {
    constexpr std::ptrdiff_t B = 64;
    for (std::ptrdiff_t i0 = 0; i0 < nr; i0 += B) {
        const std::ptrdiff_t i1 = std::min(i0 + B, nr);
        for (std::ptrdiff_t j0 = 0; j0 < nc; j0 += B) {
            const std::ptrdiff_t j1 = std::min(j0 + B, nc);
            for (std::ptrdiff_t i = i0; i < i1; ++i) {
                const T* s = src + i * nc;
                for (std::ptrdiff_t j = j0; j < j1; ++j) dst[j * nr + i] = s[j];
            }
        }
    }
}

// c (n x p) = a (n x m) * b (m x p). Every element is the sum over k of
// a(i,k) * b(k,j) accumulated in T in the order k = 0..m-1, the order a
// plain triple loop gives; the loops run row by row so that b is read
// contiguously.
template <class T>
void Product(const T* a, std::ptrdiff_t n, std::ptrdiff_t m, const T* b, std::ptrdiff_t p, T* c) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        T* ci = c + i * p;
        std::fill_n(ci, p, T(0));
        const T* ai = a + i * m;
        for (std::ptrdiff_t k = 0; k < m; ++k) {
            const T aik = ai[k];
            const T* bk = b + k * p;
            for (std::ptrdiff_t j = 0; j < p; ++j) ci[j] += aik * bk[j];
        }
    }
}

// Copies rows so that row nr-1-r of dst holds row r of src.
template <class T> void FlipRowsInto(const T* src, std::ptrdiff_t nr, std::ptrdiff_t nc, T* dst) {
    if (nc <= 0) return;
    for (std::ptrdiff_t r = 0; r < nr; ++r)
        std::memcpy(dst + (nr - 1 - r) * nc, src + r * nc, sizeof(T) * nc);
}

// Minimum and maximum of a block of rows x cols elements, the rows `stride`
// apart. With a dummy both start as it and elements equal to it are
// skipped; without one both start at the block's first element.
template <class T>
void MinMaxInBlock(const T* p, std::ptrdiff_t rows, std::ptrdiff_t cols, std::ptrdiff_t stride,
                   const T* dummy, T& mn, T& mx) {
    if (rows <= 0 || cols <= 0) {
        mn = mx = dummy ? *dummy : T(0);
        return;
    }
    if (dummy) {
        const T d = *dummy;
        mn = mx = d;
        for (std::ptrdiff_t r = 0; r < rows; ++r) {
            const T* q = p + r * stride;
            for (std::ptrdiff_t c = 0; c < cols; ++c) {
                const T v = q[c];
                if (v == d) continue;
                if (v < mn || mn == d) mn = v;
                if (v > mx || mx == d) mx = v;
            }
        }
        return;
    }
    mn = mx = p[0];
    for (std::ptrdiff_t r = 0; r < rows; ++r) {
        const T* q = p + r * stride;
        for (std::ptrdiff_t c = 0; c < cols; ++c) {
            const T v = q[c];
            mn = v < mn ? v : mn;
            mx = v > mx ? v : mx;
        }
    }
}

// The in-order extremum of each of `cols` adjacent columns (rows `stride`
// apart) into out, as ExtremumInOrder gives it column by column, in one
// sweep through the rows.
template <class T, class Better>
void ColumnExtrema(const T* p, std::ptrdiff_t rows, std::ptrdiff_t stride, std::ptrdiff_t cols,
                   const T* dummy, Better better, T* out) {
    if (rows < 1) {
        std::fill_n(out, cols, dummy ? *dummy : T(0));
        return;
    }
    if (!dummy) {
        std::copy_n(p, cols, out);
        for (std::ptrdiff_t r = 1; r < rows; ++r) {
            const T* q = p + r * stride;
            for (std::ptrdiff_t c = 0; c < cols; ++c) out[c] = better(q[c], out[c]) ? q[c] : out[c];
        }
        return;
    }
    const T d = *dummy;
    std::fill_n(out, cols, d);
    for (std::ptrdiff_t r = 0; r < rows; ++r) {
        const T* q = p + r * stride;
        for (std::ptrdiff_t c = 0; c < cols; ++c) {
            const T v = q[c];
            out[c] = ((v != d) & ((out[c] == d) | better(v, out[c]))) ? v : out[c];
        }
    }
}

// Combines per-column results into the result over a range of columns: with
// a dummy the result starts as it and a column result replaces it when that
// is not the dummy and is better or the result is still the dummy; without
// one the result starts as `start` and takes every better column result.
template <class T, class Better, class ColumnResult>
T CombineColumns(int j1, int j2, const T* dummy, T start, Better better, ColumnResult column) {
    if (dummy) {
        const T d = *dummy;
        T r = d;
        for (int j = j1; j <= j2; ++j) {
            T c = column(j);
            if (c != d && (better(c, r) || r == d)) r = c;
        }
        return r;
    }
    T r = start;
    for (int j = j1; j <= j2; ++j) {
        T c = column(j);
        if (better(c, r)) r = c;
    }
    return r;
}

} // namespace kst::detail
