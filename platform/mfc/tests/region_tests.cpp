// Regions against an independent even-odd test of each pixel's centre.
#include "mfc/region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace mfc;

namespace {

// Twice the pixel centre against the polygon (all in doubled integers):
// +1 inside, 0 on an edge, -1 outside, by crossings of a ray to the right.
int oracle(const std::vector<POINT>& poly, long long cx2, long long cy2) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const long long px = 2LL * poly[i].x, py = 2LL * poly[i].y;
        const long long qx = 2LL * poly[(i + 1) % n].x, qy = 2LL * poly[(i + 1) % n].y;
        // A zero cross product puts the point on the endless line through the edge; the range
        // tests then limit that to the edge itself.
        const long long cross = (qx - px) * (cy2 - py) - (qy - py) * (cx2 - px);
        if (cross == 0 && cx2 >= std::min(px, qx) && cx2 <= std::max(px, qx) && cy2 >= std::min(py, qy) &&
            cy2 <= std::max(py, qy))
            return 0;
        // The edge counts only when its ends lie on different sides of the ray's height. A level
        // edge never passes, so den is not zero below.
        if ((py > cy2) != (qy > cy2)) {
            // The crossing's x, compared without division.
            const long long num = (qx - px) * (cy2 - py), den = qy - py;
            // The crossing is at px + num / den. Multiplying by den turns the comparison round
            // when den is negative. For the doubled edge (0,0)-(8,8) and the point (1,3), num is
            // 24 and den 8: 8 < 24, so the crossing at x = 3 lies to the right.
            const bool right = den > 0 ? cx2 * den < px * den + num : cx2 * den > px * den + num;
            if (right) inside = !inside;
        }
    }
    return inside ? 1 : -1;
}

} // namespace

TEST(CRgn, PolygonsHoldThePixelsWhoseCentresAreInsideByTheAlternateRule) {
    // The fixed seed repeats the same polygons on each run, so a reported round can be found
    // again.
    std::mt19937 rng(38);
    std::uniform_int_distribution<int> coord(-5, 35), count(3, 9);
    int checked = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<POINT> poly(static_cast<std::size_t>(count(rng)));
        for (POINT& p : poly) p = POINT{coord(rng), coord(rng)};
        CRgn r;
        ASSERT_TRUE(r.CreatePolygonRgn(poly.data(), static_cast<int>(poly.size()), ALTERNATE));
        // Corners run from -5 to 35, so this range adds a border of pixels that must all be
        // outside.
        for (LONG y = -6; y <= 36; ++y)
            for (LONG x = -6; x <= 36; ++x) {
                // The centre of pixel x is x + 1/2, doubled 2x + 1. That is odd while doubled
                // corners are even, so the ray never runs through a corner.
                const int want = oracle(poly, 2LL * x + 1, 2LL * y + 1);
                // A centre exactly on an edge is neither in nor out for the oracle, so it is left
                // unchecked.
                if (want == 0) continue;
                ++checked;
                ASSERT_EQ(r.PtInRegion(x, y), want > 0) << "round " << round << " pixel " << x << "," << y;
            }
    }
    // There are 300 rounds of 43 x 43 pixels, 554700 in all; this guards against skipping so many
    // that the test proves little.
    EXPECT_GT(checked, 300 * 1000);
}

TEST(CRgn, EdgesLeftAndTopInRightAndBottomOut) {
    // The square covers the pixels 94 to 105 across and 44 to 55 down; 106 and 56 are already
    // outside, whichever way the region is made.
    const POINT square[] = {{94, 44}, {106, 44}, {106, 56}, {94, 56}};
    CRgn poly, rect;
    ASSERT_TRUE(poly.CreatePolygonRgn(square, 4, ALTERNATE));
    ASSERT_TRUE(rect.CreateRectRgn(94, 44, 106, 56));
    for (const CRgn* r : {&poly, &rect}) {
        EXPECT_TRUE(r->PtInRegion(94, 44));
        EXPECT_TRUE(r->PtInRegion(105, 55));
        EXPECT_FALSE(r->PtInRegion(106, 50));
        EXPECT_FALSE(r->PtInRegion(100, 56));
        EXPECT_EQ(r->Kind(), SIMPLEREGION);
    }
    RECT box;
    EXPECT_EQ(poly.GetRgnBox(&box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(94, 44, 106, 56));
}

TEST(CRgn, IntersectionsAnswerEmptySimpleComplexOrError) {
    CRgn a, b, c, out, none;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 20, 20);
    c.CreateRectRgn(30, 30, 40, 40);
    EXPECT_EQ(out.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
    EXPECT_TRUE(out.PtInRegion(5, 5));
    // The common part runs from 5 up to but not including 10 each way, so x = 10 is out.
    EXPECT_FALSE(out.PtInRegion(10, 7));
    EXPECT_EQ(out.CombineRgn(&a, &c, RGN_AND), NULLREGION);
    // The two squares overlap at a corner, so their union is not one rectangle.
    EXPECT_EQ(out.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_TRUE(out.PtInRegion(19, 19));
    // No region was ever created in "none", which is an error and not the same as an empty region.
    EXPECT_EQ(out.CombineRgn(&a, &none, RGN_AND), RGN_ERROR);
    const POINT tri[] = {{0, 0}, {20, 0}, {0, 20}};
    CRgn t;
    t.CreatePolygonRgn(tri, 3, ALTERNATE);
    // The slanted side cuts the common part into rows of different lengths, so it is no single
    // rectangle.
    EXPECT_EQ(out.CombineRgn(&t, &b, RGN_AND), COMPLEXREGION);
}

TEST(CRgn, CoordinatesThatAreNotFiniteOrBeyond32BitsMakeNoRegionAndAreNotInside) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
    } bad[] = {{inf}, {-inf}, {nan}, {3e9}, {-3e9}};
    for (const Case& c : bad) {
        // The numbers are x, y pairs, so the bad value is the x of the second corner.
        const double xy[] = {0, 0, c.x, 0, 0, 10};
        CRgn r;
        EXPECT_FALSE(r.CreatePolygonRgn(xy, 3, ALTERNATE)) << c.x;
        EXPECT_EQ(r.Kind(), RGN_ERROR);
        CRgn square;
        square.CreateRectRgn(0, 0, 10, 10);
        EXPECT_FALSE(square.PtInRegion(c.x, 5.0)) << c.x;
        EXPECT_FALSE(square.PtInRegion(5.0, c.x)) << c.x;
        LONG v = 7;
        // A refused conversion leaves its output alone, so v keeps its 7.
        EXPECT_FALSE(ToCoordinate(c.x, v));
        EXPECT_EQ(v, 7);
    }
    // A fraction is no reason for refusal; only values that are not finite or do not fit 32 bits
    // are.
    const double xy[] = {0, 0, 10.4, 0, 0, 10};
    CRgn ok;
    EXPECT_TRUE(ok.CreatePolygonRgn(xy, 3, ALTERNATE));
    EXPECT_TRUE(ok.PtInRegion(2.7, 2.2));
    // The corner 2000000000 fits in 32 bits, so it is the height that gets this polygon refused.
    const POINT tall[] = {{0, 0}, {1, 0}, {0, 2000000000}};
    CRgn huge;
    EXPECT_FALSE(huge.CreatePolygonRgn(tall, 3, ALTERNATE)) << "too many rows";
}
