// The surface-current plate, prism and rhomboid: their cell grids, the
// coupling and its solve against a dense LU, the thin prism against the
// plate, refinement, the far-field fall-off and the mirror symmetry.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xSCBody.h"

#include "xvt/xvt_seam.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace kst::inv_test;

// The limits are widened before the value is set, so a test can put values that lie outside a
// parameter's own range. The wide limits stay on the body afterwards, so its real ones can no
// longer be read from it.
void Put(xBody& b, std::int32_t id, float v) {
    b.SetParamRange(id, -1e6f, 1e6f);
    b.SetParamValue(id, v);
}

// Builds a body through the factory, puts its position and size, and hands ownership to the model;
// the returned pointer is taken before the move and is good only while the model keeps the body.
// The cast is unchecked, so the code must be one of the surface-current bodies. Strike (7), width
// (12) and the other parameters not put here keep their defaults.
xSCBody* AddBody(Model& m, std::int32_t code, float x, float depth, float dip, float extent, float length) {
    auto body = Model::NewBody(&m, code);
    auto* b = static_cast<xSCBody*>(body.get());
    Put(*b, 1, x);
    Put(*b, 3, depth);
    Put(*b, 4, dip);
    Put(*b, 5, extent);
    Put(*b, 6, length);
    m.AddBody(std::move(body));
    return b;
}

double Dot(const xWorldPoint& a, const xWorldPoint& b) {
    return double(a.GetX()) * b.GetX() + double(a.GetY()) * b.GetY() + double(a.GetZ()) * b.GetZ();
}
double Len(const xWorldPoint& a) { return std::sqrt(Dot(a, a)); }

// The largest absolute value, whichever sign it has: a response between -5 and -2 gives max(-2, 5)
// = 5. The tests scale their tolerances by it.
float Peak(const FloatArray& r) { return std::max(r.GetMax(), -r.GetMin()); }

