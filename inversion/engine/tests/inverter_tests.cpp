// The Marquardt and moments inverters against closed forms, Eigen and
// models that made their own data.
#include "InvFixture.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInverter.h"
#include "inversion/engine/xRLoopPlate.h"

#include "core/xEventPump.h"
#include "xvt/xvt_seam.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <vector>

namespace {

using namespace kst::inv_test;

// --- gaussj and covsrt --------------------------------------------------------------

FloatMatrix FromEigen(const Eigen::MatrixXf& e) {
    // Eigen counts from 0 and the inverter's matrices from 1, hence the shift by one in both
    // indices.
    FloatMatrix m(1, static_cast<int>(e.rows()), 1, static_cast<int>(e.cols()));
    for (int i = 0; i < e.rows(); ++i)
        for (int j = 0; j < e.cols(); ++j)
            m(i + 1, j + 1) = e(i, j);
    return m;
}

// gaussj works in place: a becomes its own inverse and b the solutions, so the expected values are
// taken from the untouched Eigen matrices. Two right-hand sides are solved in one call.
TEST(GaussJordan, InvertsAndSolvesAsEigenDoes) {
    Eigen::MatrixXf cases[3];
    cases[0] = Eigen::MatrixXf(4, 4);
    cases[0] << 4, 1, 0.5f, 2, 1, 3, 0.25f, 0, 0.5f, 0.25f, 5, 1, 2, 0, 1, 6;
    // Equal largest candidates in every pass: the later one is the pivot.
    cases[1] = Eigen::MatrixXf(3, 3);
    cases[1] << 2, 2, 1, 2, 2, 3, 1, 3, 2;
    cases[2] = Eigen::MatrixXf(2, 2);
    // The zeros on the diagonal force an exchange of rows; elimination straight down the diagonal
    // would divide by zero.
    cases[2] << 0, 1, 1, 0;
    for (const auto& e : cases) {
        const int n = static_cast<int>(e.rows());
        FloatMatrix a = FromEigen(e);
        Eigen::MatrixXf rhs(n, 2);
        for (int i = 0; i < n; ++i) {
            rhs(i, 0) = float(i + 1);
            rhs(i, 1) = float(1 - 2 * i);
        }
        FloatMatrix b = FromEigen(rhs);
        xMrqInverter::gaussj(a, n, b, 2);
        const Eigen::MatrixXf inv = e.inverse();
        const Eigen::MatrixXf x = inv * rhs;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(a(i + 1, j + 1), inv(i, j), 1e-5f) << n;
            for (int j = 0; j < 2; ++j)
                EXPECT_NEAR(b(i + 1, j + 1), x(i, j), 1e-5f) << n;
        }
    }
}

// An all-zero matrix doesn't throw. Its diagonal comes back as 1e20, the reciprocal of 1e-20, so a
// zero pivot acts as a tiny number. NaN compares false with everything, so no pivot candidate is
// found and that matrix is reported as singular.
TEST(GaussJordan, AZeroPivotGoesOnAndANaNColumnIsSingular) {
    FloatMatrix zero(1, 2, 1, 2), b(1, 2, 1, 1);
    EXPECT_NO_THROW(xMrqInverter::gaussj(zero, 2, b, 1));
    EXPECT_FLOAT_EQ(zero(1, 1), 1e20f);
    EXPECT_FLOAT_EQ(zero(2, 2), 1e20f);

    FloatMatrix nan(1, 2, 1, 2);
    nan(1, 1) = nan(1, 2) = nan(2, 1) = nan(2, 2) = std::nanf("");
    // The exception is an RWCString, caught by hand so that its text can be compared as well as
    // its type.
    try {
        xMrqInverter::gaussj(nan, 2, b, 1);
        FAIL() << "no throw";
    } catch (const RWCString& s) {
        EXPECT_EQ(s, RWCString("gaussj: Singular Matrix-1"));
    }
}

