// The galvanic ribbons: the solver's currents against a dense double
// solve, the two-layer matrix against the half-space one, the thin-sheet
// limit, the parameters of each type and the superseded types against
// their successors.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvAnom.h"
#include "inversion/engine/xRibbon.h"
#include "inversion/engine/xSDPlate.h"

#include "anomaly/engine/xMParams.h"
#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_seam.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>

namespace {

using namespace kst::inv_test;
using namespace kst::ribbon;

// The range is opened before the value is set, so that the value lies inside it. The tests need
// this to go beyond a type's own limits, such as a conductance of 0.01 where parameter 8 starts
// with a lower limit of 0.1.
void Put(xBody& b, std::int32_t id, float v) {
    b.SetParamRange(id, -1e6f, 1e6f);
    b.SetParamValue(id, v);
}

// The raw pointer is taken before the body is moved into the model, so it must not be used after
// RemoveBody or once the model is gone. The cast is unchecked: code has to be one of the ribbon
// types.
xRibbon* AddRibbon(Model& m, std::int32_t code, float x) {
    auto body = Model::NewBody(&m, code);
    auto* r = static_cast<xRibbon*>(body.get());
    Put(*r, 1, x);
    m.AddBody(std::move(body));
    return r;
}

// Takes the largest magnitude of either sign: values from -3 to 2 give max(2, 3) = 3. An all-zero
// response gives 0, which the tests use to reject comparisons that would hold trivially.
float Peak(const FloatArray& r) { return std::max(r.GetMax(), -r.GetMin()); }

// A ribbon of 400 x 200 m, its top 1 m down at x = 300, 4 x 4 cells.
RibbonSolve Ribbon(int orientation, int host, float sigma1, float sigma2, float h, float conductance) {
    RibbonSolve s;
    s.orientation = orientation;
    s.host = host;
    s.sigma1 = sigma1;
    s.sigma2 = sigma2;
    s.h = h;
    s.conductance = conductance;
    PlaceRibbon(s, 300, 0, 1, 400, 200);
    return s;
}

// Copies element by element because At counts rows and columns from 1 and Eigen from 0. The floats
// are widened to double here, so that the reference solve works in double from the start.
Eigen::MatrixXd Dense(const float* a) {
    Eigen::MatrixXd m(kUnknowns, kUnknowns);
    for (int i = 1; i <= kUnknowns; ++i)
        for (int j = 1; j <= kUnknowns; ++j)
            m(i - 1, j - 1) = At(a, kUnknowns, i, j);
    return m;
}

// Works from the geometry held in s, so PlaceRibbon must have filled it. caseTwoPairs reaches the
// two-layer matrix alone; the half-space matrix takes sigma1 and leaves sigma2 and h unused.
Eigen::MatrixXd Build(const RibbonSolve& s, int caseTwoPairs = 7) {
    float a[kUnknowns * kUnknowns];
    if (s.host == kTwoLayer)
        RibbonMatrix2L(s.u, s.v, s.cellLength, s.cellWidth, s.nL, s.nW, s.orientation, s.sigma1, s.sigma2, s.h,
                       s.conductance, s.d0, a, caseTwoPairs);
    else
        RibbonMatrix(s.u, s.v, s.cellLength, s.cellWidth, s.nL, s.nW, s.orientation, s.sigma1, s.conductance, s.d0,
                     a);
    return Dense(a);
}

TEST(RibbonSolver, CurrentsAreTheDenseDoubleSolve) {
    for (int orientation : {kHorizontal, kVertical})
        for (int host : {kHalfSpace, kTwoLayer}) {
            RibbonSolve s = Ribbon(orientation, host, 0.05f, 0.002f, 50, 5);
            const float tx[3] = {250, 0, -120};
            ASSERT_TRUE(SolveRibbonCurrents(s, tx));
            const Eigen::MatrixXd A = Build(s);
            ASSERT_TRUE(A.allFinite());
            // Starting from zero matters for the vertical ribbon: the loop fills no
            // second-component rows there, so their right-hand side stays 0 and the system keeps
            // its full size.
            Eigen::VectorXd b = Eigen::VectorXd::Zero(kUnknowns);
            for (int i = 1; i <= 4; ++i)
                for (int j = 1; j <= 4; ++j) {
                    // Cells are numbered from 1 with j running fastest: i = 2, j = 3 is cell 7,
                    // held at index 6 of the E and J arrays.
                    const int c = (i - 1) * 4 + j;
                    b(Unknown(1, i, j, 4, 4) - 1) = -k4Pi * s.E1[c - 1];
                    if (orientation == kHorizontal)
                        b(Unknown(2, i, j, 4, 4) - 1) = -k4Pi * s.E2[c - 1];
                }
            const Eigen::VectorXd x = Eigen::FullPivLU<Eigen::MatrixXd>(A).solve(b);
            // The system's unknowns are per unit area while J1 and J2 are whole-cell currents, so
            // the solution is multiplied by the cell area before comparing. The cast comes first
            // to keep the product in double.
            const double area = double(s.cellLength) * s.cellWidth;
            // The tolerance is a share of the largest current, so a cell whose current nearly
            // cancels is not held to its own tiny size. A zero here would leave nothing to
            // compare, hence the assertion that follows.
            const double big = x.cwiseAbs().maxCoeff() * area;
            ASSERT_GT(big, 0.0);
            for (int i = 1; i <= 4; ++i)
                for (int j = 1; j <= 4; ++j) {
                    const int c = (i - 1) * 4 + j;
                    EXPECT_NEAR(s.J1[c - 1], x(Unknown(1, i, j, 4, 4) - 1) * area, 2e-5 * big) << c;
                    if (orientation == kHorizontal)
                        EXPECT_NEAR(s.J2[c - 1], x(Unknown(2, i, j, 4, 4) - 1) * area, 2e-5 * big) << c;
                    else
                        EXPECT_EQ(s.J2[c - 1], 0.0f);
                }
        }
}

TEST(RibbonSolver, TwoLayersOfOneConductivityAreTheHalfSpace) {
    for (int orientation : {kHorizontal, kVertical}) {
        // Cells at depths 26, 76, 126 and 176 (vertical): both layers.
        const RibbonSolve hs = Ribbon(orientation, kHalfSpace, 0.03f, 0.03f, 50, 5);
        // With equal conductivities the interface at 50 m should have no effect. The vertical
        // cells put sources and observation points on both sides of it, so the two-layer formulas
        // for the same layer and for crossing layers are all compared with the half-space.
        const RibbonSolve two = Ribbon(orientation, kTwoLayer, 0.03f, 0.03f, 50, 5);
        const Eigen::MatrixXd a = Build(hs), b = Build(two);
        ASSERT_TRUE(a.allFinite() && b.allFinite());
        EXPECT_LT((a - b).cwiseAbs().maxCoeff(), 1e-5 * a.cwiseAbs().maxCoeff()) << orientation;
    }
}

TEST(RibbonSolver, TheSeriesAcrossTheInterfaceHoldsItsPairs) {
    // Observation in the overburden, source in the basement: seven pairs
    // against twenty at a small reflection coefficient.
    RibbonSolve s = Ribbon(kVertical, kTwoLayer, 0.1f, 0.12f, 50, 5);
    // With the usual (s1 - s2) / (s1 + s2) the reflection coefficient is about 0.09 in size, and
    // its seventh power is about 5e-8. That is why seven pairs can agree with twenty to 1e-6 of
    // the largest element while a single pair cannot.
    const Eigen::MatrixXd seven = Build(s, 7), twenty = Build(s, 20), one = Build(s, 1);
    const double scale = seven.cwiseAbs().maxCoeff();
    EXPECT_LT((seven - twenty).cwiseAbs().maxCoeff(), 1e-6 * scale);
    // A single pair is not enough there: the series matters.
    EXPECT_GT((one - twenty).cwiseAbs().maxCoeff(), 1e-6 * scale);
}

TEST(RibbonSolver, CellsSnapToTheAxesAndNoSourceBelowTheTransmitter) {
    RibbonSolve s;
    s.orientation = kHorizontal;
    // Strike 90: the top edge along y; x = 0.004 snaps to 0.
    int nL = 9, nW = 2;
    // The cell counts go in as requests and come back as used: 9 along the length is cut to 4,
    // while 2 across the width is kept. A cell is then 400 / 4 = 100 m long and 20 / 2 = 10 m
    // wide, which gives the 5 m and 150 m centres checked below.
    RibbonCells(0.004f, 0, 10, 400, 20, nL, nW, kHorizontal, 90, s.centres, s.cellLength, s.cellWidth, s.stripTops);
    EXPECT_EQ(nL, 4);
    EXPECT_EQ(nW, 2);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(At(s.stripTops, kMaxSide, i, 1), 0.0f);
    EXPECT_FLOAT_EQ(At(s.centres, kCells, 1, 1), 5.0f);   // half a cell width on
    // The length is centred on y = 0, with centres at -150, -50, 50 and 150. The absolute value
    // leaves open from which end the cells are counted.
    EXPECT_FLOAT_EQ(std::fabs(At(s.centres, kCells, 1, 2)), 150.0f);
    // The cell under the transmitter has no source; its neighbours do.
    const float offsets[kCells * 3] = {};
    float E1[kCells], E2[kCells];
    float off[kCells * 3];
    std::copy(offsets, offsets + kCells * 3, off);
    // Cell 1 gets the offset (0, 0, 40) and cell 2 the offset (10, 0, 40), so the horizontal
    // distance alone tells them apart. The first must give exactly 0 in both components, not a NaN
    // from a vanishing distance.
    At(off, kCells, 1, 3) = 40;
    At(off, kCells, 2, 1) = 10;
    At(off, kCells, 2, 3) = 40;
    GalvanicSource(2, off, 90, kHorizontal, E1, E2);
    EXPECT_EQ(E1[0], 0.0f);
    EXPECT_EQ(E2[0], 0.0f);
    EXPECT_NE(E1[1], 0.0f);
    // A vertical ribbon takes no second source component even in cell 2, in keeping with the J2 of
    // exactly 0 in the dense-solve test.
    GalvanicSource(2, off, 90, kVertical, E1, E2);
    EXPECT_EQ(E2[1], 0.0f);
}

struct RibbonBodies : ::testing::Test {
    // Clears the messages of earlier tests, so that the checks for an empty error list see this
    // test's own messages.
    void SetUp() override { xvt::seam::Reset(); }
};

TEST_F(RibbonBodies, ParametersOfEachType) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109});
    Model m(&p, nullptr);
    struct Case {
        std::int32_t code;
        std::vector<std::int32_t> ids;
        int orientation, host;
    };
    // The lists are compared in order, not as sets: parameter 9 stands before 8, and the successor
    // types append their extra parameters after this common part.
    const std::vector<std::int32_t> base = {1, 2, 3, 4, 5, 6, 7, 9, 8};
    auto with = [&](std::vector<std::int32_t> more) {
        std::vector<std::int32_t> v = base;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const Case cases[] = {
        {110, base, kHorizontal, kTwoLayer}, {111, base, kVertical, kTwoLayer},
        {112, base, kHorizontal, kHalfSpace}, {113, base, kVertical, kHalfSpace},
        {116, with({13, 14, 15}), kHorizontal, kTwoLayer}, {117, with({13, 14, 15}), kVertical, kTwoLayer},
        {118, with({16}), kHorizontal, kHalfSpace}, {119, with({16}), kVertical, kHalfSpace},
    };
    for (const Case& c : cases) {
        auto body = Model::NewBody(&m, c.code);
        ASSERT_NE(body, nullptr) << c.code;
        auto* r = static_cast<xRibbon*>(body.get());
        EXPECT_EQ(r->GetType(), static_cast<std::uint32_t>(c.code));
        std::vector<std::int32_t> ids;
        for (const auto& q : r->GetParams())
            ids.push_back(q->GetId());
        EXPECT_EQ(ids, c.ids) << c.code;
        // The count known for a type without a body must agree with what a new body really holds,
        // or code that sizes by type code would go wrong.
        EXPECT_EQ(r->GetNParams(), Model::sGetNParams(c.code));
        EXPECT_EQ(r->GetOrientation(), c.orientation);
        EXPECT_EQ(r->GetHost(), c.host);
        EXPECT_EQ(r->GetParamValue(4), c.orientation == kVertical ? 90.0f : 0.0f);
        EXPECT_EQ(r->GetParamValue(3), 1.0f);
        EXPECT_EQ(r->GetParamValue(6), 400.0f);
        EXPECT_EQ(r->FindParam(6)->GetLower(), 100.0f);
        const xTdiBodyParam* g = r->FindParam(8);
        EXPECT_EQ(g->GetValue(), 5.0f);
        EXPECT_EQ(g->GetLower(), 0.1f);
        EXPECT_EQ(g->GetUpper(), 100.0f);
        EXPECT_EQ(g->GetFree(), 1);
        EXPECT_EQ(r->FindParam(7)->GetFree(), 0);
        EXPECT_EQ(r->FindParam(7)->GetLocked(), 1);
        // The two-layer types stop at 50 m, the depth of the interface in the test of the bounds
        // below, while the half-space types may go down to 500 m.
        EXPECT_EQ(r->FindParam(3)->GetUpper(), c.host == kTwoLayer ? 50.0f : 500.0f);
    }
}