TEST(SCBodies, CellGridsTileTheFaces) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    // The default plate: 8 cells of 100 x 100 m covering 400 x 200 m.
    auto* plate = static_cast<xSCPlate*>(AddBody(m, 103, 300, 10, 45, 200, 400));
    plate->MakeCells();
    EXPECT_EQ(plate->GetCellCount(), 8);
    EXPECT_EQ(plate->GetNL(), 4);
    EXPECT_EQ(plate->GetNE(), 2);
    double area = 0;
    const float dip = 45 * kInvPi / 180;
    // Axes of the sheet with z upwards, so depth 10 is z = -10: the middle of the top edge, the
    // unit vector down the dip (0.707, 0, -0.707 at 45 degrees) and the one along the strike.
    const xWorldPoint top(300, 0, -10), down(std::cos(dip), 0, -std::sin(dip)), along(0, 1, 0);
    for (const auto& c : plate->GetCells()) {
        const auto& cell = static_cast<const xSCCell&>(*c);
        // A and B are half-edges, so a cell measures 2|A| by 2|B|: 4 * 50 * 50 = 10000 square
        // metres, and eight of them make the 80000 expected below.
        area += 4 * Len(cell.GetA()) * Len(cell.GetB());
        const xWorldPoint r = cell.GetCentre() - top;
        // The bounds can be strict because centres lie half a cell inside the edges: 50 and 150 m
        // down the dip, 50 and 150 m either way along the strike.
        EXPECT_GT(Dot(r, down), 0);
        EXPECT_LT(Dot(r, down), 200);
        EXPECT_LT(std::fabs(Dot(r, along)), 200);
        EXPECT_NEAR(Len(cell.GetA()), 50, 1e-3);
        EXPECT_NEAR(Len(cell.GetB()), 50, 1e-3);
    }
    EXPECT_NEAR(area, 400.0 * 200.0, 1.0);
    // The default prism: 22 cells over its six faces.
    auto* prism = static_cast<xSCPrism*>(AddBody(m, 104, 300, 10, 45, 200, 400));
    prism->MakeCells();
    EXPECT_EQ(prism->GetCellCount(), 22);
    EXPECT_EQ(prism->GetNW(), 1);
    area = 0;
    for (const auto& c : prism->GetCells()) {
        const auto& cell = static_cast<const xSCCell&>(*c);
        area += 4 * Len(cell.GetA()) * Len(cell.GetB());
    }
    EXPECT_NEAR(area, 2.0 * (100 * 400 + 400 * 200 + 100 * 200), 2.0);
    // Every centre lies inside the prism's box (local width, strike, dip).
    const xWorldPoint across(std::sin(dip), 0, std::cos(dip));
    for (const auto& c : prism->GetCells()) {
        const xWorldPoint r = c->GetCentre() - top;
        // 50 is half the prism's default width of 100. Cells lie on the faces, so some centres sit
        // exactly on a bound; hence the inclusive comparisons and the millimetre of slack for
        // float rounding.
        EXPECT_LE(std::fabs(Dot(r, across)), 50 + 1e-3);
        EXPECT_LE(std::fabs(Dot(r, along)), 200 + 1e-3);
        EXPECT_GE(Dot(r, down), -1e-3);
        EXPECT_LE(Dot(r, down), 200 + 1e-3);
    }
    // A prism of width 10: two coincident sheets of 8 cells each.
    Put(*prism, 12, 10);
    prism->MakeCells();
    // Zero cells across the width marks the thin case: the narrow side faces get no cells, and
    // only the two large ones remain, 2 * 8 = 16.
    EXPECT_EQ(prism->GetNW(), 0);
    EXPECT_EQ(prism->GetCellCount(), 16);
    // The rhomboid counts as the prism, with quadrilaterals.
    auto* rh = static_cast<xSCRhomboid*>(AddBody(m, 105, 300, 10, 45, 200, 400));
    rh->MakeCells();
    EXPECT_EQ(rh->GetCellCount(), 22);
    EXPECT_NE(dynamic_cast<const xSCQuadCell*>(rh->GetCells()[0].get()), nullptr);
    // A smaller request, then one below 1 (kept).
    plate->SetCellCount(40);
    plate->MakeCells();
    EXPECT_EQ(plate->GetCellCount(), 36);   // 9 x 4 cells of 44.4 x 50 m
    plate->SetCellCount(0);
    // The request and the resulting count are separate numbers: the request stays at 40 though the
    // grid has 36 cells, and asking for 0 leaves it untouched.
    EXPECT_EQ(plate->GetRequestedCells(), 40);
    // Parameters: Width for the prism and the rhomboid, the rhomboid's dip
    // held to 1..179.
    EXPECT_EQ(Model::sGetParamNames(*prism).back(), RWCString("Width"));
    // A new body is needed here, since AddBody has already overwritten the dip limits of the
    // rhomboid above.
    auto fresh = Model::NewBody(&m, 105);
    EXPECT_EQ(fresh->FindParam(4)->GetLower(), 1.0f);
    EXPECT_EQ(fresh->FindParam(4)->GetUpper(), 179.0f);
    EXPECT_EQ(fresh->GetNParams(), 10);
    // A request of 20 is what gave the 22 cells above, so the count can land over the request as
    // well as under it, as 40 giving 36 shows.
    EXPECT_EQ(static_cast<xSCBody*>(fresh.get())->GetRequestedCells(), 20);
}