// Parameters 1 and 3 are free, so the packed 2 x 2 block moves to rows and columns 1 and 3: the 2
// goes to (1,3), the 3 to (3,1) and the 4 to (3,3), over the old 9. Row and column 2 become zero.
// The block isn't symmetric, so a swap of rows and columns would show.
TEST(GaussJordan, CovsrtSpreadsTheFreeBlock) {
    FloatMatrix c(1, 3, 1, 3);
    c(1, 1) = 1, c(1, 2) = 2, c(2, 1) = 3, c(2, 2) = 4;
    c(3, 3) = 9;
    LongArray ia(1, 3);
    ia(1) = 1, ia(2) = 0, ia(3) = 1;
    xMrqInverter::covsrt(c, 3, ia, 2);
    const float want[3][3] = {{1, 0, 2}, {0, 0, 0}, {3, 0, 4}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(c(i + 1, j + 1), want[i][j]) << i << j;
}

// --- the Marquardt loop --------------------------------------------------------------

struct Background {
    Background(int n = 21) : profile(n, 10, 0, 0, 1, 0, {107, 109}), model(&profile, nullptr) {
        model.AddBackground();
    }
    // The profile has to be declared before the model, which is built with a pointer to it.
    // Members are constructed in this order and destroyed in reverse.
    TestProfile profile;
    Model model;
};

// The background is an offset and a slope per component, so the least-squares problem is linear
// and has a closed form to compare with. The data carry a ripple on purpose: the best line leaves
// a residual, and the inverter has to stop at a misfit above zero.
TEST(Marquardt, ABackgroundReachesEachComponentsLeastSquaresLine) {
    xvt::seam::Reset();
    Background b;
    auto f = [](int k, int i) { return k == 0 ? 0.5f + 0.01f * float(i) + 0.2f * std::sin(float(i)) : 2.0f - 0.03f * float(i) + 0.1f * float((i * 7) % 5); };
    b.profile.SetValues(f);
    xMrqInverter inv(&b.model, 1e-7f, 100);
    inv.SetData(b.profile.GetData());
    // Status 1 is set before every Invert call in these tests. Afterwards the status tells how the
    // run ended: 2 converged, 4 iteration limit, 5 singular matrix, 6 aborted.
    b.model.SetStatus(1);
    inv.Invert();
    EXPECT_EQ(b.model.GetStatus(), 2);
    const xBody& bg = *b.model.GetBodies()[0];
    const FloatArray& D = b.profile.GetDistance();
    for (int k = 0; k < 2; ++k) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const int n = D.GetLength();
        for (int i = 1; i <= n; ++i) {
            // The sums are kept in double, because the slope below is a difference of large,
            // nearly equal products that would lose digits in float.
            sx += D(i), sy += f(k, i), sxx += double(D(i)) * D(i), sxy += double(D(i)) * f(k, i);
        }
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double offset = (sy - slope * sx) / n;
        // Component k owns parameters 100 + 2k, the offset, and 101 + 2k, the slope over distance;
        // k = 1 gives 102 and 103.
        EXPECT_NEAR(bg.GetParamValue(100 + 2 * k), offset, 1e-3) << k;
        EXPECT_NEAR(bg.GetParamValue(101 + 2 * k), slope, 1e-5) << k;
    }
}

// A line fits constant data exactly, so the misfit can shrink to zero. A ratio of two such misfits
// would be 0 / 0, hence the check that the ratio stays finite.
TEST(Marquardt, FlatDataEndWithoutANaNRatio) {
    Background b;
    b.profile.SetValues([](int, int) { return 1.0f; });
    xMrqInverter inv(&b.model, 1e-6f, 200);
    inv.SetData(b.profile.GetData());
    b.model.SetStatus(1);
    inv.Invert();
    EXPECT_EQ(b.model.GetStatus(), 2);
    EXPECT_TRUE(std::isfinite(inv.GetFitRatio()));
    EXPECT_NEAR(b.model.GetBodies()[0]->GetParamValue(100), 1.0f, 1e-3f);
}

TEST(Marquardt, NoFreeParameterConvergesAfterOneStep) {
    Background b;
    // Four zero flags hold both offsets and both slopes fixed. The normal equations are then
    // empty, and the run has to end as converged instead of trying further steps.
    b.model.SetFreeFlags(LongArray(1, 4));
    xMrqInverter inv(&b.model, 1e-6f, 10);
    inv.SetData(b.profile.GetData());
    b.model.SetStatus(1);
    inv.Invert();
    EXPECT_EQ(b.model.GetStatus(), 2);
    EXPECT_EQ(inv.GetIteration(), 1);
}