TEST_F(RibbonBodies, InitEstimatesTheOverburdenWithinItsRange) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109}, 100);
    Model m(&p, nullptr);
    m.SetSeparations(3, 20, 10);
    struct Case {
        float data;
        bool inRange;
    };
    for (const Case c : {Case{1e-5f, true}, Case{1.0f, false}}) {
        // The data must be set before Init, which derives the estimate from them. Constant data
        // make the mean equal to c.data itself.
        p.SetValues([&](int, int) { return c.data; });
        xRibbon* r = AddRibbon(m, 116, 200);
        r->Init();
        // a = the mean TzRz, b = 125, d = 20, s = 10: e = 240.
        const double e = 240, f = std::sqrt(e * e + 400.0);
        // Here f squared is 240 * 240 + 20 * 20 = 58000. Data of 1e-5 then give about 1.16, which
        // the parameter accepts; data of 1 give about 1.16e5, and the parameter is expected at
        // 1.505 instead, while the estimating method still returns the raw number.
        const double estimate = f * f * f * 2 * c.data / e;
        if (c.inRange)
            EXPECT_NEAR(r->GetParamValue(14), estimate, 1e-5 * estimate);
        else
            EXPECT_FLOAT_EQ(r->GetParamValue(14), 1.505f);
        EXPECT_FLOAT_EQ(r->EstimateOverburdenConductivity(), static_cast<float>(estimate));
        m.RemoveBody(r);
    }
}

