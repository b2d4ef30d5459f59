// The singular value decomposition checked by reconstruction,
// orthonormality and against Eigen's double-precision decomposition.
#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/SvdCore.h"
#include "numeric/SvdDecomposer.h"

#include "testsupport.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using MatF = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

struct Result {
    MatF u;                 // m x n
    Eigen::VectorXf w;      // n
    MatF vt;                // n x n
};

Result Decompose(const MatF& a)
{
    const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
    FloatMatrix fa(1, m, 1, n), vt(1, n, 1, n);
    FloatArray w(1, n);
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) fa(i, j) = a(i - 1, j - 1);
    SvdDecomposer().svdcmp(fa, m, n, w, vt);
    Result r{MatF(m, n), Eigen::VectorXf(n), MatF(n, n)};
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) r.u(i - 1, j - 1) = fa(i, j);
    for (int j = 1; j <= n; ++j) {
        r.w(j - 1) = w(j);
        for (int k = 1; k <= n; ++k) r.vt(j - 1, k - 1) = vt(j, k);
    }
    return r;
}

MatF Random(std::mt19937& gen, int m, int n)
{
    std::normal_distribution<float> nd;
    MatF a(m, n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) a(i, j) = nd(gen);
    return a;
}

// A matrix of the given rank: a product of random m x r and r x n factors.
MatF OfRank(std::mt19937& gen, int m, int n, int r) { return Random(gen, m, r) * Random(gen, r, n); }

// Checks A = U diag(w) VT, the orthonormality of V and of the columns of U
// that belong to non-zero singular values, and the singular values against
// Eigen's in double precision.
void ExpectDecomposes(const MatF& a, const char* what)
{
    SCOPED_TRACE(what);
    xvt::seam::ClearPosted();
    const Result r = Decompose(a);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
    const Eigen::MatrixXd ad = a.cast<double>();
    // Single precision: a few units of the last place of the largest
    // singular value.
    const double tol = 10 * FLT_EPSILON * r.w.maxCoeff();

    ASSERT_TRUE((r.w.array() >= 0).all());
    const Eigen::MatrixXd back = r.u.cast<double>() * r.w.cast<double>().asDiagonal() * r.vt.cast<double>();
    EXPECT_LT((back - ad).cwiseAbs().maxCoeff(), tol);

    const Eigen::MatrixXd v = r.vt.cast<double>();
    EXPECT_LT((v * v.transpose() - Eigen::MatrixXd::Identity(n, n)).cwiseAbs().maxCoeff(), 1e-5);

    const double wmax = r.w.maxCoeff();
    std::vector<int> kept;
    for (int j = 0; j < n; ++j)
        if (r.w(j) > 1e-4 * wmax) kept.push_back(j);
    Eigen::MatrixXd uk(m, kept.size());
    for (std::size_t c = 0; c < kept.size(); ++c) uk.col(c) = r.u.col(kept[c]).cast<double>();
    EXPECT_LT((uk.transpose() * uk - Eigen::MatrixXd::Identity(kept.size(), kept.size())).cwiseAbs().maxCoeff(),
              1e-5);

    Eigen::JacobiSVD<Eigen::MatrixXd> ref(ad);
    std::vector<double> ours(r.w.data(), r.w.data() + n), theirs(n, 0.0);
    for (int j = 0; j < ref.singularValues().size(); ++j) theirs[j] = ref.singularValues()(j);
    std::sort(ours.rbegin(), ours.rend());
    for (int j = 0; j < n; ++j) EXPECT_NEAR(ours[j], theirs[j], tol) << "singular value " << j;
}

} // namespace

