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
#include <immintrin.h>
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
KST_SVD_INLINE void RotatePairs(float* const* v, int j1, int j2, int len, const double* c, const double* s)
{
    for (int j = j1; j <= j2; ++j) Rotate(v[j], v[j + 1], len, c[j], s[j]);
}

#if KST_SVD_WIDE_VECTORS
// The chain on AVX2 registers, 16 rows at a time: the same operations lane
// by lane (products and sums apart, rounding to nearest).
template <int Vecs>
__attribute__((target("avx2"))) inline void RotateChainBlockAvx2(float* const* v, int j1, int j2, int r0,
                                                                  const double* c, const double* s)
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

__attribute__((target("avx2"))) void RotateChainAvx2(float* const* v, int j1, int j2, int len, const double* c,
                                                      const double* s)
{
    if (j2 < j1) return;
    int r0 = 0;
    for (; r0 + 16 <= len; r0 += 16) RotateChainBlockAvx2<4>(v, j1, j2, r0, c, s);
    for (; r0 + 4 <= len; r0 += 4) RotateChainBlockAvx2<1>(v, j1, j2, r0, c, s);
    for (; r0 < len; ++r0) RotateChainRow(v, j1, j2, r0, c, s);
}

// The chain on AVX-512 registers, 32 rows at a time (8 doubles a register):
// lane by lane the same operations as on AVX2.
#define KST_SVD_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))
template <int Vecs>
KST_SVD_AVX512 inline void RotateChainBlockAvx512(float* const* v, int j1, int j2, int r0, const double* c,
                                                  const double* s)
{
    __m512d p[Vecs];
    for (int q = 0; q < Vecs; ++q) p[q] = _mm512_cvtps_pd(_mm256_loadu_ps(v[j1] + r0 + 8 * q));
    for (int j = j1; j <= j2; ++j) {
        const __m512d cj = _mm512_set1_pd(c[j]), sj = _mm512_set1_pd(s[j]);
        float* out = v[j] + r0;
        const float* in = v[j + 1] + r0;
        for (int q = 0; q < Vecs; ++q) {
            const __m512d x = p[q];
            const __m512d z = _mm512_cvtps_pd(_mm256_loadu_ps(in + 8 * q));
            _mm256_storeu_ps(out + 8 * q, _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(x, cj), _mm512_mul_pd(z, sj))));
            p[q] = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_sub_pd(_mm512_mul_pd(z, cj), _mm512_mul_pd(x, sj))));
        }
    }
    for (int q = 0; q < Vecs; ++q) _mm256_storeu_ps(v[j2 + 1] + r0 + 8 * q, _mm512_cvtpd_ps(p[q]));
}

KST_SVD_AVX512 void RotateChainAvx512(float* const* v, int j1, int j2, int len, const double* c, const double* s)
{
    if (j2 < j1) return;
    int r0 = 0;
    for (; r0 + 32 <= len; r0 += 32) RotateChainBlockAvx512<4>(v, j1, j2, r0, c, s);
    for (; r0 + 8 <= len; r0 += 8) RotateChainBlockAvx512<1>(v, j1, j2, r0, c, s);
    for (; r0 < len; ++r0) RotateChainRow(v, j1, j2, r0, c, s);
}

#endif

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

#if KST_SVD_WIDE_VECTORS
// The column sums on vector registers, every column of a run of up to
// 4 Vecs (AVX2) or 8 Vecs (AVX-512) columns in one pass over the rows:
// each lane adds its column's products row by row, as ColumnSums does.
// When the run is not a whole number of vectors, the last vector ends at
// the run's last column and shares some columns with the one before; those
// lanes make the same sums twice.
template <int Vecs>
__attribute__((target("avx2"))) inline void ColumnSumsAvx2(float* const* a, int i, int k1, int m, int c, int len,
                                                          double* out)
{
    __m256d t[Vecs];
    for (int q = 0; q < Vecs; ++q) t[q] = _mm256_setzero_pd();
    const int last = len - 4;
    for (int k = k1; k <= m; ++k) {
        const __m256d aki = _mm256_set1_pd(static_cast<double>(a[k][i - 1]));
        const float* row = a[k] + c;
        for (int q = 0; q < Vecs - 1; ++q)
            t[q] = _mm256_add_pd(t[q], _mm256_mul_pd(aki, _mm256_cvtps_pd(_mm_loadu_ps(row + 4 * q))));
        t[Vecs - 1] = _mm256_add_pd(t[Vecs - 1], _mm256_mul_pd(aki, _mm256_cvtps_pd(_mm_loadu_ps(row + last))));
    }
    for (int q = 0; q < Vecs - 1; ++q) _mm256_storeu_pd(out + 4 * q, t[q]);
    _mm256_storeu_pd(out + last, t[Vecs - 1]);
}

