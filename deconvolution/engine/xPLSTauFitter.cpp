#include "deconvolution/engine/xPLSTauFitter.h"

#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The row loops of the Gram columns, of A^T b and of the gradient: every
// element takes its products and sums in the same order whatever the
// vector width, and no multiply-add is fused, so the machine's widest
// vectors give the same bits as the base instruction set.
//   out[j] += double(rows[k][j]) * scale[k]   (k in order; float rows)
//   out[j] = in[j] - rows[k][j] * scale[k]    (k in order; double rows)
// j runs over 1..n of one-based rows.
using AddFloatRowsFn = void (*)(double*, const float* const*, const double*, int, int);
using SubDoubleRowsFn = void (*)(double*, const double*, const double* const*, const double*, int, int);

// Each element's sum is kept in a register through all the rows (a sum
// kept in memory waits for its own store on every row): elements go in
// blocks of up to 16, in vectors of four, then up to three alone.
typedef double V4d __attribute__((vector_size(32)));
typedef float V4f __attribute__((vector_size(16)));

[[gnu::always_inline]] inline void Load4(const float* p, V4d& d) {
    V4f f;
    std::memcpy(&f, p, sizeof f);
    d = __builtin_convertvector(f, V4d);
}
[[gnu::always_inline]] inline void Load4(const double* p, V4d& d) { std::memcpy(&d, p, sizeof d); }

// out[j] = in[j] op double(rows[k][j]) * scale[k] over k, for j in [j0,
// j0 + 4B) (in may be out).
template <bool Add, int B, class T>
[[gnu::always_inline]] inline void RowsBlock(double* out, const double* in, const T* const* rows, const double* scale,
                                             int count, int j0) {
    V4d acc[B];
    for (int b = 0; b < B; ++b) std::memcpy(&acc[b], in + j0 + 4 * b, sizeof(V4d));
    for (int k = 0; k < count; ++k) {
        const T* row = rows[k] + j0;
        const double a = scale[k];
        const V4d av = {a, a, a, a};
        for (int b = 0; b < B; ++b) {
            V4d p;
            Load4(row + 4 * b, p);
            p *= av;
            if (Add)
                acc[b] += p;
            else
                acc[b] -= p;
        }
    }
    for (int b = 0; b < B; ++b) std::memcpy(out + j0 + 4 * b, &acc[b], sizeof(V4d));
}

template <bool Add, class T>
[[gnu::always_inline]] inline void RowsBody(double* out, const double* in, const T* const* rows, const double* scale,
                                            int count, int n) {
    int j = 1;
    for (; j + 16 <= n + 1; j += 16) RowsBlock<Add, 4>(out, in, rows, scale, count, j);
    switch ((n + 1 - j) / 4) {
    case 3: RowsBlock<Add, 3>(out, in, rows, scale, count, j); j += 12; break;
    case 2: RowsBlock<Add, 2>(out, in, rows, scale, count, j); j += 8; break;
    case 1: RowsBlock<Add, 1>(out, in, rows, scale, count, j); j += 4; break;
    default: break;
    }
    const int left = n + 1 - j;
    if (left == 0) return;
    double t0 = in[j], t1 = left > 1 ? in[j + 1] : 0.0, t2 = left > 2 ? in[j + 2] : 0.0;
    for (int k = 0; k < count; ++k) {
        const T* row = rows[k] + j;
        const double a = scale[k];
        if (Add) {
            t0 += double(row[0]) * a;
            if (left > 1) t1 += double(row[1]) * a;
            if (left > 2) t2 += double(row[2]) * a;
        } else {
            t0 -= double(row[0]) * a;
            if (left > 1) t1 -= double(row[1]) * a;
            if (left > 2) t2 -= double(row[2]) * a;
        }
    }
    out[j] = t0;
    if (left > 1) out[j + 1] = t1;
    if (left > 2) out[j + 2] = t2;
}

