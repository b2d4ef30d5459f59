// The tau fitters on decays built from an exponential basis (two or three
// basis rows per record, 1-3 % noise, one record in ten of negative
// polarity), each beside a baseline on the same records:
//   PLS          beside a Lawson-Hanson NNLS with an updated QR on Eigen;
//   L1 (code 2)  beside the same NNLS, for scale;
//   SVD          (fixed design) beside a solve per record with Eigen's
//                BDCSVD of the design, decomposed once as the fitter does.
// Arguments: windows, taus, smoothing x 10, weighting (0 off, 2 noise
// dependent: weights and design rebuilt per record).
//
// BM_PLS cycles 64 records, so after the first pass every factor the PLS
// fitter keeps for a fixed design is at hand; BM_PLSDistinct runs the same
// shapes on 4,000 distinct records, more than its kept factors hold, so its
// figure is that of records that do not repeat.
#include "BesideBaseline.h"
#include "FitRecords.h"

#include "deconvolution/engine/xComponentMatrices.h"
#include "deconvolution/engine/xL1TauFitter.h"
#include "deconvolution/engine/xPLSTauFitter.h"
#include "deconvolution/engine/xSVDTauFitter.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using kst::bench::Driver;
using kst::bench::Records;

// The design in double, into a (its storage reused when the size is kept),
// read from the fitter's row-major floats.
void Design(const xTauFitter& f, Eigen::MatrixXd& a) {
    const int m = f.GetEquationCount(), n = f.GetVariableCount();
    a.resize(m, n);
    const float* d = f.GetDesignMatrix().GetData();
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < m; ++r) a(r, c) = d[r * n + c];
}
Eigen::MatrixXd Design(const xTauFitter& f) {
    Eigen::MatrixXd a;
    Design(f, a);
    return a;
}

// Lawson-Hanson NNLS as it is usually implemented: the passive columns are
// kept in upper-triangular form, a column entering by one Householder
// reflection of the rows below the triangle, a column leaving by Givens
// rotations that restore the triangle, so no step refactors anything. The
// reflections and rotations are applied to the right-hand side and to the
// active columns as they happen, so the dual of an active column is a dot
// product of the rows below the triangle.
class LawsonHanson {
public:
    const Eigen::VectorXd& Solve(const Eigen::MatrixXd& A, const Eigen::VectorXd& rhs) {
        const int m = static_cast<int>(A.rows()), n = static_cast<int>(A.cols());
        a_ = A;
        b_ = rhs;
        x_.setZero(n);
        z_.resize(n);
        w_.resize(n);
        v_.resize(m);
        index_.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) index_[static_cast<std::size_t>(j)] = j;
        int np = 0;   // passive columns: index_[0 .. np-1]
        for (int iter = 0; iter < 3 * n && np < n && np < m; ++iter) {
            for (int k = np; k < n; ++k) {
                const int j = index_[static_cast<std::size_t>(k)];
                w_(j) = a_.col(j).tail(m - np).dot(b_.tail(m - np));
            }
            int enter = -1;
            while (true) {
                double best = 0.0;
                enter = -1;
                for (int k = np; k < n; ++k)
                    if (w_(index_[static_cast<std::size_t>(k)]) > best) best = w_(index_[static_cast<std::size_t>(k)]), enter = k;
                if (enter < 0) break;
                const int t = index_[static_cast<std::size_t>(enter)];
                if (Reflect(t, np, m) && Accept(t, np, m)) break;
                w_(t) = 0.0;
            }
            if (enter < 0) break;
            const int t = index_[static_cast<std::size_t>(enter)];
            for (int k = np; k < n; ++k)
                if (index_[static_cast<std::size_t>(k)] != t) Apply(a_.col(index_[static_cast<std::size_t>(k)]), np, m);
            Apply(b_, np, m);
            a_(np, t) = alpha_;
            a_.col(t).tail(m - np - 1).setZero();
            std::swap(index_[static_cast<std::size_t>(enter)], index_[static_cast<std::size_t>(np)]);
            ++np;
            while (true) {
                for (int k = np - 1; k >= 0; --k) {
                    double s = b_(k);
                    for (int i = k + 1; i < np; ++i) s -= a_(k, index_[static_cast<std::size_t>(i)]) * z_(i);
                    z_(k) = s / a_(k, index_[static_cast<std::size_t>(k)]);
                }
                double step = 2.0;
                for (int k = 0; k < np; ++k)
                    if (z_(k) <= 0.0) {
                        const int j = index_[static_cast<std::size_t>(k)];
                        step = std::min(step, x_(j) / (x_(j) - z_(k)));
                    }
                if (step > 1.0) {
                    for (int k = 0; k < np; ++k) x_(index_[static_cast<std::size_t>(k)]) = z_(k);
                    break;
                }
                for (int k = 0; k < np; ++k) {
                    const int j = index_[static_cast<std::size_t>(k)];
                    x_(j) += step * (z_(k) - x_(j));
                }
                for (int k = np - 1; k >= 0; --k)
                    if (x_(index_[static_cast<std::size_t>(k)]) <= 1e-12) np = Leave(k, np, n);
            }
        }
        return x_;
    }

