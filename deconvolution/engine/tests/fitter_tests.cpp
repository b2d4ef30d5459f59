#include "deconvolution/engine/xL1TauFitter.h"
#include "deconvolution/engine/xPLSTauFitter.h"
#include "deconvolution/engine/xSVDTauFitter.h"

#include "FitterSystems.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

using namespace kst::fit;

namespace {

FloatMatrix RandomBasis(int taus, int windows, std::mt19937& gen) {
    std::normal_distribution<double> nd;
    FloatMatrix b(1, taus, 1, windows);
    for (int j = 1; j <= taus; ++j)
        for (int i = 1; i <= windows; ++i) b(j, i) = static_cast<float>(nd(gen));
    return b;
}

// The fitter's system as Eigen matrices (design, right-hand side).
Eigen::MatrixXd DesignOf(const xTauFitter& f) {
    Eigen::MatrixXd a(f.GetEquationCount(), f.GetVariableCount());
    for (int r = 1; r <= f.GetEquationCount(); ++r)
        for (int c = 1; c <= f.GetVariableCount(); ++c) a(r - 1, c - 1) = f.GetDesignMatrix()(r, c);
    return a;
}
Eigen::VectorXd RhsOf(const xTauFitter& f) {
    Eigen::VectorXd b(f.GetEquationCount());
    for (int r = 1; r <= f.GetEquationCount(); ++r) b(r - 1) = f.GetRightHandSide()(r);
    return b;
}
Eigen::VectorXd Amplitudes(const FloatArray& a, int n) {
    Eigen::VectorXd v(n);
    for (int j = 1; j <= n; ++j) v(j - 1) = a(j);
    return v;
}

// Textbook Lawson-Hanson NNLS, each passive subproblem solved afresh by a
// pivoted QR.
Eigen::VectorXd LawsonHanson(const Eigen::MatrixXd& A, const Eigen::VectorXd& b) {
    const int n = static_cast<int>(A.cols());
    Eigen::VectorXd x = Eigen::VectorXd::Zero(n);
    std::vector<bool> passive(n, false);
    for (int iter = 0; iter < 10 * n; ++iter) {
        Eigen::VectorXd w = A.transpose() * (b - A * x);
        int t = -1;
        double best = 1e-12;
        for (int j = 0; j < n; ++j)
            if (!passive[j] && w(j) > best) best = w(j), t = j;
        if (t < 0) break;
        passive[t] = true;
        for (;;) {
            std::vector<int> idx;
            for (int j = 0; j < n; ++j)
                if (passive[j]) idx.push_back(j);
            Eigen::MatrixXd Ap(A.rows(), idx.size());
            for (std::size_t k = 0; k < idx.size(); ++k) Ap.col(k) = A.col(idx[k]);
            Eigen::VectorXd zp = Ap.colPivHouseholderQr().solve(b);
            Eigen::VectorXd z = Eigen::VectorXd::Zero(n);
            for (std::size_t k = 0; k < idx.size(); ++k) z(idx[k]) = zp(k);
            bool allPositive = true;
            double alpha = 1.0;
            for (int j : idx)
                if (z(j) <= 0) {
                    allPositive = false;
                    alpha = std::min(alpha, x(j) / (x(j) - z(j)));
                }
            if (allPositive) {
                x = z;
                break;
            }
            x += alpha * (z - x);
            for (int j : idx)
                if (x(j) <= 1e-12) passive[j] = false, x(j) = 0;
        }
    }
    return x;
}

// The L1 objective: sum |a| + 10 sum over windows |W^T a - b|.
double L1Objective(const Eigen::MatrixXd& A, const Eigen::VectorXd& b, const Eigen::VectorXd& a) {
    return a.cwiseAbs().sum() + 10.0 * (A * a - b).cwiseAbs().sum();
}

// Its minimum by enumerating the vertices of the arrangement of the planes
// a_t = 0 and (A a)_i = b_i (the objective is convex and piecewise linear,
// so a vertex holds the minimum); positive: only vertices with a >= 0.
double L1MinimumByVertices(const Eigen::MatrixXd& A, const Eigen::VectorXd& b, bool positive) {
    const int n = static_cast<int>(A.cols()), m = static_cast<int>(A.rows());
    const int planes = n + m;
    double best = 1e300;
    std::vector<int> pick(n);
    std::function<void(int, int)> choose = [&](int start, int depth) {
        if (depth == n) {
            Eigen::MatrixXd P(n, n);
            Eigen::VectorXd q(n);
            for (int k = 0; k < n; ++k) {
                if (pick[k] < n) {
                    P.row(k).setZero();
                    P(k, pick[k]) = 1.0;
                    q(k) = 0.0;
                } else {
                    P.row(k) = A.row(pick[k] - n);
                    q(k) = b(pick[k] - n);
                }
            }
            Eigen::FullPivLU<Eigen::MatrixXd> lu(P);
            if (!lu.isInvertible()) return;
            Eigen::VectorXd a = lu.solve(q);
            if (positive && a.minCoeff() < -1e-12) return;
            best = std::min(best, L1Objective(A, b, a));
            return;
        }
        for (int p = start; p < planes; ++p) {
            pick[depth] = p;
            choose(p + 1, depth + 1);
        }
    };
    choose(0, 0);
    return best;
}

void Prepare(xTauFitter& f, const FloatMatrix& basis, const FloatArray& weights, float smoothing = 0.0f,
             float ratio = 1.0f) {
    f.SetTolerance(1e-5f);
    f.SetConstraints(smoothing, ratio, 0.0f, 0.0f);
    f.SetBasis(basis, weights);
    f.BuildDesignMatrix();
}

} // namespace