TEST(SCBodies, CouplingIsSymmetricAndItsSolveIsTheDenseOne) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    xSCBody* plate = AddBody(m, 103, 300, 30, 60, 150, 300);
    plate->SetCellCount(24);
    plate->MakeCells();
    ASSERT_TRUE(plate->BuildCoupling());
    const matrix& C = plate->GetCoupling();
    const int n = plate->GetCellCount();
    // Indices start at 1, and each pair above the diagonal is compared once with its mirror. The
    // tolerance is relative to the diagonal term, because the off-diagonal ones can be too small
    // to serve as a scale.
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            EXPECT_NEAR(C(i, j), C(j, i), 1e-5 * std::fabs(C(i, i))) << i << " " << j;
    const Eigen::FullPivLU<Eigen::MatrixXd> lu(C.eigen());
    for (int axis = 1; axis <= 3; ++axis) {
        const xWorldPoint T(250, 0, 110);
        matrix I, b;
        ASSERT_TRUE(plate->SolveCurrents(axis, T, I));
        // The right-hand side for the same axis and transmitter point, so that the reference
        // solves the same system as SolveCurrents.
        plate->PrimaryCoupling(axis, T, b);
        const Eigen::VectorXd ref = lu.solve(b.eigen());
        EXPECT_LT((I.eigen().col(0) - ref).norm(), 1e-9 * ref.norm()) << axis;
    }
}

TEST(SCBodies, ThinPrismIsThePlateAndRefiningConverges) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109}, 120);
    Model mp(&p, nullptr), mt(&p, nullptr);
    mp.SetSeparations(3, 100, 40);
    mt.SetSeparations(3, 100, 40);
    xSCBody* plate = AddBody(mp, 103, 300, 50, 60, 200, 400);
    xSCBody* prism = AddBody(mt, 104, 300, 50, 60, 200, 400);
    Put(*prism, 12, 10);
    // Both responses are kept as copies, because the plate is computed again with other cell
    // counts further down. The cell counts are read only after this, as the test makes no
    // MakeCells call of its own.
    const FloatArray rp = mp.GetResponse();
    const FloatArray rt = mt.GetResponse();
    ASSERT_EQ(plate->GetCellCount(), 8);
    ASSERT_EQ(prism->GetCellCount(), 16);
    const float peak = Peak(rp);
    ASSERT_GT(peak, 0.0f);
    for (int i = rp.GetFirst(); i <= rp.GetLast(); ++i)
        EXPECT_NEAR(rt(i), rp(i), 1e-4f * peak) << i;
    // 10 -> 40 -> 160 requested cells: each refinement changes less.
    std::vector<FloatArray> r;
    for (int cells : {10, 40, 160}) {
        plate->SetCellCount(cells);
        r.push_back(mp.GetResponse());
    }
    // Largest change from 10 to 40 cells and from 40 to 160. A d1 of zero would mean that
    // SetCellCount had not led GetResponse to compute anew.
    double d1 = 0, d2 = 0;
    for (int i = rp.GetFirst(); i <= rp.GetLast(); ++i) {
        d1 = std::max(d1, double(std::fabs(r[1](i) - r[0](i))));
        d2 = std::max(d2, double(std::fabs(r[2](i) - r[1](i))));
    }
    EXPECT_GT(d1, 0.0);
    EXPECT_LT(d2, d1);
}

TEST(SCBodies, PeakFallsAsTheSixthPowerOfDistance) {
    const float h = 100;
    TestProfile p(81, 10, 0, 0, 1, 0, {109}, h);
    for (std::int32_t code : {103, 104, 105}) {
        std::vector<float> peaks;
        for (float depth : {900.0f, 1900.0f}) {
            Model m(&p, nullptr);
            xSCBody* b = AddBody(m, code, 400, depth, 30, 20, 20);
            // The body must be small against its distance to act as a dipole; the prism's default
            // width of 100 would be five times its 20 m sides.
            if (code != 103)
                Put(*b, 12, 10);
            peaks.push_back(Peak(m.GetResponse()));
        }
        // The primary field falls with the cube of distance on the way down and the secondary
        // again on the way up. Distances are 900 + 100 and 1900 + 100 m, so the ratio is 2 to the
        // sixth, 64, with 3 percent allowed.
        EXPECT_NEAR(peaks[0] / peaks[1], std::pow((1900.0f + h) / (900.0f + h), 6.0f), 0.03f * 64.0f) << code;
    }
}