private:
    // The reflection that zeroes column t below row p (in v_ and alpha_);
    // false when the column is (nearly) dependent on the passive ones.
    bool Reflect(int t, int p, int m) {
        const double above = a_.col(t).head(p).norm();
        const double s = a_.col(t).tail(m - p).norm();
        if (!(s > 1e-12 * std::max(above, 1e-300))) return false;
        alpha_ = a_(p, t) > 0 ? -s : s;
        v_.tail(m - p) = a_.col(t).tail(m - p);
        v_(p) -= alpha_;
        beta_ = v_.tail(m - p).squaredNorm();
        return beta_ > 0.0;
    }
    template <class Vec> void Apply(Vec&& y, int p, int m) {
        const double f = 2.0 * v_.tail(m - p).dot(y.tail(m - p)) / beta_;
        y.tail(m - p) -= f * v_.tail(m - p);
    }
    // The entering column's own coefficient would be positive.
    bool Accept(int, int p, int m) {
        const double f = 2.0 * v_.tail(m - p).dot(b_.tail(m - p)) / beta_;
        return (b_(p) - f * v_(p)) / alpha_ > 0.0;
    }
    // Passive column at position k leaves; Givens rotations restore the
    // triangle of the columns after it.
    int Leave(int k, int np, int n) {
        const int j = index_[static_cast<std::size_t>(k)];
        x_(j) = 0.0;
        for (int i = k + 1; i < np; ++i) {
            const int c = index_[static_cast<std::size_t>(i)];
            const double p = a_(i - 1, c), q = a_(i, c), r = std::hypot(p, q);
            if (r == 0.0) continue;
            const double cs = p / r, sn = q / r;
            for (int col = 0; col < n; ++col) {
                const double u = a_(i - 1, col), v = a_(i, col);
                a_(i - 1, col) = cs * u + sn * v;
                a_(i, col) = -sn * u + cs * v;
            }
            const double u = b_(i - 1), v = b_(i);
            b_(i - 1) = cs * u + sn * v;
            b_(i) = -sn * u + cs * v;
            a_(i, c) = 0.0;
        }
        for (int i = k; i < np - 1; ++i) index_[static_cast<std::size_t>(i)] = index_[static_cast<std::size_t>(i + 1)];
        index_[static_cast<std::size_t>(np - 1)] = j;
        return np - 1;
    }

    Eigen::MatrixXd a_;
    Eigen::VectorXd b_, x_, z_, w_, v_;
    std::vector<int> index_;
    double alpha_ = 0.0, beta_ = 0.0;
};

// The baseline: NNLS of the same system and its negation (as the PLS fitter
// fits both); the design is weighted and copied per record only when the
// weights change with the record, as the fitter rebuilds it.
template <class Fitter> struct NnlsBaseline {
    explicit NnlsBaseline(Driver<Fitter>& driver) : d(driver) {}
    Driver<Fitter>& d;
    std::size_t next = 0;
    Eigen::MatrixXd A;
    Eigen::VectorXd b, negated;
    LawsonHanson nnls;
    void operator()() {
        const FloatArray& data = d.recs.data[next++ % d.recs.data.size()];
        if (d.dataDependent || A.size() == 0) {
            if (d.dataDependent) {
                d.weighting.MakeRecordWeights(data, 1.0f, 1.0f, d.weights);
                d.fitter.SetWeights(d.weights);
                d.fitter.WeightBasis(d.recs.basis);
                d.fitter.BuildDesignMatrix();
            }
            Design(d.fitter, A);
        }
        d.fitter.SetData(data);
        const int m = d.fitter.GetEquationCount();
        b.resize(m);
        negated.resize(m);
        const float* rhs = d.fitter.GetRightHandSide().GetData();
        for (int r = 0; r < m; ++r) b(r) = rhs[r];
        negated = -b;
        benchmark::DoNotOptimize(nnls.Solve(A, b).data());
        benchmark::DoNotOptimize(nnls.Solve(A, negated).data());
    }
};

