// Boxes, domains and spheres: an axis-aligned box (CGRect), a
// parallelepiped of an origin and three corners (CGDomain) and a centre
// with a radius and optional styles (CGSphere). Hit tests and regions carry
// them through a matrix to integer device co-ordinates; a co-ordinate that
// is not finite makes no region and no hit.
//
// Stored forms: CGRect a 32-bit schema number (0) and left, right, bottom,
// top, near, far as doubles (52 bytes; the flag is not stored and a loaded
// box is valid); CGDomain the schema number and four points (116 bytes);
// CGSphere the schema number, the centre and the radius (40 bytes; the
// styles are not stored).
#pragma once

#include "glyptra/GCommand.h"
#include "glyptra/GPoint.h"
#include "glyptra/GStyles.h"

#include "mfc/geometry.h"
#include "mfc/region.h"

#include <memory>

class CGRect : public CGC {
public:
    CGRect() = default;
    CGRect(double l, double t, double r, double b, double n, double f)
        : left(l), right(r), top(t), bottom(b), near_(n), far_(f) {}
    CGRect(const CGRect&) = default;
    explicit CGRect(const mfc::CRect& r) { *this = r; }
    CGRect& operator=(const CGRect& o);
    CGRect& operator=(const mfc::CRect& r);

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    virtual void SetValid(int v) { valid_ = v; }
    int IsValid() const { return valid_; }

    // The six bounds within 0.00001; the flags are not compared.
    bool operator==(const CGRect& o) const;
    CGRect& operator|=(const CGRect& a);
    CGRect& operator&=(const CGRect& a);
    // The matrix that maps the source box onto this one.
    CGMatrix operator/(const CGRect& source) const;

    double GetWidth(int absolute = 0) const;
    double GetHeight(int absolute = 0) const;
    double GetDepth(int absolute = 0) const;
    CGPoint GetCenter() const;
    double GetAspectRatio() const;
    void AdjustAspectRatio(double ratio);
    void FitIn(CGRect r, int = 0);

    // The outline of the box carried by m to the device (a hexagon).
    mfc::BOOL CreateRegion(mfc::CRgn& region, CGMatrix& m);
    int IsHit(CGPoint& devicePoint, CGMatrix& m);
    int Intersect(mfc::CRgn& region, CGMatrix& m);

    double left = 0, right = 1, top = 0, bottom = 1;
    double near_ = 0, far_ = 1;

private:
    int GetSchemaVersion() const { return 0; }
    int valid_ = 1;
};

class CGDomain : public CGC {
public:
    CGDomain() : origin(0, 0, 0), b0(1, 0, 0), b1(0, 1, 0), b2(0, 0, 1) {}
    CGDomain(CGPoint o, CGPoint p0, CGPoint p1, CGPoint p2) : origin(o), b0(p0), b1(p1), b2(p2) {}
    CGDomain(const CGDomain&) = default;
    explicit CGDomain(const CGRect& r) { *this = r; }
    CGDomain& operator=(const CGDomain&) = default;
    CGDomain& operator=(const CGRect& r);

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;

    CGPoint GetOrigin() const { return origin; }
    CGPoint GetB0() const { return b0; }
    CGPoint GetB1() const { return b1; }
    CGPoint GetB2() const { return b2; }
    double GetDepth() const { return origin.DistTo(b2); }
    double GetHeight() const;
    CGDomain operator*(const CGMatrix& m) const;
    CGDomain operator+=(const CGPoint& p);
    // The matrix that maps the source domain onto this one (the identity
    // for a flat source).
    CGMatrix operator/(const CGDomain& source) const;
    CGRect GetBoundBox() const;
    int IsHit(CGPoint& devicePoint, CGMatrix& m);
    CGDomain Projection(CGPoint p) const;
    int IsDomainIntersect(CGDomain other) const;
    // Corner i (0..7) as the hit test and bounding box number them.
    CGPoint Corner(int i) const;

    CGPoint origin, b0, b1, b2;

private:
    int GetSchemaVersion() const { return 0; }
};

class CGSphere : public CGC {
public:
    explicit CGSphere(CGPoint center = CGPoint(0, 0, 0), double radius = 1, CGLineStyle* line = nullptr,
                      CGSurfStyle* surf = nullptr) {
        Create(center, radius, line, surf);
    }
    CGSphere(const CGSphere& o) : CGC(o) { Create(o.center_, o.radius_, o.line_.get(), o.surf_.get()); }
    CGSphere& operator=(const CGSphere& o) {
        Create(o.center_, o.radius_, o.line_.get(), o.surf_.get());
        return *this;
    }
    // Keeps copies of the styles given (null for none).
    void Create(CGPoint center, double radius, CGLineStyle* line, CGSurfStyle* surf);

    void Put(CGlyptra* glyptra) override;
    void DoSerialize(mfc::CArchive& ar) override;
    CGPoint GetCenter() const { return center_; }
    void SetCenter(CGPoint c) { center_ = c; }
    double GetRadius() const { return radius_; }
    void SetRadius(double r) { radius_ = r; }
    CGLineStyle* GetLineStyle() const { return line_.get(); }
    CGSurfStyle* GetSurfStyle() const { return surf_.get(); }

private:
    int GetSchemaVersion() const { return 0; }
    CGPoint center_;
    double radius_ = 1;
    std::unique_ptr<CGLineStyle> line_;
    std::unique_ptr<CGSurfStyle> surf_;
};

// A transformed point's x and y truncated toward zero; false when either is
// not finite or beyond the 32-bit range.
bool ToDevice(const CGPoint& p, mfc::POINT& out);