// An inverter whose misfits come from a script: each normal-equation call
// takes the next value, with alpha the identity (NaN when scripted) and
// beta 1, so every step moves the free parameters.
class ScriptedInverter : public xMrqInverter {
public:
    using xMrqInverter::xMrqInverter;
    // The model plays no part here. An exhausted script goes on with a misfit of 100, which is
    // worse than every accepted value in the tests, so further steps are rejected.
    void mrqcof(const LongArray& ia, int ma, FloatMatrix& alpha, FloatArray& beta, float& chiSquare) override {
        const float v = script.empty() ? 100.0f : script.front();
        if (!script.empty())
            script.pop_front();
        // alpha and beta are packed to the free parameters, so only the first mfit rows and
        // columns are filled.
        int mfit = 0;
        for (int l = 1; l <= ma; ++l)
            mfit += ia(l) != 0;
        for (int j = 1; j <= mfit; ++j) {
            for (int k = 1; k <= mfit; ++k)
                alpha(j, k) = std::isnan(v) ? v : (j == k ? 1.0f : 0.0f);
            beta(j) = 1.0f;
        }
        // A scripted NaN goes into the matrix only. The misfit stays at a finite 1, so it is
        // gaussj that meets the NaN and not the comparison of misfits.
        chiSquare = std::isnan(v) ? 1.0f : v;
        ++calls;
    }
    // The real step runs first, so the recorded lambda and misfit are those left behind after the
    // step was accepted or rejected.
    void mrqmin(int& mfit, FloatArray& a, FloatMatrix& alpha, FloatMatrix& covar, float& ochisq, FloatArray& atry,
                FloatArray& beta, FloatArray& da, FloatMatrix& oneda) override {
        xMrqInverter::mrqmin(mfit, a, alpha, covar, ochisq, atry, beta, da, oneda);
        lambdas.push_back(GetLambda());
        chis.push_back(GetChiSquare());
        if (afterStep)
            afterStep();
    }
    std::deque<float> script;
    std::vector<float> lambdas, chis;
    std::function<void()> afterStep;
    int calls = 0;
};

// The model stands at the inverter's vector and its response was computed
// there.
void ExpectAtAccepted(Model& m, const xMrqInverter& inv) {
    // The model's parameters count from 1, while the inverter's vector may start elsewhere, so it
    // is indexed from its own first element.
    const FloatArray p(m.GetParameters());
    const FloatArray& a = inv.GetParameterVector();
    ASSERT_EQ(p.GetLength(), a.GetLength());
    for (int i = 1; i <= p.GetLength(); ++i)
        EXPECT_EQ(p(i), a(a.GetFirst() + i - 1)) << i;
    // Equal parameters aren't enough: a clean response shows it was computed again after the model
    // was put back, so nobody reads the response of a rejected trial.
    EXPECT_FALSE(m.IsResponseDirty());
}

// An accepted step divides lambda by ten and a rejected one multiplies it by ten. From 1e-3,
// misfit 5 beats 10 and gives 1e-4, 7 is worse and gives 1e-3, 3 beats 5 and gives 1e-4, 4 is
// worse and gives 1e-3. The tolerance of 0 keeps the run from converging before the limit.
TEST(Marquardt, LambdaFollowsEachAcceptedAndRejectedStep) {
    Background b;
    ScriptedInverter inv(&b.model, 0.0f, 3);
    inv.SetData(b.profile.GetData());
    // The first call sets up; then trials 5 (better), 7 (worse), 3, 4.
    inv.script = {10, 5, 7, 3, 4};
    b.model.SetStatus(1);
    const FloatArray start(b.model.GetParameters());
    inv.Invert();
    const std::vector<float> lambdas = {1e-4f, 1e-3f, 1e-4f, 1e-3f};
    ASSERT_EQ(inv.lambdas.size(), lambdas.size());
    for (std::size_t i = 0; i < lambdas.size(); ++i)
        EXPECT_FLOAT_EQ(inv.lambdas[i], lambdas[i]) << i;
    // A rejected step puts the last accepted misfit back.
    EXPECT_EQ(inv.chis, (std::vector<float>{5, 5, 3, 3}));
    // N = 3: the limit is met in the fourth step.
    EXPECT_EQ(b.model.GetStatus(), 4);
    EXPECT_EQ(inv.GetIteration(), 4);
    // The last step was rejected: the model is back at the third step's
    // point, two accepted steps of da = 1 / (1 + lambda) from the start.
    ExpectAtAccepted(b.model, inv);
    // Both accepted steps are taken at lambda 1e-3, so the parameter has moved by about 2 / 1.001
    // = 1.998.
    EXPECT_NE(b.model.GetParameters()(1), start(1));
}

