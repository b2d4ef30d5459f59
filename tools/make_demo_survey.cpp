// Writes the ASCII survey files of the demo project: one file per line
// (L1010.asc .. L1040.asc) in the given folder. Each record holds the line,
// the FID, the co-ordinates, the topography, the flight altitude and the
// 20 channels of TzRx and TzRz, normalised by the total primary field at
// the receiver as the descriptor declares, then the two user items: the
// total magnetic field, with a small anomaly over the conductor and a slow
// drift, and the barometric altitude (topography + flight altitude + a
// bias).
//
// The channels are what the system measures over the demo's earth: the step
// response of the ground, convolved with the receiver's periodic bipolar
// waveform (tools/DemoSystem.h) and averaged over each sampling window.
// The step response is that of a half-space of 50 mS/m in the receding
// image picture: the transmitter's image below a sheet that sinks to the
// depth d(t) = sqrt(2 t / (mu0 sigma)), so that the conductance above the
// sheet grows as sigma times its depth and the late response falls as
// t^(-3/2), the half-space's power law. A vertical conductor below the
// host adds one exponential (tau 3 ms). Its amplitude is what the eddy
// current of a thin conductor leaves at the receiver at the turn-off: the
// current flows as one loop along the conductor's edges and keeps the flux
// the transmitter put through it, so the receiver reads the loop's field
// times its coupling with the transmitter over its self-inductance, at the
// receiver's place and in the system's geometry. Noise is
// relative (2 %) and additive (1e-5), drawn from a seeded generator so the
// files are reproducible; the user items draw from a generator of their
// own, so the EM channels are the same with them or without them.
//
//   make_demo_survey <folder>
#include "tools/DemoSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr double kMu0 = 4e-7 * 3.14159265358979323846;   // H/m
constexpr double kPi = 3.14159265358979323846;
constexpr double kConductorTau = 3.0;                      // ms
// The conductor: a thin vertical plate striking north at east 500,000 m,
// its top 45 m below the surface, 200 m deep and 400 m long, centred
// between lines 1020 and 1030. Its eddy-current loop has the
// self-inductance mu0 x 400 m.
constexpr double kConductorTop = 45.0;                     // m below the surface
constexpr double kConductorExtent = 200.0;                 // m
constexpr double kConductorLength = 400.0;                 // m
constexpr double kConductorNorth = 7100150.0;
constexpr double kMu0OverInductance = 1.0 / 400.0;         // 1/m

// Eight-point Gauss-Legendre rule on [-1, 1].
constexpr double kNodes[] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                             0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
constexpr double kWeights[] = {0.1012285362903763, 0.2223810344533745, 0.3137066833252828, 0.3626837833783620,
                               0.3626837833783620, 0.3137066833252828, 0.2223810344533745, 0.1012285362903763};

template <class F>
double Integrate(double a, double b, F f) {
    const double m = (a + b) / 2.0, r = (b - a) / 2.0;
    double s = 0.0;
    for (int k = 0; k < 8; ++k) s += kWeights[k] * f(m + r * kNodes[k]);
    return s * r;
}

// The x and z field of a unit vertical magnetic dipole at the offset (x, 0, z)
// from it, without the constant factor.
struct Field {
    double x, z;
};
Field Dipole(double x, double z) {
    const double s = x * x + z * z, r5 = s * s * std::sqrt(s);
    return {3.0 * z * x / r5, (3.0 * z * z - s) / r5};
}

// The field (A/m) at p of a unit current along the straight segment a -> b
// (Biot-Savart).
struct Vec {
    double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }
Vec SegmentField(Vec a, Vec b, Vec p) {
    const Vec d = Sub(b, a), r1 = Sub(p, a), r2 = Sub(p, b), c = Cross(d, r1);
    const double q = (Dot(d, r1) / Norm(r1) - Dot(d, r2) / Norm(r2)) / (4.0 * kPi * Dot(c, c));
    return {c.x * q, c.y * q, c.z * q};
}
// The field at p of a unit current around the closed loop of corners.
Vec LoopField(const std::array<Vec, 4>& corners, Vec p) {
    Vec h{0, 0, 0};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec f = SegmentField(corners[i], corners[(i + 1) % corners.size()], p);
        h = {h.x + f.x, h.y + f.y, h.z + f.z};
    }
    return h;
}

// The conductor's amplitude at the turn-off in TzRx and TzRz, over the
// total primary field at the receiver, for the transmitter at (east, north)
// and the height above the ground: a unit vertical dipole drives the
// current mu0 Hz(Tx) / L around the loop (Hz(Tx) the loop's own field at
// the transmitter for a unit current), whose field the receiver reads as it
// reads the image's: the x component along the tow, from the transmitter
// to the receiver.
void ConductorAmplitude(double east, double north, double height, double out[2]) {
    const double top = -kConductorTop, bottom = top - kConductorExtent;
    const double s = north - kConductorNorth, half = kConductorLength / 2.0;
    const std::array<Vec, 4> loop{Vec{demo::kConductorEast, s - half, top}, Vec{demo::kConductorEast, s + half, top},
                                  Vec{demo::kConductorEast, s + half, bottom},
                                  Vec{demo::kConductorEast, s - half, bottom}};
    const Vec tx{east, 0.0, height};
    const Vec rx{east + demo::kRxOffsetX, 0.0, height + demo::kRxOffsetZ};
    const double current = kMu0OverInductance * LoopField(loop, tx).z;
    const Vec h = LoopField(loop, rx);
    const Field p = Dipole(-demo::kRxOffsetX, -demo::kRxOffsetZ);
    const double primary = std::hypot(p.x, p.z) / (4.0 * kPi);
    out[0] = -current * h.x / primary;
    out[1] = current * h.z / primary;
}

