/*
 * Gives boxes, parallelepipeds and spheres their geometry, their stored form and, for the first
 * two, hit tests in device co-ordinates. A hit test runs one way: corners go through a matrix,
 * ToDevice makes integer points of them, PolygonOf builds a region, and the region answers for the
 * point. Nothing is cached, so each test works from the current bounds. Dividing one shape by
 * another builds a matrix for row vectors, with the offset from element 12 on. Domains borrow the
 * box logic for overlap: GetBoundBox makes two boxes and the valid flag left by their intersection
 * is the answer.
 */
#include "glyptra/GRect.h"

#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include <algorithm>
#include <cmath>

using namespace mfc;

bool ToDevice(const CGPoint& p, POINT& out) {
    auto one = [](double v, LONG& o) {
        // NaN must be turned away here, because both range comparisons below are false for it and
        // the cast would be undefined.
        if (!std::isfinite(v)) return false;
        const double t = std::trunc(v);
        // The range is tested after truncation, so 2147483647.9 still passes, as 2147483647.
        if (t < -2147483648.0 || t > 2147483647.0) return false;
        o = static_cast<LONG>(t);
        return true;
    };
    return one(p.x, out.x) && one(p.y, out.y);
}

namespace {
// The polygon region of the device points of the corners listed; false
// when a corner has no device point.
bool PolygonOf(CRgn& region, const POINT* corners, const bool* ok, const int* list, int n) {
    // The longest list passed in is the six-corner outline of a box; a longer one needs a larger
    // array.
    POINT points[6];
    for (int i = 0; i < n; ++i) {
        if (!ok[list[i]]) return false;
        points[i] = corners[list[i]];
    }
    return region.CreatePolygonRgn(points, n, ALTERNATE);
}

bool DevicePoint(const CGPoint& p, POINT& out) { return ToDevice(p, out); }
} // namespace

// --- boxes ---------------------------------------------------------------------------

CGRect& CGRect::operator=(const CGRect& o) {
    left = o.left;
    right = o.right;
    top = o.top;
    bottom = o.bottom;
    near_ = o.near_;
    far_ = o.far_;
    SetValid(o.valid_);
    return *this;
}

CGRect& CGRect::operator=(const CRect& r) {
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
    // A CRect has no depth, so both z bounds become 0. Top and bottom are copied unswapped: from
    // (0, 0, 100, 50), GetHeight() is -50 and GetHeight(1) is 50.
    near_ = far_ = 0;
    SetValid(1);
    return *this;
}

void CGRect::Put(CGlyptra* g) { g->Put(*this); }

void CGRect::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) {
        // Bottom is written before top, unlike the constructor's order; the loading branch must
        // unpack v in exactly this sequence.
        ar << left << right << bottom << top << near_ << far_;
        return;
    }
    double v[6];
    for (double& x : v) ar >> x;
    left = v[0];
    right = v[1];
    bottom = v[2];
    top = v[3];
    near_ = v[4];
    far_ = v[5];
    valid_ = 1;
}

bool CGRect::operator==(const CGRect& o) const {
    // The tolerance is per bound and inclusive. A NaN bound makes the comparison false, even for a
    // box against itself.
    auto eq = [](double a, double b) { return std::fabs(a - b) <= 0.00001; };
    return eq(left, o.left) && eq(right, o.right) && eq(top, o.top) && eq(bottom, o.bottom) && eq(near_, o.near_) &&
           eq(far_, o.far_);
}

// Grows this box to enclose a. An invalid box counts as empty: as a it adds nothing, and as this
// box it is replaced, so its old bounds never enter the union.
CGRect& CGRect::operator|=(const CGRect& a) {
    if (!a.valid_) return *this;
    if (!valid_) {
        *this = a;
        valid_ = 1;
        return *this;
    }
    left = std::min(left, a.left);
    right = std::max(right, a.right);
    bottom = std::min(bottom, a.bottom);
    top = std::max(top, a.top);
    near_ = std::min(near_, a.near_);
    far_ = std::max(far_, a.far_);
    return *this;
}

CGRect& CGRect::operator&=(const CGRect& a) {
    if (!valid_) {
        valid_ = 0;
        return *this;
    }
    if (!a.valid_) return *this;
    left = std::max(left, a.left);
    right = std::min(right, a.right);
    bottom = std::max(bottom, a.bottom);
    top = std::min(top, a.top);
    near_ = std::max(near_, a.near_);
    far_ = std::min(far_, a.far_);
    // Touching counts as overlap: x ranges 0..2 and 2..5 leave 2..2, still valid. Ranges 0..1 and
    // 3..4 leave left 3 and right 1, which clears the flag.
    valid_ = right >= left && top >= bottom && far_ >= near_ ? 1 : 0;
    return *this;
}