TEST(TauFitterBase, SystemRowsForSmoothingConstraintAndPrimaryField) {
    FloatMatrix basis = ExponentialBasis(8, 5);
    FloatArray weights(1, 5);
    for (int i = 1; i <= 5; ++i) weights(i) = static_cast<float>(i);
    FloatArray primary(0, 4);
    for (int i = 0; i < 5; ++i) primary(i) = 0.1f * (i + 1);

    // Plain: the weighted basis transposed.
    xPLSTauFitter plain;
    Prepare(plain, basis, weights);
    ASSERT_EQ(plain.GetEquationCount(), 5);
    ASSERT_EQ(plain.GetVariableCount(), 8);
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 8; ++j) EXPECT_FLOAT_EQ(plain.GetDesignMatrix()(i, j), basis(j, i) * weights(i));

    // Smoothing and the primary-field column (unweighted).
    xPLSTauFitter smooth;
    smooth.SetPrimaryFieldTerm(true, 0.0f);
    smooth.SetPrimaryField(primary);
    Prepare(smooth, basis, weights, 0.3f, 2.0f);
    ASSERT_EQ(smooth.GetEquationCount(), 12);
    ASSERT_EQ(smooth.GetVariableCount(), 9);
    for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(smooth.GetDesignMatrix()(i, 9), 0.1f * i);
    for (int j = 1; j <= 7; ++j) {
        for (int c = 1; c <= 9; ++c) {
            const float expected = c == j ? 0.3f : c == j + 1 ? -0.6f : 0.0f;
            EXPECT_FLOAT_EQ(smooth.GetDesignMatrix()(5 + j, c), expected) << "row " << 5 + j << " col " << c;
        }
    }
    FloatArray data = Ones(5);
    smooth.SetData(data);
    for (int k = 6; k <= 12; ++k) EXPECT_EQ(smooth.GetRightHandSide()(k), 0.0f);

    // A constraint offset alone: a row of the offset, right-hand side 0.
    xPLSTauFitter offset;
    offset.SetConstraints(0.0f, 0.0f, 0.0f, 0.5f);
    offset.SetBasis(basis, weights);
    offset.SetImageRatio(2.0f);
    offset.SetScaling(1.0f, 1.0f, nullptr);
    offset.BuildDesignMatrix();
    ASSERT_EQ(offset.GetEquationCount(), 6);
    for (int j = 1; j <= 8; ++j) EXPECT_FLOAT_EQ(offset.GetDesignMatrix()(6, j), 0.5f);
    offset.SetData(data);
    EXPECT_EQ(offset.GetRightHandSide()(6), 0.0f);

    // A constraint value: (P x scale / factor) / ratio + c, right-hand side P.
    xPLSTauFitter constraint;
    FloatArray factors(1, 8);
    for (int j = 1; j <= 8; ++j) factors(j) = static_cast<float>(j);
    constraint.SetConstraints(0.0f, 0.0f, 4.0f, 0.25f);
    constraint.SetBasis(basis, weights);
    constraint.SetImageRatio(2.0f);
    constraint.SetScaling(3.0f, 1.0f, &factors);
    constraint.BuildDesignMatrix();
    for (int j = 1; j <= 8; ++j) EXPECT_FLOAT_EQ(constraint.GetDesignMatrix()(6, j), (4.0f * 3.0f / j) / 2.0f + 0.25f);
    constraint.SetData(data);
    EXPECT_EQ(constraint.GetRightHandSide()(6), 4.0f);
}

