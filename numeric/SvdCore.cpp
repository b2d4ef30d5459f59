#include "numeric/SvdCore.h"

#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Wider vector instructions chosen when the program runs: x86-64 with GCC
// or Clang.
#if defined(__x86_64__) && defined(__GNUC__)
#define KST_SVD_WIDE_VECTORS 1
// GCC 12 takes the intrinsics' deliberately undefined sources of the
// AVX-512 conversions for uninitialised variables wherever they inline.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#define KST_SVD_WIDE_VECTORS 0
#endif

namespace kst::svd {

double SafeHypot(double a, double b)
{
    const double absa = std::fabs(a);
    const double absb = std::fabs(b);
    if (absa > absb) {
        const double r = absb / absa;
        return absa * std::sqrt(1.0 + r * r);
    }
    if (absb == 0.0) return 0.0;
    const double r = absa / absb;
    return absb * std::sqrt(1.0 + r * r);
}

namespace {

// The loops are inlined into each kernel set's functions, so each runs on
// that set's vector instructions.
#define KST_SVD_INLINE [[gnu::always_inline]] inline

inline double Sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// (p, q) := (p c + q s, q c - p s) over len elements.
KST_SVD_INLINE void Rotate(float* __restrict p, float* __restrict q, int len, double c, double s)
{
    for (int t = 0; t < len; ++t) {
        const double x = p[t];
        const double z = q[t];
        p[t] = static_cast<float>(x * c + z * s);
        q[t] = static_cast<float>(z * c - x * s);
    }
}

// The rotations (j, j + 1) for j = j1..j2 in turn, with cosines c[j] and
// sines s[j], over len elements of the vectors v[j1..j2 + 1]. On AVX2 rows
// go in blocks and the running value of each element stays in a register
// (rounded to float as the store would round it) from one rotation to the
// next, so each rotation loads and stores one vector instead of two:
// element by element the same operations, in the same order, as Rotate of
// one pair after the other.
// One row of the chain.
KST_SVD_INLINE void RotateChainRow(float* const* v, int j1, int j2, int r, const double* c, const double* s)
{
    double p = v[j1][r];
    for (int j = j1; j <= j2; ++j) {
        const double x = p;
        const double z = v[j + 1][r];
        v[j][r] = static_cast<float>(x * c[j] + z * s[j]);
        p = static_cast<float>(z * c[j] - x * s[j]);
    }
    v[j2 + 1][r] = static_cast<float>(p);
}

// The chain as one rotation of whole vectors after the other (where wide
// registers are missing, this is what compiles best).
KST_SVD_INLINE void RotatePairs(float* const* v, int j1, int j2, int r0, int r1, const double* c, const double* s)
{
    for (int j = j1; j <= j2; ++j) Rotate(v[j] + r0, v[j + 1] + r0, r1 - r0, c[j], s[j]);
}


// row[j] = row[j] + f v[j] (in double precision, rounded to float) for
// j = 0..len-1. In Pieces, the row goes in whole pieces of 8, 4, 2 and 1
// elements, so a short row costs no loop tail (which pays where vectors
// are as wide as 8 doubles).
template <bool Pieces, class T>
KST_SVD_INLINE void AddScaled(float* row, const T* v, double f, int len)
{
    int j = 0;
    if constexpr (Pieces) {
        for (; j + 8 <= len; j += 8)
            for (int q = 0; q < 8; ++q) row[j + q] = static_cast<float>(row[j + q] + v[j + q] * f);
        if (j + 4 <= len) {
            for (int q = 0; q < 4; ++q) row[j + q] = static_cast<float>(row[j + q] + v[j + q] * f);
            j += 4;
        }
        if (j + 2 <= len) {
            for (int q = 0; q < 2; ++q) row[j + q] = static_cast<float>(row[j + q] + v[j + q] * f);
            j += 2;
        }
    }
    for (; j < len; ++j) row[j] = static_cast<float>(row[j] + v[j] * f);
}

// out[j] = the sum over rows k = k1..m of A(k, i) A(k, c + 1 + j) for
// j = 0..R-1, in double precision, rows in order, the R sums held in
// registers (written out one by one: a copy from the array would keep it
// in memory, and under the address sanitizer that memory is a fake stack
// frame without the 64-byte alignment AVX-512 stores need).
template <int R>
KST_SVD_INLINE void ColumnSums(float* const* a, int i, int k1, int m, int c, double* out)
{
    double t[R] = {};
    for (int k = k1; k <= m; ++k) {
        const double aki = a[k][i - 1];
        const float* __restrict row = a[k] + c;
        for (int j = 0; j < R; ++j) t[j] += aki * row[j];
    }
    for (int j = 0; j < R; ++j) out[j] = t[j];
}

// A(k, i) *= rescale (rounded to float) for rows k = i..m.
KST_SVD_INLINE void RescaleColumn(float* const* a, int i, int m, double rescale)
{
    for (int k = i; k <= m; ++k) a[k][i - 1] = static_cast<float>(a[k][i - 1] * rescale);
}

// The column sums of ColumnUpdate (below) for columns c + 1..c + len: the
// sums of up to Run columns at a time stay in registers over all the rows,
// then 8, 4, 2 and 1 columns at a time.
template <int Run>
struct BlockedSums {
    KST_SVD_INLINE static void Run_(float* const* a, int i, int k1, int m, int c, int len, double* s)
    {
        int j0 = 0;
        for (; j0 + Run <= len; j0 += Run) ColumnSums<Run>(a, i, k1, m, c + j0, s + j0);
        if (Run > 8 && j0 + 8 <= len) {
            ColumnSums<8>(a, i, k1, m, c + j0, s + j0);
            j0 += 8;
        }
        if (j0 + 4 <= len) {
            ColumnSums<4>(a, i, k1, m, c + j0, s + j0);
            j0 += 4;
        }
        if (j0 + 2 <= len) {
            ColumnSums<2>(a, i, k1, m, c + j0, s + j0);
            j0 += 2;
        }
        if (j0 < len) ColumnSums<1>(a, i, k1, m, c + j0, s + j0);
    }
};


// For every column j = j1..n of A: s_j = sum over rows k = k1..m of
// A(k, i) A(k, j) (in double precision, rows in order), f_j = s_j * factor,
// then A(k, j) += f_j A(k, i) for rows k = i..m; last, A(k, i) *= rescale
// for the same rows (rounded to float), while the row is at hand. The
// column loops run along the rows, so row-major storage is walked in order;
// Sums makes the sums. sums holds n doubles.
template <class Sums, bool Pieces>
KST_SVD_INLINE void ColumnUpdate(float* const* a, int i, int k1, int m, int j1, int n, double factor, double* sums,
                                 double rescale)
{
    if (j1 > n) {
        RescaleColumn(a, i, m, rescale);
        return;
    }
    double* __restrict s = sums + (j1 - 1);
    const int len = n - j1 + 1;
    Sums::Run_(a, i, k1, m, j1 - 1, len, s);
    for (int j = 0; j < len; ++j) s[j] *= factor;
    for (int k = i; k <= m; ++k) {
        const double aki = a[k][i - 1];
        AddScaled<Pieces>(a[k] + (j1 - 1), s, aki, len);
        a[k][i - 1] = static_cast<float>(aki * rescale);
    }
}

// For the Rows rows r = rows[j..j + Rows - 1] (from element k1 on, x and
// y already advanced there): sum = the sum over the len elements of r(k)
// x(k) (in double precision, k in order), then r(k) += sum y(k). The rows
// are independent, so their sums are Rows chains of additions in flight at
// once instead of one.
template <int Rows, bool Pieces>
KST_SVD_INLINE void ReflectBlock(float* const* rows, int j, int k1, const float* x, const float* y, int len)
{
    float* __restrict r[Rows];
    for (int q = 0; q < Rows; ++q) r[q] = rows[j + q] + (k1 - 1);
    double sum[Rows] = {};
    for (int k = 0; k < len; ++k) {
        const double xk = x[k];
        for (int q = 0; q < Rows; ++q) sum[q] += static_cast<double>(r[q][k]) * xk;
    }
    for (int q = 0; q < Rows; ++q) AddScaled<Pieces>(r[q], y, sum[q], len);
}

// For every row r = rows[j], j = j1..j2: sum = the sum over k = k1..k2 of
// r(k) x(k) (in double precision, k in order), then r(k) += sum y(k) for
// the same k; elements are 1-based. Rows rows are taken together.
template <int Rows, bool Pieces>
KST_SVD_INLINE void ReflectRows(float* const* rows, int j1, int j2, const float* x, const float* y, int k1, int k2)
{
    // From element k1 on, 0-based.
    x += k1 - 1;
    y += k1 - 1;
    const int len = k2 - k1 + 1;
    int j = j1;
    for (; j + Rows - 1 <= j2; j += Rows) ReflectBlock<Rows, Pieces>(rows, j, k1, x, y, len);
    if (Rows > 4 && j + 3 <= j2) {
        ReflectBlock<4, Pieces>(rows, j, k1, x, y, len);
        j += 4;
    }
    for (; j <= j2; ++j) ReflectBlock<1, Pieces>(rows, j, k1, x, y, len);
}

#if KST_SVD_WIDE_VECTORS
#define KST_SVD_AVX2 __attribute__((target("avx2")))
#define KST_SVD_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))

// Runs call with the constant V = (len + W - 1) / W for W <= len <= 8 W:
// the number of W-lane vectors that cover len elements.
#define KST_SVD_WITH_VECS(V, W, len, call)                                                                             \
    switch (((len) + (W)-1) / (W)) {                                                                                   \
    case 1: { constexpr int V = 1; call; } break;                                                                      \
    case 2: { constexpr int V = 2; call; } break;                                                                      \
    case 3: { constexpr int V = 3; call; } break;                                                                      \
    case 4: { constexpr int V = 4; call; } break;                                                                      \
    case 5: { constexpr int V = 5; call; } break;                                                                      \
    case 6: { constexpr int V = 6; call; } break;                                                                      \
    case 7: { constexpr int V = 7; call; } break;                                                                      \
    default: { constexpr int V = 8; call; } break;                                                                     \
    }

// The chain on AVX2 registers for 4 Vecs rows (32 at a time, then the rest
// in whole vectors): the same operations lane by lane (products and sums
// apart, rounding to nearest).
template <int Vecs>
KST_SVD_AVX2 inline void RotateChainBlockAvx2(float* const* v, int j1, int j2, int r0, const double* c, const double* s)
{
    __m256d p[Vecs];
    for (int q = 0; q < Vecs; ++q) p[q] = _mm256_cvtps_pd(_mm_loadu_ps(v[j1] + r0 + 4 * q));
    for (int j = j1; j <= j2; ++j) {
        const __m256d cj = _mm256_set1_pd(c[j]), sj = _mm256_set1_pd(s[j]);
        float* out = v[j] + r0;
        const float* in = v[j + 1] + r0;
        for (int q = 0; q < Vecs; ++q) {
            const __m256d x = p[q];
            const __m256d z = _mm256_cvtps_pd(_mm_loadu_ps(in + 4 * q));
            _mm_storeu_ps(out + 4 * q, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(x, cj), _mm256_mul_pd(z, sj))));
            p[q] = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_sub_pd(_mm256_mul_pd(z, cj), _mm256_mul_pd(x, sj))));
        }
    }
    for (int q = 0; q < Vecs; ++q) _mm_storeu_ps(v[j2 + 1] + r0 + 4 * q, _mm256_cvtpd_ps(p[q]));
}