TEST_F(RibbonBodies, ResponsesOfTheVerticalTransmitterScaleWithConductanceAndAmplitude) {
    TestProfile p(61, 10, 0, 0, 1, 0, {101, 107, 109}, 100);
    Model m(&p, nullptr);
    m.SetSeparations(3, 20, 10);
    for (std::int32_t code : {118, 119, 116, 117}) {
        xRibbon* r = AddRibbon(m, code, 300);
        if (code == 116 || code == 117)
            r->Init();
        std::vector<FloatArray> out;
        // Both conductances are small enough for the currents induced by other cells to be
        // negligible, so that doubling S should double the response.
        for (float S : {0.01f, 0.02f}) {
            Put(*r, 8, S);
            out.push_back(m.GetResponse());
        }
        const float peak = Peak(out[0]);
        ASSERT_GT(peak, 0.0f) << code;
        for (int i = 1; i <= 3 * 61; ++i) {
            // The response holds the components one after the other with 61 values each: 1 to 61
            // for the first, 62 to 122 for the second and 123 to 183 for the third.
            if (i <= 61) {
                EXPECT_EQ(out[0](i), 0.0f);   // TxRx
                continue;
            }
            // The thin-sheet limit: currents S E, the response linear in S.
            EXPECT_NEAR(out[1](i), 2 * out[0](i), 0.01f * 2 * peak) << code << " " << i;
        }
        // Parameter 9 is a plain factor on the response, so the tolerance is 1e-6 of the peak
        // instead of the 1% allowed for the thin-sheet limit. The reference is out[1], because S
        // is still 0.02.
        Put(*r, 9, 2);
        const FloatArray doubled = m.GetResponse();
        for (int i = 1; i <= 3 * 61; ++i)
            EXPECT_NEAR(doubled(i), 2 * out[1](i), 1e-6f * Peak(doubled)) << code << " " << i;
        m.RemoveBody(r);
    }
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
}