TEST(TauFitterBase, WeightedBasisAndDesignHoldEachElementTimesItsWindowsWeight) {
    // Every window count up to 11 and 3 or 9 taus (each tail of the rows
    // taken four at a time, and of the design's blocks of four by four);
    // weights that stop two windows short (those windows weigh 1); an
    // infinity, a NaN, a -0 and a denormal among the elements; smoothing
    // rows and the primary-field column; the same fitter weighted twice.
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (int taus : {3, 9})
        for (int windows = 1; windows <= 11; ++windows) {
            FloatMatrix basis = ExponentialBasis(taus, windows);
            basis(1, windows) = std::numeric_limits<float>::infinity();
            basis(2, 1) = std::numeric_limits<float>::quiet_NaN();
            basis(3, (windows + 1) / 2) = -0.0f;
            if (windows > 2) basis(taus, 2) = std::numeric_limits<float>::denorm_min();
            const int given = std::max(1, windows - 2);
            const bool extra = windows % 2 == 1;   // smoothing and the primary field
            FloatArray primary(1, windows);
            for (int i = 1; i <= windows; ++i) primary(i) = 0.25f * static_cast<float>(i);
            xPLSTauFitter f;
            if (extra) {
                f.SetPrimaryFieldTerm(true, 0.0f);
                f.SetPrimaryField(primary);
            }
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(testing::Message() << taus << " taus, " << windows << " windows, round " << round);
                FloatArray weights(0, given - 1);
                for (int i = 0; i < given; ++i) weights(i) = (round + 1) * 0.37f * static_cast<float>(i + 1) - 0.5f;
                if (round == 0)
                    Prepare(f, basis, weights, extra ? 0.3f : 0.0f, 2.0f);
                else {
                    f.SetWeights(weights);
                    f.WeightBasis(basis);
                    f.BuildDesignMatrix();
                }
                const FloatMatrix& design = f.GetDesignMatrix();
                for (int j = 1; j <= taus; ++j)
                    for (int i = 1; i <= windows; ++i) {
                        const float w = i <= given ? weights(i - 1) : 1.0f;
                        const float expected = basis(j, i) * w;
                        EXPECT_EQ(bits(f.GetWeightedBasis()(j, i)), bits(expected)) << "tau " << j << ", window " << i;
                        EXPECT_EQ(bits(design(i, j)), bits(expected)) << "tau " << j << ", window " << i;
                    }
                ASSERT_EQ(f.GetVariableCount(), taus + (extra ? 1 : 0));
                ASSERT_EQ(f.GetEquationCount(), windows + (extra ? taus - 1 : 0));
                for (int i = 1; i <= windows && extra; ++i) EXPECT_EQ(bits(design(i, taus + 1)), bits(primary(i)));
                for (int k = windows + 1; k <= f.GetEquationCount(); ++k)
                    for (int c = 1; c <= f.GetVariableCount(); ++c) {
                        const int j = k - windows;
                        const float expected = c == j ? 0.3f : c == j + 1 ? -0.3f * 2.0f : 0.0f;
                        EXPECT_EQ(bits(design(k, c)), bits(expected)) << "row " << k << ", column " << c;
                    }
            }
        }
}

TEST(TauFitterBase, FittedDataIgnoresWeightsAndTheErrorUsesThem) {
    FloatMatrix basis = ExponentialBasis(4, 10);
    FloatArray weights(1, 10);
    for (int i = 1; i <= 10; ++i) weights(i) = 1.0f / i;
    const std::vector<double> truth{0.0, 1.5, 0.0, 0.5};
    FloatArray data = Decay(basis, truth);
    data(3) += 0.2f;   // one misfit window
    xSVDTauFitter f;
    Prepare(f, basis, weights);
    f.SetData(data);
    FloatArray a(1, 4);
    f.Fit(a);
    FloatArray fitted(1, 10);
    f.GetFittedData(fitted);
    double err = 0.0;
    for (int i = 1; i <= 10; ++i) {
        double plain = 0.0, weighted = 0.0;
        for (int j = 1; j <= 4; ++j) {
            plain += basis(j, i) * a(j);
            weighted += basis(j, i) * weights(i) * a(j);
        }
        EXPECT_NEAR(fitted(i), plain, 1e-6);
        err += std::fabs(weighted - data(i) * weights(i));
    }
    EXPECT_NEAR(f.GetError(), err / 10, 1e-6);
    EXPECT_GT(f.GetError(), 1e-4);
}

namespace {
// A fitter whose solve hands back the amplitudes it was given, so the
// fitted data and the error can be checked on any amplitudes.
class GivenAmplitudes : public xTauFitter {
public:
    std::vector<float> given;
    int Fit(FloatArray& a) override {
        for (int j = 1; j <= a.GetLength(); ++j) a(j) = given[static_cast<std::size_t>(j - 1)];
        amplitudes_ = &a;
        return 0;
    }
};

std::uint32_t Bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
} // namespace

