// Records for the fitter benchmarks: decays built from an exponential
// basis (two or three basis rows per record, 1-3 % noise, one record in ten
// of negative polarity), and a driver that fits one record per call as the
// fit factory drives a fitter.
#pragma once

#include "deconvolution/engine/xComponentMatrices.h"
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace kst::bench {

// Builds 64 synthetic records from a fixed seed, so repeated runs fit the same data. Both counts
// must be at least 2, because the spacing formulas divide by the count less one.
struct Records {
    FloatMatrix basis{1, 1};
    std::vector<FloatArray> data;
    Records(int windows, int taus) {
        basis = FloatMatrix(1, taus, 1, windows);
        for (int j = 1; j <= taus; ++j) {
            // Taus run from 0.02 to 20 in equal ratios: four of them give 0.02, 0.2, 2 and 20.
            const double tau = 0.02 * std::pow(1000.0, (j - 1) / double(taus - 1));
            for (int i = 1; i <= windows; ++i) {
                // Times are spaced the same way from 0.05 to 10; three windows give 0.05, about
                // 0.71 and 10.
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
            // The same row can be drawn twice; its amplitudes then add up and the record has fewer
            // distinct decays than draws.
            for (int k = rows(gen); k > 0; --k) a[pick(gen)] += amp(gen);
            // Records 3, 13 and so on to 63 are negative, 7 of the 64. The noise level is drawn
            // once per record.
            const double sign = r % 10 == 3 ? -1.0 : 1.0, level = noise(gen);
            FloatArray d(1, windows);
            double mx = 0;
            for (int i = 1; i <= windows; ++i) {
                double s = 0;
                for (int j = 1; j <= taus; ++j) s += a[j] * basis(j, i);
                // The noise scales with the signal: a level of 0.02 and a deviate of 1.5 multiply
                // the value by 1.03.
                d(i) = static_cast<float>(sign * s * (1.0 + level * nd(gen)));
                mx = std::max(mx, std::fabs(double(d(i))));
            }
            // Scales the largest absolute value to 1 and keeps the sign, so a negative record
            // peaks at -1.
            d /= static_cast<float>(mx);
            data.push_back(d);
        }
    }
};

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
        // Unless the mode is 2, this one design matrix serves every later Fit.
        fitter.BuildDesignMatrix();
    }
    const FloatArray& Next() { return recs.data[next++ % recs.data.size()]; }
    void Fit() {
        const FloatArray& d = Next();
        // In mode 2 the weights depend on the record, so weights, weighted basis and design matrix
        // are renewed in that order before the fit, and their cost is part of each call.
        if (dataDependent) {
            weighting.MakeRecordWeights(d, 1.0f, 1.0f, weights);
            fitter.SetWeights(weights);
            fitter.WeightBasis(recs.basis);
            fitter.BuildDesignMatrix();
        }
        fitter.SetData(d);
        fitter.Fit(amplitudes);
        // Keeps the compiler from dropping the fit as unused work.
        benchmark::DoNotOptimize(amplitudes.GetData()[0]);
    }
};

} // namespace kst::bench
