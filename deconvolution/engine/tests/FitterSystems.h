// Systems the fitter tests share: exponential bases over log-spaced
// windows, decays built from known amplitudes, and the arrays in the index
// ranges the fit factory uses (data and amplitudes from 1).
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"

#include <cmath>
#include <random>
#include <vector>

namespace kst::fit {

// taus x windows: exp(-t_i / tau_j), windows log-spaced over 0.05..10,
// taus log-spaced over 0.02..20; each row scaled to a largest value of 1.
inline FloatMatrix ExponentialBasis(int taus, int windows) {
    FloatMatrix b(1, taus, 1, windows);
    for (int j = 1; j <= taus; ++j) {
        const double tau = 0.02 * std::pow(1000.0, (j - 1) / double(std::max(1, taus - 1)));
        double mx = 0.0;
        for (int i = 1; i <= windows; ++i) {
            const double t = 0.05 * std::pow(200.0, (i - 1) / double(std::max(1, windows - 1)));
            b(j, i) = static_cast<float>(std::exp(-t / tau));
            mx = std::max(mx, double(b(j, i)));
        }
        for (int i = 1; i <= windows; ++i) b(j, i) = static_cast<float>(b(j, i) / (mx > 0 ? mx : 1.0));
    }
    return b;
}

inline FloatArray Ones(int n) {
    FloatArray w(1, n);
    w.Fill(1.0f);
    return w;
}

// data(i) = sum_j a(j) basis(j, i), 1..windows.
inline FloatArray Decay(const FloatMatrix& basis, const std::vector<double>& a) {
    FloatArray d(1, basis.GetNCols());
    for (int i = 1; i <= basis.GetNCols(); ++i) {
        double s = 0.0;
        for (int j = 1; j <= basis.GetNRows(); ++j) s += a[j - 1] * basis(j, i);
        d(i) = static_cast<float>(s);
    }
    return d;
}

// A decay of a few random taus with relative noise.
inline FloatArray NoisyDecay(const FloatMatrix& basis, std::mt19937& gen, double noise, std::vector<double>* truth = nullptr) {
    std::uniform_int_distribution<int> pick(0, basis.GetNRows() - 1);
    std::uniform_real_distribution<double> amp(0.2, 1.0);
    std::normal_distribution<double> nd;
    std::vector<double> a(basis.GetNRows(), 0.0);
    for (int k = 0; k < 3; ++k) a[pick(gen)] += amp(gen);
    FloatArray d = Decay(basis, a);
    for (int i = d.GetFirst(); i <= d.GetLast(); ++i) d(i) = static_cast<float>(d(i) * (1.0 + noise * nd(gen)));
    if (truth) *truth = a;
    return d;
}

} // namespace kst::fit