TEST(TauFitterBase, FittedDataAndErrorKeepTheBitsOfEveryTauAddedInOrder) {
    // Each window's sum is that of every tau's product added in tau order
    // from +0 (the reference below), however the windows are grouped into
    // wide vectors (every window count up to three groups of eight and a
    // tail), with amplitudes of 0 of both signs, rows holding infinities
    // and NaN, and sums whose value depends on the order of the taus.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 gen(5);
    std::normal_distribution<float> nd;
    for (int m : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 20, 23}) {
        for (int shape = 0; shape < 7; ++shape) {
            for (bool primary : {false, true}) {
                SCOPED_TRACE(testing::Message() << "windows " << m << " shape " << shape << " primary " << primary);
                const int n = 7;
                FloatMatrix basis(1, n, 1, m);
                for (int j = 1; j <= n; ++j)
                    for (int i = 1; i <= m; ++i) basis(j, i) = nd(gen);
                FloatArray weights(1, m);
                for (int i = 1; i <= m; ++i) weights(i) = 0.5f + 0.1f * static_cast<float>(i % 5);
                // Non-finite values in a row whose amplitude is 0 (its
                // products are NaN), in one whose amplitude is not, and
                // values whose products cancel or vanish.
                if (shape == 1) basis(2, m) = inf;
                if (shape == 2) basis(3, 1) = nan;
                if (shape == 3) basis(4, (m + 1) / 2) = -inf;
                if (shape == 4)
                    for (int i = 1; i <= m; ++i) basis(5, i) = -basis(1, i);
                if (shape == 5)
                    for (int i = 1; i <= m; ++i) basis(6, i) = 1e-30f;
                // Sums whose value depends on the order of the taus.
                if (shape == 6)
                    for (int i = 1; i <= m; ++i) {
                        basis(1, i) = 1e20f * static_cast<float>(i);
                        basis(2, i) = -1e20f * static_cast<float>(i);
                        basis(3, i) = 1.0f;
                    }
                GivenAmplitudes f;
                if (primary) {
                    f.SetPrimaryFieldTerm(true, 0.0f);
                    FloatArray p(1, m);
                    for (int i = 1; i <= m; ++i) p(i) = nd(gen);
                    f.SetPrimaryField(p);
                }
                f.SetConstraints(0.0f, 1.0f, 0.0f, 0.0f);
                f.SetBasis(basis, weights);
                f.BuildDesignMatrix();
                FloatArray data(1, m);
                for (int i = 1; i <= m; ++i) data(i) = nd(gen);
                f.SetData(data);
                // Zeros of both signs among the amplitudes, a NaN one where
                // the shape asks, and the first and last taus in turn.
                f.given = {0.0f, 1.5f, -0.0f, 0.0f, 2.0f, 0.0f, -0.0f, 0.75f};
                if (shape % 2) f.given = {1.0f, 0.0f, 0.0f, -0.0f, 1.0f, 3e-20f, 0.0f, -0.25f};
                if (shape == 5) f.given[5] = 1e-30f;
                if (shape == 6) f.given = {1.0f, 1.0f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f};
                if (shape == 0 && primary) f.given[0] = nan;
                FloatArray a(1, f.GetVariableCount());
                f.Fit(a);
                FloatArray fitted(1, m);
                f.GetFittedData(fitted);
                double error = 0.0;
                for (int i = 1; i <= m; ++i) {
                    double plain = 0.0, weighted = 0.0;
                    for (int j = 1; j <= n; ++j) {
                        plain += static_cast<double>(basis(j, i)) * static_cast<double>(a(j));
                        weighted += static_cast<double>(f.GetWeightedBasis()(j, i)) * static_cast<double>(a(j));
                    }
                    if (primary) plain += static_cast<double>(f.GetDesignMatrix()(i, n + 1)) * a(n + 1);
                    EXPECT_EQ(Bits(fitted(i)), Bits(static_cast<float>(plain))) << "window " << i;
                    error += std::fabs(weighted - f.GetRightHandSide()(i));
                }
                EXPECT_EQ(Bits(f.GetError()), Bits(static_cast<float>(error / m)));
            }
        }
    }
}

TEST(L1TauFitter, OptimumEqualsTheVertexEnumerationMinimum) {
    std::mt19937 gen(11);
    std::normal_distribution<double> nd;
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        const int n = 2 + trial % 2, m = 4 + trial % 3;
        FloatMatrix basis = RandomBasis(n, m, gen);
        FloatArray weights(1, m);
        for (int i = 1; i <= m; ++i) weights(i) = static_cast<float>(0.5 + std::fabs(nd(gen)));
        FloatArray data(1, m);
        for (int i = 1; i <= m; ++i) data(i) = static_cast<float>(nd(gen));   // both signs
        for (bool positive : {false, true}) {
            xL1TauFitter free;
            xL1TauFitterPos pos;
            xTauFitter& f = positive ? static_cast<xTauFitter&>(pos) : free;
            Prepare(f, basis, weights);
            f.SetData(data);
            FloatArray a(1, n);
            ASSERT_EQ(f.Fit(a), 0);
            Eigen::MatrixXd A(m, n);
            for (int i = 1; i <= m; ++i)
                for (int j = 1; j <= n; ++j) A(i - 1, j - 1) = f.GetWeightedBasis()(j, i);
            const Eigen::VectorXd b = RhsOf(f);
            const double best = L1MinimumByVertices(A, b, positive);
            const Eigen::VectorXd got = Amplitudes(a, n);
            if (positive) {
                EXPECT_GE(got.minCoeff(), 0.0);
            }
            EXPECT_NEAR(L1Objective(A, b, got), best, 1e-5 * (1.0 + best)) << (positive ? "positive" : "free");
        }
    }
}

TEST(L1TauFitter, OneTauComesBackExactlyWithEitherSign) {
    FloatMatrix basis = ExponentialBasis(6, 12);
    FloatArray data = Decay(basis, {0, 0, 2.5, 0, 0, 0});
    FloatArray negative = data;
    negative *= -1.0f;
    struct Case {
        bool positive;
        const FloatArray* data;
        float expected;
    } cases[] = {{false, &data, 2.5f}, {false, &negative, -2.5f}, {true, &data, 2.5f}, {true, &negative, 0.0f}};
    for (const Case& c : cases) {
        xL1TauFitter free;
        xL1TauFitterPos pos;
        xTauFitter& f = c.positive ? static_cast<xTauFitter&>(pos) : free;
        f.SetPrimaryFieldTerm(true, 0.0f);
        f.SetPrimaryField(Ones(12));
        Prepare(f, basis, Ones(12));
        f.SetData(*c.data);
        FloatArray a(1, 7);   // the primary-field variable stays 0
        a.Fill(9.0f);
        f.Fit(a);
        for (int j = 1; j <= 7; ++j) EXPECT_NEAR(a(j), j == 3 ? c.expected : 0.0f, 1e-5) << "tau " << j;
    }
}

