// The tau fitters on decays built from an exponential basis (two or three
// basis rows per record, 1-3 % noise, one record in ten of negative
// polarity), each beside a baseline on the same records:
//   PLS          beside a textbook Lawson-Hanson NNLS on Eigen;
//   L1 (code 2)  beside the same NNLS, for scale;
//   SVD          (fixed design) beside Eigen's BDCSVD solve per record.
// Arguments: windows, taus, smoothing x 10, weighting (0 off, 2 noise
// dependent: weights and design rebuilt per record).
#include "BesideBaseline.h"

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

struct Records {
    FloatMatrix basis{1, 1};
    std::vector<FloatArray> data;
    Records(int windows, int taus) {
        basis = FloatMatrix(1, taus, 1, windows);
        for (int j = 1; j <= taus; ++j) {
            const double tau = 0.02 * std::pow(1000.0, (j - 1) / double(taus - 1));
            for (int i = 1; i <= windows; ++i) {
                const double t = 0.05 * std::pow(200.0, (i - 1) / double(windows - 1));
                basis(j, i) = static_cast<float>(std::exp(-t / tau));
            }
        }
        std::mt19937 gen(1);
        std::uniform_int_distribution<int> pick(1, taus);
        std::uniform_int_distribution<int> rows(2, 3);
        std::uniform_real_distribution<double> amp(0.2, 1.0), noise(0.01, 0.03);
        std::normal_distribution<double> nd;
        for (int r = 0; r < 64; ++r) {
            std::vector<double> a(taus + 1, 0.0);
            for (int k = rows(gen); k > 0; --k) a[pick(gen)] += amp(gen);
            const double sign = r % 10 == 3 ? -1.0 : 1.0, level = noise(gen);
            FloatArray d(1, windows);
            double mx = 0;
            for (int i = 1; i <= windows; ++i) {
                double s = 0;
                for (int j = 1; j <= taus; ++j) s += a[j] * basis(j, i);
                d(i) = static_cast<float>(sign * s * (1.0 + level * nd(gen)));
                mx = std::max(mx, std::fabs(double(d(i))));
            }
            d /= static_cast<float>(mx);
            data.push_back(d);
        }
    }
};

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

// One record per call through the fitter as the factory drives it.
template <class Fitter> struct Driver {
    Records recs;
    Fitter fitter;
    xErrorWeighting weighting;
    FloatArray weights, amplitudes;
    bool dataDependent;
    std::size_t next = 0;
    Driver(int windows, int taus, float smoothing, int mode) : recs(windows, taus), dataDependent(mode == 2) {
        weighting.Define(xComponentMatrices(), mode, 0.1f, nullptr);
        weights = FloatArray(1, windows);
        weights.Fill(1.0f);
        amplitudes = FloatArray(1, taus);
        fitter.SetTolerance(1e-5f);
        fitter.SetConstraints(smoothing, 1.0f, 0.0f, 0.0f);
        fitter.SetBasis(recs.basis, weights);
        fitter.BuildDesignMatrix();
    }
    const FloatArray& Next() { return recs.data[next++ % recs.data.size()]; }
    void Fit() {
        const FloatArray& d = Next();
        if (dataDependent) {
            weighting.MakeRecordWeights(d, 1.0f, 1.0f, weights);
            fitter.SetWeights(weights);
            fitter.WeightBasis(recs.basis);
            fitter.BuildDesignMatrix();
        }
        fitter.SetData(d);
        fitter.Fit(amplitudes);
        benchmark::DoNotOptimize(amplitudes.GetData()[0]);
    }
};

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
