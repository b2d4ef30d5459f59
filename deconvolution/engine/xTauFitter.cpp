#include "deconvolution/engine/xTauFitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
typedef float V4f __attribute__((vector_size(16)));
// Element i (1-based index) of an array whose indices cover 1..n.
inline const float* OneBased(const FloatArray& a) { return a.GetData() + (0 - a.GetFirst()); }
inline float* OneBased(FloatArray& a) { return a.GetData() + (0 - a.GetFirst()); }
} // namespace

xTauFitter::xTauFitter() { BindViews(); }

xTauFitter::~xTauFitter() = default;

void xTauFitter::BindViews() {
    weightedData_ = weighted_.GetData();
    rhsData_ = rhs_.GetData();
}

void xTauFitter::SetConstraints(float smoothing, float tauRatio, float constraintValue, float constraintOffset) {
    smoothing_ = smoothing;
    tauRatio_ = tauRatio;
    constraintValue_ = constraintValue;
    constraintOffset_ = constraintOffset;
}

void xTauFitter::SetPrimaryFieldTerm(bool on, float subtractionScale) {
    primaryTerm_ = on ? 1 : 0;
    primarySubtraction_ = subtractionScale;
}

void xTauFitter::SetScaling(float dataScale, float primaryScale, const FloatArray* tauNormalization) {
    dataScale_ = dataScale;
    primaryScale_ = primaryScale;
    tauNormalization_ = tauNormalization;
}

void xTauFitter::SetPrimaryField(const FloatArray& coefficients) {
    primary_ = coefficients;
    primary_.SetFirst(1);
}

void xTauFitter::ResizeSystem() {
    nEquations_ = nWindows_;
    if (smoothing_ != 0.0f && nTaus_ > 1) nEquations_ += nTaus_ - 1;
    if (constraintValue_ != 0.0f || constraintOffset_ != 0.0f) nEquations_ += 1;
    nVariables_ = nTaus_ + (primaryTerm_ ? 1 : 0);
    if (design_.GetRowFirst() != 1 || design_.GetNRows() != nEquations_ || design_.GetColFirst() != 1 ||
        design_.GetNCols() != nVariables_)
        design_.ResizeBounds(1, nEquations_, 1, nVariables_);
    if (rhs_.GetFirst() != 1 || rhs_.GetLength() != nEquations_) rhs_.ResizeBounds(1, nEquations_);
    ++designVersion_;
    BindViews();
}

void xTauFitter::SetBasis(const FloatMatrix& basis, const FloatArray& weights) {
    nTaus_ = basis.GetNRows();
    nWindows_ = basis.GetNCols();
    ResizeSystem();
    SetWeights(weights);
    WeightBasis(basis);
}

void xTauFitter::SetWeights(const FloatArray& weights) {
    if (weights_.GetLength() == weights.GetLength() && weights_.GetFirst() == weights.GetFirst())
        weights_.CopyValues(weights, weights.GetLength());
    else
        weights_ = weights;
}

float xTauFitter::WeightAt(int i) const {
    return i <= weights_.GetLength() ? weights_.GetData()[i - 1] : 1.0f;
}

void xTauFitter::WeightBasis(const FloatMatrix& basis) {
    basis_ = &basis;
    ++weightedVersion_;
    if (!weighted_.HasSameBounds(basis)) weighted_.ResizeLike(basis);
    BindViews();
    const float* src = basis.GetData();
    const int n = basis.GetNRows();
    const int m = basis.GetNCols();
    // Every element is its basis element times its window's weight (1 past
    // the weights given), a product that does not depend on the order the
    // elements are made in: made tau row by contiguous tau row, four at a
    // time.
    windowWeights_.resize(static_cast<std::size_t>(m));
    for (int i = 1; i <= m; ++i) windowWeights_[static_cast<std::size_t>(i - 1)] = WeightAt(i);
    const float* w = windowWeights_.data();
    for (int j = 0; j < n; ++j) {
        const float* s = src + static_cast<std::size_t>(j) * static_cast<std::size_t>(m);
        float* o = weightedData_ + static_cast<std::size_t>(j) * static_cast<std::size_t>(m);
        int i = 0;
        for (; i + 4 <= m; i += 4) {
            V4f a, b;
            std::memcpy(&a, s + i, sizeof a);
            std::memcpy(&b, w + i, sizeof b);
            a *= b;
            std::memcpy(o + i, &a, sizeof a);
        }
        for (; i < m; ++i) o[i] = s[i] * w[i];
    }
}