TEST(PLSTauFitter, MatchesLawsonHansonWithKktOnExponentialBases) {
    std::mt19937 gen(5);
    const FloatMatrix basis = ExponentialBasis(12, 20);
    for (float smoothing : {0.0f, 0.2f}) {
        xPLSTauFitter f;
        Prepare(f, basis, Ones(20), smoothing, 1.0f);
        const Eigen::MatrixXd A = DesignOf(f);
        for (int rec = 0; rec < 150; ++rec) {
            SCOPED_TRACE(testing::Message() << "smoothing " << smoothing << " record " << rec);
            FloatArray d = NoisyDecay(basis, gen, 0.02);
            float scale = std::max(std::fabs(d.GetMax()), std::fabs(d.GetMin()));
            d /= scale;
            const bool negate = rec % 7 == 3;
            if (negate) d *= -1.0f;
            f.SetData(d);
            const Eigen::VectorXd b = RhsOf(f);
            FloatArray a(1, 12);
            f.Fit(a);
            EXPECT_EQ(f.NegatedSolutionKept(), negate);
            const Eigen::VectorXd target = negate ? Eigen::VectorXd(-b) : b;
            const Eigen::VectorXd x = Amplitudes(a, 12);
            const Eigen::VectorXd ref = LawsonHanson(A, target);
            const double rx = (A * x - target).norm(), rr = (A * ref - target).norm();
            EXPECT_LE(rx, rr * (1 + 1e-5) + 1e-6);
            EXPECT_GE(x.minCoeff(), 0.0);
            const Eigen::VectorXd g = A.transpose() * (target - A * x);
            for (int j = 0; j < 12; ++j) {
                EXPECT_LE(g(j), 1e-4);
                if (x(j) > 1e-5) {
                    EXPECT_NEAR(g(j), 0.0, 1e-4);
                }
            }
        }
    }
}

TEST(PLSTauFitter, WideSystemsAndEqualGradients) {
    std::mt19937 gen(3);
    // Fewer equations than variables: at most M active.
    const FloatMatrix wide = ExponentialBasis(12, 5);
    xPLSTauFitter f;
    Prepare(f, wide, Ones(5));
    const Eigen::MatrixXd A = DesignOf(f);
    for (int rec = 0; rec < 30; ++rec) {
        FloatArray d = NoisyDecay(wide, gen, 0.05);
        f.SetData(d);
        FloatArray a(1, 12);
        f.Fit(a);
        EXPECT_LE(f.GetActiveCount(), 5);
        const Eigen::VectorXd b = RhsOf(f);   // negated by the second solve
        const Eigen::VectorXd target = f.NegatedSolutionKept() ? b : Eigen::VectorXd(-b);
        const Eigen::VectorXd ref = LawsonHanson(A, target);
        EXPECT_LE((A * Amplitudes(a, 12) - target).norm(), (A * ref - target).norm() + 1e-5);
    }
    EXPECT_FALSE(f.AddToActiveSet(0));
    EXPECT_FALSE(f.AddToActiveSet(13));

    // Two identical taus: the first one takes the amplitude.
    FloatMatrix twin = ExponentialBasis(4, 10);
    for (int i = 1; i <= 10; ++i) twin(2, i) = twin(1, i);
    xPLSTauFitter t;
    Prepare(t, twin, Ones(10));
    t.SetData(Decay(twin, {1.0, 0.0, 0.0, 0.3}));
    FloatArray a(1, 4);
    t.Fit(a);
    EXPECT_NEAR(a(1), 1.0f, 1e-4);
    EXPECT_EQ(a(2), 0.0f);
    EXPECT_NEAR(a(4), 0.3f, 1e-4);
}