TEST(Svd, DecomposesMatricesOfEveryShape)
{
    std::mt19937 gen(42);
    struct Shape {
        const char* what;
        int m, n, rank;
    };
    const Shape shapes[] = {
        {"square 8", 8, 8, 8},       {"square 64", 64, 64, 64}, {"tall 30x16", 30, 16, 16},
        {"tall 350x32", 350, 32, 32}, {"wide 5x9", 5, 9, 5},     {"wide 1x4", 1, 4, 1},
        {"column 7x1", 7, 1, 1},     {"rank 3 of 20x10", 20, 10, 3},
        {"rank 1 of 12x12", 12, 12, 1}, {"rank 2 of 4x9", 4, 9, 2},
    };
    for (const Shape& s : shapes) ExpectDecomposes(OfRank(gen, s.m, s.n, s.rank), s.what);
}

TEST(Svd, HardSpectraAndStructuredMatrices)
{
    std::mt19937 gen(9);
    // Singular values spread over six decades.
    {
        const int n = 12;
        Eigen::JacobiSVD<Eigen::MatrixXd> q(Random(gen, 20, n).cast<double>(), Eigen::ComputeThinU | Eigen::ComputeThinV);
        Eigen::VectorXd s(n);
        for (int j = 0; j < n; ++j) s(j) = std::pow(10.0, -0.5 * j);
        const MatF a = (q.matrixU() * s.asDiagonal() * q.matrixV().transpose()).cast<float>();
        ExpectDecomposes(a, "graded");
    }
    // Repeated singular values, a diagonal with negative entries, a matrix
    // with a zero column and one of equal rows.
    ExpectDecomposes(MatF::Identity(6, 6) * 2.0f, "identity");
    {
        MatF d = MatF::Zero(5, 5);
        d.diagonal() << -3, 0.5, 2, -0.001f, 7;
        ExpectDecomposes(d, "diagonal");
    }
    {
        MatF a = Random(gen, 9, 6);
        a.col(2).setZero();
        ExpectDecomposes(a, "zero column");
    }
    {
        MatF a(6, 4);
        for (int i = 0; i < 6; ++i) a.row(i) << 1, 2, 3, 4;
        ExpectDecomposes(a, "equal rows");
    }
    // Decays of exponentials, the kind of basis the wave-basis analysis
    // decomposes: strongly collinear columns.
    {
        MatF a(30, 16);
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 16; ++j) a(i, j) = std::exp(-(0.1 + i) / std::pow(1.5f, j));
        ExpectDecomposes(a, "exponential decays");
    }
}

TEST(Svd, SmallCases)
{
    {
        MatF a(1, 1);
        a << -3;
        const Result r = Decompose(a);
        EXPECT_EQ(r.u(0, 0), -1.0f);
        EXPECT_EQ(r.w(0), 3.0f);
        EXPECT_EQ(r.vt(0, 0), 1.0f);
    }
    {
        const Result r = Decompose(MatF::Zero(4, 3));
        EXPECT_TRUE((r.w.array() == 0).all());
        EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    }
    {
        // Orthogonal columns of lengths 3 and 4.
        MatF a(3, 2);
        a << 1.8f, -3.2f, 0, 0, 2.4f, 2.4f;
        Result r = Decompose(a);
        std::vector<float> w(r.w.data(), r.w.data() + 2);
        std::sort(w.begin(), w.end());
        EXPECT_NEAR(w[0], 3.0f, 1e-6);
        EXPECT_NEAR(w[1], 4.0f, 1e-6);
    }
}

TEST(Svd, ResultArraysTakeTheirBounds)
{
    // w and VT of other bounds are re-bounded to 1..n rather than written
    // past their ends.
    FloatMatrix a(1, 3, 1, 2), vt(0, 0, 0, 0);
    a(1, 1) = 2;
    a(2, 2) = 5;
    FloatArray w(0, 1);
    SvdDecomposer().svdcmp(a, 3, 2, w, vt);
    ASSERT_EQ(w.GetFirst(), 1);
    ASSERT_EQ(w.GetLast(), 2);
    ASSERT_EQ(vt.GetRowFirst(), 1);
    ASSERT_EQ(vt.GetColLast(), 2);
    EXPECT_EQ(std::min(w(1), w(2)), 2.0f);
    EXPECT_EQ(std::max(w(1), w(2)), 5.0f);
    // A matrix smaller than m x n is refused in every build, not read past.
    EXPECT_THROW(SvdDecomposer().svdcmp(a, 4, 2, w, vt), std::invalid_argument);
    EXPECT_THROW(SvdDecomposer().svdcmp(a, 3, 3, w, vt), std::invalid_argument);
}

