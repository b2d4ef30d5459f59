// A vector of three single-precision components in the survey's
// co-ordinate system: field components, dipole moments and response
// vectors that depend on an orientation.
#pragma once

class xVector3 {
public:
    xVector3() = default;
    xVector3(float x, float y, float z) : x(x), y(y), z(z) {}

    xVector3& Assign(const xVector3& v) {
        x = v.x;
        y = v.y;
        z = v.z;
        return *this;
    }

    // Rotates in place about the x axis by a, then the y axis by b, then the
    // z axis by c (degrees). A step whose angle is exactly 0 is skipped.
    void Rotate(float a, float b, float c);

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
