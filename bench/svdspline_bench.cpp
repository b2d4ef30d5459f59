// Singular value decomposition at the sizes the wave basis and the fitters
// use, beside Eigen's divide-and-conquer decomposition (BDCSVD, float, thin
// U and V) of the same matrix; and smoothing of one survey line of 5,000
// samples in 20 channels, beside the fit alone (so the ratio is what the
// smoothing adds to the fit it needs).
#include "bench/BesideBaseline.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/SvdDecomposer.h"
#include "numeric/xBCVSpline.h"

#include <benchmark/benchmark.h>
#include <Eigen/SVD>

#include <cmath>
#include <random>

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
