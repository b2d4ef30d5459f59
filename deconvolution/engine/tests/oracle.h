// An independent computation of the time-domain basis for the tests: the
// periodic convolution of dI/dt with exp(−t/τ), summed over as many earlier
// half periods as it takes, averaged over each window by Gauss-Legendre
// quadrature between the waveform's breakpoints.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kst::test {

struct PeriodicWaveform {
    // One full period from the first point of the previous (negated) half
    // period on, and the half period.
    std::vector<std::pair<double, double>> points;
    double T = 0;

    // The receiver waveform (times 0..T) as the bipolar periodic current:
    // the previous half period negated, this one, and the segment from this
    // half period's last point to the next half period's first.
    static PeriodicWaveform From(const std::vector<std::pair<float, float>>& rx, double T) {
        PeriodicWaveform w;
        w.T = T;
        for (auto [t, v] : rx) w.points.push_back({t - T, -v});
        for (auto [t, v] : rx) w.points.push_back({t, v});
        w.points.push_back({rx.front().first + T, -rx.front().second});
        return w;
    }

    // The response at time t to every segment of this period shifted back by
    // 2kT, k = 0, 1, ...
    double Response(double t, double tau) const {
        double sum = 0;
        const double period = 2 * T;
        for (int k = 0;; ++k) {
            const double shift = k * period;
            double part = 0;
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                const double u1 = points[i].first - shift, u2 = points[i + 1].first - shift;
                const double dI = points[i + 1].second - points[i].second;
                if (dI == 0 || t <= u1) continue;
                if (u2 == u1) {
                    part += dI * std::exp(-(t - u1) / tau);
                    continue;
                }
                const double s = dI / (u2 - u1);
                const double top = std::min(u2, t);
                part += s * tau * (std::exp(-(t - top) / tau) - std::exp(-(t - u1) / tau));
            }
            sum += part;
            if (k >= 20 && std::exp(-shift / tau) < 1e-10) break;
        }
        return sum;
    }

    // The window average, each segment's response integrated over the window
    // in closed form.
    double WindowAverage(double ws, double we, double tau) const {
        if (we <= ws) return Response(ws, tau);
        const double period = 2 * T;
        // e^(-(a - u)/tau) - e^(-(b - u)/tau) for u <= a <= b.
        auto decay = [&](double a, double b, double u) {
            return std::exp(-(a - u) / tau) * -std::expm1(-(b - a) / tau);
        };
        double total = 0;
        for (int k = 0;; ++k) {
            const double shift = k * period;
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                const double u1 = points[i].first - shift, u2 = points[i + 1].first - shift;
                const double dI = points[i + 1].second - points[i].second;
                if (dI == 0 || we <= u1) continue;
                if (u2 == u1) {
                    total += dI * tau * decay(std::max(ws, u1), we, u1);
                    continue;
                }
                const double s = dI / (u2 - u1);
                // During the ramp: s tau (1 - e^(-(t - u1)/tau)).
                const double a = std::max(ws, u1), b = std::min(we, u2);
                if (b > a) total += s * tau * ((b - a) - tau * decay(a, b, u1));
                // After it: s tau (e^(-(t - u2)/tau) - e^(-(t - u1)/tau)).
                const double c = std::max(ws, u2);
                if (we > c) total += s * tau * tau * (decay(c, we, u2) - decay(c, we, u1));
            }
            if (k >= 20 && std::exp(-(ws - points.back().first + shift) / tau) < 1e-12) break;
        }
        return total / (we - ws);
    }
};

} // namespace kst::test
