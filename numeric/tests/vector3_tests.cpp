/*
 * Checks in-place rotation of a three-float vector: the order and sense of the three turns, the
 * exact no-op for zero angles, and assignment. Expected vectors are compared per component within
 * 1e-6.
 */
#include "numeric/xVector3.h"

#include "testsupport.h"

#include <cstring>

namespace {
void expectNear(const xVector3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}
} // namespace

TEST(Vector3, RotatesAboutXThenYThenZ) {
    // A quarter turn about x takes +y to -z, one about z takes +x to -y, and one about y takes +x
    // to -z.
    struct Case {
        xVector3 v;
        float a, b, c;
        float x, y, z;
    } cases[] = {
        {{0, 1, 0}, 90, 0, 0, 0, 0, -1},
        {{1, 0, 0}, 0, 0, 90, 0, -1, 0},
        {{1, 0, 0}, 0, 90, 0, 0, 0, -1},
        {{0, 0, 1}, 0, -90, 0, -1, 0, 0},      // negative angle
        {{1, 2, 3}, 180, 0, 0, 1, -2, -3},     // above 90 degrees
        {{1, 2, 3}, 0, 0, 360, 1, 2, 3},
        // x first: (1, 2, 3) -> (1, 3, -2); then y: -> (-2, 3, -1); then z:
        // -> (3, 2, -1). Another order gives another vector.
        {{1, 2, 3}, 90, 90, 0, -2, 3, -1},
        {{1, 2, 3}, 90, 90, 90, 3, 2, -1},
    };
    for (const auto& c : cases) {
        xVector3 v = c.v;
        v.Rotate(c.a, c.b, c.c);
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        expectNear(v, c.x, c.y, c.z);
    }
}

TEST(Vector3, ZeroAnglesAreExactAndRotationsUndo) {
    xVector3 v(0.1f, -7.25f, 3.3333333f);
    xVector3 same = v;
    same.Rotate(0.0f, 0.0f, 0.0f);
    // Compares bits, so even a last-bit rounding or a changed sign of zero would fail.
    EXPECT_EQ(std::memcmp(&v, &same, sizeof v), 0);

    xVector3 w = v;
    w.Rotate(10.0f, 0.0f, 0.0f);
    // Without this, a Rotate that did nothing would pass the undo check below.
    EXPECT_NE(w.y, v.y);
    w.Rotate(-10.0f, 0.0f, 0.0f);
    expectNear(w, v.x, v.y, v.z);

    xVector3 a;
    EXPECT_EQ(&a.Assign(v), &a);
    EXPECT_EQ(a.x, v.x);
    EXPECT_EQ(a.z, v.z);
    static_assert(sizeof(xVector3) == 12, "three floats and nothing else");
}