void xTauFitter::SetData(const FloatArray& data) {
    const float* d = OneBased(data);
    rhs_.Fill(0.0f);
    const int m = nWindows_;
    if (constraintValue_ != 0.0f && nEquations_ > m) B(m + 1) = constraintValue_;
    const bool subtract = primaryTerm_ == 1;
    for (int i = 1; i <= m; ++i) {
        const float v = subtract ? d[i] - primarySubtraction_ * Primary(i) : d[i];
        B(i) = v * WeightAt(i);
    }
}

void xTauFitter::BuildDesignMatrix() {
    ++designVersion_;
    float* a = design_.GetData();
    const int n = nTaus_;
    const int m = nWindows_;
    const int v = nVariables_;
    auto at = [&](int r, int c) -> float& { return a[(r - 1) * v + (c - 1)]; };
    // The window rows: the weighted basis transposed, four taus by four
    // windows at a time, then what is left of either alone; the rest is
    // cleared before the primary-field column is written, as a design
    // cleared whole would be.
    const float* w = weightedData_;
    const std::size_t sm = static_cast<std::size_t>(m), sv = static_cast<std::size_t>(v);
    int i0 = 0;
    for (; i0 + 4 <= m; i0 += 4) {
        int j0 = 0;
        for (; j0 + 4 <= n; j0 += 4) {
            __m128 r0 = _mm_loadu_ps(w + static_cast<std::size_t>(j0) * sm + static_cast<std::size_t>(i0));
            __m128 r1 = _mm_loadu_ps(w + static_cast<std::size_t>(j0 + 1) * sm + static_cast<std::size_t>(i0));
            __m128 r2 = _mm_loadu_ps(w + static_cast<std::size_t>(j0 + 2) * sm + static_cast<std::size_t>(i0));
            __m128 r3 = _mm_loadu_ps(w + static_cast<std::size_t>(j0 + 3) * sm + static_cast<std::size_t>(i0));
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(a + static_cast<std::size_t>(i0) * sv + static_cast<std::size_t>(j0), r0);
            _mm_storeu_ps(a + static_cast<std::size_t>(i0 + 1) * sv + static_cast<std::size_t>(j0), r1);
            _mm_storeu_ps(a + static_cast<std::size_t>(i0 + 2) * sv + static_cast<std::size_t>(j0), r2);
            _mm_storeu_ps(a + static_cast<std::size_t>(i0 + 3) * sv + static_cast<std::size_t>(j0), r3);
        }
        for (int i = i0 + 1; i <= i0 + 4; ++i)
            for (int j = j0 + 1; j <= n; ++j) at(i, j) = W(j, i);
    }
    for (int i = i0 + 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) at(i, j) = W(j, i);
    if (v > n)
        for (int i = 1; i <= m; ++i) std::fill(&at(i, n + 1), &at(i, n + 1) + (v - n), 0.0f);
    std::fill(a + sm * sv, a + static_cast<std::size_t>(nEquations_) * sv, 0.0f);
    if (primaryTerm_)
        for (int i = 1; i <= m; ++i) at(i, n + 1) = Primary(i);
    if (nEquations_ == m) return;
    int k = m + 1;
    const float p = constraintValue_;
    const float c = constraintOffset_;
    if (p != 0.0f || c != 0.0f) {
        for (int j = 1; j <= n; ++j) {
            const float norm = tauNormalization_ ? tauNormalization_->GetData()[j - 1] : 1.0f;
            at(k, j) = (p * dataScale_ / norm) / imageRatio_ + c;
        }
        if (primaryTerm_) at(k, n + 1) = -(p * dataScale_ / primaryScale_) / imageRatio_ + c;
        ++k;
    }
    if (smoothing_ != 0.0f) {
        for (int j = 1; k <= nEquations_ && j < n; ++j, ++k) {
            at(k, j) = smoothing_;
            at(k, j + 1) = -smoothing_ * tauRatio_;
        }
    }
}