KST_SVD_AVX2 void RotateChainAvx2(float* const* v, int j1, int j2, int r0, int len, const double* c, const double* s)
{
    if (j2 < j1) return;
    for (; r0 + 32 <= len; r0 += 32) RotateChainBlockAvx2<8>(v, j1, j2, r0, c, s);
    if (len - r0 >= 4) {
        const int rows = (len - r0) & ~3;
        KST_SVD_WITH_VECS(V, 4, rows, RotateChainBlockAvx2<V>(v, j1, j2, r0, c, s))
        r0 += rows;
    }
    for (; r0 < len; ++r0) RotateChainRow(v, j1, j2, r0, c, s);
}

// The wide sets run on the decomposition's own copies of A and V, whose
// rows are padded (see DecomposeWith): a run of columns always takes whole
// vectors, the last one reaching into the padding. The lanes are
// independent, so what the padding holds never reaches a real element.

// The column sums of ColumnUpdate on AVX2 registers, for the 4 Vecs columns
// from c + 1 on, in one pass over the rows: each lane adds its column's
// products row by row, as ColumnSums does.
template <int Vecs>
KST_SVD_AVX2 inline void ColumnSumsAvx2(float* const* a, int i, int k1, int m, int c, double* out)
{
    __m256d t[Vecs];
    for (int q = 0; q < Vecs; ++q) t[q] = _mm256_setzero_pd();
    for (int k = k1; k <= m; ++k) {
        const __m256d aki = _mm256_set1_pd(static_cast<double>(a[k][i - 1]));
        const float* row = a[k] + c;
        for (int q = 0; q < Vecs; ++q)
            t[q] = _mm256_add_pd(t[q], _mm256_mul_pd(aki, _mm256_cvtps_pd(_mm_loadu_ps(row + 4 * q))));
    }
    for (int q = 0; q < Vecs; ++q) _mm256_storeu_pd(out + 4 * q, t[q]);
}

