// The spectral decomposition plate: its mode matrices against quadrature,
// the decay modes against the generalised eigenproblem and the L-R
// circuit's two limits, the windows' reduction and the mode cache.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xSDPlate.h"

#include "sysdesc/xEMDesc.h"
#include "xvt/xvt_seam.h"

#include <Eigen/Eigenvalues>
#include <Eigen/LU>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using namespace kst::inv_test;

// Single-precision pi held in a double. It lies about 9e-8 above pi, far below the quadrature
// tolerances here, and casting it to float gives back the same value.
constexpr double kPi = 3.1415927f;

// Opens the range before setting the value, so that the value lies within the limits whatever
// limits the plate starts with. An id the body does not have is ignored by both calls.
void Put(xBody& b, std::int32_t id, float v) {
    b.SetParamRange(id, -1e6f, 1e6f);
    b.SetParamValue(id, v);
}

// Windows (start, end) in seconds, one per column.
FloatMatrix Windows(const std::vector<std::pair<float, float>>& w) {
    // Rows 1 and 2 hold start and end, with the columns counted from 1, while the list counts from
    // 0; hence the k + 1 below.
    FloatMatrix m(1, 2, 1, static_cast<int>(w.size()));
    for (std::size_t k = 0; k < w.size(); ++k) {
        m(1, static_cast<int>(k) + 1) = w[k].first;
        m(2, static_cast<int>(k) + 1) = w[k].second;
    }
    return m;
}

// Adds a plate to the model and returns a plain pointer to it. The model holds the plate from then
// on, so the pointer lasts until RemoveBody. Parameters 1, 3, 4, 5 and 6 are set here; the rest
// keep their starting values. The four windows join end to end and double in width, from 1e-4 s up
// to 1.6e-3 s.
xSDPlate* AddPlate(Model& m, float x, float depth, float dip, float extent, float length) {
    // 109 is the body type here, and the cast below relies on it giving an xSDPlate. The 109 in
    // the profiles' lists is a component, a separate numbering.
    auto body = Model::NewBody(&m, 109);
    auto* p = static_cast<xSDPlate*>(body.get());
    Put(*p, 1, x);
    Put(*p, 3, depth);
    Put(*p, 4, dip);
    Put(*p, 5, extent);
    Put(*p, 6, length);
    p->SetWindows(Windows({{1e-4f, 2e-4f}, {2e-4f, 4e-4f}, {4e-4f, 8e-4f}, {8e-4f, 1.6e-3f}}));
    m.AddBody(std::move(body));
    return p;
}

// The largest magnitude of either sign: values from -5 to 3 give 5.
float Peak(const FloatArray& r) { return std::max(r.GetMax(), -r.GetMin()); }

struct SDPlate : ::testing::Test {
    // The message lists gather over a whole run, so they are emptied here for the tests that
    // compare them.
    void SetUp() override { xvt::seam::Reset(); }
};

