// The EM system of the demo project: a time-domain system with a
// transmitter on the z axis and receivers on x and z (components TzRx and
// TzRz), 20 sampling windows spread evenly in log time from 0.1 ms to
// 10 ms, its geometry and receiver waveform, the layout of its ASCII survey
// records and the earth under the survey. The descriptor writer and the
// survey generator share these numbers.
#pragma once

#include <array>
#include <cmath>

namespace demo {

inline constexpr int kWindows = 20;
// Record items: line, FID, east, north, z_topo, altitude, then 20 TzRx and
// 20 TzRz channels, then two user items as real surveys carry them: the
// total magnetic field (nT) and the barometric altitude (m above sea level).
inline constexpr int kStandardItems = 6;
inline constexpr int kFirstTzRx = kStandardItems + 1;
inline constexpr int kFirstTzRz = kFirstTzRx + kWindows;
inline constexpr int kMagnetometer = kFirstTzRz + kWindows;
inline constexpr int kBaroAltitude = kMagnetometer + 1;
inline constexpr int kItems = kBaroAltitude;
inline constexpr const char* kMagnetometerTitle = "MAG";
inline constexpr const char* kBaroAltitudeTitle = "BARO_ALT";
inline constexpr int kCommentLines = 1;

// Window centres in ms, log-spaced; each window spans the geometric middle
// to its neighbours.
inline double WindowCentre(int j) { return 0.1 * std::pow(100.0, static_cast<double>(j) / (kWindows - 1)); }
inline double WindowStart(int j) {
    double step = std::pow(100.0, 1.0 / (kWindows - 1));
    return WindowCentre(j) / std::sqrt(step);
}
inline double WindowEnd(int j) {
    double step = std::pow(100.0, 1.0 / (kWindows - 1));
    return WindowCentre(j) * std::sqrt(step);
}

// Geometry (m, z up): a vertical dipole transmitter at the aircraft, the
// receiver bird towed 100 m behind and 50 m below it.
inline constexpr double kRxOffsetX = -100.0;
inline constexpr double kRxOffsetZ = -50.0;

// The receiver's primary field over a half period (ms), normalised by the
// total field. The basis functions answer each change of this field with a
// decay of the change's sign, and the imaging reads the fitted decays as the
// field that the transmitter's image leaves at the receiver after the
// turn-off (positive in both components of this geometry). So the turn-off
// shows here as a rise to 0, in 0.05 ms at the start of the half period;
// the next pulse, of the other sign, comes on after the last window.
inline constexpr double kHalfPeriod = 12.5;
struct WavePoint {
    double time, value;
};
inline constexpr std::array<WavePoint, 5> kRxWaveform{
    {{0.0, -1.0}, {0.05, 0.0}, {11.4, 0.0}, {11.5, 1.0}, {12.5, 1.0}}};

// The earth: a half-space of this conductivity (mS/m) under the whole
// survey, and a thin vertical conductor (one time constant) below it.
inline constexpr double kHostConductivity = 50.0;

// Survey: four east-west lines 100 m apart, a record every 10 m, over a
// vertical conductor striking north at east 500,000 m.
inline constexpr std::array<int, 4> kLines{1010, 1020, 1030, 1040};
inline constexpr double kFirstEast = 498500.0;
inline constexpr double kLastEast = 501500.0;
inline constexpr double kStation = 10.0;
inline constexpr double kFirstNorth = 7100000.0;
inline constexpr double kLineSpacing = 100.0;
inline constexpr double kConductorEast = 500000.0;

} // namespace demo