[[gnu::always_inline]] inline void AddFloatRowsBody(double* out, const float* const* rows, const double* scale, int count,
                                                    int n) {
    RowsBody<true>(out, out, rows, scale, count, n);
}
[[gnu::always_inline]] inline void SubDoubleRowsBody(double* out, const double* in, const double* const* rows,
                                                     const double* scale, int count, int n) {
    RowsBody<false>(out, in, rows, scale, count, n);
}
void AddFloatRowsBase(double* out, const float* const* rows, const double* scale, int count, int n) {
    AddFloatRowsBody(out, rows, scale, count, n);
}
void SubDoubleRowsBase(double* out, const double* in, const double* const* rows, const double* scale, int count,
                       int n) {
    SubDoubleRowsBody(out, in, rows, scale, count, n);
}
__attribute__((target("avx2"))) void AddFloatRowsAvx2(double* out, const float* const* rows, const double* scale,
                                                      int count, int n) {
    AddFloatRowsBody(out, rows, scale, count, n);
}
__attribute__((target("avx2"))) void SubDoubleRowsAvx2(double* out, const double* in, const double* const* rows,
                                                       const double* scale, int count, int n) {
    SubDoubleRowsBody(out, in, rows, scale, count, n);
}
// One sum of a Householder step over rows 1..M (sum of col[k] * v[k], k in
// order) and, side by side, a column of the Gram matrix of the row-major
// float design (n per row): g[j] = sum over rows k of double(row_k[j]) *
// row_k[l], j = 1..n, rows in order. The step's sum is a chain of M
// dependent additions; the Gram column's sums, independent of it and of
// one another, run in the time it waits. Every sum keeps its operations
// and order (rows whose element l is 0 add only zeros here, where the plain
// Gram loop passes over the finite ones: the same bits).
template <int B>
[[gnu::always_inline]] inline double StepAndGramBody(const double* col, const double* v, int M, const float* design,
                                                     int n, int l, double* g) {
    V4d acc[B];
    for (int b = 0; b < B; ++b) acc[b] = V4d{0.0, 0.0, 0.0, 0.0};
    const int left = n - 4 * B;
    double t0 = 0.0, t1 = 0.0, t2 = 0.0, s = 0.0;
    const float* row = design - 1;
    for (int k = 1; k <= M; ++k, row += n) {
        s += col[k] * v[k];
        const double a = row[l];
        const V4d av = {a, a, a, a};
        for (int b = 0; b < B; ++b) {
            V4d p;
            Load4(row + 1 + 4 * b, p);
            p *= av;
            acc[b] += p;
        }
        if (left > 0) t0 += double(row[4 * B + 1]) * a;
        if (left > 1) t1 += double(row[4 * B + 2]) * a;
        if (left > 2) t2 += double(row[4 * B + 3]) * a;
    }
    for (int b = 0; b < B; ++b) std::memcpy(g + 1 + 4 * b, &acc[b], sizeof(V4d));
    if (left > 0) g[4 * B + 1] = t0;
    if (left > 1) g[4 * B + 2] = t1;
    if (left > 2) g[4 * B + 3] = t2;
    return s;
}

using StepAndGramFn = double (*)(const double*, const double*, int, const float*, int, int, double*);

#define KST_STEP_AND_GRAM(NAME, ATTR)                                                                                 \
    ATTR double NAME(const double* col, const double* v, int M, const float* design, int n, int l, double* g) {      \
        switch (n / 4) {                                                                                            \
        case 1: return StepAndGramBody<1>(col, v, M, design, n, l, g);                                              \
        case 2: return StepAndGramBody<2>(col, v, M, design, n, l, g);                                              \
        case 3: return StepAndGramBody<3>(col, v, M, design, n, l, g);                                              \
        case 4: return StepAndGramBody<4>(col, v, M, design, n, l, g);                                              \
        case 5: return StepAndGramBody<5>(col, v, M, design, n, l, g);                                              \
        case 6: return StepAndGramBody<6>(col, v, M, design, n, l, g);                                              \
        case 7: return StepAndGramBody<7>(col, v, M, design, n, l, g);                                              \
        default: return StepAndGramBody<8>(col, v, M, design, n, l, g);                                             \
        }                                                                                                           \
    }
KST_STEP_AND_GRAM(StepAndGramBase, )
KST_STEP_AND_GRAM(StepAndGramAvx2, __attribute__((target("avx2"))))
#undef KST_STEP_AND_GRAM

// The chained sum of a Householder step, s = (((0 + x0 y0) + x1 y1) + ...)
// over count elements, in that order: the products are made four at a
// time, each as it would be alone, and added one by one; and the update
// y[k] -= tau * v[k] that follows it, four elements at a time.
[[gnu::always_inline]] inline double DotInOrderBody(const double* x, const double* y, int count) {
    double s = 0.0;
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        V4d a, b;
        Load4(x + k, a);
        Load4(y + k, b);
        const V4d p = a * b;
        s += p[0];
        s += p[1];
        s += p[2];
        s += p[3];
    }
    for (; k < count; ++k) s += x[k] * y[k];
    return s;
}
[[gnu::always_inline]] inline void SubScaledBody(double* y, const double* v, double tau, int count) {
    const V4d t = {tau, tau, tau, tau};
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        V4d a, b;
        Load4(y + k, a);
        Load4(v + k, b);
        a -= t * b;
        std::memcpy(y + k, &a, sizeof a);
    }
    for (; k < count; ++k) y[k] -= tau * v[k];
}
// The same one element at a time.
double DotInOrderPlain(const double* x, const double* y, int count) {
    double s = 0.0;
    for (int k = 0; k < count; ++k) s += x[k] * y[k];
    return s;
}
void SubScaledPlain(double* y, const double* v, double tau, int count) {
    for (int k = 0; k < count; ++k) y[k] -= tau * v[k];
}
using DotInOrderFn = double (*)(const double*, const double*, int);
using SubScaledFn = void (*)(double*, const double*, double, int);
double DotInOrderBase(const double* x, const double* y, int count) { return DotInOrderBody(x, y, count); }
__attribute__((target("avx2"))) double DotInOrderAvx2(const double* x, const double* y, int count) {
    return DotInOrderBody(x, y, count);
}
void SubScaledBase(double* y, const double* v, double tau, int count) { SubScaledBody(y, v, tau, count); }
__attribute__((target("avx2"))) void SubScaledAvx2(double* y, const double* v, double tau, int count) {
    SubScaledBody(y, v, tau, count);
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
AddFloatRowsFn AddFloatRows() { return HasAvx2() ? AddFloatRowsAvx2 : AddFloatRowsBase; }
SubDoubleRowsFn SubDoubleRows() { return HasAvx2() ? SubDoubleRowsAvx2 : SubDoubleRowsBase; }
StepAndGramFn StepAndGram() { return HasAvx2() ? StepAndGramAvx2 : StepAndGramBase; }
DotInOrderFn DotInOrder() { return HasAvx2() ? DotInOrderAvx2 : DotInOrderBase; }
SubScaledFn SubScaled() { return HasAvx2() ? SubScaledAvx2 : SubScaledBase; }

} // namespace