struct Avx2Sums {
    __attribute__((target("avx2"))) static void Run_(float* const* a, int i, int k1, int m, int c, int len,
                                                     double* s)
    {
        for (; len >= 4; c += 32, s += 32, len -= 32) {
            const int run = std::min(len, 32);
            switch ((run + 3) / 4) {
            case 1: ColumnSumsAvx2<1>(a, i, k1, m, c, run, s); break;
            case 2: ColumnSumsAvx2<2>(a, i, k1, m, c, run, s); break;
            case 3: ColumnSumsAvx2<3>(a, i, k1, m, c, run, s); break;
            case 4: ColumnSumsAvx2<4>(a, i, k1, m, c, run, s); break;
            case 5: ColumnSumsAvx2<5>(a, i, k1, m, c, run, s); break;
            case 6: ColumnSumsAvx2<6>(a, i, k1, m, c, run, s); break;
            case 7: ColumnSumsAvx2<7>(a, i, k1, m, c, run, s); break;
            default: ColumnSumsAvx2<8>(a, i, k1, m, c, run, s); break;
            }
        }
        if (len > 0) BlockedSums<4>::Run_(a, i, k1, m, c, len, s);
    }
};

template <int Vecs>
KST_SVD_AVX512 inline void ColumnSumsAvx512(float* const* a, int i, int k1, int m, int c, int len, double* out)
{
    __m512d t[Vecs];
    for (int q = 0; q < Vecs; ++q) t[q] = _mm512_setzero_pd();
    const int last = len - 8;
    for (int k = k1; k <= m; ++k) {
        const __m512d aki = _mm512_set1_pd(static_cast<double>(a[k][i - 1]));
        const float* row = a[k] + c;
        for (int q = 0; q < Vecs - 1; ++q)
            t[q] = _mm512_add_pd(t[q], _mm512_mul_pd(aki, _mm512_cvtps_pd(_mm256_loadu_ps(row + 8 * q))));
        t[Vecs - 1] = _mm512_add_pd(t[Vecs - 1], _mm512_mul_pd(aki, _mm512_cvtps_pd(_mm256_loadu_ps(row + last))));
    }
    for (int q = 0; q < Vecs - 1; ++q) _mm512_storeu_pd(out + 8 * q, t[q]);
    _mm512_storeu_pd(out + last, t[Vecs - 1]);
}

struct Avx512Sums {
    KST_SVD_AVX512 static void Run_(float* const* a, int i, int k1, int m, int c, int len, double* s)
    {
        for (; len >= 8; c += 64, s += 64, len -= 64) {
            const int run = std::min(len, 64);
            switch ((run + 7) / 8) {
            case 1: ColumnSumsAvx512<1>(a, i, k1, m, c, run, s); break;
            case 2: ColumnSumsAvx512<2>(a, i, k1, m, c, run, s); break;
            case 3: ColumnSumsAvx512<3>(a, i, k1, m, c, run, s); break;
            case 4: ColumnSumsAvx512<4>(a, i, k1, m, c, run, s); break;
            case 5: ColumnSumsAvx512<5>(a, i, k1, m, c, run, s); break;
            case 6: ColumnSumsAvx512<6>(a, i, k1, m, c, run, s); break;
            case 7: ColumnSumsAvx512<7>(a, i, k1, m, c, run, s); break;
            default: ColumnSumsAvx512<8>(a, i, k1, m, c, run, s); break;
            }
        }
        if (len > 4)
            ColumnSumsAvx2<2>(a, i, k1, m, c, len, s);
        else if (len == 4)
            ColumnSumsAvx2<1>(a, i, k1, m, c, len, s);
        else if (len > 0)
            BlockedSums<4>::Run_(a, i, k1, m, c, len, s);
    }
};
#endif