TEST(Svd, EveryVectorSetGivesTheSameBits)
{
    // The wider vector instructions are chosen when the program runs; a
    // set this processor lacks runs on the widest it has, so on any machine
    // every set must reproduce the narrowest one's bits.
    std::mt19937 gen(5);
    std::vector<MatF> cases = {Random(gen, 350, 32), Random(gen, 64, 64), Random(gen, 33, 31), Random(gen, 3, 9),
                               OfRank(gen, 40, 20, 4)};
    MatF zeroColumn = Random(gen, 17, 11);
    zeroColumn.col(5).setZero();
    cases.push_back(zeroColumn);
    MatF decays(30, 16);
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 16; ++j) decays(i, j) = std::exp(-(0.1f + i) / std::pow(1.5f, j));
    cases.push_back(decays);
    // Runs of columns longer than a pass of wide registers takes, and short
    // ones that end part way into a vector.
    for (auto [m, n] : {std::pair{80, 70}, std::pair{45, 37}, std::pair{12, 6}, std::pair{9, 7}, std::pair{21, 13}})
        cases.push_back(Random(gen, m, n));

    struct Bits {
        std::vector<float> u, w, vt;
    };
    auto run = [](const MatF& a, kst::svd::Vectors vectors) {
        const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
        Bits b{std::vector<float>(a.data(), a.data() + a.size()), std::vector<float>(n),
               std::vector<float>(static_cast<std::size_t>(n) * n)};
        std::vector<float*> rows(m + 1), vrows(n + 1);
        for (int i = 1; i <= m; ++i) rows[i] = b.u.data() + static_cast<std::size_t>(i - 1) * n;
        for (int j = 1; j <= n; ++j) vrows[j] = b.vt.data() + static_cast<std::size_t>(j - 1) * n;
        std::vector<float> work(n);
        kst::svd::Decompose(rows.data(), m, n, b.w.data(), vrows.data(), work.data(), vectors);
        return b;
    };
    auto same = [](const std::vector<float>& x, const std::vector<float>& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(float)) == 0;
    };
    for (const MatF& a : cases) {
        SCOPED_TRACE(testing::Message() << a.rows() << " x " << a.cols());
        const Bits base = run(a, kst::svd::Vectors::Base);
        for (auto vectors : {kst::svd::Vectors::Avx2, kst::svd::Vectors::Avx512}) {
            const Bits wide = run(a, vectors);
            EXPECT_TRUE(same(base.u, wide.u)) << "U, set " << static_cast<int>(vectors);
            EXPECT_TRUE(same(base.w, wide.w)) << "w, set " << static_cast<int>(vectors);
            EXPECT_TRUE(same(base.vt, wide.vt)) << "VT, set " << static_cast<int>(vectors);
        }
    }
}

// A matrix of one kind, every element exact in float and the same on every
// platform: 0 uniform in [-1, 1), 1 rank 3 (row k a multiple of row k mod 3),
// 2 every fourth column zero, 3 and 4 scaled by 2^-100 and 2^100, 5 columns
// graded by 2^-3j.
std::vector<float> PinnedMatrix(int m, int n, int kind)
{
    std::mt19937 gen(static_cast<unsigned>(m * 1000 + n * 10 + kind));
    std::vector<float> a(static_cast<std::size_t>(m) * n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            float v = static_cast<float>(static_cast<int>(gen() >> 8) - (1 << 23)) * 0x1p-23f;
            if (kind == 1 && i >= 3) v = a[static_cast<std::size_t>(i % 3) * n + j] * static_cast<float>(i + 1);
            if (kind == 2 && j % 4 == 1) v = 0.0f;
            if (kind == 3) v = std::ldexp(v, -100);
            if (kind == 4) v = std::ldexp(v, 100);
            if (kind == 5) v = std::ldexp(v, -3 * j);
            a[static_cast<std::size_t>(i) * n + j] = v;
        }
    return a;
}

