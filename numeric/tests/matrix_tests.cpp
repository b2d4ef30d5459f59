/*
 * Exercises float and double matrices whose row and column numbers may start anywhere: row views,
 * resizing, copies, arithmetic, searches, transposition, and binary and text streams. Make fills a
 * matrix row by row, Values reads it back in the same order, and RangesOf gathers the four
 * inclusive bounds, so contents and numbering can be checked apart. Larger cases compare the
 * result with a plain loop written in the test. Messages posted by the matrices are read back
 * through xvt::seam, and shape errors are expected to be fatal with a fixed text.
 */
#include "numeric/DoubleMatrix.h"
#include "numeric/FloatMatrix.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include "test_util.h"
#include "testsupport.h"

#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

using kst::test::AsString;
using kst::test::LE;
using kst::test::ReadBytes;
using kst::test::TempDir;
using xvt::Gravity;

namespace {

// A matrix with the given ranges holding the values row by row.
template <class M, class T>
M Make(int firstRow, int lastRow, int firstCol, int lastCol, std::initializer_list<T> v) {
    // The list must hold at least rows times columns values, since the iterator advances once per
    // element and is not compared with end(). Bounds 1, 2, 1, 2 therefore need four values.
    M m(firstRow, lastRow, firstCol, lastCol);
    auto it = v.begin();
    for (int i = firstRow; i <= lastRow; ++i)
        for (int j = firstCol; j <= lastCol; ++j) m(i, j) = *it++;
    return m;
}
// Fixing T to float lets a test mix constants such as {1, 2, 3.5f, -4} in one list, which could
// not be deduced as a single element type.
FloatMatrix MakeF(int fr, int lr, int fc, int lc, std::initializer_list<float> v) {
    return Make<FloatMatrix, float>(fr, lr, fc, lc, v);
}
DoubleMatrix MakeD(int fr, int lr, int fc, int lc, std::initializer_list<double> v) {
    return Make<DoubleMatrix, double>(fr, lr, fc, lc, v);
}

// A double holds any float exactly, so the comparisons made on this list are exact for both matrix
// types. A matrix without rows or columns gives an empty list.
template <class M> std::vector<double> Values(const M& m) {
    std::vector<double> v;
    for (int i = m.GetRowFirst(); i <= m.GetRowLast(); ++i)
        for (int j = m.GetColFirst(); j <= m.GetColLast(); ++j) v.push_back(m(i, j));
    return v;
}

// The last bounds are inclusive, so an empty range has its last one below its first: no rows and
// three columns read {0, -1, 0, 2}.
struct Ranges {
    int fr, lr, fc, lc;
    bool operator==(const Ranges&) const = default;
};
template <class M> Ranges RangesOf(const M& m) {
    return {m.GetRowFirst(), m.GetRowLast(), m.GetColFirst(), m.GetColLast()};
}

} // namespace

TEST(FloatMatrix, RowViewsCoverTheBuffer) {
    // Two sizes instead of four bounds give numbering from 0 and zeroed elements.
    FloatMatrix m(2, 3);
    EXPECT_EQ(RangesOf(m), (Ranges{0, 1, 0, 2}));
    EXPECT_EQ(Values(m), std::vector<double>(6, 0.0));
    FloatArray& row = m[1];
    // The view points into the matrix's own buffer: row 1 starts after one row of three elements,
    // at offset 1 * 3 = 3. It does not own that memory, and a write through it shows up in m.
    EXPECT_EQ(row.GetData(), m.GetData() + 3);
    EXPECT_EQ(row.GetFirst(), 0);
    EXPECT_EQ(row.GetLast(), 2);
    EXPECT_FALSE(row.IsOwner());
    row(2) = 5.0f;
    EXPECT_EQ(m(1, 2), 5.0f);
    m[0] = m.GetRowCopy(1);   // assigning a row writes into the matrix
    EXPECT_EQ(m(0, 2), 5.0f);

    FloatMatrix offset(-1, 0, 4, 5);
    offset(0, 5) = 2.0f;
    // Offsets count from the first row and column: (0, 5) lies at (0 - -1) * 2 + (5 - 4) = 3.
    EXPECT_EQ(offset.GetData()[3], 2.0f);
    EXPECT_EQ(&offset.GetRowView(-1)(4), offset.GetData());
    // Only rows -1 and 0 exist. GetRow answers a row number outside them with a null pointer, so
    // callers can use it to test for a row.
    EXPECT_EQ(offset.GetRow(1), nullptr);
    EXPECT_EQ(offset.GetRow(-2), nullptr);
    EXPECT_EQ(offset.GetRow(0), &offset[0]);
}