// row(0..4 Vecs - 1) += v f, element by element (double) row + v f rounded
// to float as AddScaled does, with v in Vecs registers.
template <int Vecs>
KST_SVD_INLINE KST_SVD_AVX2 void AddScaledAvx2(float* row, const __m256d* v, __m256d f)
{
    for (int q = 0; q < Vecs; ++q)
        _mm_storeu_ps(row + 4 * q,
                      _mm256_cvtpd_ps(_mm256_add_pd(_mm256_cvtps_pd(_mm_loadu_ps(row + 4 * q)), _mm256_mul_pd(v[q], f))));
}

// Rows k = i..m, the 4 Vecs columns from c + 1 on: A(k, j) += s_j A(k, i),
// the factors held in registers over all the rows; then, where the run is
// the last to use column i, A(k, i) *= rescale.
template <int Vecs>
KST_SVD_AVX2 inline void UpdateColumnsAvx2(float* const* a, int i, int m, int c, const double* s, bool last,
                                           double rescale)
{
    __m256d v[Vecs];
    for (int q = 0; q < Vecs; ++q) v[q] = _mm256_loadu_pd(s + 4 * q);
    for (int k = i; k <= m; ++k) {
        const double aki = a[k][i - 1];
        AddScaledAvx2<Vecs>(a[k] + c, v, _mm256_set1_pd(aki));
        if (last) a[k][i - 1] = static_cast<float>(aki * rescale);
    }
}

// ColumnUpdate on AVX2 registers, 32 columns at a time: the sums of all of
// them in one pass over the rows, then their updates in one more. sums has
// room for the padding's lanes.
struct Avx2Columns {
    KST_SVD_AVX2 static void Update(float* const* a, int i, int k1, int m, int j1, int n, double factor, double* sums,
                                    double rescale)
    {
        if (j1 > n) RescaleColumn(a, i, m, rescale);
        for (int c = j1 - 1; c < n; c += 32) {
            const int len = std::min(n - c, 32);
            double* s = sums + c;
            KST_SVD_WITH_VECS(V, 4, len, ColumnSumsAvx2<V>(a, i, k1, m, c, s))
            for (int j = 0; j < len; ++j) s[j] *= factor;
            KST_SVD_WITH_VECS(V, 4, len, UpdateColumnsAvx2<V>(a, i, m, c, s, c + 32 >= n, rescale))
        }
    }
};