// Compares the closed forms with plain midpoint sums. The diagonal of Rm is taken over the whole
// plate, and intHM over the part of a hat that lies inside the interval.
TEST_F(SDPlate, ResistancesAndTheHatIntegralAgainstQuadrature) {
    TestProfile p(21, 10, 0, 0, 1, 0, {109});
    Model m(&p, nullptr);
    xSDPlate* plate = AddPlate(m, 100, 50, 45, 200, 400);
    plate->BuildModeMatrices();
    // Rm(k, k) = the integral of |grad phi_k|^2 over the plate (midpoints).
    const double E = 200, L = 400;
    const int n = 400;
    for (int k = 1; k <= 9; ++k) {
        // The mode number runs through the extent's index first: k = 4 gives pk = 1 and qk = 2.
        // For k = 1 the integral is pi^2 (1/2 + 1/8), about 6.17.
        const int pk = (k - 1) % 3 + 1, qk = (k - 1) / 3 + 1;
        double sum = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double u = (i + 0.5) * E / n, v = (j + 0.5) * L / n;
                const double gu = pk * kPi / E * std::cos(pk * kPi * u / E) * std::sin(qk * kPi * v / L);
                const double gv = qk * kPi / L * std::sin(pk * kPi * u / E) * std::cos(qk * kPi * v / L);
                sum += (gu * gu + gv * gv) * (E / n) * (L / n);
            }
        EXPECT_NEAR(plate->GetRm()(k, k), sum, 1e-4 * sum) << k;
    }
    // intHM in its five cases against the hat's integral by quadrature.
    auto quad = [](double A, double f, double c, int nn) {
        double s = 0;
        const int steps = 20000;
        const double lo = std::max(0.0, c - f), hi = std::min(A, c + f), h = (hi - lo) / steps;
        for (int i = 0; i < steps; ++i) {
            const double x = lo + (i + 0.5) * h;
            s += (1 - std::fabs(x - c) / f) * std::sin(nn * kPi * x / A) * h;
        }
        return s;
    };
    struct Case {
        double A, f, c;
        int n;
    };
    const Case cases[] = {
        {100, 10, 50, 1}, {100, 10, 50, 3},   // inside
        {100, 10, 4, 2},                      // over the start
        {100, 10, -3, 1}, {100, 10, 0, 2},    // centre at or before the start
        {100, 10, 95, 1},                     // over the end
        {100, 10, 100, 3}, {100, 10, 104, 1}, // centre at or past the end
    };
    for (const Case& c : cases) {
        const double q = quad(c.A, c.f, c.c, c.n);
        // The hat's area is f and the sine is at most 1, so the integral cannot exceed f. Scaling
        // the tolerance by f keeps it meaningful where the result itself is close to 0.
        EXPECT_NEAR(intHM(c.A, c.f, c.c, c.n), q, 1e-6 * c.f) << c.c << " " << c.n;
    }
    // A hat outside the interval, or over both ends: 0 and the message.
    for (const Case& c : {Case{100, 10, -20, 1}, Case{100, 10, 130, 1}, Case{10, 20, 5, 1}}) {
        // Captured afresh for each case, so the comparison also shows that one call prints the
        // message exactly once.
        testing::internal::CaptureStdout();
        EXPECT_EQ(intHM(c.A, c.f, c.c, c.n), 0.0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "error in intHM\n");
    }
}

