/*
 * Gives surface cells their geometry and the field of a unit current round their boundary. The
 * constructors fix the centre and unit normal; Field then reads the stored geometry and changes
 * nothing in the cell. The rectangle projects the point onto its own axes for a closed form, while
 * the quadrilateral adds up its edges. Both leave out terms that would be infinite or undefined
 * for a point in line with an edge.
 */
#include "inversion/engine/xSCCell.h"

#include <cmath>

RWDEFINE_COLLECTABLE(xSCAbstractCell, xSCAbstractCell::kClassId)
RWDEFINE_COLLECTABLE(xSCCell, xSCCell::kClassId)
RWDEFINE_COLLECTABLE(xSCQuadCell, xSCQuadCell::kClassId)

namespace {

struct V3 {
    double x, y, z;
};
V3 D(const xWorldPoint& p) { return {p.GetX(), p.GetY(), p.GetZ()}; }
double Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Sub(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

xWorldPoint Unit(const xWorldPoint& v) {
    const V3 d = D(v);
    const double n = std::sqrt(Dot(d, d));
    // Written so that NaN fails too; a vector of no length gives the default point instead of a
    // division by zero.
    if (!(n > 0.0))
        return xWorldPoint();
    return xWorldPoint(static_cast<float>(d.x / n), static_cast<float>(d.y / n), static_cast<float>(d.z / n));
}

xWorldPoint CrossF(const xWorldPoint& a, const xWorldPoint& b) {
    return xWorldPoint(a.GetY() * b.GetZ() - a.GetZ() * b.GetY(), a.GetZ() * b.GetX() - a.GetX() * b.GetZ(),
                       a.GetX() * b.GetY() - a.GetY() * b.GetX());
}

float NormF(const xWorldPoint& v) { return std::sqrt(v.GetX() * v.GetX() + v.GetY() * v.GetY() + v.GetZ() * v.GetZ()); }

// 1 / ((R - s) R) for a corner at distance R with co-ordinate s along one
// edge; R - s taken without cancellation when s > 0 (the same value).
double EdgeTerm(double R, double s, double other2) {
    // R * R - s * s is other2, so both forms agree: s = 3 and other2 = 16 give R = 5 and 16 / 8 =
    // 2 = 5 - 3. With s > 0 and other2 = 0, d is 0 and the result infinite.
    const double d = s > 0.0 ? other2 / (R + s) : R - s;
    return 1.0 / (d * R);
}

} // namespace

xSCAbstractCell::~xSCAbstractCell() = default;

void xSCAbstractCell::Field(xWorldPoint& H, const xWorldPoint&) const { H = xWorldPoint(); }

// a and b must be at right angles, because Field treats their directions as independent axes.
xSCCell::xSCCell(const xWorldPoint& centre, const xWorldPoint& a, const xWorldPoint& b)
    : a_(a), b_(b), aUnit_(Unit(a)), bUnit_(Unit(b)), corner0_(centre - a - b), corner1_(centre + a + b) {
    centre_ = centre;
    normal_ = Unit(CrossF(a, b));
}

void xSCCell::Field(xWorldPoint& H, const xWorldPoint& X) const {
    const V3 x = D(X), au = D(aUnit_), bu = D(bUnit_), nu = D(normal_);
    const V3 r0 = Sub(x, D(corner0_)), r1 = Sub(x, D(corner1_));
    // Co-ordinates of X from two opposite corners, so x1 - x2 is the full side. At the centre of a
    // 2 by 2 cell x1 = y1 = 1 and x2 = y2 = -1; each of the four terms of Hn is 1.414, in all
    // 5.657.
    const double x1 = Dot(r0, au), x2 = Dot(r1, au), y1 = Dot(r0, bu), y2 = Dot(r1, bu);
    const double z = Dot(Sub(x, D(centre_)), nu), z2 = z * z;
    const double R11 = std::sqrt(x1 * x1 + y1 * y1 + z2), R12 = std::sqrt(x1 * x1 + y2 * y2 + z2);
    const double R21 = std::sqrt(x2 * x2 + y1 * y1 + z2), R22 = std::sqrt(x2 * x2 + y2 * y2 + z2);
    const double Ax11 = EdgeTerm(R11, x1, y1 * y1 + z2), Ay11 = EdgeTerm(R11, y1, x1 * x1 + z2);
    const double Ax12 = EdgeTerm(R12, x1, y2 * y2 + z2), Ay12 = EdgeTerm(R12, y2, x1 * x1 + z2);
    const double Ax21 = EdgeTerm(R21, x2, y1 * y1 + z2), Ay21 = EdgeTerm(R21, y1, x2 * x2 + z2);
    const double Ax22 = EdgeTerm(R22, x2, y2 * y2 + z2), Ay22 = EdgeTerm(R22, y2, x2 * x2 + z2);
    double Ha = 0.0, Hb = 0.0;
    // In the cell's plane the field is purely normal, and 0 times an infinite bracket would be
    // NaN. Off the plane z2 keeps the brackets finite.
    if (z != 0.0) {
        Ha = z * (Ay12 - Ay11 + Ay21 - Ay22);
        Hb = z * (Ax12 - Ax11 + Ax21 - Ax22);
    }
    // A term whose co-ordinate is 0 is left out: its bracket may be
    // infinite there (a point on the line of an edge).
    double Hn = 0.0;
    if (x1 != 0.0)
        Hn += x1 * (Ay11 - Ay12);
    if (x2 != 0.0)
        Hn += x2 * (Ay22 - Ay21);
    if (y1 != 0.0)
        Hn += y1 * (Ax11 - Ax21);
    if (y2 != 0.0)
        Hn += y2 * (Ax22 - Ax12);
    H = xWorldPoint(static_cast<float>(Ha * au.x + Hb * bu.x + Hn * nu.x),
                    static_cast<float>(Ha * au.y + Hb * bu.y + Hn * nu.y),
                    static_cast<float>(Ha * au.z + Hb * bu.z + Hn * nu.z));
}

xSCQuadCell::xSCQuadCell(const xWorldPoint& c1, const xWorldPoint& c2, const xWorldPoint& c3, const xWorldPoint& c4)
    : corners_{c1, c2, c3, c4} {
    xWorldPoint sum = c1 + c2 + c3 + c4;
    sum /= 4.0f;
    centre_ = sum;
    // If two neighbouring corners coincide, another edge replaces the one of no length and the
    // normal keeps its side. Corners all in one line give no normal.
    xWorldPoint p = c3 - c2;
    if (NormF(p) == 0.0f)
        p = c4 - c3;
    xWorldPoint q = c1 - c2;
    if (NormF(q) == 0.0f)
        q = c4 - c2;
    normal_ = Unit(CrossF(p, q));
}

void xSCQuadCell::Field(xWorldPoint& H, const xWorldPoint& X) const {
    // mu0 / 4 pi in single precision.
    const float k = 1.2566371e-6f / 12.566371f;
    float hx = 0.0f, hy = 0.0f, hz = 0.0f;
    for (std::size_t e = 0; e < 4; ++e) {
        const xWorldPoint& P1 = corners_[e];
        const xWorldPoint& P2 = corners_[(e + 1) % 4];
        const xWorldPoint r1 = P1 - X, r2 = P2 - X, d = P2 - P1;
        const xWorldPoint c = CrossF(r1, r2);
        const float c2 = c.GetX() * c.GetX() + c.GetY() * c.GetY() + c.GetZ() * c.GetZ();
        // Also skips an edge of no length; the division by c2 would otherwise be 0 / 0.
        if (!(c2 > 0.0f))
            continue;
        const float dr1 = d.GetX() * r1.GetX() + d.GetY() * r1.GetY() + d.GetZ() * r1.GetZ();
        const float dr2 = d.GetX() * r2.GetX() + d.GetY() * r2.GetY() + d.GetZ() * r2.GetZ();
        // At the centre of a 2 by 2 cell c2 = 4 and the quotients are -1.414 and 1.414, so each
        // edge adds 1.414 k in size.
        const float f = k * (dr1 / NormF(r1) - dr2 / NormF(r2)) / c2;
        hx += f * c.GetX();
        hy += f * c.GetY();
        hz += f * c.GetZ();
    }
    H = xWorldPoint(hx, hy, hz);
}