xPLSTauFitter::xPLSTauFitter()
    : addFloatRows_(AddFloatRows()), subDoubleRows_(SubDoubleRows()), stepAndGram_(StepAndGram()),
      dotInOrder_(DotInOrder()), subScaled_(SubScaled()) {}

void xPLSTauFitter::SetShortWays(bool on) {
    shortWays_ = on;
    dotInOrder_ = on ? DotInOrder() : DotInOrderPlain;
    subScaled_ = on ? SubScaled() : SubScaledPlain;
}

void xPLSTauFitter::SetKeptColumnCapacity(std::size_t columns) {
    capacityAsked_ = columns;
    Size();
}

void xPLSTauFitter::SetBasis(const FloatMatrix& basis, const FloatArray& weights) {
    xTauFitter::SetBasis(basis, weights);
    Size();
}

void xPLSTauFitter::Size() {
    M_ = nEquations_;
    n_ = nVariables_;
    const std::size_t n1 = static_cast<std::size_t>(n_) + 1, m1 = static_cast<std::size_t>(M_) + 1;
    position_.assign(n1, 0);
    list_.assign(n1, 0);
    removal_.assign(n1, 0);
    diagonal_.assign(n1, 0.0);
    z_.assign(n1, 0.0);
    x_.assign(n1, 0.0);
    kept_.assign(n1, 0.0);
    gradient_.assign(n1, 0.0);
    b0_.assign(m1, 0.0);
    b_.assign(m1, 0.0);
    residual_.assign(m1, 0.0);
    q_.assign(n1 * m1, 0.0);
    column_.assign(n1, nullptr);
    for (std::size_t c = 0; c < n1; ++c) column_[c] = &q_[c * m1];
    gram_.assign(n1 * n1, 0.0);
    atb_.assign(n1, 0.0);
    gramColumn_.assign(n1, 0.0);
    gramReady_.assign(n1, 0);
    rowFinite_.assign(m1, 0);
    bSteps_.assign(n1 * m1, 0.0);
    path_.assign(n1, -1);
    // The factors kept for the design: as many columns as fit in about
    // 1 MB, reserved once (pages are touched only as nodes are made).
    nodeCapacity_ = capacityAsked_ > 0 ? capacityAsked_ + 1
                                       : std::max<std::size_t>(64, (std::size_t(1) << 20) / (m1 * sizeof(double)));
    nodes_.clear();
    nodes_.reserve(nodeCapacity_);
    nodeColumns_.clear();
    nodeColumns_.reserve(nodeCapacity_ * m1);
    nodeIndex_.assign(nodeCapacity_, 0);
    cacheVersion_ = ~std::uint64_t(0);
    cacheOn_ = false;
    bKept_ = 0;
    bFollows_ = true;
    targets_.assign(n1 + 1, nullptr);
    rowPointers_.assign(m1, nullptr);
    rowScales_.assign(std::max(n1, m1), 0.0);
    gramRows_.assign(n1, nullptr);
    gramVersion_ = ~std::uint64_t(0);
}

void xPLSTauFitter::SetData(const FloatArray& data) {
    xTauFitter::SetData(data);
    if (primaryTerm_ && primarySubtraction_ != 0.0f)
        for (int i = 1; i <= nWindows_; ++i) B(i) += primarySubtraction_ * Primary(i);
}

int xPLSTauFitter::Fit(FloatArray& amplitudes) {
    amplitudes_ = &amplitudes;
    if (M_ != nEquations_ || n_ != nVariables_) Size();
    float* const out = amplitudes.GetData() - amplitudes.GetFirst();
    auto store = [&]() {
        for (int j = 1; j <= n_; ++j) out[j] = static_cast<float>(x_[j]);
    };
    MarkFiniteTaus();
    amplitudes.Fill(0.0f);
    // Factors are kept only for a design that served the previous record as
    // well: a design made for every record (weights that follow the data)
    // would only be copied.
    keepFactors_ = fitDesignVersion_ == GetDesignVersion();
    fitDesignVersion_ = GetDesignVersion();
    codes_[0] = SolveNonNegative();
    store();
    const float e1 = shortWays_ ? FitError() : GetError();
    kept_ = x_;
    for (int k = 1; k <= nEquations_; ++k) B(k) = -B(k);
    amplitudes.Fill(0.0f);
    // Every row of b0 is negated unless the constraint row has its value
    // (not negated): A^T b0 is then the first solve's negated.
    atbNegated_ = shortWays_ && !(constraintValue_ != 0.0f && M_ > nWindows_);
    codes_[1] = SolveNonNegative();
    atbNegated_ = false;
    store();
    const float e2 = shortWays_ ? FitError() : GetError();
    errors_[0] = e1;
    errors_[1] = e2;
    negatedKept_ = !(e2 > e1);
    if (!negatedKept_) {
        x_ = kept_;
        store();
    }
    return 0;
}