// The sums over k = 0..len - 1 of r[t][k] x[k] (in double precision, k in
// order) for the 4 Quads rows r[t], four rows' sums in a register: 4 x 4
// blocks of the rows are transposed, so that each lane adds one row's
// products in turn.
template <int Quads>
KST_SVD_INLINE KST_SVD_AVX2 void RowSumsAvx2(float* const* r, const float* x, int len, __m256d* sum)
{
    for (int b = 0; b < Quads; ++b) sum[b] = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= len; k += 4) {
        const __m256d x0 = _mm256_set1_pd(x[k]), x1 = _mm256_set1_pd(x[k + 1]);
        const __m256d x2 = _mm256_set1_pd(x[k + 2]), x3 = _mm256_set1_pd(x[k + 3]);
        for (int b = 0; b < Quads; ++b) {
            __m128 e0 = _mm_loadu_ps(r[4 * b] + k), e1 = _mm_loadu_ps(r[4 * b + 1] + k);
            __m128 e2 = _mm_loadu_ps(r[4 * b + 2] + k), e3 = _mm_loadu_ps(r[4 * b + 3] + k);
            _MM_TRANSPOSE4_PS(e0, e1, e2, e3);
            sum[b] = _mm256_add_pd(sum[b], _mm256_mul_pd(_mm256_cvtps_pd(e0), x0));
            sum[b] = _mm256_add_pd(sum[b], _mm256_mul_pd(_mm256_cvtps_pd(e1), x1));
            sum[b] = _mm256_add_pd(sum[b], _mm256_mul_pd(_mm256_cvtps_pd(e2), x2));
            sum[b] = _mm256_add_pd(sum[b], _mm256_mul_pd(_mm256_cvtps_pd(e3), x3));
        }
    }
    if (k == len) return;
    // The last 1 to 3 elements: one more block, reaching into the rows'
    // padding, of which only the real elements are added.
    const int rest = len - k;
    const __m256d x0 = _mm256_set1_pd(x[k]);
    const __m256d x1 = _mm256_set1_pd(rest > 1 ? x[k + 1] : 0.0f), x2 = _mm256_set1_pd(rest > 2 ? x[k + 2] : 0.0f);
    for (int b = 0; b < Quads; ++b) {
        __m128 e0 = _mm_loadu_ps(r[4 * b] + k), e1 = _mm_loadu_ps(r[4 * b + 1] + k);
        __m128 e2 = _mm_loadu_ps(r[4 * b + 2] + k), e3 = _mm_loadu_ps(r[4 * b + 3] + k);
        _MM_TRANSPOSE4_PS(e0, e1, e2, e3);
        sum[b] = _mm256_add_pd(sum[b], _mm256_mul_pd(_mm256_cvtps_pd(e0), x0));
        if (rest > 1) sum[b] = _mm256_add_pd(sum[b], _mm256_mul_pd(_mm256_cvtps_pd(e1), x1));
        if (rest > 2) sum[b] = _mm256_add_pd(sum[b], _mm256_mul_pd(_mm256_cvtps_pd(e2), x2));
    }
}

// ReflectBlock on AVX2 registers for the 4 Quads rows rows[j..] (from
// element off + 1 on; x and y already advanced there), len <= 4 Vecs, y in
// registers as yv (zero in the padding's lanes).
template <int Quads, int Vecs>
KST_SVD_INLINE KST_SVD_AVX2 void ReflectBlockAvx2(float* const* rows, int j, int off, const float* x, const __m256d* yv,
                                                  int len)
{
    float* r[4 * Quads];
    for (int t = 0; t < 4 * Quads; ++t) r[t] = rows[j + t] + off;
    __m256d sum[Quads];
    RowSumsAvx2<Quads>(r, x, len, sum);
    for (int b = 0; b < Quads; ++b) {
        const __m256d lo = _mm256_permute4x64_pd(sum[b], 0x50), hi = _mm256_permute4x64_pd(sum[b], 0xFA);
        AddScaledAvx2<Vecs>(r[4 * b], yv, _mm256_permute4x64_pd(lo, 0x00));
        AddScaledAvx2<Vecs>(r[4 * b + 1], yv, _mm256_permute4x64_pd(lo, 0xAA));
        AddScaledAvx2<Vecs>(r[4 * b + 2], yv, _mm256_permute4x64_pd(hi, 0x00));
        AddScaledAvx2<Vecs>(r[4 * b + 3], yv, _mm256_permute4x64_pd(hi, 0xAA));
    }
}

template <int Vecs>
KST_SVD_AVX2 inline void ReflectRowsAvx2(float* const* rows, int j1, int j2, const float* x, const float* y, int off,
                                         int len)
{
    x += off;
    y += off;
    float yPadded[4 * Vecs] = {};
    std::copy(y, y + len, yPadded);
    __m256d yv[Vecs];
    for (int q = 0; q < Vecs; ++q) yv[q] = _mm256_cvtps_pd(_mm_loadu_ps(yPadded + 4 * q));
    int j = j1;
    for (; j + 15 <= j2; j += 16) ReflectBlockAvx2<4, Vecs>(rows, j, off, x, yv, len);
    if (j + 7 <= j2) {
        ReflectBlockAvx2<2, Vecs>(rows, j, off, x, yv, len);
        j += 8;
    }
    if (j + 3 <= j2) {
        ReflectBlockAvx2<1, Vecs>(rows, j, off, x, yv, len);
        j += 4;
    }
    for (; j <= j2; ++j) {
        float* r = rows[j] + off;
        double sum = 0.0;
        for (int k = 0; k < len; ++k) sum += static_cast<double>(r[k]) * x[k];
        AddScaledAvx2<Vecs>(r, yv, _mm256_set1_pd(sum));
    }
}

// ReflectRows on AVX2 registers where a row's part is at most 32 elements.
struct Avx2Reflect {
    KST_SVD_AVX2 static void Rows(float* const* rows, int j1, int j2, const float* x, const float* y, int k1, int k2)
    {
        const int len = k2 - k1 + 1;
        if (len > 32) {
            ReflectRows<8, false>(rows, j1, j2, x, y, k1, k2);
            return;
        }
        KST_SVD_WITH_VECS(V, 4, len, ReflectRowsAvx2<V>(rows, j1, j2, x, y, k1 - 1, len))
    }
};

