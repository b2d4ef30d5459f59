// Magnetic dipole fields on world points, in single precision: the field
// at offset r from a dipole of moment m, (3 (m.r) r - |r|^2 m) / |r|^5, in
// the plain form and in SI units (times mu0 / 4 pi). The plate bodies
// couple their loops to the system with them.
#pragma once

#include "numeric/xWorldPoint.h"

// pi as the bodies use it, in single precision.
inline constexpr float kInvPi = 3.1415927f;

xWorldPoint DipoleField(const xWorldPoint& r, const xWorldPoint& m);
// The field of a unit moment along axis 1 (x), 2 (y) or 3 (z); any other
// axis is the zero moment.
xWorldPoint UnitDipoleField(const xWorldPoint& r, int axis);
xWorldPoint DipoleFieldSI(const xWorldPoint& r, const xWorldPoint& m);
xWorldPoint UnitDipoleFieldSI(const xWorldPoint& r, int axis);
xWorldPoint Scale(float a, const xWorldPoint& v);