TEST_F(RibbonBodies, SupersededTypesComputeAsTheirSuccessors) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109}, 100);
    p.SetValues([](int, int) { return 1e-9f; });
    for (const auto& [old, successor] : {std::pair{112, 118}, std::pair{113, 119}, std::pair{110, 116},
                                         std::pair{111, 117}}) {
        Model a(&p, nullptr), b(&p, nullptr);
        a.SetSeparations(3, 20, 10);
        b.SetSeparations(3, 20, 10);
        AddRibbon(a, old, 300);
        xRibbon* s = AddRibbon(b, successor, 300);
        // The successor alone is initialised: its additional parameters are set from the data, and
        // the superseded type has to reach the same response without that call.
        s->Init();
        const FloatArray& ra = a.GetResponse();
        const FloatArray& rb = b.GetResponse();
        ASSERT_GT(Peak(rb), 0.0f);
        for (int i = ra.GetFirst(); i <= ra.GetLast(); ++i) {
            // Equality alone would accept two equal infinities, so finiteness is asserted first.
            ASSERT_TRUE(std::isfinite(ra(i)));
            EXPECT_EQ(ra(i), rb(i)) << old << " " << i;
        }
    }
}

TEST_F(RibbonBodies, BoundsAndBelowTheTransmitterStayFinite) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109}, 30);
    for (std::int32_t code : {116, 117, 118, 119}) {
        for (float depth : {0.0f, 50.0f}) {
            Model m(&p, nullptr);
            // Straight below sample 31 and, at 50 m, on the interface.
            xRibbon* r = AddRibbon(m, code, 300);
            // Put is needed even for these limits, and the 100 given to parameter 6 below is that
            // parameter's default lower limit. Sample 31 lies at (31 - 1) * 10 = 300 m, right
            // above the body.
            Put(*r, 3, depth);
            Put(*r, 5, 10);
            Put(*r, 6, 100);
            const FloatArray& out = m.GetResponse();
            for (int i = out.GetFirst(); i <= out.GetLast(); ++i)
                ASSERT_TRUE(std::isfinite(out(i))) << code << " " << depth << " " << i;
        }
    }
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
}