// The chain on AVX-512 registers, 64 rows at a time (8 doubles a register):
// lane by lane the same operations as on AVX2. The last vector of a block
// may hold fewer rows (tail, a mask of them): the others are neither read
// nor written.
template <int Vecs>
KST_SVD_AVX512 inline void RotateChainBlockAvx512(float* const* v, int j1, int j2, int r0, const double* c,
                                                  const double* s, __mmask8 tail = 0xFF)
{
    __m512d p[Vecs];
    for (int q = 0; q < Vecs - 1; ++q) p[q] = _mm512_cvtps_pd(_mm256_loadu_ps(v[j1] + r0 + 8 * q));
    p[Vecs - 1] = _mm512_cvtps_pd(_mm256_maskz_loadu_ps(tail, v[j1] + r0 + 8 * (Vecs - 1)));
    for (int j = j1; j <= j2; ++j) {
        const __m512d cj = _mm512_set1_pd(c[j]), sj = _mm512_set1_pd(s[j]);
        float* out = v[j] + r0;
        const float* in = v[j + 1] + r0;
        for (int q = 0; q < Vecs; ++q) {
            const __m512d x = p[q];
            const __m512d z = _mm512_cvtps_pd(q < Vecs - 1 ? _mm256_loadu_ps(in + 8 * q)
                                                           : _mm256_maskz_loadu_ps(tail, in + 8 * q));
            const __m256 o = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(x, cj), _mm512_mul_pd(z, sj)));
            if (q < Vecs - 1)
                _mm256_storeu_ps(out + 8 * q, o);
            else
                _mm256_mask_storeu_ps(out + 8 * q, tail, o);
            p[q] = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_sub_pd(_mm512_mul_pd(z, cj), _mm512_mul_pd(x, sj))));
        }
    }
    for (int q = 0; q < Vecs - 1; ++q) _mm256_storeu_ps(v[j2 + 1] + r0 + 8 * q, _mm512_cvtpd_ps(p[q]));
    _mm256_mask_storeu_ps(v[j2 + 1] + r0 + 8 * (Vecs - 1), tail, _mm512_cvtpd_ps(p[Vecs - 1]));
}

KST_SVD_AVX512 void RotateChainAvx512(float* const* v, int j1, int j2, int r0, int len, const double* c, const double* s)
{
    if (j2 < j1) return;
    for (; r0 + 64 <= len; r0 += 64) RotateChainBlockAvx512<8>(v, j1, j2, r0, c, s);
    if (r0 < len) {
        const int rows = len - r0;
        const __mmask8 tail = static_cast<__mmask8>(0xFF >> ((8 - rows % 8) % 8));
        KST_SVD_WITH_VECS(V, 8, rows, RotateChainBlockAvx512<V>(v, j1, j2, r0, c, s, tail))
    }
}

// The column sums on AVX-512 registers, as on AVX2 with 8 lanes a vector.
template <int Vecs>
KST_SVD_AVX512 inline void ColumnSumsAvx512(float* const* a, int i, int k1, int m, int c, double* out)
{
    __m512d t[Vecs];
    for (int q = 0; q < Vecs; ++q) t[q] = _mm512_setzero_pd();
    for (int k = k1; k <= m; ++k) {
        const __m512d aki = _mm512_set1_pd(static_cast<double>(a[k][i - 1]));
        const float* row = a[k] + c;
        for (int q = 0; q < Vecs; ++q)
            t[q] = _mm512_add_pd(t[q], _mm512_mul_pd(aki, _mm512_cvtps_pd(_mm256_loadu_ps(row + 8 * q))));
    }
    for (int q = 0; q < Vecs; ++q) _mm512_storeu_pd(out + 8 * q, t[q]);
}

// AddScaledAvx2 with 8 lanes a vector.
template <int Vecs>
KST_SVD_INLINE KST_SVD_AVX512 void AddScaledAvx512(float* row, const __m512d* v, __m512d f)
{
    for (int q = 0; q < Vecs; ++q)
        _mm256_storeu_ps(row + 8 * q, _mm512_cvtpd_ps(_mm512_add_pd(_mm512_cvtps_pd(_mm256_loadu_ps(row + 8 * q)),
                                                                    _mm512_mul_pd(v[q], f))));
}

template <int Vecs>
KST_SVD_AVX512 inline void UpdateColumnsAvx512(float* const* a, int i, int m, int c, const double* s, bool last,
                                               double rescale)
{
    __m512d v[Vecs];
    for (int q = 0; q < Vecs; ++q) v[q] = _mm512_loadu_pd(s + 8 * q);
    for (int k = i; k <= m; ++k) {
        const double aki = a[k][i - 1];
        AddScaledAvx512<Vecs>(a[k] + c, v, _mm512_set1_pd(aki));
        if (last) a[k][i - 1] = static_cast<float>(aki * rescale);
    }
}

// ColumnUpdate on AVX-512 registers, 64 columns at a time; runs of up to 4
// columns on AVX2 registers.
struct Avx512Columns {
    KST_SVD_AVX512 static void Update(float* const* a, int i, int k1, int m, int j1, int n, double factor, double* sums,
                                      double rescale)
    {
        if (j1 > n) RescaleColumn(a, i, m, rescale);
        for (int c = j1 - 1; c < n; c += 64) {
            const int len = std::min(n - c, 64);
            double* s = sums + c;
            if (len <= 4) {
                ColumnSumsAvx2<1>(a, i, k1, m, c, s);
                for (int j = 0; j < len; ++j) s[j] *= factor;
                UpdateColumnsAvx2<1>(a, i, m, c, s, c + 64 >= n, rescale);
            } else {
                KST_SVD_WITH_VECS(V, 8, len, ColumnSumsAvx512<V>(a, i, k1, m, c, s))
                for (int j = 0; j < len; ++j) s[j] *= factor;
                KST_SVD_WITH_VECS(V, 8, len, UpdateColumnsAvx512<V>(a, i, m, c, s, c + 64 >= n, rescale))
            }
        }
    }
};

