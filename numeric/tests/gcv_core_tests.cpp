// The smoothing-spline core checked against independent dense computations:
// basis values, band factorisation and solution, the trace of the
// influence matrix, interpolation against a textbook natural cubic spline,
// polynomial reproduction and the choice of the smoothing parameter.
#include "numeric/DoubleArray.h"
#include "numeric/DoubleMatrix.h"
#include "numeric/FloatArray.h"
#include "numeric/GCVSpline.h"

#include "testsupport.h"

#include <Eigen/Dense>

#include <cmath>
#include <random>
#include <vector>

namespace {

DoubleArray RandomKnots(std::mt19937& gen, int n)
{
    std::uniform_real_distribution<double> step(0.2, 2.0);
    DoubleArray x(1, n);
    double t = -3.0;
    for (int i = 1; i <= n; ++i) {
        t += step(gen);
        x(i) = t;
    }
    return x;
}

std::vector<double> ToVector(const DoubleArray& a)
{
    return std::vector<double>(a.GetData(), a.GetData() + a.GetLength());
}

// One fit's data and results.
struct Problem {
    int m, n, k;
    DoubleArray x, wx, wy;
    DoubleMatrix y, c;
    FloatArray stats = FloatArray(1, 6);
    Problem(int m_, const DoubleArray& x_, int k_)
        : m(m_), n(x_.GetLength()), k(k_), x(x_), wx(1, n), wy(1, k), y(1, n, 1, k), c(1, n, 1, k)
    {
        wx.Fill(1.0);
        wy.Fill(1.0);
    }
    int fit(int mode, double value) { return GCVFIT(x, y, wx, wy, m, n, k, mode, value, c, stats); }
    double value(int ider, double t, int series, int& hint) const
    {
        DoubleArray col(1, n);
        for (int i = 1; i <= n; ++i) col(i) = c(i, series);
        return SPLVAL(ider, m, n, t, x, col, hint);
    }
    float stat(int i) const { return stats(i); }
};

// Textbook natural cubic interpolating spline (second derivatives zero at
// both ends, linear outside), value and derivatives up to 3.
struct NaturalCubic {
    std::vector<double> x, y, mm;
    NaturalCubic(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys))
    {
        const int n = static_cast<int>(x.size());
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
        Eigen::VectorXd r = Eigen::VectorXd::Zero(n);
        a(0, 0) = 1;
        a(n - 1, n - 1) = 1;
        for (int i = 1; i < n - 1; ++i) {
            const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            a(i, i - 1) = h0;
            a(i, i) = 2 * (h0 + h1);
            a(i, i + 1) = h1;
            r(i) = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        }
        Eigen::VectorXd s = a.partialPivLu().solve(r);
        mm.assign(s.data(), s.data() + n);
    }
    double eval(double t, int ider) const
    {
        const int n = static_cast<int>(x.size());
        if (t < x[0] || t >= x[n - 1]) {
            const bool left = t < x[0];
            const int i = left ? 0 : n - 2;
            const double h = x[i + 1] - x[i];
            const double slope = left ? (y[1] - y[0]) / h - h * mm[1] / 6
                                      : (y[n - 1] - y[n - 2]) / h + h * mm[n - 2] / 6;
            const double t0 = left ? x[0] : x[n - 1];
            const double y0 = left ? y[0] : y[n - 1];
            return ider == 0 ? y0 + slope * (t - t0) : ider == 1 ? slope : 0.0;
        }
        int i = 0;
        while (t >= x[i + 1]) ++i;
        const double h = x[i + 1] - x[i];
        const double a = (x[i + 1] - t) / h, b = (t - x[i]) / h;
        switch (ider) {
        case 0:
            return a * y[i] + b * y[i + 1] + ((a * a * a - a) * mm[i] + (b * b * b - b) * mm[i + 1]) * h * h / 6;
        case 1:
            return (y[i + 1] - y[i]) / h - (3 * a * a - 1) / 6 * h * mm[i] + (3 * b * b - 1) / 6 * h * mm[i + 1];
        case 2:
            return a * mm[i] + b * mm[i + 1];
        default:
            return (mm[i + 1] - mm[i]) / h;
        }
    }
};

} // namespace

