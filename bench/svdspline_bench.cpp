// Singular value decomposition at the sizes the wave basis and the fitters
// use, beside Eigen's divide-and-conquer decomposition (BDCSVD, float, thin
// U and V) of the same matrix; and smoothing of one survey line of 5,000
// samples in 20 channels, beside the fit alone (so the ratio is what the
// smoothing adds to the fit it needs).
#include "bench/BesideBaseline.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/SvdCore.h"
#include "numeric/SvdDecomposer.h"
#include "numeric/xBCVSpline.h"

#include <benchmark/benchmark.h>
#include <Eigen/SVD>

#include <cmath>
#include <random>
#include <vector>

namespace {

void BM_Svd(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    std::mt19937 gen(1);
    std::normal_distribution<float> nd;
    FloatMatrix source(1, m, 1, n), a(1, m, 1, n), vt(1, n, 1, n);
    FloatArray w(1, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) source(i, j) = nd(gen);
    Eigen::MatrixXf e(m, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) e(i - 1, j - 1) = source(i, j);
    SvdDecomposer svd;
    kst::bench::BesideBaseline(
        state,
        [&] {
            a = source;   // same bounds: copied into the existing buffer
            svd.svdcmp(a, m, n, w, vt);
            benchmark::DoNotOptimize(w.GetData());
        },
        [&] {
            Eigen::BDCSVD<Eigen::MatrixXf> d(e, Eigen::ComputeThinU | Eigen::ComputeThinV);
            benchmark::DoNotOptimize(d.singularValues().data());
        });
}
BENCHMARK(BM_Svd)->Args({30, 16})->Args({64, 64})->Args({350, 32})->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same on one set of vector instructions (0 the narrowest, 1 AVX2,
// 2 AVX-512; a set the machine lacks runs the widest it has), so every
// path's ratio shows on a machine that has the widest.
void BM_SvdPath(benchmark::State& state)
{
    const int m = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const auto path = static_cast<kst::svd::Vectors>(state.range(2));
    if (path > kst::svd::WidestVectors()) {
        state.SkipWithError("the machine lacks this set of vector instructions");
        return;
    }
    std::mt19937 gen(1);
    std::normal_distribution<float> nd;
    std::vector<float> source(static_cast<std::size_t>(m) * n), a(source.size()), vt(static_cast<std::size_t>(n) * n);
    std::vector<float> w(static_cast<std::size_t>(n)), work(static_cast<std::size_t>(n));
    Eigen::MatrixXf e(m, n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) e(i, j) = source[static_cast<std::size_t>(i) * n + j] = nd(gen);
    std::vector<float*> rows(static_cast<std::size_t>(m) + 1), vrows(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= m; ++i) rows[static_cast<std::size_t>(i)] = a.data() + static_cast<std::size_t>(i - 1) * n;
    for (int j = 1; j <= n; ++j) vrows[static_cast<std::size_t>(j)] = vt.data() + static_cast<std::size_t>(j - 1) * n;
    kst::bench::BesideBaseline(
        state,
        [&] {
            a = source;
            kst::svd::Decompose(rows.data(), m, n, w.data(), vrows.data(), work.data(), path);
            benchmark::DoNotOptimize(w.data());
        },
        [&] {
            Eigen::BDCSVD<Eigen::MatrixXf> d(e, Eigen::ComputeThinU | Eigen::ComputeThinV);
            benchmark::DoNotOptimize(d.singularValues().data());
        });
}
BENCHMARK(BM_SvdPath)->Args({350, 32, 0})->Args({350, 32, 1})->Args({350, 32, 2})->UseManualTime()->Unit(benchmark::kMicrosecond);

// A line of 5,000 records: distance in column 5, channels in 6..25.
void BM_SmoothLine(benchmark::State& state)
{
    const int rows = 5000, channels = 20, first = 6;
    std::mt19937 gen(2);
    std::normal_distribution<double> nd;
    FloatMatrix source(0, rows - 1, 0, first + channels - 1), line(source);
    for (int i = 0; i < rows; ++i) {
        const double x = 4.0 * i;
        source(i, 5) = static_cast<float>(x);
        for (int c = 0; c < channels; ++c)
            source(i, first + c) =
                static_cast<float>(100.0 / (c + 1) * (2 + std::sin(x / 500.0 + c)) * (1 + 0.01 * nd(gen)));
    }
    xBCVSpline spline(&line);
    spline.SetAbscissaColumn(5);
    spline.SetMode(2);
    spline.SetColumnRange(first, first + channels - 1);
    kst::bench::BesideBaseline(
        state,
        [&] {
            line = source;
            spline.SetRowRange(0, rows - 1);
            if (spline.EstimateNoise()) spline.Smooth(true);
            benchmark::DoNotOptimize(line.GetData());
        },
        [&] {
            line = source;
            spline.SetRowRange(0, rows - 1);
            benchmark::DoNotOptimize(spline.EstimateNoise());
        });
}
BENCHMARK(BM_SmoothLine)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