TEST(FloatMatrix, ResizingKeepsValuesOnlyForTheSameShapeAndFirstColumn) {
    FloatMatrix m(0, 9, 1, 3);
    m.Fill(2.0f);
    m.ResizeBounds(100, 109, 1, 3);   // renumbered rows: values kept by position
    EXPECT_EQ(RangesOf(m), (Ranges{100, 109, 1, 3}));
    EXPECT_EQ(m(100, 1), 2.0f);
    EXPECT_EQ(m[109].GetFirst(), 1);
    m.ResizeBounds(0, 9, 0, 2);       // first column changes: re-allocated, zeros
    EXPECT_EQ(m(0, 0), 0.0f);

    m.Fill(3.0f);
    m.Resize(10, 3);                  // same shape, first column 0: kept
    EXPECT_EQ(m(9, 2), 3.0f);
    // 10 x 3 and 3 x 10 both have 30 elements, but an equal count is not enough: the shape
    // differs, so the old threes are gone and the sum is 0.
    m.Resize(3, 10);
    EXPECT_EQ(RangesOf(m), (Ranges{0, 2, 0, 9}));
    EXPECT_EQ(m.Sum(), 0.0f);

    FloatMatrix other(5, 6, -2, -1);
    // Takes over the numbering as well as the size, here rows 5..6 and columns -2..-1.
    m.ResizeLike(other);
    EXPECT_EQ(RangesOf(m), RangesOf(other));
    // A last row of -5 means -5 - 0 + 1 = -4 rows. A negative count is fatal, unlike the count of
    // 0 that a last bound just below the first one gives.
    EXPECT_FATAL(m.ResizeBounds(0, -5, 0, 1), "FloatMatrix: Out of memory!");
}

TEST(FloatMatrix, EmptyShapesAreConsistent) {
    // One dimension may be 0 while the other keeps its size, so noCols still has three rows, whose
    // views have length 0.
    FloatMatrix noRows(0, 3), noCols(3, 0);
    EXPECT_EQ(noRows.GetNRows(), 0);
    EXPECT_EQ(noCols[2].GetLength(), 0);
    noCols.Fill(1.0f);
    // Transposing 3 x 0 gives 0 x 3: the empty dimension moves to the rows and the three old rows
    // become columns 0..2.
    noCols.Transpose();
    EXPECT_EQ(RangesOf(noCols), (Ranges{0, -1, 0, 2}));
    const float d = -1;
    // With nothing to scan the minimum is the dummy handed in; the column maximum below has no
    // dummy and falls back to 0.
    EXPECT_EQ(noRows.GetMin(&d), -1.0f);
    EXPECT_EQ(noRows.GetColumnsMax(0, 2), 0.0f);
    // Copying and assigning must work without any elements and still carry the column count over.
    FloatMatrix copy(noRows);
    copy = noCols;
    EXPECT_EQ(copy.GetNCols(), 3);
}

TEST(FloatMatrix, AssignmentAndCopies) {
    FloatMatrix a = MakeF(1, 2, 1, 2, {1, 2, 3, 4});
    FloatMatrix b(0, 0);
    // Assignment to an empty matrix takes over bounds and values together; equality checks both.
    b = a;
    EXPECT_EQ(b, a);
    // Self-assignment must leave bounds and values as they were, which an assignment that released
    // its buffer before copying would not.
    b = b;
    EXPECT_EQ(b, a);
    b(2, 2) = 9;
    EXPECT_NE(b, a);
    FloatMatrix c(a);
    EXPECT_EQ(c, a);
    EXPECT_NE(c.GetData(), a.GetData());
    // Same values and same 2 x 2 shape, but numbered from 0 instead of 1. Equality looks at the
    // bounds, while the two shape tests look only at the sizes.
    FloatMatrix shifted = MakeF(0, 1, 0, 1, {1, 2, 3, 4});
    EXPECT_NE(shifted, a);
    EXPECT_TRUE(shifted.IsEqualShape(a));
    EXPECT_TRUE(shifted.HasSameShape(a));

    // The source matrix is a temporary that dies at the end of this statement, so the new matrix
    // needs its own copy of the row. The column numbers 3..4 come along with it.
    FloatMatrix fromRow(MakeF(0, 0, 3, 4, {7, 8})[0]);
    EXPECT_EQ(RangesOf(fromRow), (Ranges{0, 0, 3, 4}));
    EXPECT_EQ(Values(fromRow), (std::vector<double>{7, 8}));
}