TEST_F(SDPlate, InductancesAndTheDecayModes) {
    TestProfile p(21, 10, 0, 0, 1, 0, {109});
    Model m(&p, nullptr);
    // A plate longer than wide, a narrower one and one wider than long. Each is removed at the end
    // of its pass, so the model holds one plate at a time.
    for (const auto& [E, L] : {std::pair{200.0f, 400.0f}, std::pair{100.0f, 400.0f}, std::pair{400.0f, 200.0f}}) {
        xSDPlate* plate = AddPlate(m, 100, 50, 45, E, L);
        plate->BuildModeMatrices();
        const Eigen::MatrixXd& Lm = plate->GetLm().eigen();
        const Eigen::MatrixXd& Rm = plate->GetRm().eigen();
        // Symmetric, zero between modes of different parity.
        for (int k = 0; k < 9; ++k)
            for (int j = 0; j < 9; ++j) {
                EXPECT_NEAR(Lm(k, j), Lm(j, k), 1e-12 * Lm(0, 0));
                // These indices count from 0, one less than the mode numbers. The sum of two
                // therefore differs by 2 and keeps its parity: modes 1 and 2 give 0 + 1, odd, and
                // their coupling must be exactly 0, not merely small.
                const int pk = k % 3, pj = j % 3, qk = k / 3, qj = j / 3;
                if ((pk + pj) % 2 || (qk + qj) % 2) {
                    EXPECT_EQ(Lm(k, j), 0.0);
                }
            }
        // S is symmetric positive definite: its singular vectors are its
        // eigenvectors (U = V up to sign).
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(plate->GetS().eigen());
        EXPECT_GT(es.eigenvalues().minCoeff(), 0.0);
        const Eigen::MatrixXd& U = plate->GetU().eigen();
        const Eigen::MatrixXd& V = plate->GetV().eigen();
        for (int s = 0; s < 9; ++s)
            EXPECT_NEAR(std::fabs(U.col(s).dot(V.col(s))), 1.0, 1e-9);
        // The decay modes X = DV solve Lm X = Rm X Lambda.
        const Eigen::MatrixXd& X = plate->GetDV().eigen();
        const Eigen::VectorXd lam = plate->GetLambda().eigen().col(0);
        // The diagonal on the right scales column s of Rm X by lam(s), so each column is checked
        // against its own eigenvalue in a single norm.
        const Eigen::MatrixXd lhs = Lm * X, rhs = Rm * X * lam.asDiagonal();
        EXPECT_LT((lhs - rhs).norm(), 1e-12 * lhs.norm()) << E << " x " << L;

        // At a system position: the resistive limit of the modal sum is the
        // resistances' alone, the inductive limit the inductances' inverse.
        plate->PlaceSubcells();
        // Transmitter axes 1 and 3; the step of 2 leaves out axis 2.
        for (int axis = 1; axis <= 3; axis += 2) {
            plate->SubcellCouplings(axis, xWorldPoint(-60, 0, 120), xWorldPoint(-180, 0, 75));
            const Eigen::MatrixXd& P = plate->GetP().eigen();
            const Eigen::MatrixXd& Phi = plate->GetPhi().eigen();
            const Eigen::VectorXd tx = plate->GetTx().eigen().col(0);
            const Eigen::MatrixXd& rx = plate->GetRx().eigen();
            const Eigen::VectorXd ptx = P.transpose() * tx;
            const Eigen::VectorXd ctx = Phi.transpose() * tx;
            // Worked in single precision on purpose: a double-precision value could differ in the
            // eighth digit, which the 1e-10 tolerances below would show.
            const double mu0 = static_cast<float>(kPi) * 4.0f * 1e-7f;
            const Eigen::PartialPivLU<Eigen::MatrixXd> lu(Lm);
            for (int r = 0; r < 3; ++r) {
                const Eigen::VectorXd prx = P.transpose() * rx.col(r);
                const Eigen::VectorXd crx = Phi.transpose() * rx.col(r);
                double rl = 0, il = 0, closedRl = 0;
                // With modes scaled so that X^T Rm X = I, Rm^-1 is X X^T and Lm^-1 is X Lambda^-1
                // X^T. Weighting by tau / lambda therefore leaves a sum over 1 / Rm, and weighting
                // by 1 / lambda leaves the inverse of Lm. The closed form reads the diagonal of Rm
                // alone.
                for (int s = 0; s < 9; ++s) {
                    const double tau = plate->GetTau()(s + 1, 1);
                    rl += crx(s) * ctx(s) * tau / lam(s);
                    il += crx(s) * ctx(s) / lam(s);
                    closedRl += 100 * mu0 * prx(s) * ptx(s) / Rm(s, s);
                }
                const double closedIl = prx.dot(lu.solve(ptx));
                // An upper bound of the closed sum by the Cauchy-Schwarz inequality. A tolerance
                // relative to the sum itself would shrink to nothing where its terms cancel.
                const double scale = 100 * mu0 * prx.norm() * ptx.norm() / Rm.diagonal().minCoeff();
                EXPECT_NEAR(rl, closedRl, 1e-10 * scale) << axis << " " << r;
                EXPECT_NEAR(il, closedIl, 1e-10 * prx.norm() * lu.solve(ptx).norm()) << axis << " " << r;
            }
        }
        m.RemoveBody(plate);
    }
}