TEST(Marquardt, AnAbortOrASingularStepEndsAtTheLastAcceptedPoint) {
    // Abort from the pump after a rejected step.
    {
        Background b;
        ScriptedInverter inv(&b.model, 0.0f, 50);
        inv.SetData(b.profile.GetData());
        inv.script = {10, 5, 8};
        // The pump callback captures nothing, so it reaches the model and the counter through
        // statics. Both are set again below, since statics outlive the block.
        static Model* aborting = nullptr;
        static int pumps = 0;
        aborting = &b.model;
        pumps = 0;
        const kst::EventPump old = kst::SetEventPump([](bool) {
            // The second call comes after the rejected misfit of 8, so the abort finds the model
            // away from its accepted point and the inverter has to put it back.
            if (++pumps == 2)
                aborting->SetStatus(6);
        });
        b.model.SetStatus(1);
        inv.Invert();
        // The pump is global, so the previous one is restored before the checks; otherwise later
        // tests would call a lambda that points at a dead model.
        kst::SetEventPump(old);
        EXPECT_EQ(b.model.GetStatus(), 6);
        EXPECT_EQ(inv.GetIteration(), 2);
        ExpectAtAccepted(b.model, inv);
    }
    // A singular matrix after a rejected step.
    {
        xvt::seam::Reset();
        Background b;
        ScriptedInverter inv(&b.model, 0.0f, 50);
        inv.SetData(b.profile.GetData());
        inv.script = {10, 20, std::nanf("")};
        b.model.SetStatus(1);
        inv.Invert();
        EXPECT_EQ(b.model.GetStatus(), 5);
        // The text thrown by gaussj is caught inside Invert and posted as a warning; the caller
        // only sees status 5.
        EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Warning), std::vector<std::string>{"gaussj: Singular Matrix-1"});
        ExpectAtAccepted(b.model, inv);
    }
}

// --- a loop plate fitted to its own response --------------------------------------

struct PlateCase {
    // The data are the model's own response at the given parameters, so the exact answer is known
    // and the misfit there is zero. Tests then disturb the plate and let an inverter bring it
    // back.
    PlateCase(int n, float x, float depth, float dip, float extent)
        : profile(n, 10, 0, 0, 1, 0, {107, 109}, 110.0f), model(&profile, nullptr) {
        auto body = Model::NewBody(&model, 101);
        // The model takes ownership of the body on the next line. This raw pointer stays valid
        // only as long as the model keeps the body.
        plate = body.get();
        model.AddBody(std::move(body));
        plate->SetParamValue(1, x);
        // The range is set ahead of the depth and takes in all the depths these tests use, from 30
        // to 50.
        plate->SetParamRange(3, 1.0f, 500.0f);
        plate->SetParamValue(3, depth);
        plate->SetParamValue(4, dip);
        plate->SetParamValue(5, extent);
        // Responses of the order of 1, as scaled RL data are.
        plate->SetParamValue(9, 1.0e9f);
        const FloatArray r(model.GetResponse());
        const int N = profile.GetNSamples();
        // The response is one vector with the components one after the other, counted from 1. With
        // 161 samples, component 1 starts at element 1 * 161 + 1 = 162.
        profile.SetValues([&](int k, int i) { return r(k * N + i); });
        // The bodies are marked so that the next response is computed afresh instead of reusing
        // the one just turned into data.
        model.MarkBodiesDirty();
    }
    TestProfile profile;
    Model model;
    xBody* plate = nullptr;
};