void xPLSTauFitter::MarkFiniteTaus() {
    const int m = nWindows_, taus = nTaus_;
    errorSums_.resize(static_cast<std::size_t>(m));
    if (tauFiniteVersion_ == GetWeightedVersion() && tauFinite_.size() == static_cast<std::size_t>(taus) + 1) return;
    tauFiniteVersion_ = GetWeightedVersion();
    tauFinite_.resize(static_cast<std::size_t>(taus) + 1);
    for (int j = 1; j <= taus; ++j) {
        // An infinity or NaN has every exponent bit set.
        const float* row = weightedData_ + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(m);
        std::uint32_t bad = 0;
        for (int i = 0; i < m; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &row[i], sizeof bits);
            bad |= (bits & 0x7f800000u) + 0x00800000u;   // carries into bit 31 when all set
        }
        tauFinite_[static_cast<std::size_t>(j)] = (bad & 0x80000000u) ? 0 : 1;
    }
}

float xPLSTauFitter::FitError() {
    // GetError's sums, each window's taus in tau order; a tau whose
    // amplitude is 0 and whose weighted row is finite adds only zeros to
    // sums that start at +0 and never become -0, so it is passed over.
    const int m = nWindows_;
    if (m == 0) return 0.0f;
    const float* a = amplitudes_->GetData() - amplitudes_->GetFirst();
    double* f = errorSums_.data();
    std::fill(f, f + m, 0.0);
    for (int j = 1; j <= nTaus_; ++j) {
        if (a[j] == 0.0f && tauFinite_[static_cast<std::size_t>(j)]) continue;
        const float* row = weightedData_ + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(m);
        const double aj = a[j];
        for (int i = 0; i < m; ++i) f[i] += static_cast<double>(row[i]) * aj;
    }
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) sum += std::fabs(f[i - 1] - B(i));
    return static_cast<float>(sum / m);
}

void xPLSTauFitter::MakeGramColumn(int l) {
    if (gramReady_[static_cast<std::size_t>(l)]) return;
    // Every entry sums its products in row order, as a dot product of two
    // columns does; a product of two floats is exact in double, so the
    // entry is the same whichever of the two columns it is made for.
    const int n = n_;
    double* g = gramColumn_.data();
    std::fill(gramColumn_.begin(), gramColumn_.end(), 0.0);
    // A row whose element l is 0 adds only zeros to every entry, and a sum
    // that starts at +0 is not changed by adding a zero (it never becomes
    // -0): such rows (most smoothing rows) are passed over unless they hold
    // an infinity or NaN, whose product with 0 would not be 0.
    int count = 0;
    const float* row = design_.GetData() - 1;
    const float** pointers = rowPointers_.data();
    double* scales = rowScales_.data();
    for (int i = 1; i <= M_; ++i, row += n) {
        const double a = row[l];
        if (a == 0.0 && RowFinite(i)) continue;
        pointers[count] = row;
        scales[count] = a;
        ++count;
    }
    addFloatRows_(g, pointers, scales, count, n);
    StoreGramColumn(l);
}

void xPLSTauFitter::StoreGramColumn(int l) {
    // Column and row l of the symmetric A^T A, from gramColumn_.
    const int n = n_;
    const double* g = gramColumn_.data();
    double* across = &gram_[static_cast<std::size_t>(l) * static_cast<std::size_t>(n + 1)];
    double* down = &gram_[static_cast<std::size_t>(l)];
    for (int j = 1; j <= n; ++j) across[j] = down[static_cast<std::size_t>(j) * static_cast<std::size_t>(n + 1)] = g[j];
    gramReady_[static_cast<std::size_t>(l)] = 1;
}

bool xPLSTauFitter::RowFinite(int i) {
    signed char& known = rowFinite_[static_cast<std::size_t>(i)];
    if (known == 0) {
        // An infinity or NaN has every exponent bit set.
        const float* row = &design_.GetData()[(i - 1) * nVariables_];
        unsigned bad = 0;
        for (int j = 0; j < n_; ++j) {
            std::uint32_t bits;
            std::memcpy(&bits, &row[j], sizeof bits);
            bad |= (bits & 0x7f800000u) == 0x7f800000u;
        }
        known = bad ? -1 : 1;
    }
    return known > 0;
}

void xPLSTauFitter::ApplyTransformation(int pos, int var, int column) {
    const double beta = -diagonal_[var] * Q(pos, var);
    if (beta == 0.0) return;
    const int count = M_ - pos + 1;
    const double s = dotInOrder_(&Q(pos, column), &Q(pos, var), count);
    subScaled_(&Q(pos, column), &Q(pos, var), s / beta, count);
}