TEST(GcvCore, BasisAtTheKnotsAgreesWithTheEvaluator)
{
    // BASMAT builds the basis values at the knots with its own recurrences;
    // SPLVAL evaluates the spline anywhere. Both must agree at the knots,
    // for every half order and for knots near both ends.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> coef(-1.0, 1.0);
    for (int m = 1; m <= 4; ++m) {
        for (int n : {2 * m, 2 * m + 1, 17}) {
            const DoubleArray x = RandomKnots(gen, n);
            DoubleArray c(1, n);
            for (int i = 1; i <= n; ++i) c(i) = coef(gen);
            DoubleMatrix b(0, 0);
            BASMAT(m, n, x, b);
            ASSERT_EQ(b.GetRowFirst(), 1 - m);
            ASSERT_EQ(b.GetColLast(), n);
            for (int i = 1; i <= n; ++i) {
                double expect = 0.0;
                for (int l = -std::min(m - 1, i - 1); l <= std::min(m - 1, n - i); ++l)
                    expect += b(l, i) * c(i + l);
                int hint = i;
                EXPECT_NEAR(SPLVAL(0, m, n, x(i), x, c, hint), expect, 1e-12 * (1 + std::fabs(expect)))
                    << "m=" << m << " n=" << n << " knot " << i;
            }
        }
    }
}

TEST(GcvCore, BandFactorsSolveAndInvertLikeADenseMatrix)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int m : {1, 2, 3}) {
        const int n = 12, k = 3;
        DoubleMatrix e(-m, m, 1, n), we(-m, m, 1, n);
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n), wd = Eigen::MatrixXd::Zero(n, n);
        for (int i = 1; i <= n; ++i)
            for (int l = -std::min(m, i - 1); l <= std::min(m, n - i); ++l) {
                a(i - 1, i + l - 1) = e(l, i) = l == 0 ? 4.0 + u(gen) : u(gen);
                wd(i - 1, i + l - 1) = we(l, i) = u(gen);
            }
        DoubleMatrix y(1, n, 1, k), c(1, n, 1, k);
        Eigen::MatrixXd yd(n, k);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= k; ++j) yd(i - 1, j - 1) = y(i, j) = u(gen);

        BANDET(e, m, n);
        BANSOL(e, m, n, y, c);
        const Eigen::MatrixXd cd = a.lu().solve(yd);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= k; ++j) EXPECT_NEAR(c(i, j), cd(i - 1, j - 1), 1e-12) << "m=" << m;

        const Eigen::MatrixXd inv = a.inverse();
        EXPECT_NEAR(TRCINV(we, e, m, n), (wd * inv).trace(), 1e-12) << "m=" << m;
        for (int i = 1; i <= n; ++i)
            for (int l = -std::min(m, i - 1); l <= std::min(m, n - i); ++l)
                EXPECT_NEAR(e(l, i), inv(i - 1, i + l - 1), 1e-12) << "m=" << m;
    }
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(GcvCore, ZeroPivotsPostTheirDiagnosticsAndGoOn)
{
    // A zero pivot is reported for every element below it; the solution of
    // a zero diagonal reports the back substitution's divisors.
    const int m = 2, n = 4;
    DoubleMatrix e(-m, m, 1, n);
    for (int i = 1; i <= n; ++i)
        for (int l = -std::min(m, i - 1); l <= std::min(m, n - i); ++l) e(l, i) = l == 0 ? 0.0 : 1.0;
    e(0, 2) = 3.0;
    BANDET(e, m, n);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), std::vector<std::string>(2, "BANDET- DI"));

    xvt::seam::ClearPosted();
    DoubleMatrix z(-1, 1, 1, 3), y(1, 3, 1, 1), c(1, 3, 1, 1);
    z(0, 2) = 1.0;
    BANSOL(z, 1, 3, y, c);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error),
              (std::vector<std::string>{"BANSOL- E[0][N]0", "BANSOL- E[0][I]1"}));

    xvt::seam::ClearPosted();
    DoubleArray x(1, 4), w(1, 4);
    for (int i = 1; i <= 4; ++i) x(i) = i;
    w.Fill(1.0);
    w(3) = 0.0;
    DoubleMatrix pen(0, 0);
    PREP(1, 4, x, w, pen);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), std::vector<std::string>(3, "PREP: WI"));

    xvt::seam::ClearPosted();
    w.Fill(1.0);
    x(3) = x(2);
    PREP(1, 4, x, w, pen);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Error), std::vector<std::string>{"PREP: Y-X[I]"});
}