TEST(Marquardt, ALoopPlateRecoversItsOwnParameters) {
    xvt::seam::Reset();
    PlateCase c(161, 800, 40, 60, 200);
    // The start is well off in four parameters at once: position 960, depth 50, dip 45 and extent
    // 260. The accepted errors further down are one percent of the true values.
    c.plate->SetParamValue(1, 800 * 1.2f);
    c.plate->SetParamValue(3, 40 * 1.25f);
    c.plate->SetParamValue(4, 60 * 0.75f);
    c.plate->SetParamValue(5, 200 * 1.3f);
    xMrqInverter inv(&c.model, 1e-9f, 100);
    inv.SetData(c.profile.GetData());
    c.model.SetStatus(1);
    inv.Invert();
    // A dip past 180 is the same plate seen from its other edge.
    c.model.NormaliseBodies();
    EXPECT_NEAR(c.plate->GetParamValue(1), 800, 8);
    EXPECT_NEAR(c.plate->GetParamValue(3), 40, 0.4);
    EXPECT_NEAR(c.plate->GetParamValue(4), 60, 0.6);
    EXPECT_NEAR(c.plate->GetParamValue(5), 200, 2);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

// --- moments -----------------------------------------------------------------------

TEST(Moments, TheMomentWindowIsSymmetricAboutTheDataCentroid) {
    struct Case {
        int centre, first, last;
    };
    for (const Case& w : {Case{15, 10, 20}, Case{25, 20, 30}}) {
        TestProfile p(41, 10, 0, 0, 1, 0, {107, 109});
        // A single non-zero sample puts the centroid exactly on that sample, so its X can be
        // compared without a tolerance.
        p.SetValues([&](int, int i) { return i == w.centre ? 1.0f : 0.0f; });
        Model m(&p, nullptr);
        m.AddBackground();
        m.SetFitWindow(10, 30);
        xMrqMomentsInverter inv(&m, 0.0f, 5);
        // The data have to cover the same samples as the fit window set on the model just above.
        inv.SetData(p.GetData(10, 30));
        EXPECT_EQ(inv.GetMomentFirst(), w.first);
        EXPECT_EQ(inv.GetMomentLast(), w.last);
        EXPECT_EQ(inv.GetData().GetLength(), 20);
        EXPECT_EQ(inv.GetDataCentre().GetX(), p.GetX()(w.centre));
    }
}

TEST(Moments, AMisplacedPlateIsMovedOverTheData) {
    xvt::seam::Reset();
    PlateCase c(121, 600, 30, 90, 150);
    const float spacing = 10.0f;
    // The plate starts five samples, 50 m, to one side of its data. Depth, dip and extent are held
    // below, so the fit can't make up for the shift by changing them.
    c.plate->SetParamValue(1, 600 + 5 * spacing);
    for (int id : {3, 4, 5})
        c.plate->FindParam(id)->SetFree(0);
    xMrqMomentsInverter inv(&c.model, 1e-9f, 10);
    inv.SetData(c.profile.GetData());
    c.model.SetStatus(1);
    inv.Invert();
    EXPECT_NEAR(c.plate->GetParamValue(1), 600, spacing);
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Warning).empty());
}

// The plate and the background are both free, and the moments step is made for a single free body.
// Each try posts a warning and leaves the parameters alone. A limit of 2 is met in the third step,
// hence three warnings and status 4.
TEST(Moments, TwoFreeBodiesMakeNoStep) {
    xvt::seam::Reset();
    PlateCase c(61, 300, 30, 90, 150);
    c.model.AddBackground();
    const FloatArray start(c.model.GetParameters());
    xMrqMomentsInverter inv(&c.model, 0.0f, 2);
    inv.SetData(c.profile.GetData());
    c.model.SetStatus(1);
    inv.Invert();
    EXPECT_EQ(c.model.GetStatus(), 4);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Warning).size(), 3u);
    EXPECT_EQ(c.model.GetParameters(), start);
}

} // namespace
