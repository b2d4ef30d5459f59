/*
 * Does the arithmetic of points, vectors and matrices and moves them to and from archives. Points
 * multiply from the left as row vectors, so a chain of matrix *= applies its transformations in
 * the order written, and the rotations built from several angles rest on that. Determinant and
 * inverse both go through the cofactors.
 */
#include "glyptra/GPoint.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include <cmath>

using namespace mfc;

void CGPoint::Put(CGlyptra* glyptra) { glyptra->Put(*this); }

void CGPoint::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) ar << x << y << z;
    else ar >> x >> y >> z;
}

// Projects the point on the line and measures to the foot. For a = (0,0,0), b = (10,0,0) and the
// point (4,3,0), t is 40 / 100 = 0.4, the foot is (4,0,0) and the distance 3, a hit for tolerance
// 5. The point (-1,0,0) has t = -0.1 and misses, however near it is to a. A miss leaves *distance
// untouched.
int CGPoint::PntInLine(CGPoint& a, CGPoint& b, double tolerance, double* distance) {
    const CGPoint d = b - a;
    const double len = d * d;
    if (len < 0.000001) return 0;
    const double t = ((*this - a) * d) / len;
    if (t < 0.0 || t > 1.0) return 0;
    const CGPoint q = a + d * t;
    const double s = DistTo(q);
    if (s < tolerance) {
        if (distance) *distance = s;
        return 1;
    }
    return 0;
}

CGPoint& CGPoint::operator*=(const CGMatrix& mx) {
    const double v[4] = {x, y, z, 1.0};
    double r[4];
    for (int c = 0; c < 4; ++c) r[c] = v[0] * mx(0, c) + v[1] * mx(1, c) + v[2] * mx(2, c) + v[3] * mx(3, c);
    // A weight of 0 cannot be divided by, so the plain sums are kept.
    if (r[3] != 0.0) Create(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
    else Create(r[0], r[1], r[2]);
    return *this;
}

// Equality within a tolerance is not transitive: 0 equals 0.000008, which equals 0.000016, yet 0
// does not equal 0.000016.
bool CGPoint::operator==(const CGPoint& o) {
    return std::fabs(x - o.x) <= 0.00001 && std::fabs(y - o.y) <= 0.00001 && std::fabs(z - o.z) <= 0.00001;
}

double CGPoint::Magnitude() const { return std::sqrt(x * x + y * y + z * z); }

void CGPoint::Normalize() {
    const double len = Magnitude();
    // A shorter vector stays as it is, so callers cannot count on length 1 afterwards.
    if (len >= 0.00001) {
        x /= len;
        y /= len;
        z /= len;
    }
}

double CGPoint::DistTo(const CGPoint& o) const { return (*this - o).Magnitude(); }

void CGVector::Put(CGlyptra* glyptra) { glyptra->Put(*this); }

void CGVector::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    CGPoint::DoSerialize(ar);
}

// --- matrices ------------------------------------------------------------------

CGMatrix::CGMatrix() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

void CGMatrix::Put(CGlyptra* glyptra) { glyptra->Put(*this); }

void CGMatrix::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring())
        for (double v : m) ar << v;
    else
        for (double& v : m) ar >> v;
}

CGMatrix& CGMatrix::operator*=(const CGMatrix& b) {
    // Collected apart because the elements of this matrix are still being read, and b may be this
    // same matrix.
    CGMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += (*this)(i, k) * b(k, j);
            r(i, j) = s;
        }
    *this = r;
    return *this;
}

// Mind the order: a * b is the product b·a, whereas a *= b makes a·b.
CGMatrix CGMatrix::operator*(const CGMatrix& b) const {
    CGMatrix r = b;
    r *= *this;
    return r;
}

void CGMatrix::Transpose() {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) std::swap((*this)(i, j), (*this)(j, i));
}