// ReflectRowsAvx2 with y in 8-lane registers for the updates.
template <int Quads, int Vecs>
KST_SVD_INLINE KST_SVD_AVX512 void ReflectBlockAvx512(float* const* rows, int j, int off, const float* x,
                                                      const __m512d* yv, int len)
{
    float* r[4 * Quads];
    for (int t = 0; t < 4 * Quads; ++t) r[t] = rows[j + t] + off;
    __m256d sum[Quads];
    RowSumsAvx2<Quads>(r, x, len, sum);
    for (int b = 0; b < Quads; ++b) {
        const __m512d all = _mm512_castpd256_pd512(sum[b]);
        for (int t = 0; t < 4; ++t)
            AddScaledAvx512<Vecs>(r[4 * b + t], yv, _mm512_permutexvar_pd(_mm512_set1_epi64(t), all));
    }
}

template <int Vecs>
KST_SVD_AVX512 inline void ReflectRowsAvx512(float* const* rows, int j1, int j2, const float* x, const float* y,
                                             int off, int len)
{
    x += off;
    y += off;
    float yPadded[8 * Vecs] = {};
    std::copy(y, y + len, yPadded);
    __m512d yv[Vecs];
    for (int q = 0; q < Vecs; ++q) yv[q] = _mm512_cvtps_pd(_mm256_loadu_ps(yPadded + 8 * q));
    int j = j1;
    for (; j + 15 <= j2; j += 16) ReflectBlockAvx512<4, Vecs>(rows, j, off, x, yv, len);
    if (j + 7 <= j2) {
        ReflectBlockAvx512<2, Vecs>(rows, j, off, x, yv, len);
        j += 8;
    }
    if (j + 3 <= j2) {
        ReflectBlockAvx512<1, Vecs>(rows, j, off, x, yv, len);
        j += 4;
    }
    for (; j <= j2; ++j) {
        float* r = rows[j] + off;
        double sum = 0.0;
        for (int k = 0; k < len; ++k) sum += static_cast<double>(r[k]) * x[k];
        AddScaledAvx512<Vecs>(r, yv, _mm512_set1_pd(sum));
    }
}

// ReflectRows on AVX-512 registers where a row's part is 5 to 64 elements,
// on AVX2 registers where it is at most 4.
struct Avx512Reflect {
    KST_SVD_AVX512 static void Rows(float* const* rows, int j1, int j2, const float* x, const float* y, int k1, int k2)
    {
        const int len = k2 - k1 + 1;
        if (len > 64) {
            ReflectRows<8, true>(rows, j1, j2, x, y, k1, k2);
            return;
        }
        if (len <= 4) {
            ReflectRowsAvx2<1>(rows, j1, j2, x, y, k1 - 1, len);
        } else {
            KST_SVD_WITH_VECS(V, 8, len, ReflectRowsAvx512<V>(rows, j1, j2, x, y, k1 - 1, len))
        }
    }
};
#endif

// to[c][r] = from[r][c] for r < rows, c < cols (0-based rows of pointers):
// the copies between U and its transpose, 4 x 4 blocks at a time where
// the processor has SSE.
inline void Transpose(const float* const* from, int rows, int cols, float* const* to)
{
    int r = 0;
#if KST_SVD_WIDE_VECTORS
    for (; r + 4 <= rows; r += 4) {
        int c = 0;
        for (; c + 4 <= cols; c += 4) {
            __m128 e0 = _mm_loadu_ps(from[r] + c), e1 = _mm_loadu_ps(from[r + 1] + c);
            __m128 e2 = _mm_loadu_ps(from[r + 2] + c), e3 = _mm_loadu_ps(from[r + 3] + c);
            _MM_TRANSPOSE4_PS(e0, e1, e2, e3);
            _mm_storeu_ps(to[c] + r, e0);
            _mm_storeu_ps(to[c + 1] + r, e1);
            _mm_storeu_ps(to[c + 2] + r, e2);
            _mm_storeu_ps(to[c + 3] + r, e3);
        }
        for (; c < cols; ++c)
            for (int q = 0; q < 4; ++q) to[c][r + q] = from[r + q][c];
    }
#endif
    for (; r < rows; ++r)
        for (int c = 0; c < cols; ++c) to[c][r] = from[r][c];
}

