// The wave basis: ComputeBasis at the sizes surveys use (12 and 32 taus,
// 20 and 30 windows, waveforms of 20 and 40 points), the 350-window Geotem
// case and a whole automatic build of three components, each beside the
// brute-force periodic convolution of the tests (every segment integrated
// over as many earlier half periods as the 1e-4 accuracy needs) at the
// same size. The ratio of a pair is the speed-up.
#include "deconvolution/engine/tests/DscText.h"
#include "deconvolution/engine/tests/oracle.h"
#include "deconvolution/engine/xWavFields.h"
#include "deconvolution/engine/xWaveBasisTD.h"

#include "sysdesc/xEMDesc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using Points = std::vector<std::pair<float, float>>;

// A half-sine of n points over 4 ms of a 10 ms half period.
Points HalfSine(int n) {
    Points p;
    for (int i = 0; i < n; ++i) {
        const float t = 4.0f * i / (n - 1);
        p.push_back({t, static_cast<float>(std::sin(3.14159265358979 * t / 4))});
    }
    return p;
}

// m windows spread in log time from 4.1 to 9.9 ms.
Points Windows(int m) {
    Points w;
    for (int j = 0; j < m; ++j) {
        const double a = 0.1 * std::pow(59.0, double(j) / m), b = 0.1 * std::pow(59.0, double(j + 1) / m);
        w.push_back({static_cast<float>(4 + a), static_cast<float>(4 + b)});
    }
    return w;
}

struct Setup {
    xEMDesc desc;
    xWavFields params;
    FloatArray taus, primary, singular;
    FloatMatrix windows{1, 1}, coefficients{1, 1}, v{1, 1}, weights{1, 1};
    std::unique_ptr<xWaveBasisTD> wb = std::make_unique<xWaveBasisTD>();

    Setup(int points, int m, int components = 1) {
        kst::test::DscSystem s;
        for (int c = 0; c < components; ++c)
            s.components.push_back({107 + c, HalfSine(points + c), Windows(m)});
        kst::test::ReadDsc(desc, kst::test::TimeDomainDsc(s));
        params.timeUnit = "mSec";
        wb->SetDescriptor(&desc);
        wb->SetParameters(&params);
        wb->SetTaus(&taus);
        wb->SetWindows(&windows);
        wb->SetCoefficients(&coefficients);
        wb->SetTauWeights(&weights);
        wb->SetSingularValues(&singular);
        wb->SetVMatrix(&v);
        wb->SetPrimaryFieldCoefficients(&primary);
        wb->SetComponent(107);
    }
    void Prepare(int taus) {
        params.automatic = 0;
        params.numberOfTaus = taus;
        params.earlyTau = 0.001f;
        params.lateTau = 100;
        wb->CheckInput();
        wb->SetTauLimits(0.001f, 100);
        wb->PrepareWaveform();
    }
};

void BM_ComputeBasis(benchmark::State& state) {
    const int taus = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
    Setup s(static_cast<int>(state.range(2)), m);
    s.Prepare(taus);
    for (auto _ : state) {
        s.wb->ComputeBasis(s.windows, s.coefficients, 1);
        benchmark::DoNotOptimize(s.coefficients.GetData());
    }
    state.counters["contributions"] = double(taus) * m * (2 * state.range(2));
}

void BM_PeriodicConvolution(benchmark::State& state) {
    const int taus = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
    const Points rx = HalfSine(static_cast<int>(state.range(2))), w = Windows(m);
    const kst::test::PeriodicWaveform wave = kst::test::PeriodicWaveform::From(rx, 10);
    std::vector<double> tau(taus);
    for (int i = 0; i < taus; ++i) tau[i] = 0.001 * std::pow(1e5, double(i) / (taus - 1));
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < taus; ++i)
            for (const auto& [a, b] : w) sum += wave.WindowAverage(a, b, tau[i]);
        benchmark::DoNotOptimize(sum);
    }
}

#define SIZES                                                                                                      \
    ArgsProduct({{12, 32}, {20, 30}, {20, 40}})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ComputeBasis)->SIZES;
BENCHMARK(BM_PeriodicConvolution)->SIZES;

// Geotem's fine windows: 350 windows over a waveform of fewer points than
// real windows.
BENCHMARK(BM_ComputeBasis)->Args({32, 350, 20})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeriodicConvolution)->Args({32, 350, 20})->Unit(benchmark::kMicrosecond);

// A whole automatic build (32 trial taus, SVD, the final 12) of three
// components with their own waveforms.
void BM_AutomaticBuild(benchmark::State& state) {
    Setup s(20, 30, 3);
    for (auto _ : state) {
        for (int c = 107; c <= 109; ++c) {
            s.params.automatic = 1;
            s.params.numberOfTaus = 12;
            s.params.earlyTau = 0.0002f;
            s.params.lateTau = 0.005f;
            s.params.timeUnit = "sec";
            s.wb->SetComponent(c);
            s.wb->BuildWaveBasis();
        }
        benchmark::DoNotOptimize(s.coefficients.GetData());
    }
}
BENCHMARK(BM_AutomaticBuild)->Unit(benchmark::kMillisecond);

// The oracle for the same: the trial and the final basis of each component.
void BM_AutomaticBuildByConvolution(benchmark::State& state) {
    const Points w = Windows(30);
    std::vector<kst::test::PeriodicWaveform> waves;
    for (int c = 0; c < 3; ++c) waves.push_back(kst::test::PeriodicWaveform::From(HalfSine(20 + c), 10));
    for (auto _ : state) {
        double sum = 0;
        for (const auto& wave : waves)
            for (int n : {32, 12})
                for (int i = 0; i < n; ++i) {
                    const double tau = 1e-5 * std::pow(1e4, double(i) / (n - 1));
                    for (const auto& [a, b] : w) sum += wave.WindowAverage(a, b, tau);
                }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AutomaticBuildByConvolution)->Unit(benchmark::kMillisecond);

} // namespace