TEST(FloatMatrix, RowAndColumnOperations) {
    FloatMatrix m = MakeF(1, 3, 0, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Swapping the outer rows and then the outer columns turns 1..9 into 9..1, with the middle
    // element 5 staying in place.
    m.SwapRows(1, 3);
    m.SwapColumns(0, 2);
    EXPECT_EQ(Values(m), (std::vector<double>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // The column is filled after the row, so element (2, 1), where they cross, ends as -1 and not
    // 0.
    m.FillRow(2, 0);
    m.FillColumn(1, -1);
    m.FillRow(7, 5);   // a missing row changes nothing
    EXPECT_EQ(Values(m), (std::vector<double>{9, -1, 7, 0, -1, 0, 3, -1, 1}));

    // GetColumn numbers its result from 0 whatever the matrix's rows are, whereas
    // GetColumnInRowRange keeps the row numbers 1..3. Element 7 of row 1 is thus col(0) but
    // inRange(1).
    FloatArray col = m.GetColumn(2);
    EXPECT_EQ(col.GetFirst(), 0);
    EXPECT_EQ(col.GetLast(), 2);
    EXPECT_EQ(col(0), 7.0f);
    FloatArray inRange = m.GetColumnInRowRange(2);
    EXPECT_EQ(inRange.GetFirst(), 1);
    EXPECT_EQ(inRange(3), 1.0f);
    // Column 0 now holds 9, 0 and 3, whose mean is 12 / 3 = 4.
    EXPECT_FLOAT_EQ(m.GetColumnMean(0), 4.0f);
    // Unlike a row view, the copy owns its memory, so writing 100 to it leaves the matrix at 3.
    FloatArray r = m.GetRowCopy(3);
    EXPECT_TRUE(r.IsOwner());
    r(0) = 100;
    EXPECT_EQ(m(3, 0), 3.0f);

    FloatMatrix g = MakeF(0, 2, 0, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The arguments are first row, last row, first column, last column, all inclusive. The result
    // is renumbered from 0.
    FloatMatrix sub = g.GetSubMatrix(1, 1, 1, 2);
    EXPECT_EQ(RangesOf(sub), (Ranges{0, 0, 0, 1}));
    EXPECT_EQ(Values(sub), (std::vector<double>{5, 6}));

    FloatMatrix wide(2, 3);
    // Only elements present in both matrices are touched: the third column keeps its zeros here,
    // and AddValues below changes just the first two elements of row 0.
    wide.CopyOverlap(MakeF(0, 1, 0, 1, {1, 2, 3, 4}));
    EXPECT_EQ(Values(wide), (std::vector<double>{1, 2, 0, 3, 4, 0}));
    wide.AddValues(MakeF(0, 0, 0, 1, {10, 20}));
    EXPECT_EQ(Values(wide), (std::vector<double>{11, 22, 0, 3, 4, 0}));
    // The four steps undo one another, ((v + 1) * 2 - 2) / 2 = v, and are exact in float for these
    // small whole numbers.
    wide += 1;
    wide *= 2;
    wide -= 2;
    wide /= 2;
    EXPECT_EQ(Values(wide), (std::vector<double>{11, 22, 0, 3, 4, 0}));
}

TEST(FloatMatrix, FlipAndTranspose) {
    FloatMatrix m = MakeF(5, 6, -1, 1, {1, 2, 3, 4, 5, 6});
    // The rows change places but the numbering stays: row 5 of the result holds what row 6 held.
    FloatMatrix f = m.FlipRows();
    EXPECT_EQ(RangesOf(f), RangesOf(m));
    EXPECT_EQ(Values(f), (std::vector<double>{4, 5, 6, 1, 2, 3}));

    FloatMatrix t = m.Transposed();
    EXPECT_EQ(RangesOf(t), (Ranges{-1, 1, 5, 6}));
    EXPECT_EQ(Values(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    // The in-place form must agree with the copying one, including its row views: m[1] is the
    // former column 1, numbered 5..6 like the old rows, so m[1](6) is the old element (6, 1).
    m.Transpose();
    EXPECT_EQ(m, t);
    EXPECT_EQ(m[1].GetFirst(), 5);
    EXPECT_EQ(m[1](6), 6.0f);

    // Larger than one tile of the blocked transpose.
    FloatMatrix big(0, 69, 0, 40);
    // The value i * 100 + j is unique because j stays below 100, and at most 6940, so float holds
    // it exactly. Any element that lands in the wrong place is noticed.
    for (int i = 0; i <= 69; ++i)
        for (int j = 0; j <= 40; ++j) big(i, j) = float(i * 100 + j);
    FloatMatrix bt = big.Transposed();
    bool same = true;
    for (int i = 0; i <= 69; ++i)
        for (int j = 0; j <= 40; ++j) same = same && bt(j, i) == big(i, j);
    EXPECT_TRUE(same);
}

TEST(FloatMatrix, MinimaAndMaximaWithTheDummy) {
    const float d = -32767;
    FloatMatrix all(2, 2);
    all.Fill(d);
    // When no element differs from the dummy, the dummy itself is the result.
    EXPECT_EQ(all.GetMin(&d), d);
    EXPECT_EQ(all.GetMax(&d), d);
    EXPECT_EQ(all.GetColumnsMax(0, 1, &d), d);

    FloatMatrix m = MakeF(1, 3, 1, 3, {d, 5, d, 2, d, -4, 8, d, d});
    EXPECT_EQ(m.GetMin(&d), -4.0f);
    EXPECT_EQ(m.GetMax(&d), 8.0f);
    // Without a dummy argument -32767 is a value like any other, and here the smallest.
    EXPECT_EQ(m.GetMin(), d);
    EXPECT_EQ(m.GetColumnMin(1, &d), 2.0f);
    EXPECT_EQ(m.GetColumnMax(2, &d), 5.0f);
    EXPECT_EQ(m.GetColumnMin(3, &d), -4.0f);
    // Columns 1 and 2 hold 5, 2 and 8 besides dummies, so the minimum is 2.
    EXPECT_EQ(m.GetColumnsMin(1, 2, &d), 2.0f);
    EXPECT_EQ(m.GetColumnsMax(2, 3, &d), 5.0f);
    // Without a dummy the start is element (firstRow, j1).
    EXPECT_EQ(m.GetColumnsMax(2, 3), 5.0f);
    EXPECT_EQ(m.GetColumnsMin(2, 3), d);

    float mn = 0, mx = 0;
    // The block is given as first row, last row, first column, last column. Rows 1..2 of columns
    // 2..3 hold 5 and -4 besides dummies.
    m.GetMinMaxInBlock(mn, mx, 1, 2, 2, 3, &d);
    EXPECT_EQ(mn, -4.0f);
    EXPECT_EQ(mx, 5.0f);
    m.GetMinMax(mn, mx, &d);
    EXPECT_EQ(mn, -4.0f);
    EXPECT_EQ(mx, 8.0f);
    m.GetMinMaxInBlock(mn, mx, 2, 3, 1, 1);
    EXPECT_EQ(mn, 2.0f);
    EXPECT_EQ(mx, 8.0f);
}

// Blocks wide enough for the vector lanes give what an in-order scan of
// the rules gives: the first value other than the dummy starts both
// results, a zero keeps the sign of its first occurrence, a NaN counts
// only when it starts the scan.
TEST(FloatMatrix, MinMaxInWideBlocksFollowsTheInOrderRules) {
    const float d = -99.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Reference scan in row order. With a dummy, both results start as the dummy and the first
    // other value replaces them. Comparisons with NaN are false, so a NaN met later changes
    // nothing, while one that starts the scan is never displaced.
    auto inOrder = [](const FloatMatrix& m, int r1, int r2, int c1, int c2, const float* dummy) {
        float mn = dummy ? *dummy : m(r1, c1), mx = mn;
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
                const float v = m(r, c);
                if (dummy && v == *dummy) continue;
                if (v < mn || (dummy && mn == *dummy)) mn = v;
                if (v > mx || (dummy && mx == *dummy)) mx = v;
            }
        return std::make_pair(mn, mx);
    };
    // Compares bytes, because == would take -0.0 for 0.0 and would never find two NaNs equal.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-50, 50);
    struct Case { const char* name; std::function<void(FloatMatrix&)> shape; };
    // The shapes are aimed at the block scanned below, rows 2..10 and columns 3..68. Element (2,
    // 3) is its first, which makes "NaN first" start the scan, and "leading dummies" fills its
    // first two rows.
    const Case cases[] = {
        {"random", [](FloatMatrix&) {}},
        {"leading dummies", [&](FloatMatrix& m) { for (int c = 0; c < 70; ++c) m(2, c) = m(3, c) = d; }},
        {"all dummy", [&](FloatMatrix& m) { m.Fill(d); }},
        {"signed zeros", [&](FloatMatrix& m) {
             // Over a background of -1 the maximum is a zero. The scan meets -0.0 in row 5 before
             // 0.0 in row 9, and since 0.0 > -0.0 is false, the negative zero must remain.
             m.Fill(-1.0f);
             m(5, 40) = -0.0f;
             m(9, 3) = 0.0f;
         }},
        {"NaN first", [&](FloatMatrix& m) { m(2, 3) = nan; }},
        {"NaN later", [&](FloatMatrix& m) { m(7, 20) = nan; }},
    };
    for (const auto& k : cases) {
        FloatMatrix m(12, 70);
        // Puts the dummy at every ninth position, counted row by row. The other values lie within
        // -50..50 and cannot equal -99 by chance.
        for (int r = 0; r < 12; ++r)
            for (int c = 0; c < 70; ++c) m(r, c) = (r * 70 + c) % 9 == 0 ? d : u(rng);
        k.shape(m);
        // The cast gives both list entries the type const float*, without which the list has no
        // common type. In the round without a dummy, -99 counts as an ordinary value.
        for (const float* dummy : {static_cast<const float*>(nullptr), &d}) {
            float mn = 0, mx = 0;
            m.GetMinMaxInBlock(mn, mx, 2, 10, 3, 68, dummy);
            const auto want = inOrder(m, 2, 10, 3, 68, dummy);
            EXPECT_TRUE(same(mn, want.first)) << k.name << " " << mn << " " << want.first;
            EXPECT_TRUE(same(mx, want.second)) << k.name << " " << mx << " " << want.second;
        }
    }
}

TEST(FloatMatrix, FindRowInAMonotonicColumn) {
    FloatMatrix rising = MakeF(0, 3, 0, 0, {1, 2, 3, 4});
    // The search returns the row whose value is nearest, clamped to the ends: 2.6 is closer to 3
    // in row 2, 2.5 is a tie between rows 1 and 2, 9 gives the last row and -5 the first.
    const std::pair<float, int> up[] = {{2.6f, 2}, {2.5f, 2}, {9, 3}, {-5, 0}, {1, 0}, {3.9f, 3}};
    for (auto [value, row] : up) EXPECT_EQ(rising.FindRowInColumn(value, 0), row) << value;
    FloatMatrix falling = MakeF(10, 14, 0, 1, {0, 50, 0, 40, 0, 30, 0, 20, 0, 10});
    // A falling column works too, and the result is a row number of the matrix, not a position: 44
    // is nearest to 40, the second value, in row 11.
    const std::pair<float, int> down[] = {{31, 12}, {44, 11}, {5, 14}, {60, 10}};
    for (auto [value, row] : down) EXPECT_EQ(falling.FindRowInColumn(value, 1), row) << value;
    // All three values match equally well, and the expected row is the middle one, not the last.
    FloatMatrix flat = MakeF(0, 2, 0, 0, {1, 1, 1});
    EXPECT_EQ(flat.FindRowInColumn(1, 0), 1);   // ties go to the later row
}

TEST(FloatMatrix, ProductAndDifference) {
    FloatMatrix a = MakeF(1, 2, 1, 2, {1, 2, 3, 4});
    FloatMatrix b = MakeF(1, 2, 1, 2, {5, 6, 7, 8});
    // The first element is 1 * 5 + 2 * 7 = 19.
    FloatMatrix p = a * b;
    EXPECT_EQ(RangesOf(p), (Ranges{1, 2, 1, 2}));
    EXPECT_EQ(Values(p), (std::vector<double>{19, 22, 43, 50}));
    FloatMatrix d = b - a;
    EXPECT_EQ(Values(d), (std::vector<double>{4, 4, 4, 4}));
    // Two columns against three rows cannot be multiplied. The subtraction below fails although
    // both sides are 2 x 2, because its rows are numbered 0..1 against 1..2.
    EXPECT_FATAL(a * FloatMatrix(1, 3, 1, 1), "FloatMatrix::operator*() matrix multiplication, dimension error.");
    EXPECT_FATAL(a - FloatMatrix(0, 1, 1, 2), "FloatMatrix::operator-() matrix subtraction, dimension error.");

    // A larger product is the float sum of a plain triple loop, bit for bit.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    FloatMatrix x(1, 37, 1, 53), y(1, 53, 1, 29);
    for (int i = 1; i <= 37; ++i)
        for (int k = 1; k <= 53; ++k) x(i, k) = u(rng);
    for (int k = 1; k <= 53; ++k)
        for (int j = 1; j <= 29; ++j) y(k, j) = u(rng);
    FloatMatrix z = x * y;
    bool exact = true;
    for (int i = 1; i <= 37; ++i)
        for (int j = 1; j <= 29; ++j) {
            // Float addition depends on its order, so the product must add the terms of an element
            // with k rising, as here. Reordering that sum for speed would break the exact
            // comparison.
            float s = 0;
            for (int k = 1; k <= 53; ++k) s += x(i, k) * y(k, j);
            exact = exact && s == z(i, j);
        }
    EXPECT_TRUE(exact);
}

TEST(FloatMatrix, PersistentFormAndRestoreReshapes) {
    TempDir dir;
    const std::string path = dir.file("m.bin");
    FloatMatrix m = MakeF(0, 1, 0, 1, {1, 2, 3, 4});
    // Seven 32-bit integers make 28 bytes of header, and four floats make 16 of data.
    EXPECT_EQ(m.binaryStoreSize(), 28u + 16u);
    {
        // The inner block destroys the writing RWFile before the path is read back.
        RWFile f(path.c_str(), "wb+");
        m.saveGuts(f);
    }
    std::string header;
    // The header is the element count, the two dimensions, then first and last row and first and
    // last column.
    for (int v : {4, 2, 2, 0, 1, 0, 1}) header += LE<std::int32_t>(v);
    EXPECT_EQ(AsString(ReadBytes(path)), header + LE(1.0f) + LE(2.0f) + LE(3.0f) + LE(4.0f));

    RWFile f(path.c_str(), "rb");
    // Starts with another size on purpose: restoring takes bounds and size from the input.
    FloatMatrix back(1, 1);
    back.restoreGuts(f);
    EXPECT_EQ(back, m);

    RWMemoryOStream os;
    // The same round trip through memory, with a negative first column and numbering that differs
    // from the receiver's.
    FloatMatrix n = MakeF(3, 3, -1, 0, {5, 6});
    n.saveGuts(os);
    RWMemoryIStream is(os.bytes());
    FloatMatrix nb(4, 4);
    nb.restoreGuts(is);
    EXPECT_TRUE(is.good());
    EXPECT_EQ(nb, n);

    // An element count that disagrees with the ranges fails the input.
    std::string bad;
    // The header announces 1000 elements while its ranges describe a 1 x 1 matrix. The 4000 zero
    // bytes added below are enough for 1000 floats, so the failure cannot come from running out of
    // input.
    for (int v : {1000, 1, 1, 0, 0, 0, 0}) bad += LE<std::int32_t>(v);
    bad += std::string(4000, '\0');
    RWMemoryIStream damaged(bad.data(), bad.size());
    nb.restoreGuts(damaged);
    EXPECT_FALSE(damaged.good());
}

TEST(FloatMatrix, RawFormIsByteExact) {
    // The raw form has no element count: four little-endian 32-bit bounds, then the floats, 16 + 8
    // = 24 bytes.
    FloatMatrix m = MakeF(5, 5, 0, 1, {1, 2});
    std::ostringstream os;
    m.WriteBinary(os, true);
    EXPECT_EQ(os.str(), kst::test::Bytes({5, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                                          0x80, 0x3F, 0, 0, 0, 0x40}));
    EXPECT_EQ(m.GetBinarySize(true), 24);
    std::istringstream is(os.str());
    FloatMatrix back(1, 1);
    back.ReadBinary(is, true);
    EXPECT_EQ(back, m);
}

TEST(FloatMatrix, TextForms) {
    FloatMatrix m = MakeF(0, 1, 1, 2, {1, 2, 3.5f, -4});
    std::ostringstream os;
    os << m;
    // The stream operator right-aligns bounds in 10 characters and values in 20, so 3.5 follows 17
    // blanks and -4 follows 18.
    const std::string w10 = std::string(9, ' '), w20 = std::string(19, ' ');
    EXPECT_EQ(os.str(), w10 + "0" + w10 + "1" + w10 + "1" + w10 + "2\n" + w20 + "1" + w20 + "2\n" +
                            std::string(17, ' ') + "3.5" + std::string(18, ' ') + "-4\n");
    std::istringstream is(os.str());
    FloatMatrix back(1, 1);
    is >> back;
    EXPECT_EQ(back, m);

    // WriteASCII differs: bounds are separated by single blanks, and values take 15 characters
    // followed by a blank.
    std::ostringstream ascii;
    m.WriteASCII(ascii);
    EXPECT_EQ(ascii.str(), "0 1 1 2\n" + std::string(14, ' ') + "1 " + std::string(14, ' ') +
                               "2 \n" + std::string(12, ' ') + "3.5 " + std::string(13, ' ') +
                               "-4 \n");
    std::istringstream in(ascii.str());
    FloatMatrix read(1, 1);
    read.ReadASCII(in);
    EXPECT_EQ(read, m);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(FloatMatrix, TextStreamErrorsAreReportedAndWorkGoesOn) {
    // The bounds 0 0 0 2 describe one row of three columns. The 7 is kept, and the two elements
    // missing after it give two messages.
    FloatMatrix m(1, 1);
    std::istringstream in("0 0 0 2 7");   // three elements announced, one given
    m.ReadASCII(in);
    EXPECT_EQ(m(0, 0), 7.0f);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>(2, "FloatMatrix: Error reading matrix from ASCII stream."));
    // Empties the message list, so the count below covers only the failed writing.
    xvt::seam::ClearPosted();
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    FloatMatrix(1, 2).WriteASCII(out);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error).size(), 2u);
}

TEST(FloatMatrix, DumpWritesAReadableTable) {
    TempDir dir;
    // Dump writes to a file named "dump" in the current directory, hence the switch to the
    // temporary one. The directory belongs to the whole process, so it is put back for the tests
    // that follow.
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    MakeF(0, 1, 9, 10, {1, 2.5f, -3, 4}).Dump("Title");
    std::filesystem::current_path(old);
    EXPECT_EQ(kst::test::ReadText(dir.file("dump")),
              "Title\n   ---     [  9]   [ 10]\n\n"
              "   [  0]    1.00    2.50\n"
              "   [  1]   -3.00    4.00\n");
}

TEST(FloatMatrix, RowInsertionIsNotImplemented) {
    FloatMatrix m(2, 2);
    // These calls only post a note and leave the matrix as it is, even for an existing row such as
    // 0.
    m.InsertRow(0);
    m.DeleteRow(0);
    m.AppendRow();
    EXPECT_EQ(xvt::seam::Texts(Gravity::Note),
              (std::vector<std::string>{"WARNING: FloatMatrix::InsertRow() not implemented!",
                                        "WARNING: FloatMatrix::DeleteRow() not implemented!",
                                        "WARNING: FloatMatrix::AppendRow() not implemented!"}));
    EXPECT_EQ(m.GetNRows(), 2);
}

TEST(DoubleMatrix, RowViewsProductsAndDummies) {
    DoubleMatrix m(3, 2);
    DoubleArray& row = m[2];
    // Row 2 starts after two rows of two elements, at offset 4, counted in doubles.
    EXPECT_EQ(row.GetData(), m.GetData() + 4);
    EXPECT_EQ(row.GetFirst(), 0);
    EXPECT_EQ(row.GetLast(), 1);
    // 0.1 has no exact binary form, so the equality below would fail if the value passed through a
    // float.
    row(1) = 0.1;
    EXPECT_EQ(m(2, 1), 0.1);

    DoubleMatrix a = MakeD(1, 2, 1, 2, {1, 2, 3, 4});
    DoubleMatrix p = a * MakeD(1, 2, 1, 2, {5, 6, 7, 8});
    EXPECT_EQ(RangesOf(p), (Ranges{1, 2, 1, 2}));
    EXPECT_EQ(Values(p), (std::vector<double>{19, 22, 43, 50}));
    // Two columns against three rows; the message text differs from the float matrix's.
    EXPECT_FATAL(a * DoubleMatrix(3, 3), "DoubleMatrix::operator*() matrix multiplication error.");

    const double d = -32767;
    DoubleMatrix all(2, 3);
    all.Fill(d);
    EXPECT_EQ(all.GetMax(&d), d);
    EXPECT_EQ(all.GetMin(&d), d);
    all(1, 1) = 2;
    EXPECT_EQ(all.GetColumnsMax(0, 2, &d), 2.0);
    // Sum takes no dummy and adds up all six elements: 5 * -32767 + 2 = -163833.
    EXPECT_DOUBLE_EQ(all.Sum(), 5 * d + 2);

    DoubleMatrix t = MakeD(0, 1, 3, 5, {1, 2, 3, 4, 5, 6}).Transposed();
    EXPECT_EQ(RangesOf(t), (Ranges{3, 5, 0, 1}));
    EXPECT_EQ(Values(t), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    // A last column of -3 gives -2 columns, fatal just as a negative row count is.
    EXPECT_FATAL(m.ResizeBounds(0, 1, 0, -3), "DoubleMatrix: Out of memory!");
}

TEST(DoubleMatrix, StreamsAndNotes) {
    DoubleMatrix m = MakeD(2, 2, 0, 1, {0.5, -1e-3});
    std::ostringstream raw;
    m.WriteBinary(raw, true);
    EXPECT_EQ(raw.str(), LE<std::int32_t>(2) + LE<std::int32_t>(2) + LE<std::int32_t>(0) +
                             LE<std::int32_t>(1) + LE(0.5) + LE(-1e-3));
    // Four 32-bit bounds and two doubles: 16 + 2 * 8 = 32 bytes.
    EXPECT_EQ(m.GetBinarySize(true), 32);
    std::istringstream in(raw.str());
    DoubleMatrix back(1, 1);
    back.ReadBinary(in, true);
    EXPECT_EQ(back, m);

    std::ostringstream ascii;
    m.WriteASCII(ascii);
    // Unlike the float form the values are not padded, only followed by a blank. Parsing "-0.001"
    // gives the same double as -1e-3, so the matrix read back is equal.
    EXPECT_EQ(ascii.str(), "2 2 0 1\n0.5 -0.001 \n");
    std::istringstream text(ascii.str());
    DoubleMatrix read(1, 1);
    read.ReadASCII(text);
    EXPECT_EQ(read, m);

    m.InsertRow(2);
    m.DeleteRow(2);
    m.AppendRow();
    EXPECT_EQ(xvt::seam::Texts(Gravity::Note),
              (std::vector<std::string>{"WARNING: DoubleMatrix::InsertRow() not implemented!",
                                        "WARNING: DoubleMatrix::DeleteRow() not implemented!",
                                        "WARNING: DoubleMatrix::AppendRow() not implemented!"}));
}