// The fitter keeps the factors it made for a design and takes them again
// when the same variables enter in the same order: every amplitude, sign
// choice and code must be the bits of a fitter whose design was just built
// (nothing kept), over records seen once and again, wide systems, twin taus
// (columns that cannot enter) and a large tolerance (removals that fail).
TEST(PLSTauFitter, KeptFactorsGiveTheBitsOfFactorsMadeAfresh) {
    struct Case {
        int taus, windows;
        float smoothing, tolerance, noise;
    };
    for (const Case& c : {Case{12, 20, 0.0f, 1e-5f, 0.02f}, Case{16, 30, 0.2f, 1e-5f, 0.03f},
                          Case{32, 18, 0.0f, 1e-6f, 0.1f}, Case{12, 5, 0.0f, 1e-5f, 0.05f},
                          Case{24, 5, 0.0f, 0.05f, 0.02f}, Case{16, 8, 0.0f, 0.05f, 0.02f},
                          Case{24, 20, 0.1f, 1e-3f, 0.2f}}) {
        SCOPED_TRACE(testing::Message() << c.taus << " taus, " << c.windows << " windows");
        FloatMatrix basis = ExponentialBasis(c.taus, c.windows);
        for (int i = 1; i <= c.windows; ++i) basis(3, i) = basis(2, i);
        std::mt19937 gen(11);
        std::vector<FloatArray> records;
        for (int r = 0; r < 60; ++r) {
            FloatArray d = NoisyDecay(basis, gen, c.noise);
            if (r % 5 == 2) d *= -1.0f;
            records.push_back(d);
        }
        xPLSTauFitter kept, fresh;
        for (xPLSTauFitter* f : {&kept, &fresh}) {
            Prepare(*f, basis, Ones(c.windows), c.smoothing, 1.1f);
            f->SetTolerance(c.tolerance);
        }
        FloatArray a(1, c.taus), b(1, c.taus);
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t r = 0; r < records.size(); ++r) {
                SCOPED_TRACE(testing::Message() << "pass " << pass << " record " << r);
                kept.SetData(records[r]);
                kept.Fit(a);
                fresh.BuildDesignMatrix();
                fresh.SetData(records[r]);
                fresh.Fit(b);
                ASSERT_EQ(0, std::memcmp(a.GetData(), b.GetData(), sizeof(float) * std::size_t(c.taus)));
                ASSERT_EQ(kept.NegatedSolutionKept(), fresh.NegatedSolutionKept());
                ASSERT_EQ(kept.GetLastCodes(0), fresh.GetLastCodes(0));
                ASSERT_EQ(kept.GetLastCodes(1), fresh.GetLastCodes(1));
            }
    }
}

// A tree of kept factors that fills stops growing and, once it has turned
// columns away, drops what was not taken and moves the rest (capacities of
// 1 to 60 columns): every amplitude, solution, error, sign choice and code
// must still be the bits of a fitter whose design was just built, over
// records that do not repeat, records seen again and records whose paths
// move to other taus (what was kept goes stale), with columns that cannot
// enter and removals that fail.
TEST(PLSTauFitter, KeptFactorsPastTheirCapacityGiveTheBitsOfFactorsMadeAfresh) {
    struct Case {
        int taus, windows;
        float smoothing, tolerance;
        std::size_t capacity;
    };
    for (const Case& c : {Case{12, 20, 0.0f, 1e-5f, 1}, Case{12, 20, 0.0f, 1e-5f, 9}, Case{16, 30, 0.2f, 1e-5f, 40},
                          Case{32, 18, 0.0f, 1e-6f, 60}, Case{24, 5, 0.0f, 0.05f, 7}, Case{24, 20, 0.1f, 1e-3f, 25}}) {
        SCOPED_TRACE(testing::Message() << c.taus << " taus, " << c.windows << " windows, capacity " << c.capacity);
        FloatMatrix basis = ExponentialBasis(c.taus, c.windows);
        for (int i = 1; i <= c.windows; ++i) basis(3, i) = basis(2, i);
        std::mt19937 gen(17);
        std::uniform_int_distribution<int> low(0, c.taus / 2 - 1), high(c.taus / 2, c.taus - 1);
        std::uniform_real_distribution<double> amp(0.2, 1.0);
        std::normal_distribution<double> nd;
        std::vector<FloatArray> records;
        for (int r = 0; r < 360; ++r) {
            // Decays of the shorter taus, then of the longer ones.
            std::vector<double> a(static_cast<std::size_t>(c.taus), 0.0);
            for (int k = 0; k < 3; ++k) a[static_cast<std::size_t>(r < 240 ? low(gen) : high(gen))] += amp(gen);
            FloatArray d = Decay(basis, a);
            for (int i = 1; i <= c.windows; ++i) d(i) = static_cast<float>(d(i) * (1.0 + 0.03 * nd(gen)));
            if (r % 5 == 2) d *= -1.0f;
            records.push_back(d);
        }
        for (int r = 0; r < 120; ++r) records.push_back(records[static_cast<std::size_t>(r)]);   // seen again
        xPLSTauFitter kept, fresh;
        kept.SetKeptColumnCapacity(c.capacity);
        for (xPLSTauFitter* f : {&kept, &fresh}) {
            Prepare(*f, basis, Ones(c.windows), c.smoothing, 1.1f);
            f->SetTolerance(c.tolerance);
        }
        FloatArray a(1, c.taus), b(1, c.taus);
        std::size_t most = 0, dropped = 0;
        for (std::size_t r = 0; r < records.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "record " << r);
            const std::size_t before = kept.GetKeptColumnCount();
            kept.SetData(records[r]);
            kept.Fit(a);
            fresh.BuildDesignMatrix();
            fresh.SetData(records[r]);
            fresh.Fit(b);
            ASSERT_LE(kept.GetKeptColumnCount(), c.capacity);
            most = std::max(most, kept.GetKeptColumnCount());
            if (kept.GetKeptColumnCount() < before) ++dropped;
            ASSERT_EQ(0, std::memcmp(a.GetData(), b.GetData(), sizeof(float) * std::size_t(c.taus)));
            ASSERT_EQ(kept.NegatedSolutionKept(), fresh.NegatedSolutionKept());
            ASSERT_EQ(kept.GetLastCodes(0), fresh.GetLastCodes(0));
            ASSERT_EQ(kept.GetLastCodes(1), fresh.GetLastCodes(1));
            for (int j = 1; j <= c.taus; ++j) {
                const double x = kept.GetSolution(j), y = fresh.GetSolution(j);
                ASSERT_EQ(0, std::memcmp(&x, &y, sizeof x)) << "solution " << j;
            }
            for (int k : {0, 1}) {
                const float e = kept.GetLastError(k), g = fresh.GetLastError(k);
                ASSERT_EQ(0, std::memcmp(&e, &g, sizeof e)) << "error " << k;
            }
        }
        // The tree filled, and dropped nodes more than once.
        EXPECT_EQ(most, c.capacity);
        EXPECT_GE(dropped, 2u);
    }
}