CGMatrix CGRect::operator/(const CGRect& s) const {
    const CGPoint s0(s.left, s.bottom, s.far_), s1(s.right, s.top, s.near_);
    const CGPoint t0(left, bottom, far_), t1(right, top, near_);
    const CGPoint ds = s1 - s0, dt = t1 - t0;
    CGMatrix m;
    for (double& v : m.m) v = 0;
    m.m[15] = 1;
    const double eps = 0.0000000001;
    // Flat axes are found first, so that no quotient below divides by an extent of about zero.
    const bool x = std::fabs(ds.x) > eps, y = std::fabs(ds.y) > eps, z = std::fabs(ds.z) > eps;
    m.m[0] = x ? dt.x / ds.x : 0;
    m.m[5] = y ? dt.y / ds.y : 0;
    m.m[10] = z ? dt.z / ds.z : 0;
    // An axis without extent maps onto the target's first bound.
    m.m[12] = x ? (s1.x * t0.x - s0.x * t1.x) / ds.x : t0.x;
    m.m[13] = y ? (s1.y * t0.y - s0.y * t1.y) / ds.y : t0.y;
    return m;
}

double CGRect::GetWidth(int absolute) const { return absolute ? std::fabs(right - left) : right - left; }
double CGRect::GetHeight(int absolute) const { return absolute ? std::fabs(top - bottom) : top - bottom; }
double CGRect::GetDepth(int absolute) const { return absolute ? std::fabs(far_ - near_) : far_ - near_; }

CGPoint CGRect::GetCenter() const { return {(left + right) / 2, (top + bottom) / 2, (near_ + far_) / 2}; }

double CGRect::GetAspectRatio() const {
    const double w = GetWidth(1);
    // A box with practically no width answers 1 instead of dividing by it.
    return w > 0.00000001 ? GetHeight(1) / w : 1.0;
}

// Keeps the centre and enlarges one side to reach height / width = ratio. A 100 by 50 box has 0.5:
// for ratio 1 the height grows to 100, for 0.25 the width grows to 200. The ratio must not be 0,
// since it becomes a divisor.
void CGRect::AdjustAspectRatio(double ratio) {
    const double a = GetAspectRatio();
    const CGPoint c = GetCenter();
    if (std::fabs(a) >= std::fabs(ratio)) {
        const double h = GetHeight();
        left = c.x - h / ratio / 2;
        right = c.x + h / ratio / 2;
    } else {
        const double w = GetWidth();
        top = c.y + w * ratio / 2;
        bottom = c.y - w * ratio / 2;
    }
}

// Scales all axes by one factor, the smallest of the three, and centres the result in r. A flat
// axis gets a huge factor so that it never limits the others: 4 by 2 by 0 into 100 by 100 has
// factors 25, 50 and 10000000000, takes 25 and becomes 100 by 50.
void CGRect::FitIn(CGRect r, int) {
    const double W = GetWidth(1), H = GetHeight(1), D = GetDepth(1);
    const double big = 10000000000.0, eps = 0.0000000001;
    const double sx = W > eps ? r.GetWidth(1) / W : big;
    const double sy = H > eps ? r.GetHeight(1) / H : big;
    const double sz = D > eps ? r.GetDepth(1) / D : big;
    const double s = std::min({sx, sy, sz});
    const CGPoint c = r.GetCenter();
    left = c.x - W * s / 2;
    right = c.x + W * s / 2;
    top = c.y + H * s / 2;
    bottom = c.y - H * s / 2;
    near_ = c.z + D * s / 2;
    far_ = c.z - D * s / 2;
}

BOOL CGRect::CreateRegion(CRgn& region, CGMatrix& m) {
    CGPoint c[8] = {{left, bottom, near_}, {left, top, near_}, {right, top, near_}, {right, bottom, near_},
                    {left, bottom, far_},  {left, top, far_},  {right, top, far_},  {right, bottom, far_}};
    POINT d[8];
    bool ok[8];
    int k = 0;
    for (int i = 0; i < 8; ++i) {
        c[i] *= m;
        ok[i] = DevicePoint(c[i], d[i]);
        // Corner i is already transformed when compared. On equal z the lower index stays, which
        // is enough because the hexagon then has coinciding corners on the device.
        if (c[i].z > c[k].z) k = i;
    }
    // Each outline walks six corners and omits one diagonal pair: the corner with the greatest z
    // and its opposite, which fall inside the silhouette. Corners 0 and 6 share row 0, 1 and 7 row
    // 1, 2 and 4 row 2, 3 and 5 row 3. The numbering is that of c above, not that of
    // CGDomain::Corner.
    static const int outlines[4][6] = {{1, 2, 3, 7, 4, 5}, {2, 3, 0, 4, 5, 6}, {3, 0, 1, 5, 6, 7}, {0, 1, 2, 6, 7, 4}};
    static const int outlineOf[8] = {0, 1, 2, 3, 2, 3, 0, 1};
    return PolygonOf(region, d, ok, outlines[outlineOf[k]], 6);
}