TEST(SCBodies, DipFlownOneWayEqualsItsMirrorFlownBack) {
    const int n = 61;
    const float spacing = 10, L = spacing * (n - 1);
    TestProfile forward(n, spacing, 0, 0, 1, 0, {107, 109});
    TestProfile back(n, spacing, L, 0, -1, 0, {107, 109});
    for (std::int32_t code : {103, 104, 105})
        for (float dip : {30.0f, 120.0f}) {
            Model a(&forward, nullptr), b(&back, nullptr);
            a.SetSeparations(3, 25, 10);
            b.SetSeparations(3, -25, 10);
            AddBody(a, code, 230, 40, dip, 150, 300);
            xSCBody* pb = AddBody(b, code, 230, 40, 180 - dip, 150, 300);
            (void)pb;
            const FloatArray& ra = a.GetResponse();
            const FloatArray& rb = b.GetResponse();
            const float scale = Peak(ra);
            ASSERT_GT(scale, 0.0f);
            for (int i = 1; i <= n; ++i) {
                // The same station on the line flown back: sample 1 pairs with 61, both at x = 0.
                // The along-line component changes sign with the flight direction, while the
                // vertical one, stored n places later, does not.
                const int j = n + 1 - i;
                EXPECT_NEAR(rb(j), -ra(i), 2e-4f * scale) << code << " " << dip << " TzRx " << i;
                EXPECT_NEAR(rb(n + j), ra(n + i), 2e-4f * scale) << code << " " << dip << " TzRz " << i;
            }
        }
}

TEST(SCBodies, EveryAxisWithItsOwnSeparationsAndOnlyTheAmplitudeOnce) {
    // TxRx and TzRz: the x transmitter's row with the x separations, the z
    // transmitter's with the z ones.
    TestProfile p(41, 10, 0, 0, 1, 0, {101, 107, 109}, 100);
    Model m(&p, nullptr);
    m.SetSeparations(1, 30, 5);
    m.SetSeparations(3, 80, 20);
    xSCBody* b = AddBody(m, 103, 200, 40, 70, 100, 200);
    Put(*b, 9, 3);
    const FloatArray r = m.GetResponse();
    const int S = 18;
    const float d = p.GetDistance()(S);
    // The receiver is the transmitter point less the separations of that axis: 30 back and 100 - 5
    // = 95 high for x, 80 back and 100 - 20 = 80 high for z. Each call fills the matrix row of its
    // transmitter axis.
    b->ComputeCouplingRow(1, xWorldPoint(d, 0, 100), xWorldPoint(d - 30, 0, 95));
    b->ComputeCouplingRow(3, xWorldPoint(d, 0, 100), xWorldPoint(d - 80, 0, 80));
    const FloatMatrix& M = b->GetMatrix();
    // The 3 put in parameter 9 has to enter the response once, and the matrix does not contain it;
    // applied twice it would give 9. Components follow one another in blocks of 41 samples, and
    // TzRx alone carries a minus sign.
    EXPECT_NEAR(r(S), M(1, 1) * 3 * 0.05f, 1e-5f * std::fabs(r(S)));
    EXPECT_NEAR(r(41 + S), -M(3, 1) * 3 * 0.05f, 1e-5f * std::fabs(r(41 + S)));
    EXPECT_NEAR(r(82 + S), M(3, 3) * 3 * 0.05f, 1e-5f * std::fabs(r(82 + S)));
}

