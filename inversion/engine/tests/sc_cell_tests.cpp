// The surface-current cells against a numerical Biot-Savart integral, the
// dipole far away and each other.
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xSCCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct V {
    double x, y, z;
};
V Of(const xWorldPoint& p) { return {p.GetX(), p.GetY(), p.GetZ()}; }

// The field at X of a unit current along the closed polygon, no 1/4 pi:
// the integral of dl x r / |r|^3 (r from the wire to X) by Simpson's rule.
V BiotSavart(const std::vector<xWorldPoint>& corners, const xWorldPoint& X) {
    const V x = Of(X);
    V H{0, 0, 0};
    const int n = 4000;
    for (std::size_t e = 0; e < corners.size(); ++e) {
        const V a = Of(corners[e]), b = Of(corners[(e + 1) % corners.size()]);
        const V d{b.x - a.x, b.y - a.y, b.z - a.z};
        for (int i = 0; i <= n; ++i) {
            const double t = double(i) / n;
            const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
            const V r{x.x - a.x - t * d.x, x.y - a.y - t * d.y, x.z - a.z - t * d.z};
            const double r3 = std::pow(r.x * r.x + r.y * r.y + r.z * r.z, 1.5);
            const double f = w / (3.0 * n) / r3;
            H.x += f * (d.y * r.z - d.z * r.y);
            H.y += f * (d.z * r.x - d.x * r.z);
            H.z += f * (d.x * r.y - d.y * r.x);
        }
    }
    return H;
}

double Norm(const xWorldPoint& p) { return std::sqrt(double(p.GetX()) * p.GetX() + double(p.GetY()) * p.GetY() + double(p.GetZ()) * p.GetZ()); }

void ExpectNear(const xWorldPoint& H, const V& e, double tol, const char* what) {
    EXPECT_NEAR(H.GetX(), e.x, tol) << what;
    EXPECT_NEAR(H.GetY(), e.y, tol) << what;
    EXPECT_NEAR(H.GetZ(), e.z, tol) << what;
}

// A tilted cell: centre, half-edges 30 and 12 m, a and b at right angles.
const xWorldPoint kC(100, -40, -80);
const xWorldPoint kA(30 * 0.8f, 30 * 0.6f, 0);
const xWorldPoint kB(12 * -0.6f * 0.5f, 12 * 0.8f * 0.5f, 12 * -0.8660254f);

TEST(SCCell, RectangleIsTheBiotSavartIntegralAndTheDipoleFarAway) {
    const xSCCell cell(kC, kA, kB);
    const std::vector<xWorldPoint> loop = {kC - kA - kB, kC + kA - kB, kC + kA + kB, kC - kA + kB};
    // Off the plane near and at a few cell sizes.
    for (const xWorldPoint& d : {xWorldPoint(5, 3, 20), xWorldPoint(-50, 20, 10), xWorldPoint(0, 0, -3),
                                 xWorldPoint(90, -70, 60), xWorldPoint(31, 2, 1)}) {
        const xWorldPoint X = kC + d;
        xWorldPoint H;
        cell.Field(H, X);
        const V e = BiotSavart(loop, X);
        ExpectNear(H, e, 2e-6 * std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z) + 1e-12, "near");
    }
    // Far away: area times the dipole field along the normal.
    const float area = 4 * 30 * 12;
    for (const xWorldPoint& d : {xWorldPoint(3000, 1000, 2000), xWorldPoint(-2500, 400, -4000)}) {
        xWorldPoint H;
        cell.Field(H, kC + d);
        const xWorldPoint D = DipoleField(d, Scale(area, cell.GetNormal()));
        ExpectNear(H, Of(D), 1e-3 * Norm(D), "far");
    }
}

TEST(SCCell, RectangleAtItsCentreAndInItsPlane) {
    const xSCCell cell(kC, kA, kB);
    // At the centre: purely normal, the closed form of a 60 x 24 loop.
    xWorldPoint H;
    cell.Field(H, kC);
    const double A = 60, B = 24, expected = 8 * std::sqrt(A * A + B * B) / (A * B);
    const xWorldPoint n = cell.GetNormal();
    EXPECT_NEAR(H.GetX(), expected * n.GetX(), 1e-6 * expected);
    EXPECT_NEAR(H.GetY(), expected * n.GetY(), 1e-6 * expected);
    EXPECT_NEAR(H.GetZ(), expected * n.GetZ(), 1e-6 * expected);
    // In its plane outside it: no in-plane part, the normal part finite and
    // the integral's where the integral is finite; also on the line of an
    // edge, on an edge and at a corner. (A level cell, so that points of its
    // plane lie exactly in it.)
    const xWorldPoint c(10, 20, -50), a(30, 0, 0), b(0, 12, 0);
    const xSCCell level(c, a, b);
    const std::vector<xWorldPoint> loop = {c - a - b, c + a - b, c + a + b, c - a + b};
    struct Case {
        xWorldPoint X;
        bool compare;
    };
    const Case cases[] = {
        {c + xWorldPoint(75, 20.5f, 0), true},   // outside, off the edges' lines
        {c + xWorldPoint(-90, 6, 0), true},
        {c + xWorldPoint(60, 12, 0), false},     // on the line of an edge
        {c + xWorldPoint(30, 0, 0), false},      // on an edge
        {c - a - b, false},                      // at a corner
    };
    for (const Case& k : cases) {
        level.Field(H, k.X);
        EXPECT_EQ(H.GetX(), 0.0f);
        EXPECT_EQ(H.GetY(), 0.0f);
        EXPECT_TRUE(std::isfinite(H.GetZ()));
        if (k.compare) {
            const V e = BiotSavart(loop, k.X);
            ExpectNear(H, e, 1e-5 * std::fabs(e.z), "in plane");
        }
    }
}