int CGRect::IsHit(CGPoint& devicePoint, CGMatrix& m) {
    POINT p;
    if (!ToDevice(devicePoint, p)) return 0;
    CRgn region;
    if (!CreateRegion(region, m)) return 0;
    const int hit = region.PtInRegion(p) ? 1 : 0;
    region.DeleteObject();
    return hit;
}

int CGRect::Intersect(CRgn& other, CGMatrix& m) {
    CRgn region, result;
    if (!CreateRegion(region, m)) return 0;
    const int kind = result.CombineRgn(&region, &other, RGN_AND);
    // An empty overlap and a failed combination both answer 0.
    return kind == SIMPLEREGION || kind == COMPLEXREGION ? 1 : 0;
}

// --- domains ---------------------------------------------------------------------------------

CGDomain& CGDomain::operator=(const CGRect& r) {
    // The b points are corners in space, not edge vectors, so each repeats the origin's other two
    // co-ordinates.
    origin = CGPoint(r.left, r.bottom, r.near_);
    b0 = CGPoint(r.right, r.bottom, r.near_);
    b1 = CGPoint(r.left, r.top, r.near_);
    b2 = CGPoint(r.left, r.bottom, r.far_);
    return *this;
}

void CGDomain::Put(CGlyptra* g) { g->Put(*this); }

void CGDomain::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    origin.DoSerialize(ar);
    b0.DoSerialize(ar);
    b1.DoSerialize(ar);
    b2.DoSerialize(ar);
}

// The distance of b1 from the line through origin and b0, by the law of cosines. The quotient is
// the negated cosine, which gives the supplementary angle with the same sine. With origin (0,0),
// b0 (1,0) and b1 (1,1) the angle is 135 degrees and the height 1, not the edge length 1.414. Both
// edges need a length above zero.
double CGDomain::GetHeight() const {
    const double a = origin.DistTo(b0), b = origin.DistTo(b1), c = b0.DistTo(b1);
    return b * std::sin(std::acos((c * c - a * a - b * b) / (2 * a * b)));
}

CGDomain CGDomain::operator*(const CGMatrix& m) const {
    CGDomain d(*this);
    d.origin *= m;
    d.b0 *= m;
    d.b1 *= m;
    d.b2 *= m;
    return d;
}

CGDomain CGDomain::operator+=(const CGPoint& p) {
    // All four points move, because moving the origin alone would change the edges.
    origin += p;
    b0 += p;
    b1 += p;
    b2 += p;
    return *this;
}

CGPoint CGDomain::Corner(int i) const {
    switch (i) {
    case 0: return origin;
    case 1: return b0;
    case 2: return b1;
    case 3: return b2;
    // Each b point already contains the origin, so a sum of two counts it twice and one is taken
    // off; the last corner sums three and takes off two.
    case 4: return b0 + b1 - origin;
    case 5: return b1 + b2 - origin;
    case 6: return b2 + b0 - origin;
    default: return b0 + b1 + b2 - origin * 2.0;
    }
}

CGMatrix CGDomain::operator/(const CGDomain& source) const {
    const CGPoint s[3] = {source.b0 - source.origin, source.b1 - source.origin, source.b2 - source.origin};
    const CGPoint t[3] = {b0 - origin, b1 - origin, b2 - origin};
    const double S[3][3] = {{s[0].x, s[0].y, s[0].z}, {s[1].x, s[1].y, s[1].z}, {s[2].x, s[2].y, s[2].z}};
    const double d = S[0][0] * (S[1][1] * S[2][2] - S[1][2] * S[2][1]) - S[0][1] * (S[1][0] * S[2][2] - S[1][2] * S[2][0]) +
                     S[0][2] * (S[1][0] * S[2][1] - S[1][1] * S[2][0]);
    CGMatrix r;
    // The limit is on the volume spanned by the edges, so a very small source counts as flat too:
    // edges of 0.00001 give 1e-15.
    if (std::fabs(d) < 0.000000000001) return r;
    // S⁻¹ from the cofactors.
    double inv[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cyclic indices carry the cofactor signs, and taking rows from j and columns from
            // i does the transposition.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            inv[i][j] = (S[r0][c0] * S[r1][c1] - S[r0][c1] * S[r1][c0]) / d;
        }
    const double T[3][3] = {{t[0].x, t[0].y, t[0].z}, {t[1].x, t[1].y, t[1].z}, {t[2].x, t[2].y, t[2].z}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k) v += inv[i][k] * T[k][j];
            r(i, j) = v;
        }
    CGPoint o = source.origin;
    const CGPoint mapped(o.x * r(0, 0) + o.y * r(1, 0) + o.z * r(2, 0), o.x * r(0, 1) + o.y * r(1, 1) + o.z * r(2, 1),
                         o.x * r(0, 2) + o.y * r(1, 2) + o.z * r(2, 2));
    // The linear part moves the source origin as well; the shift makes up what is left to reach
    // this origin.
    const CGPoint shift = origin - mapped;
    r.m[12] = shift.x;
    r.m[13] = shift.y;
    r.m[14] = shift.z;
    return r;
}