TEST(SCBodies, GeometryAtItsBoundsStaysFinite) {
    xvt::seam::Reset();
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109}, 30);
    struct Case {
        std::int32_t code;
        float dip, strike, extent, length, width, depth;
    };
    const Case cases[] = {
        {105, 1, 0, 200, 400, 100, 10},    {105, 179, 0, 200, 400, 100, 10}, {104, 45, 60, 10, 50, 10, 1},
        {104, 90, -60, 200, 400, 300, 1},  {103, 0, 60, 10, 50, 0, 1},       {105, 90, 0, 10, 50, 10, 1},
        {103, 90, 0, 200, 400, 0, 1},
    };
    for (const Case& c : cases) {
        Model m(&p, nullptr);
        // Straight below the transmitter of sample 31.
        xSCBody* b = AddBody(m, c.code, 300, c.depth, c.dip, c.extent, c.length);
        Put(*b, 7, c.strike);
        // A width of 0 in the table means the plate, for which no width is put.
        if (c.width > 0)
            Put(*b, 12, c.width);
        const FloatArray& r = m.GetResponse();
        for (int i = r.GetFirst(); i <= r.GetLast(); ++i)
            ASSERT_TRUE(std::isfinite(r(i))) << c.code << " " << c.dip << " " << i;
        const matrix& C = b->GetCoupling();
        EXPECT_TRUE(C.eigen().allFinite()) << c.code;
        // An all-zero response would pass the finiteness checks, so a real signal is required as
        // well.
        EXPECT_GT(Peak(r), 0.0f) << c.code << " " << c.dip;
    }
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
}

} // namespace

namespace {

struct Host : xPictureHost {
    std::vector<CPoint> points;
    struct Pic : xBodyPicture {
        std::vector<CPoint>* points;
        void SetPoints(const std::vector<CPoint>& p) override { *points = p; }
        void SetColor(COLOR) override {}
        void Invalidate() override {}
        void MakeDraggable() override {}
        float GetEnclosureWidth() const override { return 600; }
    };
    float GetWidth() const override { return 600; }
    // A non-zero top tells the two shapes apart: the rhomboid adds it to its y values, 30 + 7 =
    // 37, and the prism does not.
    float GetTop() const override { return 7; }
    std::unique_ptr<xBodyPicture> CreatePicture(const std::vector<CPoint>& p) override {
        points = p;
        auto pic = std::make_unique<Pic>();
        pic->points = &points;
        return pic;
    }
    void CreateIndicator(xBody&, float, float) override {}
};

TEST(SCBodies, PicturesOfThePrismAndTheRhomboid) {
    TestProfile p(61, 10, 0, 0, 1, 0, {109});   // 600 m over 600 pixels
    Model m(&p, nullptr);
    // The prism: its section across the width, corners at +-W/2 normal to
    // the dip, no frame offset.
    xSCBody* prism = AddBody(m, 104, 300, 30, 90, 200, 400);
    Host a;
    prism->ShowPicture(a);
    // Four corners and the first one repeated to close the outline. At one pixel per metre and a
    // dip of 90, x is 300 plus or minus 50 and y runs from 30 to 30 + 200.
    ASSERT_EQ(a.points.size(), 5u);
    EXPECT_NEAR(a.points[0].x, 350, 1e-3);
    EXPECT_NEAR(a.points[0].y, 30, 1e-3);
    EXPECT_NEAR(a.points[1].x, 350, 1e-3);
    EXPECT_NEAR(a.points[1].y, 230, 1e-3);
    EXPECT_NEAR(a.points[2].x, 250, 1e-3);
    EXPECT_NEAR(a.points[3].y, 30, 1e-3);
    EXPECT_EQ(a.points[4].x, a.points[0].x);
    // The rhomboid: the loop prism's parallelogram, below the frame's top.
    xSCBody* rh = AddBody(m, 105, 300, 30, 90, 200, 400);
    Host b;
    rh->ShowPicture(b);
    ASSERT_EQ(b.points.size(), 5u);
    EXPECT_FLOAT_EQ(b.points[0].x, 250);
    EXPECT_FLOAT_EQ(b.points[0].y, 37);
    EXPECT_NEAR(b.points[2].x, 350, 1e-3);
    EXPECT_FLOAT_EQ(b.points[2].y, 237);
}

} // namespace