// The shorter ways must give the bits of the plain ones: the Gram column of
// an entering variable made within its first sum over the rows against the
// column made on its own (every tau count from 4 to 35: each vector block
// count and tail), and A^T b of the negated data taken from the first solve
// against A^T b made anew (a window of data 0 makes sums of zeros, whose
// sign differs; a constraint value keeps its sign). Also design rows whose
// element is 0 (finite, and beside an infinity), smoothing rows, weights
// made for every record, a NaN in the data and records of both signs.
TEST(PLSTauFitter, ShortWaysGiveTheBitsOfThePlainWays) {
    for (int taus = 4; taus <= 35; ++taus)
        for (float smoothing : {0.0f, 0.1f}) {
            const float constraint = taus % 3 == 0 ? 0.5f : 0.0f;
            SCOPED_TRACE(testing::Message() << taus << " taus, smoothing " << smoothing << ", constraint " << constraint);
            const int windows = 6 + taus % 17;
            FloatMatrix basis = ExponentialBasis(taus, windows);
            basis(taus / 2, 2) = 0.0f;
            basis(1, windows - 1) = 0.0f;
            std::mt19937 gen(static_cast<unsigned>(taus));
            std::uniform_real_distribution<float> weight(0.5f, 2.0f);
            xPLSTauFitter shortWays, plain;
            plain.SetShortWays(false);
            FloatArray tauFactors = Ones(taus);
            for (xPLSTauFitter* f : {&shortWays, &plain}) {
                f->SetTolerance(1e-5f);
                f->SetConstraints(smoothing, 1.1f, constraint, 0.0f);
                f->SetImageRatio(1.0f);
                f->SetScaling(1.0f, 1.0f, &tauFactors);
                f->SetBasis(basis, Ones(windows));
                f->BuildDesignMatrix();
            }
            FloatArray a(1, taus), b(1, taus), w = Ones(windows);
            for (int r = 0; r < 12; ++r) {
                SCOPED_TRACE(testing::Message() << "record " << r);
                FloatArray d = NoisyDecay(basis, gen, 0.05);
                if (r % 4 == 1) d *= -1.0f;
                if (r == 3 || r == 4 || r == 10) d(windows - 1) = 0.0f;
                if (r == 5) d(windows / 2) = std::numeric_limits<float>::quiet_NaN();
                if (r == 6) d.Fill(0.0f);
                FloatMatrix used = basis;
                if (r == 7) used(taus, 2) = std::numeric_limits<float>::infinity();   // beside a 0 of its row
                if (r == 8) used(1, windows) = std::numeric_limits<float>::quiet_NaN();
                if (r == 9) used(2, 1) = -std::numeric_limits<float>::infinity();
                if (r == 10) used(taus - 1, windows - 1) = std::numeric_limits<float>::infinity();
                for (int i = 1; i <= windows; ++i) w(i) = weight(gen);
                for (xPLSTauFitter* f : {&shortWays, &plain}) {
                    if (r != 4) {   // record 4: the design of record 3
                        f->SetWeights(w);
                        f->WeightBasis(used);
                        f->BuildDesignMatrix();
                    }
                    f->SetData(d);
                }
                shortWays.Fit(a);
                plain.Fit(b);
                ASSERT_EQ(0, std::memcmp(a.GetData(), b.GetData(), sizeof(float) * std::size_t(taus)));
                ASSERT_EQ(shortWays.NegatedSolutionKept(), plain.NegatedSolutionKept());
                ASSERT_EQ(shortWays.GetLastCodes(0), plain.GetLastCodes(0));
                ASSERT_EQ(shortWays.GetLastCodes(1), plain.GetLastCodes(1));
                for (int j = 1; j <= taus; ++j) {
                    const double x = shortWays.GetSolution(j), y = plain.GetSolution(j);
                    ASSERT_EQ(0, std::memcmp(&x, &y, sizeof x)) << "solution " << j;
                }
                for (int k : {0, 1}) {
                    const float e = shortWays.GetLastError(k), g = plain.GetLastError(k);
                    ASSERT_EQ(0, std::memcmp(&e, &g, sizeof e)) << "error " << k;
                }
            }
        }
}