// For every column j = j1..n of A: s_j = sum over rows k = k1..m of
// A(k, i) A(k, j) (in double precision, rows in order), f_j = s_j * factor,
// then A(k, j) += f_j A(k, i) for rows k = i..m. The column loops run along
// the rows, so row-major storage is walked in order; Sums makes the sums.
// sums holds n doubles.
template <class Sums, bool Pieces>
KST_SVD_INLINE void ColumnUpdate(float* const* a, int i, int k1, int m, int j1, int n, double factor, double* sums)
{
    if (j1 > n) return;
    double* __restrict s = sums + (j1 - 1);
    const int len = n - j1 + 1;
    Sums::Run_(a, i, k1, m, j1 - 1, len, s);
    for (int j = 0; j < len; ++j) s[j] *= factor;
    for (int k = i; k <= m; ++k) {
        const double aki = a[k][i - 1];
        AddScaled<Pieces>(a[k] + (j1 - 1), s, aki, len);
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

// The whole decomposition on the loops of K (one of the kernel sets below).
template <class K>
void DecomposeWith(float* const* a, int m, int n, float* w, float* const* vt, float* work)
{
    // 1-based element access; V(r, c) lives in the result as VT(c, r).
    auto A = [a](int i, int j) -> float& { return a[i][j - 1]; };
    auto W = [w](int i) -> float& { return w[i - 1]; };
    auto RV = [work](int i) -> float& { return work[i - 1]; };
    auto VT = [vt](int i, int j) -> float& { return vt[i][j - 1]; };

    for (int i = 1; i <= n; ++i) std::fill(vt[i], vt[i] + n, 0.0f);
    std::vector<double> colSumBuf(static_cast<std::size_t>(n));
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
                // column j += f column i; row by row, as A is stored.
                K::ColumnUpdate(a, i, i, m, l, n, 1.0 / h, colSums);
                for (int k = i; k <= m; ++k) A(k, i) = static_cast<float>(A(k, i) * scale);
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
            K::ColumnUpdate(a, i, l, m, l, n, g / A(i, i), colSums);
            for (int j = i; j <= m; ++j) A(j, i) = static_cast<float>(A(j, i) * g);
        } else {
            for (int j = i; j <= m; ++j) A(j, i) = 0.0f;
        }
        A(i, i) += 1.0f;
    }

    // Diagonalisation of the bidiagonal form. The rotations act on columns
    // of U; they run on a transposed copy, where a column is contiguous.
    std::vector<float> utBuf(static_cast<std::size_t>(n) * m);
    auto UT = [&utBuf, m](int j) { return utBuf.data() + static_cast<std::size_t>(j - 1) * m; };
    // Columns of U by 1-based index, and the rotations of a sweep (applied
    // to U and V together once the sweep has found them all: nothing in
    // the sweep reads U or V).
    std::vector<float*> ucolBuf(static_cast<std::size_t>(n) + 1);
    for (int j = 1; j <= n; ++j) ucolBuf[static_cast<std::size_t>(j)] = UT(j);
    float* const* ucol = ucolBuf.data();
    std::vector<double> rotBuf(4 * (static_cast<std::size_t>(n) + 1));
    double* const cv = rotBuf.data();
    double* const sv = cv + (n + 1);
    double* const cu = sv + (n + 1);
    double* const su = cu + (n + 1);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) UT(j)[i - 1] = A(i, j);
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
                cu[j] = c;
                su[j] = s;
            }
            K::RotateChain(vt, l, nm, n, cv, sv);
            K::RotateChain(ucol, l, nm, m, cu, su);
            RV(l) = 0.0f;
            RV(k) = static_cast<float>(f);
            W(k) = static_cast<float>(x);
        }
    }
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) A(i, j) = UT(j)[i - 1];
}

// The loops compiled for one set of vector instructions (Target): column
// sums by Sums, ReflectRun row reflections taken together, updates in
// Pieces or not, rotation chains by ChainBlock. None may contract a
// multiply and an add into one rounding (the file is compiled with
// -ffp-contract=off), so every set gives the same bits as the first.
#define KST_SVD_KERNELS(Name, Target, Sums, ReflectRun, Pieces, ChainBlock)                                                 \
    struct Name {                                                                                               \
        Target static void Rotate(float* p, float* q, int len, double c, double s)                              \
        {                                                                                                       \
            kst::svd::Rotate(p, q, len, c, s);                                                                  \
        }                                                                                                       \
        Target static void RotateChain(float* const* v, int j1, int j2, int len, const double* c,             \
                                       const double* s)                                                         \
        {                                                                                                       \
            ChainBlock(v, j1, j2, len, c, s);                                                                   \
        }                                                                                                       \
        Target static void ColumnUpdate(float* const* a, int i, int k1, int m, int j1, int n, double factor,   \
                                        double* sums)                                                           \
        {                                                                                                       \
            kst::svd::ColumnUpdate<Sums, Pieces>(a, i, k1, m, j1, n, factor, sums);                                 \
        }                                                                                                       \
        Target static void ReflectRows(float* const* rows, int j1, int j2, const float* x, const float* y,     \
                                       int k1, int k2)                                                          \
        {                                                                                                       \
            kst::svd::ReflectRows<ReflectRun, Pieces>(rows, j1, j2, x, y, k1, k2);                              \
        }                                                                                                       \
    };

KST_SVD_KERNELS(BaseKernels, , BlockedSums<8>, 4, false, kst::svd::RotatePairs)
#if KST_SVD_WIDE_VECTORS
KST_SVD_KERNELS(Avx2Kernels, __attribute__((target("avx2"))), Avx2Sums, 8, false, RotateChainAvx2)
KST_SVD_KERNELS(Avx512Kernels, KST_SVD_AVX512, Avx512Sums, 8, true, RotateChainAvx512)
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
