/*
 * Checks the conversion between numbers and text, then points and rectangles in world coordinates.
 * The text half covers formatting, number words and parsing that goes through single precision.
 * The geometry half covers corners given in either order and ends with a point stored on a file
 * and created again from its class number.
 */
#include "numeric/xNumStr.h"
#include "numeric/xWorldPoint.h"
#include "rw/rwfile.h"

#include "testsupport.h"

#include <cstring>
#include <limits>
#include <string>

TEST(xNumStr, FormatsNumbersAndTruthValues) {
    // The argument type picks the form: an int prints as a number, a std::int16_t as a truth
    // value, so 2 gives TRUE. With two longs the default format shows only the first. 2.25 lies
    // exactly between 2.2 and 2.3 and rounds to the even digit.
    const std::pair<RWCString, std::string> cases[] = {
        {xNumStr(42L), "42"},
        {xNumStr(42L, "L%ld"), "L42"},
        {xNumStr(7L, 9L), "7"},
        {xNumStr(7L, 9L, "%ld-%ld"), "7-9"},
        {xNumStr(-3), "-3"},
        {xNumStr(5, "%3d"), "  5"},
        {xNumStr(0.5f), "5.00e-01"},
        {xNumStr(2.25f, "%.1f"), "2.2"},
        {xNumStr(std::int16_t(2)), "TRUE"},
        {xNumStr(std::int16_t(0)), "FALSE"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(text.str(), expected);
}

TEST(xNumStr, WideTextsAreFormattedWhole) {
    // Far beyond the 19 characters a fixed buffer would hold.
    EXPECT_EQ(xNumStr(1e30f, "%f").str(), "1000000015047466219876688855040.000000");
    EXPECT_EQ(xNumStr(1L, "%040ld").str(), std::string(39, '0') + "1");
    EXPECT_EQ(xNumStr(3, "Line number %d of the survey").str(), "Line number 3 of the survey");
}

TEST(xNumStr, WordsAndConversions) {
    // Six is the largest number checked as a word; 7 and negative numbers come back as digits.
    EXPECT_EQ(NumberToWord(0), "Zero");
    EXPECT_EQ(NumberToWord(6), "Six");
    EXPECT_EQ(NumberToWord(7), "7");
    EXPECT_EQ(NumberToWord(-1), "-1");

    EXPECT_DOUBLE_EQ(StringToFloat("  1.5e3xyz"), 1500.0);
    EXPECT_EQ(StringToFloat("abc"), 0.0);
    EXPECT_EQ(StringToLong("16777217"), 16777216);   // through single precision
    // Floats just below 2^31 are 128 apart. 2147483600 rounds up to 2^31, outside the 32-bit
    // range, and gives 0, while 2147483000 rounds to 2147483008 and still fits.
    EXPECT_EQ(StringToLong("2147483600"), 0);        // rounds to 2^31
    EXPECT_EQ(StringToLong("2147483000"), 2147483008);
    EXPECT_EQ(StringToLong("-7.9"), -7);
    EXPECT_EQ(StringToLong("fid"), 0);
    EXPECT_EQ(StringToInt("3e9"), 0);
    EXPECT_EQ(StringToInt("-3e9"), 0);
    EXPECT_EQ(StringToInt("12.99"), 12);
}

TEST(xWorldPoint, Arithmetic) {
    xWorldPoint a(1, 2, 3), b(0.5f, -1, 2);
    xWorldPoint s = a + b, d = a - b;
    EXPECT_EQ(s.GetX(), 1.5f);
    EXPECT_EQ(s.GetY(), 1.0f);
    EXPECT_EQ(d.GetZ(), 1.0f);
    a /= 2;
    EXPECT_EQ(a.GetZ(), 1.5f);
    // SetX returns the value just set.
    EXPECT_EQ(a.SetX(9), 9.0f);
}

TEST(xWorldRect, CornersInEitherOrder) {
    xWorldPoint p(12, -1, 7);
    // The corners are given high to low, yet x is clipped to 10 and y to 0. A rectangle has no
    // depth, so z stays 7.
    xWorldRect(10, 5, 0, 0).ClipPoint(p);
    EXPECT_EQ(p.GetX(), 10.0f);
    EXPECT_EQ(p.GetY(), 0.0f);
    EXPECT_EQ(p.GetZ(), 7.0f);

    xWorldRect r(0, 0, 10, 5);
    // Points on the border count as inside.
    EXPECT_TRUE(r.Contains({10, 5, 0}));
    EXPECT_FALSE(r.Contains({10.5f, 5, 0}));
    EXPECT_TRUE(xWorldRect(10, 5, 0, 0).Contains({3, 4, 0}));

    xWorldRect u(0, 0, 1, 1);
    // The union is the smallest rectangle around both, including the gap between them.
    u.Union(xWorldRect(2, -1, 3, 0));
    EXPECT_EQ(u, xWorldRect(0, -1, 3, 1));
    xWorldRect i(0, 0, 4, 4);
    i.Intersect(xWorldRect(2, 1, 6, 3));
    EXPECT_EQ(i, xWorldRect(2, 1, 4, 3));
    i.Offset({1, -1, 5});
    EXPECT_EQ(i, xWorldRect(3, 0, 5, 2));
    // Corners compare by value, so -0.0 equals 0.0.
    EXPECT_EQ(xWorldRect(0.0f, 1, 2, 3), xWorldRect(-0.0f, 1, 2, 3));
    EXPECT_NE(xWorldRect(0, 1, 2, 3), xWorldRect(0, 1, 2, 4));
    EXPECT_EQ(xWorldRect(xWorldPoint(1, 2, 9), xWorldPoint(3, 4, 9)), xWorldRect(1, 2, 3, 4));
    EXPECT_EQ(xWorldRect(CRect(5, 6, 1, 2)), xWorldRect(5, 6, 1, 2));
}

TEST(xWorldPointRWC, StoredOnAFileBitForBit) {
    kst::test::TempDir dir;
    const std::string path = dir.file("p.bin");
    // NaN and -0.0 show whether the bits themselves survive.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    xWorldPointRWC p(1.1f, -0.0f, nan);
    {
        RWFile f(path.c_str(), "wb+");
        f << &p;
    }
    auto bytes = kst::test::ReadBytes(path);
    // A two-byte class number, low byte first, then three floats.
    ASSERT_EQ(bytes.size(), 2u + 12u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 122);
    RWFile f(path.c_str(), "rb");
    // Reading creates the object, and the test has to delete it.
    xWorldPointRWC* back = nullptr;
    f >> back;
    ASSERT_NE(back, nullptr);
    const float stored[3] = {p.GetX(), p.GetY(), p.GetZ()};
    EXPECT_EQ(std::memcmp(stored, &bytes[2], 12), 0);
    float xyz[3] = {back->GetX(), back->GetY(), back->GetZ()};
    EXPECT_EQ(std::memcmp(xyz, &bytes[2], 12), 0);
    EXPECT_EQ(back->isA(), 122);
    delete back;
}