// Where a removal fails (wide systems, a coarse tolerance) and errors are
// reported, the solve stops at the first removal that fails, so the order
// in which variables leave decides the outcome: the short ways, which find
// them among the active variables, must remove them in index order as the
// plain ways do.
TEST(PLSTauFitter, ShortWaysRemoveInIndexOrderWhereRemovalsFail) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> level(-0.5f, 1.0f);
    for (int windows = 3; windows <= 8; ++windows)
        for (int taus = windows + 2; taus <= 16; taus += 3) {
            SCOPED_TRACE(testing::Message() << windows << " windows, " << taus << " taus");
            const FloatMatrix basis = ExponentialBasis(taus, windows);
            FloatArray primary(1, windows);
            for (int i = 1; i <= windows; ++i) primary(i) = level(gen);
            xPLSTauFitter shortWays, plain;
            plain.SetShortWays(false);
            for (xPLSTauFitter* f : {&shortWays, &plain}) {
                f->SetTolerance(1e-3f);
                f->SetReportErrors(true);
                f->SetPrimaryField(primary);
                f->SetPrimaryFieldTerm(true, 0.0f);
                f->SetConstraints(0.0f, 1.0f, 0.0f, 0.0f);
                f->SetBasis(basis, Ones(windows));
                f->BuildDesignMatrix();
            }
            FloatArray a(1, taus + 1), b(1, taus + 1);
            for (int r = 0; r < 40; ++r) {
                SCOPED_TRACE(testing::Message() << "record " << r);
                FloatArray d = NoisyDecay(basis, gen, 0.2);
                // Amplitudes near the tolerance, so that several leave at once.
                d *= static_cast<float>(std::pow(10.0, r % 5 - 4)) * (r % 6 == 5 ? -1.0f : 1.0f);
                shortWays.SetData(d);
                plain.SetData(d);
                shortWays.Fit(a);
                plain.Fit(b);
                ASSERT_EQ(0, std::memcmp(a.GetData(), b.GetData(), sizeof(float) * std::size_t(taus + 1)));
                ASSERT_EQ(shortWays.GetLastCodes(0), plain.GetLastCodes(0));
                ASSERT_EQ(shortWays.GetLastCodes(1), plain.GetLastCodes(1));
                ASSERT_EQ(shortWays.NegatedSolutionKept(), plain.NegatedSolutionKept());
            }
        }
}

TEST(SVDTauFitter, LeastSquaresMinimumNormAndSplitsOfEqualTaus) {
    std::mt19937 gen(17);
    FloatArray w(1, 20);
    for (int i = 1; i <= 20; ++i) w(i) = 1.0f + 0.05f * i;

    // Full rank: Eigen's least squares on the same system.
    const FloatMatrix basis = ExponentialBasis(4, 20);
    xSVDTauFitter f;
    Prepare(f, basis, w);
    const Eigen::MatrixXd A = DesignOf(f);
    for (int rec = 0; rec < 10; ++rec) {
        f.SetData(NoisyDecay(basis, gen, 0.03));
        FloatArray a(1, 4);
        f.Fit(a);
        const Eigen::VectorXd ref = A.colPivHouseholderQr().solve(RhsOf(f));
        EXPECT_LT((Amplitudes(a, 4) - ref).norm(), 1e-4 * (1.0 + ref.norm()));
    }

    // Two identical taus share the amplitude equally.
    FloatMatrix twin = ExponentialBasis(4, 20);
    for (int i = 1; i <= 20; ++i) twin(3, i) = twin(2, i);
    xSVDTauFitter t;
    Prepare(t, twin, Ones(20));
    t.SetData(Decay(twin, {0.5, 1.0, 0.0, 0.2}));
    FloatArray a(1, 4);
    t.Fit(a);
    EXPECT_NEAR(a(2), 0.5f, 1e-4);
    EXPECT_NEAR(a(3), 0.5f, 1e-4);
    EXPECT_NEAR(a(1), 0.5f, 1e-4);

    // Wide: the minimum-norm solution.
    const FloatMatrix wide = RandomBasis(8, 5, gen);
    xSVDTauFitter wf;
    Prepare(wf, wide, Ones(5));
    FloatArray d(1, 5);
    for (int i = 1; i <= 5; ++i) d(i) = static_cast<float>(i);
    wf.SetData(d);
    FloatArray x(1, 8);
    wf.Fit(x);
    const Eigen::MatrixXd Aw = DesignOf(wf);
    const Eigen::VectorXd ref = Aw.completeOrthogonalDecomposition().pseudoInverse() * RhsOf(wf);
    EXPECT_LT((Amplitudes(x, 8) - ref).norm(), 1e-4 * (1.0 + ref.norm()));

    // The offset never makes a constraint row; a value does.
    xSVDTauFitter off;
    off.SetConstraints(0.0f, 0.0f, 0.0f, 0.7f);
    off.SetBasis(basis, w);
    EXPECT_EQ(off.GetEquationCount(), 20);
    EXPECT_EQ(off.GetConstraintOffset(), 0.0f);

    // An all-zero system: zero amplitudes, no failure.
    FloatMatrix zero(1, 3, 1, 6);
    xSVDTauFitter z;
    Prepare(z, zero, Ones(6));
    z.SetData(Ones(6));
    FloatArray za(1, 3);
    z.Fit(za);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(za(j), 0.0f);
}