TEST(GcvCore, InterpolationIsTheNaturalCubicSpline)
{
    // Mode 1 with value 0 fits with the smallest effective p: the natural
    // cubic interpolant, compared with a textbook one inside, at the knots
    // and outside (where it is linear).
    std::mt19937 gen(11);
    const DoubleArray x = RandomKnots(gen, 9);
    Problem pr(2, x, 1);
    std::vector<double> ys(9);
    std::normal_distribution<double> nd;
    for (int i = 1; i <= 9; ++i) ys[i - 1] = pr.y(i, 1) = nd(gen);
    ASSERT_EQ(pr.fit(1, 0.0), 0);
    EXPECT_EQ(pr.stat(4), 0.0f);
    NaturalCubic ref(ToVector(x), ys);
    std::uniform_real_distribution<double> where(x(1) - 2, x(9) + 2);
    int hint = 1;
    for (int s = 0; s < 200; ++s) {
        const double t = s < 9 ? x(s + 1) : where(gen);
        for (int ider = 0; ider <= 3; ++ider)
            EXPECT_NEAR(pr.value(ider, t, 1, hint), ref.eval(t, ider), 1e-7)
                << "t=" << t << " derivative " << ider;
        EXPECT_EQ(pr.value(4, t, 1, hint), 0.0);
    }
}

TEST(GcvCore, NaturalSplinesReproduceLowPolynomials)
{
    // A natural spline of order 2M holds every polynomial of degree below M
    // exactly, whatever the smoothing: the fit of such data is the
    // polynomial itself, with its derivatives, also far outside the knots.
    std::mt19937 gen(5);
    for (int m = 1; m <= 3; ++m) {
        const DoubleArray x = RandomKnots(gen, 14);
        auto poly = [m](double t, int ider) {
            // 0.5 - 0.3 t + 0.2 t^2 truncated to degree m-1
            const double c0 = 0.5, c1 = -0.3, c2 = 0.2;
            if (ider == 0) return c0 + (m > 1 ? c1 * t : 0) + (m > 2 ? c2 * t * t : 0);
            if (ider == 1) return (m > 1 ? c1 : 0) + (m > 2 ? 2 * c2 * t : 0);
            if (ider == 2) return m > 2 ? 2 * c2 : 0.0;
            return 0.0;
        };
        for (double value : {0.0, 1.0, 1e6}) {
            Problem pr(m, x, 1);
            for (int i = 1; i <= pr.n; ++i) pr.y(i, 1) = poly(x(i), 0);
            ASSERT_EQ(pr.fit(1, value), 0);
            int hint = 0;
            for (double t : {x(1) - 5, x(1), 0.3 * x(4) + 0.7 * x(5), x(14), x(14) + 5})
                for (int ider = 0; ider < m; ++ider)
                    EXPECT_NEAR(pr.value(ider, t, 1, hint), poly(t, ider), 1e-8 * (1 + std::fabs(poly(t, 0))))
                        << "m=" << m << " p=" << value << " t=" << t << " derivative " << ider;
        }
    }
}

