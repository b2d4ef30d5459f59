// Writes the ASCII survey files of the demo project: one file per line
// (L1010.asc .. L1040.asc) in the given folder. Each record holds the line,
// the FID, the co-ordinates, the topography, the flight altitude and the
// 20 channels of TzRx and TzRz (pT/s). The decays are a layered host (two
// exponentials) plus a vertical conductor (one exponential, tau 3 ms) whose
// amplitude follows the usual profile shapes across it: a double peak in
// TzRz and a crossover in TzRx. Noise is relative (3 %) and additive
// (0.05 pT/s), drawn from a seeded generator so the files are reproducible.
//
//   make_demo_survey <folder>
#include "tools/DemoSystem.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

struct Decay {
    double host1 = 4000, tau1 = 0.15;   // ms
    double host2 = 300, tau2 = 0.6;
    double conductorTau = 3.0;
};

// Profile shapes of a vertical thin conductor at depth below the sensor
// height h (m), for a horizontal distance dx.
double zShape(double dx, double h) {
    double r2 = h * h + dx * dx;
    return h * h * (h * h - 0.3 * dx * dx) / (r2 * r2);
}
double xShape(double dx, double h) { return 2.0 * dx * h * h * h / ((h * h + dx * dx) * (h * h + dx * dx)); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_survey <folder>\n");
        return 2;
    }
    std::mt19937 rng(20261216);
    std::normal_distribution<double> gauss(0.0, 1.0);
    const Decay decay;
    const double conductorAmplitude[] = {900.0, 1100.0, 1000.0, 700.0};   // along strike
    for (std::size_t l = 0; l < demo::kLines.size(); ++l) {
        int line = demo::kLines[l];
        std::string path = std::string(argv[1]) + "/L" + std::to_string(line) + ".asc";
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            std::perror(path.c_str());
            return 1;
        }
        std::fprintf(f, "/ line fid east north z_topo altitude TzRx[1..%d] TzRz[1..%d]  pT/s\n", demo::kWindows,
                     demo::kWindows);
        double north = demo::kFirstNorth + demo::kLineSpacing * static_cast<double>(l);
        int fid = 1000 * static_cast<int>(l + 1);
        for (double east = demo::kFirstEast; east <= demo::kLastEast + 0.5; east += demo::kStation, ++fid) {
            double topo = 310.0 + 12.0 * std::sin((east - demo::kFirstEast) / 700.0) + 4.0 * static_cast<double>(l);
            double altitude = 120.0 + 4.0 * std::sin(east / 230.0) + 0.8 * gauss(rng);
            double depth = 45.0;   // conductor top below surface
            double h = altitude + depth;
            double dx = east - demo::kConductorEast;
            double az = conductorAmplitude[l] * zShape(dx, h);
            double ax = conductorAmplitude[l] * xShape(dx, h);
            std::fprintf(f, "%6d %7d %11.2f %11.2f %8.2f %7.2f", line, fid, east, north, topo, altitude);
            for (int component = 0; component < 2; ++component) {
                for (int j = 0; j < demo::kWindows; ++j) {
                    double t = demo::WindowCentre(j);
                    double host = decay.host1 * std::exp(-t / decay.tau1) + decay.host2 * std::exp(-t / decay.tau2);
                    double conductor = std::exp(-t / decay.conductorTau);
                    double v = component == 0 ? 0.15 * host + ax * conductor : host + az * conductor;
                    v += 0.03 * std::fabs(v) * gauss(rng) + 0.05 * gauss(rng);
                    std::fprintf(f, " %11.5g", v);
                }
            }
            std::fputc('\n', f);
        }
        if (std::fclose(f) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