void xPLSTauFitter::ApplyTransformationToB(int pos, int var) {
    const double beta = -diagonal_[var] * Q(pos, var);
    if (beta == 0.0) return;
    const int count = M_ - pos + 1;
    const double s = dotInOrder_(&b_[static_cast<std::size_t>(pos)], &Q(pos, var), count);
    subScaled_(&b_[static_cast<std::size_t>(pos)], &Q(pos, var), s / beta, count);
}

void xPLSTauFitter::ApplyTransformationToMany(int pos, int var, int firstList, int lastList, bool withB) {
    const double beta = -diagonal_[var] * Q(pos, var);
    if (beta == 0.0) return;
    // The targets: the columns of the active variables list_[firstList..
    // lastList], then b. Each takes its own sum in the order one target
    // alone takes it; up to four sums are in flight at once.
    double** targets = targets_.data();
    int n = 0;
    for (int p = firstList; p <= lastList; ++p) targets[n++] = &Q(0, list_[p]);
    if (withB) targets[n++] = b_.data();
    const double* v = &Q(0, var);
    const int M = M_;
    int t = 0;
    for (; t + 4 <= n; t += 4) {
        double* t0 = targets[t];
        double* t1 = targets[t + 1];
        double* t2 = targets[t + 2];
        double* t3 = targets[t + 3];
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int k = pos; k <= M; ++k) {
            s0 += t0[k] * v[k];
            s1 += t1[k] * v[k];
            s2 += t2[k] * v[k];
            s3 += t3[k] * v[k];
        }
        const double u0 = s0 / beta, u1 = s1 / beta, u2 = s2 / beta, u3 = s3 / beta;
        for (int k = pos; k <= M; ++k) {
            t0[k] -= u0 * v[k];
            t1[k] -= u1 * v[k];
            t2[k] -= u2 * v[k];
            t3[k] -= u3 * v[k];
        }
    }
    for (; t + 2 <= n; t += 2) {
        double* t0 = targets[t];
        double* t1 = targets[t + 1];
        double s0 = 0.0, s1 = 0.0;
        for (int k = pos; k <= M; ++k) {
            s0 += t0[k] * v[k];
            s1 += t1[k] * v[k];
        }
        const double u0 = s0 / beta, u1 = s1 / beta;
        for (int k = pos; k <= M; ++k) {
            t0[k] -= u0 * v[k];
            t1[k] -= u1 * v[k];
        }
    }
    for (; t < n; ++t) {
        double* t0 = targets[t];
        double s0 = 0.0;
        for (int k = pos; k <= M; ++k) s0 += t0[k] * v[k];
        const double u0 = s0 / beta;
        for (int k = pos; k <= M; ++k) t0[k] -= u0 * v[k];
    }
}

// Builds the transformation of the column of var at position pos; false
// when the column has (almost) nothing left below the diagonal.
bool xPLSTauFitter::Triangularise(int pos, int var) {
    return Triangularise(pos, var, dotInOrder_(&Q(pos, var), &Q(pos, var), M_ - pos + 1));
}

bool xPLSTauFitter::Triangularise(int pos, int var, double h) {
    h = std::sqrt(h);
    if (Q(pos, var) < 0.0) h = -h;
    diagonal_[var] = -h;
    const double v = h + Q(pos, var);
    if (std::fabs(v) < tolerance_) return false;
    Q(pos, var) = v;
    return true;
}

void xPLSTauFitter::BackSubstitute() {
    const int c = activeCount_;
    for (int k = c; k >= 1; --k) {
        const int g = list_[k];
        double s = b_[k];
        for (int i = k + 1; i <= c; ++i) s -= Q(k, list_[i]) * z_[list_[i]];
        z_[g] = s / diagonal_[g];
    }
}

int xPLSTauFitter::FindNode(int parent, int var) {
    if (!cacheOn_ || parent < 0) return -1;
    Node* nodes = nodes_.data();
    Node& up = nodes[parent];
    if (var < 64 && !(up.children & (std::uint64_t(1) << var))) return -1;
    for (int k = up.child, before = -1; k >= 0; before = k, k = nodes[k].sibling) {
        if (nodes[k].var != var) continue;
        nodes[k].taken = 1;
        if (before >= 0) {
            // To the front: the paths most records take are found first.
            nodes[before].sibling = nodes[k].sibling;
            nodes[k].sibling = up.child;
            up.child = k;
        }
        return k;
    }
    return -1;
}

int xPLSTauFitter::KeepNode(int parent, int var, bool failed) {
    if (!cacheOn_ || parent < 0) return -1;
    if (nodes_.size() >= nodeCapacity_) {
        ++turnedAway_;
        return -1;
    }
    const int k = static_cast<int>(nodes_.size());
    Node& up = nodes_[static_cast<std::size_t>(parent)];
    nodes_.push_back(Node{var, -1, up.child, static_cast<std::uint8_t>(failed ? 1 : 0), 0, diagonal_[var], 0});
    Node& kept = nodes_[static_cast<std::size_t>(parent)];
    kept.child = k;
    if (var < 64) kept.children |= std::uint64_t(1) << var;
    const double* q = &Q(0, var);
    nodeColumns_.insert(nodeColumns_.end(), q, q + (M_ + 1));
    return k;
}

