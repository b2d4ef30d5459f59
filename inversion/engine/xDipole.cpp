/*
 * Evaluates the dipole formula in one place; the unit-axis and SI variants only choose the moment
 * or scale the result.
 */
#include "inversion/engine/xDipole.h"

#include <cmath>

namespace {
// mu0 / 4 / pi with mu0 = 4 pi 1e-7, both pi the single-precision one.
const float kMu0Over4Pi = static_cast<float>(4.0f * kInvPi * 1e-7) / 4.0f / kInvPi;
} // namespace

xWorldPoint DipoleField(const xWorldPoint& r, const xWorldPoint& m) {
    const float x = r.GetX(), y = r.GetY(), z = r.GetZ();
    const float r2 = x * x + y * y + z * z;
    const float md = m.GetX() * x + m.GetY() * y + m.GetZ() * z;
    // This is |r|^5 and the divisor, so r must not be zero. With r = (0, 0, 2) and m = (0, 0, 1),
    // r2 is 4, md is 2 and d is 32, which gives z = (12 - 4) / 32 = 0.25.
    const float d = r2 * r2 * std::sqrt(r2);
    return xWorldPoint((3.0f * x * md - r2 * m.GetX()) / d, (3.0f * y * md - r2 * m.GetY()) / d,
                       (3.0f * z * md - r2 * m.GetZ()) / d);
}

xWorldPoint UnitDipoleField(const xWorldPoint& r, int axis) {
    return DipoleField(r, xWorldPoint(axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, axis == 3 ? 1.0f : 0.0f));
}

xWorldPoint DipoleFieldSI(const xWorldPoint& r, const xWorldPoint& m) { return Scale(kMu0Over4Pi, DipoleField(r, m)); }

xWorldPoint UnitDipoleFieldSI(const xWorldPoint& r, int axis) { return Scale(kMu0Over4Pi, UnitDipoleField(r, axis)); }

xWorldPoint Scale(float a, const xWorldPoint& v) { return xWorldPoint(a * v.GetX(), a * v.GetY(), a * v.GetZ()); }