namespace {
// Adds to f[0..m) each tau's amplitude a[j] (one-based) times that tau's
// row of m values in rows, tau after tau, so each window's sum adds its
// taus' products in tau order.
void AddTauRowsBase(const float* rows, const float* a, int taus, int m, double* f) {
    for (int j = 1; j <= taus; ++j) {
        const float* row = rows + static_cast<std::size_t>(j - 1) * m;
        const double aj = a[j];
        for (int i = 0; i < m; ++i) f[i] += static_cast<double>(row[i]) * aj;
    }
}

#if defined(__x86_64__)
// The same sums four windows at a time, each window's sum kept in a
// register across the taus: every window still adds every tau's product in
// tau order, each product and sum rounded alone (no fused multiply-add).
__attribute__((target("avx2"))) void AddTauRowsAvx2(const float* rows, const float* a, int taus, int m, double* f) {
    const std::size_t stride = static_cast<std::size_t>(m);
    int i = 0;
    // Eight windows at a time, as two independent chains of sums.
    for (; i + 8 <= m; i += 8) {
        __m256d lo = _mm256_loadu_pd(f + i), hi = _mm256_loadu_pd(f + i + 4);
        const float* row = rows + i;
        for (int j = 1; j <= taus; ++j, row += stride) {
            const __m256d aj = _mm256_set1_pd(static_cast<double>(a[j]));
            lo = _mm256_add_pd(lo, _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(row)), aj));
            hi = _mm256_add_pd(hi, _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(row + 4)), aj));
        }
        _mm256_storeu_pd(f + i, lo);
        _mm256_storeu_pd(f + i + 4, hi);
    }
    for (; i + 4 <= m; i += 4) {
        __m256d sum = _mm256_loadu_pd(f + i);
        const float* row = rows + i;
        for (int j = 1; j <= taus; ++j, row += stride)
            sum = _mm256_add_pd(
                sum, _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(row)), _mm256_set1_pd(static_cast<double>(a[j]))));
        _mm256_storeu_pd(f + i, sum);
    }
    for (; i < m; ++i) {
        double sum = f[i];
        const float* row = rows + i;
        for (int j = 1; j <= taus; ++j, row += stride) sum += static_cast<double>(*row) * static_cast<double>(a[j]);
        f[i] = sum;
    }
}
#endif

void AddTauRows(const float* rows, const float* a, int taus, int m, double* f) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        AddTauRowsAvx2(rows, a, taus, m, f);
        return;
    }
#endif
    AddTauRowsBase(rows, a, taus, m, f);
}
} // namespace

float xTauFitter::GetError() const {
    if (!amplitudes_ || nWindows_ == 0) return 0.0f;
    const float* a = OneBased(*amplitudes_);
    // Every window's fit sums its taus' products in tau order, as a dot
    // product down the window's column would; made row by row of the
    // weighted basis, which is contiguous.
    const int m = nWindows_;
    double* f = FitSums();
    AddTauRows(weightedData_, a, nTaus_, m, f);
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) sum += std::fabs(f[i - 1] - B(i));
    return static_cast<float>(sum / m);
}

void xTauFitter::GetFittedData(FloatArray& out) const {
    out.Fill(0.0f);
    if (!amplitudes_ || !basis_) return;
    float* o = OneBased(out);
    const float* a = OneBased(*amplitudes_);
    const float* src = basis_->GetData();
    const int m = nWindows_;
    double* f = FitSums();
    AddTauRows(src, a, nTaus_, m, f);
    if (primaryTerm_) {
        const double p = a[nTaus_ + 1];
        for (int i = 1; i <= m; ++i) f[i - 1] += static_cast<double>(Primary(i)) * p;
    }
    for (int i = 1; i <= m; ++i) o[i] = static_cast<float>(f[i - 1]);
}

double* xTauFitter::FitSums() const {
    fitSums_.assign(static_cast<std::size_t>(nWindows_), 0.0);
    return fitSums_.data();
}