TEST(GcvCore, RejectsBadArgumentsWithTheirCodes)
{
    const std::vector<double> x{0, 1, 2, 3, 4, 5}, w6(6, 1.0), w1{1.0};
    struct Case {
        const char* what;
        int m, mode;
        double value;
        std::vector<double> x, wx, wy;
        int code;
    };
    const Case cases[] = {
        {"mode 0", 2, 0, 1, x, w6, w1, 3},
        {"mode 5", 2, 5, 1, x, w6, w1, 3},
        {"mode 1 negative value", 2, 1, -1, x, w6, w1, 3},
        {"mode 3 negative value", 2, 3, -1, x, w6, w1, 3},
        {"mode 4 value above N-M", 2, 4, 4.5, x, w6, w1, 3},
        {"mode 4 negative value", 2, 4, -0.5, x, w6, w1, 3},
        {"M 0", 0, 2, 1, x, w6, w1, 1},
        {"N below 2M", 4, 2, 1, x, w6, w1, 1},
        {"equal knots", 2, 2, 1, {0, 1, 2, 2, 4, 5}, w6, w1, 2},
        {"falling knots", 2, 2, 1, {0, 1, 3, 2, 4, 5}, w6, w1, 2},
        {"zero point weight", 2, 2, 1, x, {1, 1, 0, 1, 1, 1}, w1, 2},
        {"negative series weight", 2, 2, 1, x, w6, {-1.0}, 2},
        {"knots shorter than N", 2, 2, 1, {0, 1, 2, 3, 4}, w6, w1, 1},
        {"point weights shorter than N", 2, 2, 1, x, {1, 1, 1}, w1, 1},
        {"no series weight", 2, 2, 1, x, w6, {}, 1},
    };
    auto array = [](const std::vector<double>& v) {
        DoubleArray a(1, static_cast<int>(v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) a(static_cast<int>(i) + 1) = v[i];
        return a;
    };
    for (const Case& cs : cases) {
        DoubleMatrix y(1, 6, 1, 1), c(1, 6, 1, 1);
        FloatArray stats(1, 6);
        EXPECT_EQ(GCVFIT(array(cs.x), y, array(cs.wx), array(cs.wy), cs.m, 6, 1, cs.mode, cs.value, c, stats),
                  cs.code)
            << cs.what;
    }
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(GcvCore, CrossValidationRecoversASmoothFunctionAndItsNoise)
{
    // Several series of one smooth function with known white noise: the
    // chosen fit lies within the noise of the function, the estimated error
    // variance is close to the true one, and the influence trace is between
    // the interpolating and the straight-line extremes.
    const int n = 400, k = 3;
    const double sigma = 0.05;
    std::mt19937 gen(2024);
    std::normal_distribution<double> noise(0.0, sigma);
    DoubleArray x(1, n);
    for (int i = 1; i <= n; ++i) x(i) = 10.0 * (i - 1) / (n - 1) + 0.01 * std::sin(7.0 * i);
    Problem pr(2, x, k);
    auto f = [](double t, int j) { return std::sin(t) + 0.5 * std::cos(0.7 * t + j); };
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= k; ++j) pr.y(i, j) = f(x(i), j) + noise(gen);
    ASSERT_EQ(pr.fit(2, 0.0), 0);

    double err2 = 0.0;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= k; ++j) {
            int hint = i;
            const double d = pr.value(0, x(i), j, hint) - f(x(i), j);
            err2 += d * d;
        }
    const double rmsError = std::sqrt(err2 / (n * k));
    EXPECT_LT(rmsError, 0.4 * sigma);
    EXPECT_NEAR(std::sqrt(pr.stat(6)), sigma, 0.1 * sigma);
    EXPECT_GT(pr.stat(4), 0.0f);
    EXPECT_GT(pr.stat(3), 0.0f);
    EXPECT_LT(pr.stat(3), n - 2);
    // The statistics hang together: GCV = variance / (trace/N), mean
    // squared residual = variance * trace/N.
    const double trn = pr.stat(3) / n;
    EXPECT_NEAR(pr.stat(1), pr.stat(6) / trn, 1e-6 * pr.stat(1));
    EXPECT_NEAR(pr.stat(2), pr.stat(6) * trn, 1e-6 * pr.stat(2));

    // The search found a minimum: nearby smoothing parameters give no
    // smaller criterion.
    const float best = pr.stat(1);
    const double p = pr.stat(4);
    for (double factor : {0.5, 2.0}) {
        Problem other(2, x, k);
        other.y = pr.y;
        ASSERT_EQ(other.fit(1, p * factor), 0);
        EXPECT_GE(other.stat(1), best * (1 - 1e-5)) << "factor " << factor;
    }
}