// Every body type of the inversion bodies, kept as a record and rebuilt,
// gives the same response.
TEST_F(RibbonBodies, EveryBodyTypeSurvivesItsRecord) {
    TestProfile p(61, 10, 0, 0, 1, 0, {107, 109}, 110);
    p.SetValues([](int, int i) { return 1e-9f * static_cast<float>(i); });
    xEMDesc desc;
    std::ifstream is(KST_DEMO_DSC);
    ASSERT_TRUE(desc.ReadFrom(is));
    for (std::int32_t code : {103, 104, 105, 109, 110, 111, 112, 113, 116, 117, 118, 119}) {
        Model m(&p, &desc);
        auto body = Model::NewBody(&m, code);
        ASSERT_NE(body, nullptr) << code;
        Put(*body, 1, 290);
        body->Init();
        m.AddBody(std::move(body));
        // This is a copy, kept to compare with the response of the rebuilt model. The peak check
        // then rules out a match of two zero responses.
        const FloatArray before = m.GetResponse();
        ASSERT_GT(Peak(before), 0.0f) << code;
        std::unique_ptr<xMParams> record(NewModelParams(m));
        // The rebuilt body gets no Init call, so everything Init worked out must come from the
        // record. The comparison is exact, which means that the record may not round a parameter.
        Model back(*record, &p, &desc);
        ASSERT_EQ(back.GetBodies().size(), 1u) << code;
        EXPECT_EQ(back.GetBodies()[0]->GetType(), static_cast<std::uint32_t>(code));
        const FloatArray& after = back.GetResponse();
        ASSERT_TRUE(after.HasSameBounds(before));
        for (int i = before.GetFirst(); i <= before.GetLast(); ++i)
            EXPECT_EQ(after(i), before(i)) << code << " " << i;
    }
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
}

} // namespace

namespace {

// A body whose numbers cannot be computed says so once and answers 0.
TEST(InversionBodies, ANonFiniteGeometryIsReportedOnceAndGivesZero) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109}, 100);
    for (std::int32_t code : {103, 105, 109, 118, 117}) {
        xvt::seam::Reset();
        Model m(&p, nullptr);
        auto body = Model::NewBody(&m, code);
        xBody* b = body.get();
        // Type 109 is given two windows before it joins the model; the other types in the list
        // need no such step.
        if (code == 109) {
            FloatMatrix w(1, 2, 1, 1);
            w(1, 1) = 1e-4f;
            w(2, 1) = 2e-4f;
            static_cast<xSDPlate*>(b)->SetWindows(w);
        }
        m.AddBody(std::move(body));
        Put(*b, 1, 200);
        b->FindParam(5)->SetRange(-1e30f, 1e30f, false);
        b->FindParam(5)->SetValueWithRange(std::numeric_limits<float>::infinity(), 1);
        // Messages posted while the body was set up are dropped, so that the count at the end
        // covers the computation alone.
        xvt::seam::ClearPosted();
        for (int k = 0; k < 2; ++k) {
            // Marking the bodies dirty makes the second pass compute again instead of returning
            // the kept response. The failure thus happens twice, yet one error in total is
            // allowed.
            m.MarkBodiesDirty();
            const FloatArray& r = m.GetResponse();
            for (int i = r.GetFirst(); i <= r.GetLast(); ++i)
                ASSERT_EQ(r(i), 0.0f) << code << " " << i;
        }
        EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error).size(), 1u) << code;
    }
}

} // namespace
