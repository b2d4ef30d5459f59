#include "numeric/xVector3.h"

#include <cmath>

namespace {

constexpr float kDegree = 0.017453292f;

// Turns the pair (u, v) by the angle: u' = u·c + v·s, v' = v·c − u·s, with
// sine and cosine rounded to single precision as stored.
void turn(float& u, float& v, float degrees) {
    if (degrees == 0.0f) return;
    const float r = degrees * kDegree;
    const float s = static_cast<float>(std::sin(static_cast<double>(r)));
    const float c = static_cast<float>(std::cos(static_cast<double>(r)));
    const float nu = u * c + v * s;
    const float nv = v * c - u * s;
    u = nu;
    v = nv;
}

} // namespace

void xVector3::Rotate(float a, float b, float c) {
    turn(y, z, a);
    turn(x, z, b);
    turn(x, y, c);
}