TEST_F(SDPlate, LateChannelsDecayWithTheLongestTimeConstant) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109}, 120);
    Model m(&p, nullptr);
    m.SetSeparations(3, 120, 45);
    m.SetLimitType(1);
    xSDPlate* plate = AddPlate(m, 200, 50, 60, 200, 400);
    plate->BuildModeMatrices();
    // The slowest mode. At 10 time constants a mode half as long has fallen to exp(-20) against
    // exp(-10), a share of about 5e-5, which is why the ratio below can be held to 1e-3.
    const double tauMax = plate->GetTau().eigen().maxCoeff();
    EXPECT_NEAR(tauMax, 100 * double(static_cast<float>(kPi) * 4.0f * 1e-7f) * plate->GetLambda().eigen().maxCoeff(),
                1e-12 * tauMax);
    // The inductive limit is the first window's value alone: windows at
    // 10 and 12 tau max.
    std::vector<FloatArray> r;
    for (double t : {10 * tauMax, 12 * tauMax}) {
        // The first window is 2e-7 s wide and centred on t, so its value stands for the decay at
        // t. The second lies far later and must leave the result alone.
        plate->SetWindows(Windows({{float(t - 1e-7), float(t + 1e-7)}, {1.0f, 2.0f}}));
        // Marks the plate stale by hand after its windows change, so that GetResponse computes
        // again.
        plate->MarkOutOfDate();
        r.push_back(m.GetResponse());
        m.MarkBodiesDirty();
    }
    const int S = 15;
    // The two times lie two time constants apart, so the ratio is exp(-2), about 0.135, for both
    // components. Component 107 fills values 1 to 41 and component 109 values 42 to 82.
    const double expected = std::exp(-2 * tauMax / tauMax);
    EXPECT_NEAR(r[1](41 + S) / r[0](41 + S), expected, 1e-3 * expected);
    EXPECT_NEAR(r[1](S) / r[0](S), expected, 1e-3 * expected);
}

TEST_F(SDPlate, OneModeGivesTheFirstWindowOrTheWidthWeightedSum) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109}, 120);
    Model m(&p, nullptr);
    m.SetSeparations(3, 120, 45);
    xSDPlate* plate = AddPlate(m, 200, 50, 60, 200, 400);
    // A grid of one by one leaves a single mode, so the response can be worked out by hand from
    // one time constant and one eigenvalue.
    plate->SetGrid(1, 1);
    Put(*plate, 9, 2);
    const std::vector<std::pair<float, float>> w = {{1e-4f, 3e-4f}, {3e-4f, 7e-4f}, {7e-4f, 1.5e-3f}};
    plate->SetWindows(Windows(w));
    const int S = 12;
    // The expected value for receiver axis r at sample S: the mode's coupling to receiver and
    // transmitter times its decay. With il set it takes the first window unweighted, otherwise the
    // sum over the windows, each weighted by its width.
    auto modal = [&](int r, bool il) {
        const float d = p.GetDistance()(S) - plate->DistanceAlongLine();
        plate->PlaceSubcells();
        // Positions are taken relative to the plate's place on the line. The receiver is 120
        // behind the transmitter and 45 below it (120 - 75), matching SetSeparations above.
        plate->SubcellCouplings(3, xWorldPoint(d, 0, 120), xWorldPoint(d - 120, 0, 75));
        const double c = (plate->GetPhi().eigen().transpose() * plate->GetRx().eigen().col(r - 1))(0) *
                         (plate->GetPhi().eigen().transpose() * plate->GetTx().eigen())(0, 0);
        const double tau = plate->GetTau()(1, 1), lam = plate->GetLambda()(1, 1);
        double v = 0;
        for (std::size_t j = 0; j < (il ? 1 : w.size()); ++j) {
            // The decay is taken at the window's centre: the first window, 1e-4 to 3e-4, gives t =
            // 2e-4 and a width of 2e-4.
            const double t = (w[j].first + w[j].second) / 2.0, width = w[j].second - w[j].first;
            v += c * std::exp(-t / tau) / lam * (il ? 1.0 : width);
        }
        return v * 2 * 0.05;
    };
    for (int limit : {0, 1}) {
        // No body is marked dirty here, so the second pass also shows that changing the limit
        // makes the model compute again.
        m.SetLimitType(limit);
        const FloatArray& r = m.GetResponse();
        // The first component is receiver axis 1 with its sign turned; the second is axis 3 as it
        // stands.
        const double zz = modal(3, limit == 1), zx = -modal(1, limit == 1);
        EXPECT_NEAR(r(41 + S), zz, 1e-5 * std::fabs(zz)) << limit;
        EXPECT_NEAR(r(S), zx, 1e-5 * std::fabs(zx)) << limit;
    }
}