CGRect CGDomain::GetBoundBox() const {
    CGRect b;
    const CGPoint c0 = Corner(0);
    // Starting from a real corner keeps the default bounds of 0 and 1 out of the result.
    b.left = b.right = c0.x;
    b.bottom = b.top = c0.y;
    b.near_ = b.far_ = c0.z;
    for (int i = 1; i < 8; ++i) {
        const CGPoint c = Corner(i);
        b.left = std::min(b.left, c.x);
        b.right = std::max(b.right, c.x);
        b.bottom = std::min(b.bottom, c.y);
        b.top = std::max(b.top, c.y);
        b.near_ = std::min(b.near_, c.z);
        b.far_ = std::max(b.far_, c.z);
    }
    b.SetValid(1);
    return b;
}

int CGDomain::IsHit(CGPoint& devicePoint, CGMatrix& m) {
    POINT p;
    if (!ToDevice(devicePoint, p)) return 0;
    POINT d[8];
    bool ok[8];
    for (int i = 0; i < 8; ++i) {
        CGPoint c = Corner(i);
        c *= m;
        ok[i] = DevicePoint(c, d[i]);
    }
    // Each face lists its corners in order round the edge, in the numbering of Corner; another
    // order would give a crossed polygon.
    static const int faces[6][4] = {{0, 2, 4, 1}, {0, 1, 6, 3}, {3, 5, 7, 6}, {6, 1, 4, 7}, {7, 5, 2, 4}, {0, 2, 5, 3}};
    for (const auto& face : faces) {
        CRgn region;
        // A face with an unusable corner is skipped and the others can still be hit, whereas a box
        // fails whole when its outline has such a corner.
        if (!PolygonOf(region, d, ok, face, 4)) continue;
        const bool in = region.PtInRegion(p);
        region.DeleteObject();
        if (in) return 1;
    }
    return 0;
}

CGDomain CGDomain::Projection(CGPoint p) const {
    CGPoint e[3] = {b0 - origin, b1 - origin, b2 - origin};
    const CGPoint axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        // An edge without length cannot be normalized, so the matching co-ordinate axis stands in
        // for it.
        if (std::fabs(e[i].x) > 0.00001 || std::fabs(e[i].y) > 0.00001 || std::fabs(e[i].z) > 0.00001) e[i].Normalize();
        else e[i] = axes[i];
    }
    // Cramer's rule for p as a sum of multiples of the unit edges. With edges (1,0,0),
    // (0.6,0.8,0), (0,0,1) and p (3,4,0), d is 0.8 and the multiples are 0, 5 and 0. Edges in one
    // plane leave all three at 0.
    auto det = [](const CGPoint& a, const CGPoint& b, const CGPoint& c) { return a * (b & c); };
    const double d = det(e[0], e[1], e[2]);
    double a0 = 0, a1 = 0, a2 = 0;
    if (std::fabs(d) >= 0.000000000001) {
        a0 = det(p, e[1], e[2]) / d;
        a1 = det(e[0], p, e[2]) / d;
        a2 = det(e[0], e[1], p) / d;
    }
    return CGDomain(origin, e[0] * a0, e[1] * a1, e[2] * a2);
}

// Compares bounding boxes only: 0 means the domains are apart, but slanted domains can get 1
// without meeting.
int CGDomain::IsDomainIntersect(CGDomain other) const {
    CGRect a = GetBoundBox();
    a &= other.GetBoundBox();
    return a.IsValid();
}

// --- spheres -----------------------------------------------------------------------------------

void CGSphere::Create(CGPoint center, double radius, CGLineStyle* line, CGSurfStyle* surf) {
    center_ = center;
    radius_ = radius;
    // The new copies are made before the old ones go: a sphere given its own
    // styles keeps valid ones.
    std::unique_ptr<CGLineStyle> l(line ? new CGLineStyle(*line) : nullptr);
    std::unique_ptr<CGSurfStyle> s(surf ? new CGSurfStyle(*surf) : nullptr);
    line_ = std::move(l);
    surf_ = std::move(s);
}

void CGSphere::Put(CGlyptra* g) { g->Put(*this); }

void CGSphere::DoSerialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    center_.DoSerialize(ar);
    if (ar.IsStoring()) {
        ar << radius_;
        return;
    }
    ar >> radius_;
    // Styles held before loading are dropped, so they do not stay on beside a centre and radius
    // they never belonged to.
    line_.reset();
    surf_.reset();
}
