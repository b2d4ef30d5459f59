// The peak filter bank over a line matrix.
#include "inversion/engine/xPeakFilterIterator.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

LongArray Widths() {
    LongArray w(0, 7);
    for (int i = 0; i <= 7; ++i)
        w(i) = 4 * (i + 1);
    return w;
}

// rows x (5 leading + 2 response columns), 1-based as a line matrix is;
// FID = 100 + row.
FloatMatrix Line(int rows, const std::function<float(int, int)>& f) {
    FloatMatrix m(1, rows, 1, 7);
    for (int r = 1; r <= rows; ++r) {
        m(r, 1) = 100.0f + float(r);
        m(r, 2) = 10.0f * float(r);
        m(r, 3) = -float(r);
        for (int j = 6; j <= 7; ++j)
            m(r, j) = f(r, j);
    }
    return m;
}

TEST(PeakFilter, ConstantAndSlopingColumnsGiveZeroAndASpikeOneOverW) {
    // Column 6 constant, column 7 a slope; then a spike at row 33, the
    // centre of the first window.
    const FloatMatrix flat = Line(80, [](int r, int j) { return j == 6 ? 5.0f : 3.0f * float(r) - 7.0f; });
    xPeakFilterIterator it(flat, Widths(), 1024, 5);
    int rows = 0;
    while (const FloatArray* out = it.Next()) {
        ++rows;
        ASSERT_EQ(out->GetLength(), 2 * 8 + 5);
        for (int k = 3; k < out->GetLength(); ++k)
            EXPECT_EQ((*out)(k), 0.0f) << k;
    }
    EXPECT_EQ(rows, 80 - 63);

    const FloatMatrix spike = Line(64, [](int r, int j) { return r == 33 && j == 7 ? 1.0f : 0.0f; });
    xPeakFilterIterator one(spike, Widths(), 1024, 5);
    const FloatArray* out = one.Next();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ((*out)(0), 133.0f);
    EXPECT_EQ((*out)(1), 330.0f);
    EXPECT_EQ((*out)(2), -33.0f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ((*out)(3 + 2 * i), 0.0f);
        EXPECT_FLOAT_EQ((*out)(3 + 2 * i + 1), 1.0f / float(4 * (i + 1))) << i;
    }
    EXPECT_EQ((*out)(19), 0.0f);
    EXPECT_EQ((*out)(20), 0.0f);
    EXPECT_EQ(one.Next(), nullptr);
}

TEST(PeakFilter, ALineShorterThanTheWindowYieldsNothing) {
    const FloatMatrix m = Line(63, [](int, int) { return 1.0f; });
    xPeakFilterIterator it(m, Widths(), 1024, 5);
    EXPECT_EQ(it.Next(), nullptr);
}

} // namespace
