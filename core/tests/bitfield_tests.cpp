#include "core/xBitField.h"

#include "testsupport.h"

TEST(BitField, SetMaxChoosesTheNarrowestField) {
    struct Case {
        std::int32_t largest, bits, mask;
    } cases[] = {
        {-5, 0, 0}, {0, 0, 0},    {1, 1, 1},       {2, 2, 3},
        {3, 2, 3},  {4, 3, 7},    {254, 8, 255},   {255, 8, 255},
        {256, 9, 511}, {0x7fffffff, 31, 0x7fffffff},
    };
    for (const auto& c : cases) {
        xBitField f;
        f.SetMax(c.largest);
        EXPECT_EQ(f.GetBits(), c.bits) << c.largest;
        EXPECT_EQ(f.GetMask(), c.mask) << c.largest;
    }
    xBitField fresh;
    EXPECT_EQ(fresh.GetBits(), 0);
    EXPECT_EQ(fresh.GetMask(), 0);
}

TEST(BitField, PlacesAndExtractsFields) {
    EXPECT_EQ(xBitField::GetDefaultMax(), 254);
    xBitField f;
    f.SetMax(xBitField::GetDefaultMax());
    EXPECT_EQ(f.Place(3, 2), 196608);

    std::int32_t packed = f.Place(3, 2) + f.Place(5, 1) + f.Place(7, 0);
    std::int32_t p1 = packed;
    EXPECT_EQ(f.Extract(&p1, 1), 5);
    EXPECT_EQ(p1, 196608);   // field 1 and below cleared, field 2 kept

    std::int32_t p0 = packed;
    EXPECT_EQ(f.Extract(&p0, 0), 7);
    EXPECT_EQ(p0, packed - 7);   // only the lowest field cleared
    EXPECT_EQ(f.Extract(&p0, 1), 5);
    EXPECT_EQ(f.Extract(&p0, 2), 3);
    EXPECT_EQ(p0, 0);

    // The top field of a full 32-bit word: the arithmetic shift brings the
    // sign down, the mask takes it off again.
    std::int32_t top = f.Place(200, 3);
    EXPECT_LT(top, 0);
    EXPECT_EQ(f.Extract(&top, 3), 200);
    EXPECT_EQ(top, 0);

    xBitField none;
    none.SetMax(0);
    std::int32_t v = 12345;
    EXPECT_EQ(none.Extract(&v, 2), 0);
    EXPECT_EQ(none.Place(9, 3), 9);   // every field at bit 0

    xBitField::SetDefaultMax(15);
    EXPECT_EQ(xBitField::GetDefaultMax(), 15);
    xBitField::SetDefaultMax(254);
}