// The whole decomposition on the loops of K (one of the kernel sets below).
template <class K>
void DecomposeWith(float* const* aIn, int m, int n, float* w, float* const* vtOut, float* work)
{
    // A and V-transpose are worked on in copies whose rows are padded with
    // at least 7 zeros, so the wide sets' runs of columns take whole
    // vectors to the end of the row (sums has room for the padding's
    // lanes too). U goes back into A at the end, through its transpose.
    const int stride = (n + 7 + 7) / 8 * 8;
    std::vector<float> rowBuf((static_cast<std::size_t>(m) + n) * stride);
    std::vector<float*> rowPtr(static_cast<std::size_t>(m) + n + 2);
    float* const* a = rowPtr.data();
    float* const* vt = rowPtr.data() + m + 1;
    for (int i = 1; i <= m; ++i) {
        rowPtr[static_cast<std::size_t>(i)] = rowBuf.data() + static_cast<std::size_t>(i - 1) * stride;
        std::copy(aIn[i], aIn[i] + n, a[i]);
    }
    for (int j = 1; j <= n; ++j)
        rowPtr[static_cast<std::size_t>(m) + 1 + j] = rowBuf.data() + (static_cast<std::size_t>(m) + j - 1) * stride;

    // 1-based element access; V(r, c) lives in the result as VT(c, r).
    auto A = [a](int i, int j) -> float& { return a[i][j - 1]; };
    auto W = [w](int i) -> float& { return w[i - 1]; };
    auto RV = [work](int i) -> float& { return work[i - 1]; };
    auto VT = [vt](int i, int j) -> float& { return vt[i][j - 1]; };

    std::vector<double> colSumBuf(static_cast<std::size_t>(n) + 8);
    double* colSums = colSumBuf.data();

    // Householder reduction to bidiagonal form.
    double g = 0.0, scale = 0.0, anorm = 0.0;
    int l = 1;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        RV(i) = static_cast<float>(scale * g);
        g = 0.0;
        scale = 0.0;
        double s = 0.0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) scale += std::fabs(A(k, i));
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    A(k, i) = static_cast<float>(A(k, i) / scale);
                    s += static_cast<double>(A(k, i)) * A(k, i);
                }
                double f = A(i, i);
                g = -Sign(std::sqrt(s), f);
                const double h = f * g - s;
                A(i, i) = static_cast<float>(f - g);
                // For every column j > i: f = (column i . column j) / h, then
                // column j += f column i; row by row, as A is stored, each
                // row's element of column i scaled back once it is used.
                K::ColumnUpdate(a, i, i, m, l, n, 1.0 / h, colSums, scale);
            }
        }
        W(i) = static_cast<float>(scale * g);
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i <= m && i != n) {
            float* ai = &A(i, 1);
            for (int k = l; k <= n; ++k) scale += std::fabs(ai[k - 1]);
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    ai[k - 1] = static_cast<float>(ai[k - 1] / scale);
                    s += static_cast<double>(ai[k - 1]) * ai[k - 1];
                }
                const double f = ai[l - 1];
                g = -Sign(std::sqrt(s), f);
                const double h = f * g - s;
                ai[l - 1] = static_cast<float>(f - g);
                for (int k = l; k <= n; ++k) RV(k) = static_cast<float>(ai[k - 1] / h);
                // Every row j > i: row j += (row j . row i) RV.
                K::ReflectRows(a, l, m, ai, work, l, n);
                for (int k = l; k <= n; ++k) ai[k - 1] = static_cast<float>(ai[k - 1] * scale);
            }
        }
        anorm = std::max(anorm, static_cast<double>(std::fabs(W(i))) + std::fabs(RV(i)));
    }

    // Accumulation of the right-hand transformations into V.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                const float* ai = &A(i, 1);
                float* vti = vt[i];
                // Double division avoids a possible underflow.
                for (int j = l; j <= n; ++j)
                    vti[j - 1] = static_cast<float>((static_cast<double>(ai[j - 1]) / ai[l - 1]) / g);
                K::ReflectRows(vt, l, n, ai, vti, l, n);
            }
            for (int j = l; j <= n; ++j) {
                VT(j, i) = 0.0f;
                VT(i, j) = 0.0f;
            }
        }
        VT(i, i) = 1.0f;
        g = RV(i);
        l = i;
    }

    // Accumulation of the left-hand transformations: A becomes U.
    for (int i = std::min(m, n); i >= 1; --i) {
        l = i + 1;
        g = W(i);
        for (int j = l; j <= n; ++j) A(i, j) = 0.0f;
        if (g != 0.0) {
            g = 1.0 / g;
            K::ColumnUpdate(a, i, l, m, l, n, g / A(i, i), colSums, g);
        } else {
            for (int j = i; j <= m; ++j) A(j, i) = 0.0f;
        }
        A(i, i) += 1.0f;
    }

    // Diagonalisation of the bidiagonal form. The rotations act on columns
    // of U; they run on a transposed copy, where a column is contiguous.
    // Its columns are padded with zeros to a whole number of 8 elements,
    // so the rotations take whole vectors to the end: the rows are
    // independent, so the padding changes nothing in the others.
    const int mPadded = (m + 7) / 8 * 8;
    std::vector<float> utBuf(static_cast<std::size_t>(n) * mPadded);
    auto UT = [&utBuf, mPadded](int j) { return utBuf.data() + static_cast<std::size_t>(j - 1) * mPadded; };
    // Columns of U by 1-based index, and the rotations of a sweep (applied
    // to U and V together once the sweep has found them all: nothing in
    // the sweep reads U or V).
    std::vector<float*> ucolBuf(static_cast<std::size_t>(n) + 1);
    for (int j = 1; j <= n; ++j) ucolBuf[static_cast<std::size_t>(j)] = UT(j);
    float* const* ucol = ucolBuf.data();
    std::vector<double> rotBuf(6 * (static_cast<std::size_t>(n) + 1));
    double* const cv = rotBuf.data();
    double* const sv = cv + (n + 1);
    double* cu = sv + (n + 1);
    double* su = cu + (n + 1);
    double* cuNext = su + (n + 1);
    double* suNext = cuNext + (n + 1);
    // The rotations of the last sweep on U, applied to rows [0, pendingDone)
    // so far: the rest go in slices between the next sweep's steps, so the
    // vector work fills the time that sweep's chain of divisions and square
    // roots leaves idle. The rows are independent, and each still gets the
    // sweeps' rotations in order.
    int pendingL = 1, pendingNm = 0, pendingDone = mPadded;
    auto applyU = [&](int upto) {
        if (upto <= pendingDone) return;
        K::RotateChain(ucol, pendingL, pendingNm, pendingDone, upto, cu, su);
        pendingDone = upto;
    };
    Transpose(a + 1, m, n, ucol + 1);
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= 30; ++its) {
            bool flag = true;
            int nm = 0;
            for (l = k; l >= 1; --l) {
                // Split test; RV(1) is always 0. The sums are compared in
                // double precision, not rounded to single.
                nm = l - 1;
                if (std::fabs(static_cast<double>(RV(l))) + anorm == anorm) {
                    flag = false;
                    break;
                }
                if (std::fabs(static_cast<double>(W(nm))) + anorm == anorm) break;
            }
            double c, s, f, h, x, y, z;
            if (flag) {
                applyU(mPadded);
                // Cancellation of RV(l) when W(l - 1) is negligible.
                c = 0.0;
                s = 1.0;
                for (int i = l; i <= k; ++i) {
                    f = s * RV(i);
                    RV(i) = static_cast<float>(c * RV(i));
                    if (std::fabs(f) + anorm == anorm) break;
                    g = W(i);
                    h = SafeHypot(f, g);
                    W(i) = static_cast<float>(h);
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    K::Rotate(UT(nm), UT(i), m, c, s);
                }
            }
            z = W(k);
            if (l == k) {
                // Convergence: the singular value is made non-negative.
                if (z < 0.0) {
                    W(k) = static_cast<float>(-z);
                    float* vtk = vt[k];
                    for (int j = 1; j <= n; ++j) vtk[j - 1] = -vtk[j - 1];
                }
                break;
            }
            if (its == 30) kst::ReportError("no convergence in 30 svdcmp iterations");
            // Shift from the bottom 2 x 2 minor.
            x = W(l);
            nm = k - 1;
            y = W(nm);
            g = RV(nm);
            h = RV(k);
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = SafeHypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
            // Next QR transformation.
            c = s = 1.0;
            const long long steps = nm - l + 1;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = RV(i);
                y = W(i);
                h = s * g;
                g = c * g;
                z = SafeHypot(f, h);
                RV(j) = static_cast<float>(z);
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                cv[j] = c;
                sv[j] = s;
                z = SafeHypot(f, h);
                W(j) = static_cast<float>(z);
                // A zero radius keeps the previous rotation.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                cuNext[j] = c;
                suNext[j] = s;
                // This step's share of the last sweep's rows, in whole
                // blocks of 32.
                const long long share = (mPadded * (j - l + 1) + steps - 1) / steps;
                applyU(static_cast<int>(std::min<long long>(mPadded, (share + 31) / 32 * 32)));
            }
            applyU(mPadded);
            K::RotateChain(vt, l, nm, 0, n, cv, sv);
            std::swap(cu, cuNext);
            std::swap(su, suNext);
            pendingL = l;
            pendingNm = nm;
            pendingDone = 0;
            RV(l) = 0.0f;
            RV(k) = static_cast<float>(f);
            W(k) = static_cast<float>(x);
        }
    }
    applyU(mPadded);
    Transpose(ucol + 1, n, m, aIn + 1);
    for (int j = 1; j <= n; ++j) std::copy(vt[j], vt[j] + n, vtOut[j]);
}