void xPLSTauFitter::ReviewNodes() {
    // The nodes taken since the last review stay where their parent stays
    // (below a dropped node they are out of reach): each moves to the front
    // of the storage, in the order made, so a parent stays before its
    // children and no node is written before it is read.
    const std::size_t count = nodes_.size(), m1 = static_cast<std::size_t>(M_) + 1;
    Node* nodes = nodes_.data();
    int* index = nodeIndex_.data();
    for (std::size_t k = 0; k < count; ++k)
        for (int c = nodes[k].child; c >= 0; c = nodes[c].sibling) index[c] = static_cast<int>(k);
    index[0] = 0;
    int kept = 1;
    for (std::size_t k = 1; k < count; ++k) {
        const int up = index[index[k]];   // the parent's new index, -1 dropped
        index[k] = up >= 0 && nodes[k].taken ? kept++ : -1;
    }
    // Each list keeps its order without the dropped nodes.
    for (std::size_t k = 0; k < count; ++k) {
        if (index[k] < 0) continue;
        Node& node = nodes[k];
        node.children = 0;
        int* link = &node.child;
        for (int c = *link; c >= 0; c = nodes[c].sibling) {
            if (index[c] < 0) continue;
            *link = c;
            link = &nodes[c].sibling;
            if (nodes[c].var < 64) node.children |= std::uint64_t(1) << nodes[c].var;
        }
        *link = -1;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const int to = index[k];
        if (to < 0) continue;
        Node node = nodes[k];
        node.child = node.child >= 0 ? index[node.child] : -1;
        node.sibling = node.sibling >= 0 ? index[node.sibling] : -1;
        node.taken = 0;
        nodes[to] = node;
        if (static_cast<std::size_t>(to) != k)
            std::copy(&nodeColumns_[k * m1], &nodeColumns_[k * m1] + m1, &nodeColumns_[static_cast<std::size_t>(to) * m1]);
    }
    nodes_.resize(static_cast<std::size_t>(kept));
    nodeColumns_.resize(static_cast<std::size_t>(kept) * m1);
    turnedAway_ = 0;
}

void xPLSTauFitter::TakeNode(int node, int var) {
    // Read in place: a kept column is not written (a column that is made
    // again is made in its own storage), and nodes are only cleared or
    // moved at the start of a solve, when no column is active.
    const std::size_t m1 = static_cast<std::size_t>(M_) + 1;
    column_[static_cast<std::size_t>(var)] = &nodeColumns_[static_cast<std::size_t>(node) * m1];
    diagonal_[var] = nodes_[static_cast<std::size_t>(node)].diagonal;
}

void xPLSTauFitter::KeepB(int pos) {
    const std::size_t m1 = static_cast<std::size_t>(M_) + 1;
    std::copy(b_.begin(), b_.begin() + static_cast<std::ptrdiff_t>(m1), &bSteps_[static_cast<std::size_t>(pos) * m1]);
}

bool xPLSTauFitter::AddToActiveSet(int d) {
    if (d < 1 || d > n_ || activeCount_ >= M_) return false;
    const int c = ++activeCount_;
    list_[c] = d;
    position_[d] = c;
    // The factors depend only on the design and on the variables that
    // entered before, in their order: a column already made after the same
    // variables is taken as it was made.
    const int parent = path_[static_cast<std::size_t>(c - 1)];
    int node = FindNode(parent, d);
    bool entered;
    if (node >= 0) {
        entered = nodes_[static_cast<std::size_t>(node)].failed == 0;
        if (entered) TakeNode(node, d);
    } else {
        OwnColumn(d);
        for (int k = 1; k <= M_; ++k) Q(k, d) = A(k, d);
        int j = 1;
        bool triangularised = false;
        // The first sum over all rows (of the step of position 1, or of
        // the column's own norm when it enters first) carries the Gram
        // column d needs once it is active. Not where smoothing rows are
        // many: the plain Gram loop passes over most of them, and the
        // carried work per row would outlast the sum's wait.
        if (shortWays_ && !gramReady_[static_cast<std::size_t>(d)] && n_ >= 4 && c < M_ &&
            (n_ < 20 || (smoothing_ == 0.0f && n_ <= 35))) {
            double* g = gramColumn_.data();
            if (c > 1) {
                const int var = list_[1];
                const double beta = -diagonal_[var] * Q(1, var);
                const double s = stepAndGram_(&Q(0, d), &Q(0, var), M_, design_.GetData(), n_, d, g);
                if (beta != 0.0) {
                    const double tau = s / beta;
                    for (int k = 1; k <= M_; ++k) Q(k, d) -= tau * Q(k, var);
                }
                j = 2;
            } else {
                const double h = stepAndGram_(&Q(0, d), &Q(0, d), M_, design_.GetData(), n_, d, g);
                entered = Triangularise(c, d, h);
                triangularised = true;
            }
            StoreGramColumn(d);
        }
        for (; j < c; ++j) ApplyTransformation(j, list_[j], d);
        if (!triangularised) entered = c == M_ || Triangularise(c, d);
        if (c == M_) diagonal_[d] = Q(c, d);
        node = KeepNode(parent, d, !entered);
    }
    if (!entered) {
        // The column lies in the span of the active ones: it does not
        // enter.
        list_[c] = 0;
        position_[d] = 0;
        --activeCount_;
        return false;
    }
    path_[static_cast<std::size_t>(c)] = node;
    if (c < M_) ApplyTransformationToB(c, d);
    if (bFollows_) {
        KeepB(c);
        bKept_ = c;
    }
    BackSubstitute();
    return true;
}

