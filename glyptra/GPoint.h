// Points, vectors and 4 × 4 matrices, in doubles. Points are row vectors on
// the left of a matrix stored row by row (the translation in row 3);
// co-ordinates within 0.00001 of each other are equal.
//
// Stored forms: CGPoint a 32-bit schema number (0) and x, y, z as doubles
// (28 bytes); CGVector its own schema number before the point's form (32
// bytes); CGMatrix a schema number and the 16 elements (132 bytes).
#pragma once

#include "glyptra/GCommand.h"

#include "mfc/cstring.h"
#include "mfc/geometry.h"

class CGMatrix;

class CGPoint : public CGC {
public:
    CGPoint() = default;
    CGPoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
    CGPoint(const CGPoint&) = default;
    explicit CGPoint(const mfc::CPoint& p) : x(p.x), y(p.y), z(0) {}
    CGPoint& operator=(const CGPoint&) = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    // Whether the point lies within the tolerance (strictly) of the segment
    // a-b, ends included; the distance through the pointer when it does. A
    // segment shorter than 0.001 is never hit.
    virtual int PntInLine(CGPoint& a, CGPoint& b, double tolerance, double* distance);

    void Create(double px, double py, double pz) {
        x = px;
        y = py;
        z = pz;
    }
    CGPoint operator+(const CGPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
    CGPoint operator-(const CGPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
    CGPoint operator-() const { return {-x, -y, -z}; }
    CGPoint operator+=(const CGPoint& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    CGPoint operator-=(const CGPoint& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    CGPoint operator*(const double& f) const { return {x * f, y * f, z * f}; }
    // The dot product.
    double operator*(const CGPoint& o) const { return x * o.x + y * o.y + z * o.z; }
    // The cross product, this point on the left.
    CGPoint operator&(const CGPoint& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    // Transforms the point by the matrix (divided by the weight unless it is 0).
    CGPoint& operator*=(const CGMatrix& m);
    // Each co-ordinate within 0.00001.
    bool operator==(const CGPoint& o);
    bool operator==(const CGPoint& o) const { return const_cast<CGPoint*>(this)->operator==(o); }
    bool operator!=(const CGPoint& o) const { return !(*this == o); }

    double Magnitude() const;
    // Divides by the magnitude when it is at least 0.00001.
    void Normalize();
    double DistTo(const CGPoint& o) const;

    double x = 0, y = 0, z = 0;

private:
    int GetSchemaVersion() const { return 0; }
};

class CGVector : public CGPoint {
public:
    CGVector() = default;
    CGVector(const CGVector&) = default;
    CGVector(double px, double py, double pz) : CGPoint(px, py, pz) {}
    CGVector& operator=(const CGVector&) = default;
    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
};

class CGMatrix : public CGC {
public:
    CGMatrix();
    CGMatrix(const CGMatrix&) = default;
    CGMatrix& operator=(const CGMatrix&) = default;

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;

    // This matrix A becomes A·B (A applied first, then B).
    CGMatrix& operator*=(const CGMatrix& b);
    // B·A, this matrix A unchanged (B applied first, then A).
    CGMatrix operator*(const CGMatrix& b) const;
    void Transpose();
    // The cofactor of the element (row, column).
    double GetAlgSuppl(int row, int column) const;
    double GetDeterminant() const;
    // The adjugate divided by the determinant (not finite for a singular
    // matrix).
    CGMatrix Inverse() const;
    // Inverts in place a matrix that only scales and translates x and y.
    void PseudoInverse();

    static CGMatrix Translate(CGPoint p);
    // About axis 1 (x), 2 (y) or 3 (z); the identity for any other axis.
    static CGMatrix Rotate(int axis, double angle);
    static CGMatrix Rotate(CGPoint axis, double angle);
    // Three angles: order > 0 holds three 2-bit axis numbers, lowest
    // applied first; order ≤ 0 is z (angles.z), x (angles.x), z (angles.y).
    static CGMatrix Rotate(CGPoint angles, int order);

    // Four lines of "%10.4f", each beginning with a line feed: the
    // transpose of the storage.
    mfc::CString Format() const;

    double& operator()(int r, int c) { return m[4 * r + c]; }
    double operator()(int r, int c) const { return m[4 * r + c]; }
    double m[16];

private:
    int GetSchemaVersion() const { return 0; }
};

struct MyCPoint {
    MyCPoint() = default;
    MyCPoint(int px, int py) : x(px), y(py) {}
    MyCPoint& operator=(const MyCPoint&) = default;
    int x;
    int y;
};
