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

// Rows i..i+R-1, columns j..j+NV*W-1 of the product: R x NV vector
// accumulators, each element summed over k = 0..m-1 in order.
template <class T, int R, int NV>
inline void ProductTile(const T* a, std::ptrdiff_t m, const T* b, std::ptrdiff_t p, T* c, std::ptrdiff_t i,
                        std::ptrdiff_t j) {
    using V = typename Lanes<T>::Vector;
    constexpr std::ptrdiff_t W = Lanes<T>::kWidth;
    V acc[R][NV];
    for (auto& row : acc)
        for (auto& x : row) x = V{};
    const T* ai = a + i * m;
    const T* bj = b + j;
    for (std::ptrdiff_t k = 0; k < m; ++k) {
        V bv[NV];
        for (int v = 0; v < NV; ++v) bv[v] = Lanes<T>::Load(bj + k * p + v * W);
        for (int r = 0; r < R; ++r) {
            const T x = ai[r * m + k];
            for (int v = 0; v < NV; ++v) acc[r][v] += bv[v] * x;
        }
    }
    for (int r = 0; r < R; ++r)
        for (int v = 0; v < NV; ++v) std::memcpy(c + (i + r) * p + j + v * W, &acc[r][v], sizeof(V));
}

// Rows i..i+R-1 of the product, every column.
template <class T, int R>
inline void ProductRows(const T* a, std::ptrdiff_t m, const T* b, std::ptrdiff_t p, T* c, std::ptrdiff_t i) {
    constexpr std::ptrdiff_t W = Lanes<T>::kWidth;
    constexpr int NV = 3;
    std::ptrdiff_t j = 0;
    for (; j + NV * W <= p; j += NV * W) ProductTile<T, R, NV>(a, m, b, p, c, i, j);
    for (; j + W <= p; j += W) ProductTile<T, R, 1>(a, m, b, p, c, i, j);
    for (; j < p; ++j)
        for (int r = 0; r < R; ++r) {
            T s = 0;
            for (std::ptrdiff_t k = 0; k < m; ++k) s += a[(i + r) * m + k] * b[k * p + j];
            c[(i + r) * p + j] = s;
        }
}

// c (n x p) = a (n x m) * b (m x p), all row-major. Every element is the
// sum over k of a(i,k) * b(k,j) accumulated in T in the order k = 0..m-1,
// the order a plain triple loop gives; tiles of 4 rows by three machine
// vectors of columns keep their sums in registers.
template <class T>
void Product(const T* a, std::ptrdiff_t n, std::ptrdiff_t m, const T* b, std::ptrdiff_t p, T* c) {
    std::ptrdiff_t i = 0;
    for (; i + 4 <= n; i += 4) ProductRows<T, 4>(a, m, b, p, c, i);
    for (; i < n; ++i) ProductRows<T, 1>(a, m, b, p, c, i);
}

// Copies rows so that row nr-1-r of dst holds row r of src.
template <class T> void FlipRowsInto(const T* src, std::ptrdiff_t nr, std::ptrdiff_t nc, T* dst) {
    if (nc <= 0) return;
    for (std::ptrdiff_t r = 0; r < nr; ++r)
        std::memcpy(dst + (nr - 1 - r) * nc, src + r * nc, sizeof(T) * nc);
}

// Minimum and maximum of a block of rows x cols elements, the rows `stride`
// apart, scanned in order. With a dummy both start as it and elements
// equal to it are skipped; without one both start at the block's first
// element.
template <class T>
void MinMaxInBlockInOrder(const T* p, std::ptrdiff_t rows, std::ptrdiff_t cols, std::ptrdiff_t stride,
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

// The same results as MinMaxInBlockInOrder, the rows taken in lanes of
// machine vectors (see Extremum): a result other than zero has one bit
// pattern and is the in-order one; a zero result, whose sign is that of
// its first occurrence, is settled by the in-order scan.
template <class T>
void MinMaxInBlock(const T* p, std::ptrdiff_t rows, std::ptrdiff_t cols, std::ptrdiff_t stride,
                   const T* dummy, T& mn, T& mx) {
    constexpr std::ptrdiff_t L = Lanes<T>::kLanes;
    if (rows <= 0 || cols < L || (dummy && *dummy != *dummy))
        return MinMaxInBlockInOrder(p, rows, cols, stride, dummy, mn, mx);
    const Less less;
    const Greater greater;
    T s = p[0];
    std::ptrdiff_t r0 = 0;
    const T d = dummy ? *dummy : T(0);
    if (dummy) {
        // Every lane starts at the first element that is not the dummy.
        std::ptrdiff_t c = 0;
        for (; r0 < rows; ++r0) {
            const T* q = p + r0 * stride;
            for (c = 0; c < cols && q[c] == d; ++c) {
            }
            if (c < cols) break;
        }
        if (r0 == rows) {
            mn = mx = d;
            return;
        }
        s = p[r0 * stride + c];
    }
    Lanes<T> lo(s), hi(s);
    T tlo = s, thi = s;
    for (std::ptrdiff_t r = r0; r < rows; ++r) {
        const T* q = p + r * stride;
        std::ptrdiff_t c = 0;
        if (dummy) {
            for (; c + L <= cols; c += L) {
                lo.template Take<true>(q + c, less, d);
                hi.template Take<true>(q + c, greater, d);
            }
            for (; c < cols; ++c) {
                const T v = q[c];
                tlo = (v != d && v < tlo) ? v : tlo;
                thi = (v != d && v > thi) ? v : thi;
            }
        } else {
            for (; c + L <= cols; c += L) {
                lo.template Take<false>(q + c, less, d);
                hi.template Take<false>(q + c, greater, d);
            }
            for (; c < cols; ++c) {
                const T v = q[c];
                tlo = v < tlo ? v : tlo;
                thi = v > thi ? v : thi;
            }
        }
    }
    mn = lo.Best(tlo, less);
    mx = hi.Best(thi, greater);
    if (mn == T(0) || mx == T(0)) {
        T imn, imx;
        MinMaxInBlockInOrder(p, rows, cols, stride, dummy, imn, imx);
        if (mn == T(0)) mn = imn;
        if (mx == T(0)) mx = imx;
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