bool xPLSTauFitter::RemoveFromActiveSet(int d) {
    if (d < 1 || d > n_ || position_[d] == 0) return false;
    const int i = position_[d];
    const int count = activeCount_;
    for (int p = i; p < count; ++p) {
        list_[p] = list_[p + 1];
        position_[list_[p]] = p;
    }
    position_[d] = 0;
    list_[count] = 0;
    activeCount_ = count - 1;
    const int c = activeCount_;
    // The positions before i keep their factors, and b its value after
    // them; the later columns are taken from the kept factors as far as
    // they are kept, the rest made again from A.
    const std::size_t m1 = static_cast<std::size_t>(M_) + 1;
    const int from = std::min(bKept_, i - 1);
    const double* kept = &bSteps_[static_cast<std::size_t>(from) * m1];
    std::copy(kept, kept + m1, b_.begin());
    for (int j = from + 1; j < i; ++j) {
        ApplyTransformationToB(j, list_[j]);
        KeepB(j);
    }
    bKept_ = i - 1;
    int p = i;
    for (; p <= c; ++p) {
        const int node = FindNode(path_[static_cast<std::size_t>(p - 1)], list_[p]);
        if (node < 0 || nodes_[static_cast<std::size_t>(node)].failed) break;
        TakeNode(node, list_[p]);
        path_[static_cast<std::size_t>(p)] = node;
        ApplyTransformationToB(p, list_[p]);
        KeepB(p);
        bKept_ = p;
    }
    bool ok = true;
    if (p <= c) {
        for (int q = p; q <= c; ++q) {
            OwnColumn(list_[q]);
            for (int k = 1; k <= M_; ++k) Q(k, list_[q]) = A(k, list_[q]);
        }
        for (int j = 1; j < p; ++j) ApplyTransformationToMany(j, list_[j], p, c, false);
        for (int k = p; k <= c; ++k) {
            const int e = list_[k];
            if (!Triangularise(k, e)) {
                // The later factors are left unmade, and b has only the
                // transformations before k: nothing kept from here on
                // describes this state.
                KeepNode(path_[static_cast<std::size_t>(k - 1)], e, true);
                cacheOn_ = false;
                bFollows_ = false;
                ok = false;
                break;
            }
            path_[static_cast<std::size_t>(k)] = KeepNode(path_[static_cast<std::size_t>(k - 1)], e, false);
            ApplyTransformationToMany(k, e, k + 1, c, true);
            KeepB(k);
            bKept_ = k;
        }
    }
    if (ok) bFollows_ = true;
    z_[d] = 0.0;
    BackSubstitute();
    return ok;
}

void xPLSTauFitter::MakeAtb() {
    // A^T b0 row by row of A (contiguous): each sum still takes its rows
    // in order, and the variables' sums no longer wait on one another.
    const int n = n_;
    std::fill(atb_.begin(), atb_.end(), 0.0);
    int rows = 0;
    const float* row = design_.GetData() - 1;
    const float** pointers = rowPointers_.data();
    double* scales = rowScales_.data();
    for (int i = 1; i <= M_; ++i, row += n) {
        const double bi = b0_[i];
        if (bi == 0.0 && RowFinite(i)) continue;   // zeros only (smoothing rows)
        pointers[rows] = row;
        scales[rows] = bi;
        ++rows;
    }
    addFloatRows_(atb_.data(), pointers, scales, rows, n);
}

