/*
 * Tests the decomposition from three sides. Random systems of known rank are solved and compared
 * with Eigen's pseudo-inverse, a small diagonal matrix gives values that can be worked out by
 * hand, and the singular vectors are multiplied back into the matrix. The generators have fixed
 * seeds, so a failing case repeats with the same seed and library.
 */
#include "matclass/svd.h"

#include <Eigen/QR>
#include <gtest/gtest.h>

#include <random>

namespace {

matrix FromEigen(const Eigen::MatrixXd& e) {
    matrix m(static_cast<int>(e.rows()), static_cast<int>(e.cols()));
    m.eigen() = e;
    return m;
}

// Solutions are compared with the pseudo-inverse of a complete orthogonal
// decomposition, an independent route to the minimum-norm least-squares
// solution.
struct Shape {
    const char* name;
    int rows, cols, rank;
};

} // namespace

TEST(SvdDec, SolveMatchesPseudoInverseOnEveryShape) {
    const Shape shapes[] = {
        {"tall", 9, 4, 4}, {"square", 5, 5, 5}, {"wide", 3, 7, 3},
        {"tall rank-deficient", 8, 5, 3}, {"wide rank-deficient", 4, 6, 2}, {"zero", 4, 3, 0},
    };
    std::mt19937 gen(7);
    std::normal_distribution<double> nd;
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(s.rows, s.cols);
        if (s.rank > 0) {
            // A rows x rank factor times a rank x cols factor cannot exceed that rank, and random
            // normal entries reach it in practice. For 8 x 5 with rank 3, l is 8 x 3 and r is 3 x
            // 5.
            Eigen::MatrixXd l(s.rows, s.rank), r(s.rank, s.cols);
            for (int i = 0; i < l.size(); ++i) l.data()[i] = nd(gen);
            for (int i = 0; i < r.size(); ++i) r.data()[i] = nd(gen);
            a = l * r;
        }
        Eigen::MatrixXd b(s.rows, 2);
        for (int i = 0; i < b.size(); ++i) b.data()[i] = nd(gen);

        svdDec dec(FromEigen(a));
        ASSERT_TRUE(dec.ok());
        // Rank-deficient products leave round-off instead of exact zeros. The default threshold
        // clears it; without this step rank() would count those values and solve() would divide by
        // them.
        dec.zero(0.0);
        EXPECT_EQ(dec.rank(), s.rank);
        matrix x = FromEigen(b);
        ASSERT_TRUE(dec.solve(x));
        ASSERT_EQ(x.rows(), s.cols);
        ASSERT_EQ(x.columns(), 2);

        Eigen::MatrixXd ref = Eigen::MatrixXd::Zero(s.cols, 2);
        if (s.rank > 0) {
            Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod(a);
            cod.setThreshold(1e-10);
            ref = cod.pseudoInverse() * b;
        }
        // The 1.0 keeps the bound above 0 when the reference solution is itself 0, as in the
        // "zero" case.
        EXPECT_LT((x.eigen() - ref).norm(), 1e-9 * (1.0 + ref.norm()));
    }
}

TEST(SvdDec, SingularValuesZeroingAndFailures) {
    Eigen::MatrixXd a(3, 2);
    a << 3, 0, 0, 1e-4, 0, 0;
    svdDec dec(FromEigen(a));
    matrix s = dec.sv();
    ASSERT_EQ(s.rows(), 2);
    ASSERT_EQ(s.columns(), 1);
    EXPECT_DOUBLE_EQ(s(1, 1), 3.0);
    EXPECT_DOUBLE_EQ(s(2, 1), 1e-4);
    EXPECT_DOUBLE_EQ(dec.maxSingularValue(), 3.0);

    // Zeroing the small value drops its direction from the solution.
    dec.zero(3.0 * 1e-3);
    EXPECT_EQ(dec.sv()(2, 1), 0.0);
    matrix b(3, 1);
    // The first unknown is 6 / 3 = 2. The second would be 1 / 1e-4 = 10000, but its singular value
    // is now 0, so it comes out as 0.
    b(1, 1) = 6;
    b(2, 1) = 1;
    ASSERT_TRUE(dec.solve(b));
    EXPECT_DOUBLE_EQ(b(1, 1), 2.0);
    EXPECT_EQ(b(2, 1), 0.0);

    // A new decomposition restores the value.
    ASSERT_TRUE(dec.decompose());
    EXPECT_DOUBLE_EQ(dec.sv()(2, 1), 1e-4);

    // A right-hand side of the wrong height is refused and left alone.
    matrix wrong(2, 1);
    wrong(1, 1) = 5;
    EXPECT_FALSE(dec.solve(wrong));
    EXPECT_EQ(wrong(1, 1), 5.0);

    // Nothing captured, or a matrix with NaN: not ok.
    svdDec none;
    EXPECT_FALSE(none.ok());
    // This is Eigen's own 0-based access, so the NaN replaces the 1e-4 set above.
    a(1, 1) = std::numeric_limits<double>::quiet_NaN();
    svdDec bad(FromEigen(a));
    EXPECT_FALSE(bad.ok());
    // The height matches the captured 3 rows, so only the failed decomposition can cause the
    // refusal.
    matrix rhs(3, 1);
    EXPECT_FALSE(bad.solve(rhs));
}

TEST(SvdDec, SingularVectorsRebuildTheMatrix) {
    std::mt19937 gen(11);
    std::normal_distribution<double> nd;
    for (const auto& [r, c] : {std::pair{6, 4}, std::pair{4, 6}, std::pair{5, 5}}) {
        Eigen::MatrixXd a(r, c);
        for (int i = 0; i < a.size(); ++i) a.data()[i] = nd(gen);
        svdDec dec(FromEigen(a));
        const matrix U = dec.U(), V = dec.V(), s = dec.sv();
        const int k = std::min(r, c);
        ASSERT_EQ(U.rows(), r);
        ASSERT_EQ(U.columns(), k);
        ASSERT_EQ(V.rows(), c);
        ASSERT_EQ(V.columns(), k);
        // Orthonormal columns, and U diag(s) V^T is the matrix.
        EXPECT_LT((U.eigen().transpose() * U.eigen() - Eigen::MatrixXd::Identity(k, k)).norm(), 1e-12);
        EXPECT_LT((V.eigen().transpose() * V.eigen() - Eigen::MatrixXd::Identity(k, k)).norm(), 1e-12);
        const Eigen::MatrixXd back = U.eigen() * s.eigen().col(0).asDiagonal() * V.eigen().transpose();
        EXPECT_LT((back - a).norm(), 1e-12 * a.norm());
    }
    svdDec none;
    EXPECT_TRUE(none.U().isEmpty());
    EXPECT_TRUE(none.V().isEmpty());
}
