// The tau fitters on decays built from an exponential basis (two or three
// basis rows per record, 1-3 % noise, one record in ten of negative
// polarity), each beside a baseline on the same records:
//   PLS          beside a textbook Lawson-Hanson NNLS on Eigen;
//   L1 (code 2)  beside the same NNLS, for scale;
//   SVD          (fixed design) beside Eigen's BDCSVD solve per record.
// Arguments: windows, taus, smoothing x 10, weighting (0 off, 2 noise
// dependent: weights and design rebuilt per record).
#include "BesideBaseline.h"
#include "FitRecords.h"

#include "deconvolution/engine/xComponentMatrices.h"
#include "deconvolution/engine/xL1TauFitter.h"
#include "deconvolution/engine/xPLSTauFitter.h"
#include "deconvolution/engine/xSVDTauFitter.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using kst::bench::Driver;
using kst::bench::Records;

Eigen::MatrixXd Design(const xTauFitter& f) {
    Eigen::MatrixXd a(f.GetEquationCount(), f.GetVariableCount());
    for (int r = 1; r <= f.GetEquationCount(); ++r)
        for (int c = 1; c <= f.GetVariableCount(); ++c) a(r - 1, c - 1) = f.GetDesignMatrix()(r, c);
    return a;
}

// Textbook Lawson-Hanson: every passive subproblem solved afresh.
Eigen::VectorXd LawsonHanson(const Eigen::MatrixXd& A, const Eigen::VectorXd& b) {
    const int n = static_cast<int>(A.cols());
    Eigen::VectorXd x = Eigen::VectorXd::Zero(n);
    std::vector<bool> passive(n, false);
    for (int iter = 0; iter < 3 * n; ++iter) {
        Eigen::VectorXd w = A.transpose() * (b - A * x);
        int t = -1;
        double best = 1e-10;
        for (int j = 0; j < n; ++j)
            if (!passive[j] && w(j) > best) best = w(j), t = j;
        if (t < 0) break;
        passive[t] = true;
        for (int inner = 0; inner < n; ++inner) {
            std::vector<int> idx;
            for (int j = 0; j < n; ++j)
                if (passive[j]) idx.push_back(j);
            Eigen::MatrixXd Ap(A.rows(), idx.size());
            for (std::size_t k = 0; k < idx.size(); ++k) Ap.col(k) = A.col(idx[k]);
            Eigen::VectorXd zp = Ap.colPivHouseholderQr().solve(b);
            double alpha = 1.0;
            bool ok = true;
            for (std::size_t k = 0; k < idx.size(); ++k)
                if (zp(k) <= 0) ok = false, alpha = std::min(alpha, x(idx[k]) / (x(idx[k]) - zp(k)));
            if (ok) {
                for (std::size_t k = 0; k < idx.size(); ++k) x(idx[k]) = zp(k);
                break;
            }
            for (std::size_t k = 0; k < idx.size(); ++k) x(idx[k]) += alpha * (zp(k) - x(idx[k]));
            for (int j : idx)
                if (x(j) <= 1e-12) passive[j] = false, x(j) = 0;
        }
    }
    return x;
}

// The baseline: NNLS of the same system and its negation (as the PLS fitter
// fits both), design built per record when the weights change.
template <class Fitter> void NnlsBaseline(Driver<Fitter>& d, std::size_t& next) {
    const FloatArray& data = d.recs.data[next++ % d.recs.data.size()];
    d.fitter.SetData(data);
    const Eigen::MatrixXd A = Design(d.fitter);
    Eigen::VectorXd b(d.fitter.GetEquationCount());
    for (int r = 1; r <= d.fitter.GetEquationCount(); ++r) b(r - 1) = d.fitter.GetRightHandSide()(r);
    Eigen::VectorXd x1 = LawsonHanson(A, b), x2 = LawsonHanson(A, -b);
    benchmark::DoNotOptimize(x1.data());
    benchmark::DoNotOptimize(x2.data());
}

void BM_PLS(benchmark::State& state) {
    Driver<xPLSTauFitter> d(int(state.range(0)), int(state.range(1)), state.range(2) / 10.0f, int(state.range(3)));
    std::size_t next = 0;
    const auto n = kst::bench::BesideBaseline(state, [&] { d.Fit(); }, [&] { NnlsBaseline(d, next); });
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_L1(benchmark::State& state) {
    Driver<xL1TauFitter> d(int(state.range(0)), int(state.range(1)), 0.0f, int(state.range(3)));
    Driver<xPLSTauFitter> ref(int(state.range(0)), int(state.range(1)), 0.0f, 0);
    std::size_t next = 0;
    const auto n = kst::bench::BesideBaseline(state, [&] { d.Fit(); }, [&] { NnlsBaseline(ref, next); });
    state.counters["records_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

void BM_SVD(benchmark::State& state) {
    Driver<xSVDTauFitter> d(int(state.range(0)), int(state.range(1)), state.range(2) / 10.0f, int(state.range(3)));
    const Eigen::MatrixXd A = Design(d.fitter);
    std::size_t next = 0;
    Eigen::VectorXd b(d.fitter.GetEquationCount());
    const auto n = kst::bench::BesideBaseline(
        state, [&] { d.Fit(); },
        [&] {
            const FloatArray& data = d.recs.data[next++ % d.recs.data.size()];
            d.fitter.SetData(data);
            for (int r = 1; r <= d.fitter.GetEquationCount(); ++r) b(r - 1) = d.fitter.GetRightHandSide()(r);
            Eigen::BDCSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeThinV);
            Eigen::VectorXd x = svd.solve(b);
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
BENCHMARK(BM_L1)->Args({30, 16, 0, 0})->Args({20, 12, 0, 0})->Args({30, 16, 0, 2})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SVD)->Args({20, 12, 0, 0})->Args({30, 16, 2, 0})->Args({30, 32, 2, 0})->UseManualTime()->Unit(benchmark::kMicrosecond);