// Generic column updates and row reflections for the narrowest set.
struct BaseColumns {
    static void Update(float* const* a, int i, int k1, int m, int j1, int n, double factor, double* sums,
                       double rescale)
    {
        ColumnUpdate<BlockedSums<8>, false>(a, i, k1, m, j1, n, factor, sums, rescale);
    }
};
struct BaseReflect {
    static void Rows(float* const* rows, int j1, int j2, const float* x, const float* y, int k1, int k2)
    {
        ReflectRows<4, false>(rows, j1, j2, x, y, k1, k2);
    }
};

// The loops compiled for one set of vector instructions (Target): column
// updates by Columns, row reflections by Reflect, rotation chains by
// Chain. None may contract a multiply and an add into one rounding (the
// file is compiled with -ffp-contract=off), so every set gives the same
// bits as the first.
#define KST_SVD_KERNELS(Name, Target, Columns, Reflect, Chain)                                                         \
    struct Name {                                                                                                      \
        Target static void Rotate(float* p, float* q, int len, double c, double s)                                     \
        {                                                                                                              \
            kst::svd::Rotate(p, q, len, c, s);                                                                         \
        }                                                                                                              \
        static void RotateChain(float* const* v, int j1, int j2, int r0, int r1, const double* c, const double* s)     \
        {                                                                                                              \
            Chain(v, j1, j2, r0, r1, c, s);                                                                            \
        }                                                                                                              \
        static void ColumnUpdate(float* const* a, int i, int k1, int m, int j1, int n, double factor, double* sums,    \
                                 double rescale)                                                                       \
        {                                                                                                              \
            Columns::Update(a, i, k1, m, j1, n, factor, sums, rescale);                                                \
        }                                                                                                              \
        static void ReflectRows(float* const* rows, int j1, int j2, const float* x, const float* y, int k1, int k2)    \
        {                                                                                                              \
            Reflect::Rows(rows, j1, j2, x, y, k1, k2);                                                                 \
        }                                                                                                              \
    };

KST_SVD_KERNELS(BaseKernels, , BaseColumns, BaseReflect, RotatePairs)
#if KST_SVD_WIDE_VECTORS
KST_SVD_KERNELS(Avx2Kernels, KST_SVD_AVX2, Avx2Columns, Avx2Reflect, RotateChainAvx2)
KST_SVD_KERNELS(Avx512Kernels, KST_SVD_AVX512, Avx512Columns, Avx512Reflect, RotateChainAvx512)
#endif

} // namespace

Vectors WidestVectors()
{
#if KST_SVD_WIDE_VECTORS
    static const Vectors widest = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
            return Vectors::Avx512;
        if (__builtin_cpu_supports("avx2")) return Vectors::Avx2;
        return Vectors::Base;
    }();
    return widest;
#else
    return Vectors::Base;
#endif
}

void Decompose(float* const* a, int m, int n, float* w, float* const* vt, float* work, Vectors vectors)
{
    switch (std::min(vectors, WidestVectors())) {
#if KST_SVD_WIDE_VECTORS
    case Vectors::Avx512:
        DecomposeWith<Avx512Kernels>(a, m, n, w, vt, work);
        return;
    case Vectors::Avx2:
        DecomposeWith<Avx2Kernels>(a, m, n, w, vt, work);
        return;
#endif
    default:
        DecomposeWith<BaseKernels>(a, m, n, w, vt, work);
        return;
    }
}

} // namespace kst::svd