std::uint64_t HashOfDecomposition(const std::vector<float>& matrix, int m, int n, kst::svd::Vectors vectors)
{
    std::vector<float> u = matrix, w(static_cast<std::size_t>(n)), vt(static_cast<std::size_t>(n) * n);
    std::vector<float> work(static_cast<std::size_t>(n));
    std::vector<float*> rows(static_cast<std::size_t>(m) + 1), vrows(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= m; ++i) rows[static_cast<std::size_t>(i)] = u.data() + static_cast<std::size_t>(i - 1) * n;
    for (int j = 1; j <= n; ++j) vrows[static_cast<std::size_t>(j)] = vt.data() + static_cast<std::size_t>(j - 1) * n;
    kst::svd::Decompose(rows.data(), m, n, w.data(), vrows.data(), work.data(), vectors);
    std::uint64_t h = 14695981039346656037ull;
    for (const std::vector<float>* part : {&u, &w, &vt}) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(part->data());
        for (std::size_t b = 0; b < part->size() * sizeof(float); ++b) h = (h ^ bytes[b]) * 1099511628211ull;
    }
    return h;
}

TEST(Svd, EverySetKeepsTheBitsOfTheUnreworkedLoops)
{
    // Hashes of U, w and VT as the decomposition gave them before its loops
    // were reworked for speed (copies in blocks, padded columns, rotations
    // applied between the next sweep's steps): the shapes reach runs beyond
    // 32 and 64 columns, rows and columns that end part way into a vector,
    // and rank-deficient matrices that cancel superdiagonal elements while
    // rotations are still waiting to be applied.
    struct Case {
        int m, n, kind;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {350, 32, 0, 0x0db1c230f63e6ac2ull}, {350, 32, 1, 0x645897e99efdeb57ull}, {45, 37, 0, 0x89f5e3b3c2ccf34bull},
        {80, 70, 2, 0x4eec63b7e454f2c4ull},  {130, 66, 0, 0x1ba0987db93a73caull}, {9, 7, 0, 0x7c47d909880a00adull},
        {21, 13, 2, 0x1a6bfb776535aa4dull},  {37, 20, 3, 0x847b9e91dcc739ddull},  {37, 20, 4, 0x058639701cdddf6bull},
        {60, 24, 5, 0x610598005aaf940aull},  {3, 9, 0, 0x75305b30ed72a0deull},    {64, 64, 1, 0x4e500646734d0b34ull},
        {1, 1, 0, 0x43f7f2954c603553ull},    {5, 1, 0, 0x2fedd2a5610afbf9ull},    {203, 19, 1, 0x4ca335cff932f527ull},
    };
    for (const Case& c : cases) {
        const std::vector<float> a = PinnedMatrix(c.m, c.n, c.kind);
        for (auto vectors : {kst::svd::Vectors::Base, kst::svd::Vectors::Avx2, kst::svd::Vectors::Avx512})
            EXPECT_EQ(HashOfDecomposition(a, c.m, c.n, vectors), c.hash)
                << c.m << " x " << c.n << ", kind " << c.kind << ", set " << static_cast<int>(vectors);
    }
}

TEST(Svd, SafeHypotAvoidsOverflowAndUnderflow)
{
    EXPECT_EQ(SafeHypot(3, 4), 5);
    EXPECT_EQ(SafeHypot(-4, 3), 5);
    EXPECT_EQ(SafeHypot(0, 0), 0);
    EXPECT_EQ(SafeHypot(0, -2), 2);
    EXPECT_FLOAT_EQ(SafeHypot(3e30f, 4e30f), 5e30f);
    EXPECT_FLOAT_EQ(SafeHypot(3e-30f, 4e-30f), 5e-30f);
}