// Copies the 3 × 3 matrix left without the row and column, and negates its determinant when row +
// column is odd, as for (3, 0).
double CGMatrix::GetAlgSuppl(int row, int column) const {
    double a[3][3];
    for (int i = 0, ri = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0, cj = 0; j < 4; ++j) {
            if (j == column) continue;
            a[ri][cj++] = (*this)(i, j);
        }
        ++ri;
    }
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    return ((row + column) % 2 ? -1.0 : 1.0) * det;
}

double CGMatrix::GetDeterminant() const {
    double d = 0;
    for (int c = 0; c < 4; ++c) d += (*this)(3, c) * GetAlgSuppl(3, c);
    return d;
}

CGMatrix CGMatrix::Inverse() const {
    const double d = GetDeterminant();
    CGMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r(i, j) = GetAlgSuppl(i, j) / d;
    // Turns the matrix of cofactors into the adjugate.
    r.Transpose();
    return r;
}

// With m[0] = 2 and m[12] = 6, x becomes 2x + 6; the result has 0.5 and -3, which takes it back.
// Both m[0] and m[5] must be non-zero, and z is left alone.
void CGMatrix::PseudoInverse() {
    const double sx = 1.0 / m[0], sy = 1.0 / m[5];
    m[0] = sx;
    m[12] = -sx * m[12];
    m[5] = sy;
    m[13] = -sy * m[13];
}

CGMatrix CGMatrix::Translate(CGPoint p) {
    CGMatrix r;
    r.m[12] = p.x;
    r.m[13] = p.y;
    r.m[14] = p.z;
    return r;
}

// Angles are in radians. About axis 3 a positive angle turns x towards y: the row vector (1,0,0)
// becomes (c, s, 0).
CGMatrix CGMatrix::Rotate(int axis, double angle) {
    CGMatrix r;
    const double c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
    case 1: r.m[5] = c; r.m[6] = s; r.m[9] = -s; r.m[10] = c; break;
    case 2: r.m[0] = c; r.m[2] = -s; r.m[8] = s; r.m[10] = c; break;
    case 3: r.m[0] = c; r.m[1] = s; r.m[4] = -s; r.m[5] = c; break;
    default: break;
    }
    return r;
}

CGMatrix CGMatrix::Rotate(CGPoint axis, double angle) {
    // The formula below needs a unit axis; the parameter is a copy, so the caller's point keeps
    // its length.
    axis.Normalize();
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    CGMatrix r;
    r.m[0] = c + t * x * x;
    r.m[1] = t * x * y + s * z;
    r.m[2] = t * x * z - s * y;
    r.m[4] = t * x * y - s * z;
    r.m[5] = c + t * y * y;
    r.m[6] = t * y * z + s * x;
    r.m[8] = t * x * z + s * y;
    r.m[9] = t * y * z - s * x;
    r.m[10] = c + t * z * z;
    return r;
}

CGMatrix CGMatrix::Rotate(CGPoint angles, int order) {
    CGMatrix r;
    if (order > 0) {
        for (int field = 0; field < 3; ++field) {
            // Order 57 is 1 + 2 × 4 + 3 × 16, so the fields read 1, 2, 3 and the turns are about
            // x, then y, then z. A field of 0 is skipped.
            const int a = (order >> (2 * field)) & 3;
            if (a == 0) continue;
            const double angle = a == 1 ? angles.x : a == 2 ? angles.y : angles.z;
            r *= Rotate(a, angle);
        }
        return r;
    }
    r = Rotate(CGPoint(0, 0, 1), angles.z);
    r *= Rotate(CGPoint(1, 0, 0), angles.x);
    r *= Rotate(CGPoint(0, 0, 1), angles.y);
    return r;
}

CString CGMatrix::Format() const {
    CString s;
    s.Format("\n%10.4f %10.4f %10.4f %10.4f\n%10.4f %10.4f %10.4f %10.4f\n%10.4f %10.4f %10.4f %10.4f\n%10.4f %10.4f "
             "%10.4f %10.4f",
             m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]);
    return s;
}
