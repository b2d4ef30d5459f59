/*
 * Checks colour lists entry by entry: the built-in lists, a list's logarithmic resampling, and
 * maps that combine the colours of their ramps. Stored entries are read through the LongArray
 * base, while GetFirst and Next walk a list and, for a map of two ramps, its chart of
 * combinations. The caller owns the lists that the Make functions and LogResample return, so the
 * tests delete them.
 */
#include "graphs/xColorList.h"

#include "testsupport.h"

#include <vector>

namespace {

std::vector<std::int32_t> Colours(const xColorList& l) {
    std::vector<std::int32_t> v;
    int i = l.GetFirst();
    std::int32_t c;
    while (l.Next(i, c)) v.push_back(c);
    return v;
}

TEST(ColorListTest, BuiltInListsEntryByEntry) {
    xColorList* rainbow = MakeRainbowList();
    ASSERT_EQ(rainbow->GetLength(), 129);
    EXPECT_EQ((*rainbow).LongArray::operator[](0), 0x0000FF);
    // The low colours climb by 8 in one byte: entry 31 holds 31 * 8 = 248 = 0xF8, and entry 32
    // stops at 0xFF because 256 would spill into the next byte.
    EXPECT_EQ((*rainbow).LongArray::operator[](31), 0x00F8FF);
    EXPECT_EQ((*rainbow).LongArray::operator[](32), 0x00FFFF);
    EXPECT_EQ((*rainbow).LongArray::operator[](64), 0x00FF00);
    EXPECT_EQ((*rainbow).LongArray::operator[](96), 0xFFFF00);
    EXPECT_EQ((*rainbow).LongArray::operator[](128), 0xFF0000);
    xColorList* grey = MakeGreyList();
    ASSERT_EQ(grey->GetLength(), 128);
    EXPECT_EQ((*grey).LongArray::operator[](0), 0xE3E3E3);
    EXPECT_EQ((*grey).LongArray::operator[](1), 0xE3E3E3);
    EXPECT_EQ((*grey).LongArray::operator[](2), 0xE0E0E0);
    // The entries go in pairs, 0xE6 - 3 * (i / 2 + 1) per byte: entry 126 gives 230 - 192 = 38.
    // Entry 127 leaves that pattern and is black.
    EXPECT_EQ((*grey).LongArray::operator[](126), 0xE6E6E6 - 64 * 0x030303);
    EXPECT_EQ((*grey).LongArray::operator[](127), 0);
    delete rainbow;
    delete grey;
}

TEST(ColorListTest, LogResampleTakesLowColoursDensely) {
    xColorList l(10);
    for (int i = 0; i < 10; ++i) l.LongArray::operator[](i) = i;
    xColorList* r = l.LogResample();
    // The values fit trunc(9 * log10(i + 1)): i = 1 gives 2.7, hence 2, and i = 5 gives 7.003,
    // hence 7.
    EXPECT_EQ(Colours(*r), (std::vector<std::int32_t>{0, 2, 4, 5, 6, 7, 7, 8, 8, 9}));
    delete r;
    xColorList two(2);
    two.LongArray::operator[](0) = 5;
    two.LongArray::operator[](1) = 6;
    r = two.LogResample();
    EXPECT_EQ(Colours(*r), (std::vector<std::int32_t>{5, 6}));
    delete r;
}

TEST(ColorMapTest, RampsEntryByEntry) {
    xColorMap one(1, 5);
    // Level k of five is 255 * k / 4 cut to a whole number, so k = 1 gives 63 = 0x3F.
    EXPECT_EQ(Colours(one), (std::vector<std::int32_t>{0x000000, 0x3F0000, 0x7F0000, 0xBF0000, 0xFF0000}));
    xColorMap two(2, 3);
    EXPECT_EQ(two.RampColour(0, 1), 0x007F7F);
    EXPECT_EQ(two.RampColour(1, 2), 0xFF00FF);
    std::vector<std::int32_t> chart = Colours(two);
    // Two ramps of 3 levels make a chart of 3 * 3 combinations.
    ASSERT_EQ(chart.size(), 9u);
    EXPECT_EQ(chart.back(), 0xFFFFFF);   // blue limited to 255
    EXPECT_EQ(two.GetColourCount(), 9);
    xColorMap three(3, 4);
    int i = 0;
    std::int32_t c;
    EXPECT_FALSE(three.Next(i, c));
}

TEST(ColorMapTest, PackedLevelsAndMixing) {
    xColorMap two(2, 3);
    // Level 3 of ramp 0 (cyan) and level 3 of ramp 1 (magenta).
    std::int32_t packed = 3 + (3 << 8);
    EXPECT_EQ(two[packed], 0xFFFFFF);
    EXPECT_EQ(two(packed), 0x7F7F7F);   // each channel halved, then OR
    // Level 0 of the first ramp reads no colour (never the entry before the
    // list); level 0 of the second reads the first ramp's last colour.
    xColorMap one(1, 5);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[5], 0xFF0000);
    EXPECT_EQ(two[0], 0x00FFFF);
    EXPECT_FALSE(two.IsValidIndex(-1));
    // Two ramps of 3 levels store 6 entries, so 5 is the last valid index.
    EXPECT_FALSE(two.IsValidIndex(6));
}

// A map of fewer levels than a mix takes still mixes up to 9 colours.
TEST(ColorMapTest, MixBufferHoldsNineWhateverTheLevels) {
    xColorMap m(1, 2);
    for (int i = 0; i < 10; ++i) m.AddMix(0x000001);
    EXPECT_EQ(m.GetMixCount(), 9);
    // Mixing adds the colours: nine times 1 is 9, the tenth having been dropped. Reading the
    // result also empties the mix.
    EXPECT_EQ(m.GetMixedColour(), 0x000009);
    EXPECT_EQ(m.GetMixCount(), 0);
}

TEST(ColorMapTest, CopyKeepsNameAndRamps) {
    xColorMap m(2, 4);
    m.SetName("Tx+Rz");
    xColorMap c(m);
    EXPECT_EQ(std::string(c.GetName().data()), "Tx+Rz");
    EXPECT_EQ(c.RampColour(1, 3), m.RampColour(1, 3));
}

} // namespace