int xPLSTauFitter::SolveNonNegative() {
    const int n = n_, M = M_, m = nWindows_;
    const double tol = tolerance_;
    activeCount_ = 0;
    std::fill(position_.begin(), position_.end(), 0);
    std::fill(list_.begin(), list_.end(), 0);
    std::fill(removal_.begin(), removal_.end(), 0);
    std::fill(diagonal_.begin(), diagonal_.end(), 0.0);
    std::fill(z_.begin(), z_.end(), 0.0);
    std::fill(x_.begin(), x_.end(), 0.0);
    for (int k = 1; k <= M; ++k) b0_[k] = b_[k] = 0.0;
    for (int k = 1; k <= m && k <= M; ++k) b0_[k] = b_[k] = B(k);
    if (constraintValue_ != 0.0f && M > m) b0_[m + 1] = b_[m + 1] = static_cast<double>(constraintValue_) * imageRatio_;
    KeepB(0);
    bKept_ = 0;
    bFollows_ = true;
    // Made again for a new design; reviewed when full and it has turned
    // away as many columns as it holds (the records' paths have moved on).
    if (cacheVersion_ != GetDesignVersion() || cacheTolerance_ != tolerance_) {
        nodes_.clear();
        nodeColumns_.clear();
        nodes_.push_back(Node{0, -1, -1, 0, 0, 0.0, 0});   // the root: no variable yet
        nodeColumns_.resize(static_cast<std::size_t>(M) + 1, 0.0);
        cacheVersion_ = GetDesignVersion();
        cacheTolerance_ = tolerance_;
        turnedAway_ = 0;
    } else if (turnedAway_ >= nodeCapacity_ - 1) {
        ReviewNodes();
    }
    cacheOn_ = keepFactors_;
    path_[0] = 0;

    if (gramVersion_ != GetDesignVersion()) {
        // Columns of A^T A are made when their variable first enters.
        std::fill(gramReady_.begin(), gramReady_.end(), 0);
        gramVersion_ = GetDesignVersion();
        std::fill(rowFinite_.begin(), rowFinite_.end(), 0);
    }
    // A^T b0 of the negated data: each product and each rounded sum is the
    // negated one, but a sum of zeros is +0 where the negation is -0. The
    // gradient it starts is only compared (g > best, best from 0), where
    // +0 and -0 and NaNs of either sign answer the same.
    if (atbNegated_)
        for (int j = 1; j <= n; ++j) atb_[j] = -atb_[j];
    else
        MakeAtb();

    for (int outer = 0; outer < 3 * n; ++outer) {
        // The gradient A^T (b0 - A x) over the inactive variables; x is 0
        // outside the active set.
        int t = 0;
        double best = 0.0;
        for (int p = 1; p <= activeCount_; ++p)
            if (!gramReady_[static_cast<std::size_t>(list_[p])]) MakeGramColumn(list_[p]);
        // Every variable's gradient subtracts the active variables' terms
        // in their order; taken active variable by active variable along
        // its row of A^T A (symmetric, and whole once its column is made),
        // the variables' sums run side by side.
        for (int p = 1; p <= activeCount_; ++p) {
            const int l = list_[p];
            gramRows_[static_cast<std::size_t>(p - 1)] = &gram_[l * (n + 1)];
            rowScales_[static_cast<std::size_t>(p - 1)] = x_[l];
        }
        subDoubleRows_(gradient_.data(), atb_.data(), gramRows_.data(), rowScales_.data(), activeCount_, n);
        for (int j = 1; j <= n; ++j) {
            if (position_[j] != 0) continue;
            const double g = gradient_[j];
            if (g > best) {
                best = g;
                t = j;
            }
        }
        if (t == 0) return 0;
        if (!AddToActiveSet(t)) {
            if (reportErrors_) {
                kst::ReportError("Error in add");
                return 1;
            }
            // The chosen column cannot enter; nothing more can improve.
            continue;
        }
        double q = 0.0;
        for (int p = 1; p <= activeCount_; ++p)
            if (z_[list_[p]] < q) q = z_[list_[p]];
        if (q < -tol) {
            for (int inner = 0; inner < n; ++inner) {
                double alpha = 1e30;
                for (int p = 1; p <= activeCount_; ++p) {
                    const int l = list_[p];
                    if (z_[l] > 0.0) continue;
                    const double den = x_[l] - z_[l];
                    const double w = den > 0.0 ? x_[l] / den : 0.0;
                    if (w < alpha) alpha = w;
                }
                if (alpha > 1.0) alpha = 1.0;
                for (int p = 1; p <= activeCount_; ++p) {
                    const int l = list_[p];
                    x_[l] += alpha * (z_[l] - x_[l]);
                }
                // The variables to remove, in index order. The short way
                // looks only at the active variables (a few, where the
                // plain way tests every variable) and puts the few it
                // finds in index order.
                int nr = 0;
                if (shortWays_) {
                    for (int p = 1; p <= activeCount_; ++p) {
                        const int l = list_[p];
                        if (x_[l] <= tol) removal_[++nr] = l;
                    }
                    for (int k = 2; k <= nr; ++k)
                        for (int q = k; q > 1 && removal_[q - 1] > removal_[q]; --q) std::swap(removal_[q - 1], removal_[q]);
                } else {
                    for (int l = 1; l <= n; ++l)
                        if (position_[l] != 0 && x_[l] <= tol) removal_[++nr] = l;
                }
                for (int k = 1; k <= nr; ++k) {
                    x_[removal_[k]] = 0.0;
                    if (!RemoveFromActiveSet(removal_[k]) && reportErrors_) {
                        kst::ReportError("Sub error");
                        return 2;
                    }
                }
                int worst = 0;
                q = 0.0;
                for (int p = 1; p <= activeCount_; ++p) {
                    const int l = list_[p];
                    if (z_[l] <= q) {
                        q = z_[l];
                        worst = l;
                    }
                }
                if (!(worst != 0 && q <= -tol)) break;
            }
        }
        // x is 0 outside the active set already (a variable leaves with
        // its x set to 0).
        for (int p = 1; p <= activeCount_; ++p) x_[list_[p]] = z_[list_[p]];
    }
    return 3;
}