// Component 0 (TzRx) or 1 (TzRz) of the field of the transmitter's image
// in a sheet g metres below the receiver, over the total primary field, as
// the system reads it: at the offset (-dx, 2g - dz) from the transmitter,
// (dx, dz) being the receiver's offset.
double Image(int component, double g) {
    static const double primary = [] {
        const Field p = Dipole(-demo::kRxOffsetX, -demo::kRxOffsetZ);
        return std::hypot(p.x, p.z);
    }();
    const Field f = Dipole(-demo::kRxOffsetX, 2.0 * g - demo::kRxOffsetZ);
    return (component == 0 ? f.x : f.z) / primary;
}

// What one record sees: the receiver's height above the ground and the
// conductor's amplitude in each component.
struct Station {
    double height;
    double conductor[2];
};

// Step response at t ms after the turn-off (0 before it).
double Step(const Station& s, int component, double t) {
    if (t <= 0.0) return 0.0;
    const double sigma = demo::kHostConductivity / 1000.0;   // S/m
    const double depth = std::sqrt(2.0 * t * 1e-3 / (kMu0 * sigma));
    return Image(component, s.height + depth) + s.conductor[component] * std::exp(-t / kConductorTau);
}

// The response at t ms of the current half period: every ramp of the
// waveform before t, of this half period and of the earlier ones (each of
// the other sign), convolved with the step response.
double Response(const Station& s, int component, double t) {
    double y = 0.0, sign = 1.0;
    for (int n = 0; n < 60; ++n, sign = -sign) {
        const double shift = n * demo::kHalfPeriod;
        for (std::size_t k = 0; k + 1 < demo::kRxWaveform.size(); ++k) {
            const demo::WavePoint a = demo::kRxWaveform[k], b = demo::kRxWaveform[k + 1];
            const double end = std::min(b.time, t + shift);
            if (b.value == a.value || end <= a.time) continue;
            const double slope = (b.value - a.value) / (b.time - a.time);
            y += sign * slope * Integrate(a.time, end, [&](double u) { return Step(s, component, t + shift - u); });
        }
    }
    return y;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_survey <folder>\n");
        return 2;
    }
    std::mt19937 rng(20261216);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::mt19937 userRng(20261217);
    std::normal_distribution<double> userGauss(0.0, 1.0);
    for (std::size_t l = 0; l < demo::kLines.size(); ++l) {
        int line = demo::kLines[l];
        std::string path = std::string(argv[1]) + "/L" + std::to_string(line) + ".asc";
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            std::perror(path.c_str());
            return 1;
        }
        std::fprintf(f,
                     "/ line fid east north z_topo altitude TzRx[1..%d] TzRz[1..%d]  (of the primary field)"
                     "  %s(nT) %s(m)\n",
                     demo::kWindows, demo::kWindows, demo::kMagnetometerTitle, demo::kBaroAltitudeTitle);
        double north = demo::kFirstNorth + demo::kLineSpacing * static_cast<double>(l);
        int fid = 1000 * static_cast<int>(l + 1);
        for (double east = demo::kFirstEast; east <= demo::kLastEast + 0.5; east += demo::kStation, ++fid) {
            double topo = 310.0 + 12.0 * std::sin((east - demo::kFirstEast) / 700.0) + 4.0 * static_cast<double>(l);
            double altitude = 120.0 + 4.0 * std::sin(east / 230.0) + 0.8 * gauss(rng);
            double dx = east - demo::kConductorEast;
            Station station{altitude + demo::kRxOffsetZ, {0.0, 0.0}};
            ConductorAmplitude(east, north, altitude, station.conductor);
            std::fprintf(f, "%6d %7d %11.2f %11.2f %8.2f %7.2f", line, fid, east, north, topo, altitude);
            for (int component = 0; component < 2; ++component) {
                for (int j = 0; j < demo::kWindows; ++j) {
                    const double ws = demo::WindowStart(j), we = demo::WindowEnd(j);
                    double v = Integrate(ws, we, [&](double t) { return Response(station, component, t); }) / (we - ws);
                    v += 0.02 * std::fabs(v) * gauss(rng) + 1e-5 * gauss(rng);
                    std::fprintf(f, " %12.5e", v);
                }
            }
            const double magnetic = 57830.0 + 0.004 * (fid - 1000) + 38.0 * std::exp(-(dx * dx) / (2.0 * 120.0 * 120.0)) +
                                    0.3 * userGauss(userRng);
            const double baro = topo + altitude + 6.5 + 0.6 * userGauss(userRng);
            std::fprintf(f, " %10.2f %8.2f", magnetic, baro);
            std::fputc('\n', f);
        }
        if (std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