TEST(SCCell, QuadrilateralIsTheRectangleTimesMu0Over4Pi) {
    const xSCCell cell(kC, kA, kB);
    const xSCQuadCell quad(kC - kA - kB, kC - kA + kB, kC + kA + kB, kC + kA - kB);
    const xSCQuadCell reversed(kC + kA - kB, kC + kA + kB, kC - kA + kB, kC - kA - kB);
    EXPECT_NEAR(Norm(quad.GetCentre() - kC), 0.0, 1e-4);
    // Built from (c - a - b, c - a + b, ...) the normal is -(a x b).
    EXPECT_NEAR(quad.GetNormal().GetX(), -cell.GetNormal().GetX(), 1e-6);
    EXPECT_NEAR(quad.GetNormal().GetZ(), -cell.GetNormal().GetZ(), 1e-6);
    for (const xWorldPoint& d : {xWorldPoint(5, 3, 20), xWorldPoint(-50, 20, 10), xWorldPoint(0, 0, 0),
                                 xWorldPoint(300, -100, 200)}) {
        xWorldPoint H, Q, R;
        cell.Field(H, kC + d);
        quad.Field(Q, kC + d);
        reversed.Field(R, kC + d);
        const double tol = 2e-4 * 1e-7 * Norm(H);
        ExpectNear(Q, Of(Scale(1e-7f, H)), tol, "same order");
        ExpectNear(R, Of(Scale(-1e-7f, H)), tol, "reversed");
    }
}

TEST(SCCell, CoincidentCornersEdgeLinesAndTheAbstractCell) {
    // Second and third corners coinciding: the first edge vector comes
    // from corners 3 and 4.
    const xWorldPoint c1(0, 0, 0), c2(10, 0, 0), c4(0, 10, 0);
    const xSCQuadCell tri(c1, c2, c2, c4);
    // p = c4 - c3 = (-10, 10, 0), q = c1 - c2 = (-10, 0, 0): p x q along z.
    EXPECT_FLOAT_EQ(tri.GetNormal().GetZ(), 1.0f);
    // Corners 1 and 2 coinciding: q = c4 - c2.
    const xSCQuadCell tri2(c1, c1, xWorldPoint(10, 0, 0), c4);
    EXPECT_FLOAT_EQ(std::fabs(tri2.GetNormal().GetZ()), 1.0f);
    // A point on the line of the edge c4 -> c1 gets the other edges' sum.
    const xSCQuadCell square(c1, c2, xWorldPoint(10, 10, 0), c4);
    xWorldPoint H;
    square.Field(H, xWorldPoint(0, 20, 0));
    const V e = BiotSavart({c1, c2, xWorldPoint(10, 10, 0), c4}, xWorldPoint(0, 20, 0.001f));
    EXPECT_TRUE(std::isfinite(H.GetZ()));
    // Simpson across the near-singular edge is rough: compare loosely.
    EXPECT_NEAR(H.GetZ(), -1e-7 * e.z, 0.02 * std::fabs(1e-7 * e.z));
    // The abstract cell has no field; the factory knows the three.
    const xSCAbstractCell none;
    none.Field(H, xWorldPoint(1, 2, 3));
    EXPECT_EQ(H.GetX(), 0.0f);
    EXPECT_EQ(H.GetY(), 0.0f);
    EXPECT_EQ(H.GetZ(), 0.0f);
    const char* names[] = {"xSCAbstractCell", "xSCCell", "xSCQuadCell"};
    for (RWClassID id = 1800; id <= 1802; ++id) {
        std::unique_ptr<RWCollectable> made(getRWFactory()->create(id));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->isA(), id);
        EXPECT_STREQ(getRWFactory()->className(id), names[id - 1800]);
    }
}

} // namespace
