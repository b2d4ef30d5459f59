// Points and rectangles become 16-bit toolkit points by clamping, never by
// wrapping around.
#include "powerpp/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Points, SixteenBitConversionsClamp) {
    PNT p = CPoint(40000.f, -40000.f).ToPNT();
    EXPECT_EQ(p.h, 32767);
    EXPECT_EQ(p.v, -32768);
    PNT q = CPoint(std::nanf(""), 12.7f).ToPNT();
    EXPECT_EQ(q.h, 0);
    EXPECT_EQ(q.v, 12);
    RCT r = CRect(-1e9f, 0, 1e9f, std::nanf("")).ToRCT();
    EXPECT_EQ(r.left, -32768);
    EXPECT_EQ(r.right, 32767);
    EXPECT_EQ(r.bottom, 0);
}

} // namespace