void BM_PLS(benchmark::State& state) {
    Driver<xPLSTauFitter> d(int(state.range(0)), int(state.range(1)), state.range(2) / 10.0f, int(state.range(3)));
    NnlsBaseline<xPLSTauFitter> base(d);
    const auto n = kst::bench::BesideBaseline(state, [&] { d.Fit(); }, [&] { base(); });
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

// 4,000 records by the same recipe, none repeated: the kept factors fill
// long before a record comes round again, and then hold only the columns
// that many records share.
void DistinctRecords(Records& recs, int windows, int taus) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> pick(1, taus), rows(2, 3);
    std::uniform_real_distribution<double> amp(0.2, 1.0), noise(0.01, 0.03);
    std::normal_distribution<double> nd;
    std::vector<double> a(static_cast<std::size_t>(taus) + 1);
    recs.data.clear();
    for (int r = 0; r < 4000; ++r) {
        std::fill(a.begin(), a.end(), 0.0);
        for (int k = rows(gen); k > 0; --k) a[static_cast<std::size_t>(pick(gen))] += amp(gen);
        const double sign = r % 10 == 3 ? -1.0 : 1.0, level = noise(gen);
        FloatArray d(1, windows);
        double mx = 0;
        for (int i = 1; i <= windows; ++i) {
            double s = 0;
            for (int j = 1; j <= taus; ++j) s += a[static_cast<std::size_t>(j)] * recs.basis(j, i);
            d(i) = static_cast<float>(sign * s * (1.0 + level * nd(gen)));
            mx = std::max(mx, std::fabs(double(d(i))));
        }
        d /= static_cast<float>(mx);
        recs.data.push_back(d);
    }
}

void BM_PLSDistinct(benchmark::State& state) {
    Driver<xPLSTauFitter> d(int(state.range(0)), int(state.range(1)), state.range(2) / 10.0f, int(state.range(3)));
    DistinctRecords(d.recs, int(state.range(0)), int(state.range(1)));
    NnlsBaseline<xPLSTauFitter> base(d);
    const auto n = kst::bench::BesideBaseline(state, [&] { d.Fit(); }, [&] { base(); });
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_L1(benchmark::State& state) {
    Driver<xL1TauFitter> d(int(state.range(0)), int(state.range(1)), 0.0f, int(state.range(3)));
    Driver<xPLSTauFitter> ref(int(state.range(0)), int(state.range(1)), 0.0f, 0);
    NnlsBaseline<xPLSTauFitter> base(ref);
    const auto n = kst::bench::BesideBaseline(state, [&] { d.Fit(); }, [&] { base(); });
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_SVD(benchmark::State& state) {
    Driver<xSVDTauFitter> d(int(state.range(0)), int(state.range(1)), state.range(2) / 10.0f, int(state.range(3)));
    // Decomposed once for the basis, as the fitter decomposes it.
    const Eigen::BDCSVD<Eigen::MatrixXd> svd(Design(d.fitter), Eigen::ComputeThinU | Eigen::ComputeThinV);
    std::size_t next = 0;
    Eigen::VectorXd b(d.fitter.GetEquationCount());
    const auto n = kst::bench::BesideBaseline(
        state, [&] { d.Fit(); },
        [&] {
            const FloatArray& data = d.recs.data[next++ % d.recs.data.size()];
            d.fitter.SetData(data);
            for (int r = 1; r <= d.fitter.GetEquationCount(); ++r) b(r - 1) = d.fitter.GetRightHandSide()(r);
            const Eigen::VectorXd x = svd.solve(b);
            benchmark::DoNotOptimize(x.data());
        });
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void Shapes(benchmark::internal::Benchmark* b) {
    for (int windows : {20, 30})
        for (int taus : {12, 16, 32})
            for (int smoothing : {0, 2})
                for (int mode : {0, 2}) b->Args({windows, taus, smoothing, mode});
}

} // namespace

BENCHMARK(BM_PLS)->Apply(Shapes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PLSDistinct)->Apply(Shapes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_L1)->Args({30, 16, 0, 0})->Args({20, 12, 0, 0})->Args({30, 16, 0, 2})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SVD)->Args({20, 12, 0, 0})->Args({30, 16, 2, 0})->Args({30, 32, 2, 0})->UseManualTime()->Unit(benchmark::kMicrosecond);