TEST_F(SDPlate, ModesAreKeptUntilTheExtentOrLengthChanges) {
    const float h = 100;
    TestProfile p(81, 10, 0, 0, 1, 0, {109}, h);
    Model m(&p, nullptr);
    // A plate of 20 by 20 some 1000 away is small enough to act as a dipole: the field falls with
    // the cube of the distance on the way down and again on the way back.
    xSDPlate* plate = AddPlate(m, 400, 900, 30, 20, 20);
    const float near = Peak(m.GetResponse());
    EXPECT_EQ(plate->GetModeBuildCount(), 1);
    // Depth, and dip below, move the plate without changing its shape, so the count of mode builds
    // must stay at 1.
    Put(*plate, 3, 1900);
    const float far = Peak(m.GetResponse());
    Put(*plate, 4, 50);
    m.GetResponse();
    EXPECT_EQ(plate->GetModeBuildCount(), 1);
    // The peak falls as the sixth power of the distance.
    EXPECT_NEAR(near / far, std::pow((1900.0f + h) / (900.0f + h), 6.0f), 0.03f * 64.0f);
    Put(*plate, 5, 30);
    m.GetResponse();
    EXPECT_EQ(plate->GetModeBuildCount(), 2);
    Put(*plate, 6, 30);
    m.GetResponse();
    EXPECT_EQ(plate->GetModeBuildCount(), 3);
    EXPECT_EQ(plate->GetNModes(), 9);
    EXPECT_EQ(plate->GetNSub(), 225);
}

TEST_F(SDPlate, WindowsFromTheDescriptorOrNone) {
    TestProfile p(41, 10, 0, 0, 1, 0, {107, 109});
    xEMDesc desc;
    std::ifstream is(KST_DEMO_DSC);
    ASSERT_TRUE(desc.ReadFrom(is));
    Model m(&p, &desc);
    auto body = Model::NewBody(&m, 109);
    auto* plate = static_cast<xSDPlate*>(body.get());
    FloatMatrix w(1, 1);
    ASSERT_TRUE(desc.GetWindowsInSeconds(w, 109));
    const int n = w.GetColLast() - w.GetColFirst() + 1;
    ASSERT_EQ(plate->GetTimes().GetLength(), n);
    for (int k = 1; k <= n; ++k) {
        // The descriptor's matrix has its own first column, whereas the plate counts its times
        // from 1. The first row holds the starts and the last row the ends, which give the centre
        // and the width.
        const int c = w.GetColFirst() + k - 1;
        EXPECT_FLOAT_EQ(plate->GetTimes()(k), (w(w.GetRowFirst(), c) + w(w.GetRowLast(), c)) / 2);
        EXPECT_FLOAT_EQ(plate->GetWidths()(k), w(w.GetRowLast(), c) - w(w.GetRowFirst(), c));
    }
    // Must hold before the second model is made, since the list compared below covers the whole
    // test.
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Warning).empty());
    // Without vertical-transmitter windows: the warning, then one report
    // that the response cannot be computed, and a response of 0.
    Model none(&p, nullptr);
    auto lone = Model::NewBody(&none, 109);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Warning),
              (std::vector<std::string>{"xSDPlate::InitTimesArray() only implemented for vertical transmitter."}));
    auto* lp = static_cast<xSDPlate*>(lone.get());
    // Windows of zero width count as none.
    EXPECT_FALSE(lp->SetWindows(Windows({{1e-4f, 1e-4f}})));
    EXPECT_EQ(lp->GetTimes().GetLength(), 0);
    Put(*lp, 1, 200);
    none.AddBody(std::move(lone));
    for (int k = 0; k < 2; ++k) {
        // Without this the second pass would reuse the first result, and the single report counted
        // at the end would prove nothing.
        none.MarkBodiesDirty();
        const FloatArray& r = none.GetResponse();
        EXPECT_EQ(r.GetMax(), 0.0f);
        EXPECT_EQ(r.GetMin(), 0.0f);
    }
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error).size(), 1u);
}

} // namespace
