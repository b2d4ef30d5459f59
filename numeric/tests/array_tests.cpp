/*
 * Exercises the float, long and double arrays through their public calls: index ranges, ownership
 * of the buffer, arithmetic, searches, and the text, raw and persistent forms. The Make helpers
 * build an array from a first index and a list, and Values reads one back through its element
 * access, so a whole array compares in a single expectation. The three classes differ in how they
 * treat bounds out of order, zero divisors and the result of a nearest-value search, and the tests
 * pin those differences down. Written forms are compared with literal bytes or text before being
 * read back. The last test compares the extremum searches with a plain in-order walk, bit for bit.
 */
#include "numeric/DoubleArray.h"
#include "numeric/FloatArray.h"
#include "numeric/LongArray.h"
#include "rw/rwfile.h"
#include "rw/vstream.h"

#include "test_util.h"
#include "testsupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

using kst::test::AsString;
using kst::test::Bytes;
using kst::test::LE;
using kst::test::ReadBytes;
using kst::test::TempDir;

namespace {

// The last index is first + size - 1, so MakeFloat(10, {1, 2, 3, 4, 5}) spans 10..14. An empty
// list would give last = first - 1.
FloatArray MakeFloat(int first, std::initializer_list<float> v) {
    FloatArray a(first, first + static_cast<int>(v.size()) - 1);
    int i = first;
    for (float x : v) a(i++) = x;
    return a;
}

// The list needs at least one value: an empty one gives last = first - 1, bounds that LongArray
// answers by ending the program.
LongArray MakeLong(int first, std::initializer_list<std::int32_t> v) {
    LongArray a(first, first + static_cast<int>(v.size()) - 1);
    int i = first;
    for (auto x : v) a(i++) = x;
    return a;
}

DoubleArray MakeDouble(int first, std::initializer_list<double> v) {
    DoubleArray a(first, first + static_cast<int>(v.size()) - 1);
    int i = first;
    for (double x : v) a(i++) = x;
    return a;
}

// Widening float and 32-bit integers to double is exact, so comparing the result with literals is
// an exact comparison. A NaN element would make any such comparison fail, so tests that expect one
// look at the element itself.
template <class A> std::vector<double> Values(const A& a) {
    std::vector<double> v;
    for (int i = a.GetFirst(); i <= a.GetLast(); ++i) v.push_back(a(i));
    return v;
}

// An array whose element access is its own: arithmetic must fetch the
// other operand's elements through it.
class ShiftedAccess : public FloatArray {
public:
    using FloatArray::FloatArray;
    // Writable access stays unshifted; the 100 shows up only in reads through a const reference.
    float& operator()(int i) override { return FloatArray::operator()(i); }
    const float& operator()(int i) const override {
        // The operator returns a reference, so the shifted value needs storage that outlives the
        // call. Each call overwrites it, so a caller must use one element before fetching the
        // next.
        static float v;
        v = FloatArray::operator()(i) + 100.0f;
        return v;
    }
};

} // namespace

TEST(FloatArray, ConstructionRangesAndRenumbering) {
    // A default array is not empty: it spans 0..0 and holds one zero.
    FloatArray d;
    EXPECT_EQ(d.GetFirst(), 0);
    EXPECT_EQ(d.GetLast(), 0);
    EXPECT_EQ(d(0), 0.0f);

    FloatArray five(5);
    EXPECT_EQ(five.GetFirst(), 0);
    EXPECT_EQ(five.GetLast(), 4);
    EXPECT_EQ(Values(five), std::vector<double>(5, 0.0));

    FloatArray centred(-2, 2);
    EXPECT_EQ(centred.GetLength(), 5);
    centred(-2) = 7.0f;
    EXPECT_EQ(centred.GetData()[0], 7.0f);
    // The bracket operator takes the same index as the call operator, not an offset, so index -2
    // is the first float of the buffer.
    EXPECT_EQ(&centred[-2], centred.GetData());

    // The constructor takes bounds that are two out of order, 3..1, as an empty array.
    // ResizeBounds is stricter and accepts only last = first - 1 for that.
    FloatArray empty(3, 1);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.Sum(), 0.0f);

    FloatArray a = MakeFloat(0, {1, 2, 3, 4, 5});
    // Renumbering moves both ends of the range and leaves the elements where they are: 0..4
    // becomes 1..5.
    a.SetFirst(1);
    EXPECT_EQ(a.GetFirst(), 1);
    EXPECT_EQ(a.GetLast(), 5);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(FloatArray, AllocationFailuresEndTheProgram) {
    EXPECT_FATAL(FloatArray(-3), "xArray: Out of memory!");
    FloatArray a(4);
    // The length would be 2 - 5 + 1 = -2. Resizing reports this with its own message, different
    // from that of the constructor above.
    EXPECT_FATAL(a.ResizeBounds(5, 2), "Out of memory, FloatArray allocation.");
    EXPECT_FATAL(a.Resize(-1), "Out of memory, FloatArray allocation.");
    a.ResizeBounds(5, 4);   // last = first - 1: an empty array
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_EQ(a.GetFirst(), 5);
}

TEST(FloatArray, ViewsWriteThroughAndAreLeftAloneByResizing) {
    float buf[4] = {1, 2, 3, 4};
    // The view lays indices 10..13 over buf[0]..buf[3], so v(11) is buf[1].
    FloatArray v(buf, 10, 13);
    EXPECT_FALSE(v.IsOwner());
    v(11) = 20.0f;
    EXPECT_EQ(buf[1], 20.0f);

    // Assignment with equal bounds writes into the viewed buffer.
    v = MakeFloat(10, {9, 8, 7, 6});
    EXPECT_EQ(buf[3], 6.0f);

    // Other bounds: the view becomes an owning array; the buffer stays.
    v = MakeFloat(0, {5, 5});
    EXPECT_TRUE(v.IsOwner());
    EXPECT_EQ(v.GetFirst(), 0);
    // The 9 comes from the assignment with equal bounds; finding it here shows that the two fives
    // went into new storage.
    EXPECT_EQ(buf[0], 9.0f);

    FloatArray w(buf, 4);
    w.Resize(10);
    EXPECT_EQ(w.GetLength(), 10);
    EXPECT_EQ(buf[0], 9.0f);
    EXPECT_EQ(buf[3], 6.0f);
    // Resize does not carry the old elements over: position 3 held 6 in the viewed buffer and
    // reads 0 in the new one.
    EXPECT_EQ(w(3), 0.0f);

    FloatArray c(v);   // a copy owns its own buffer
    c(0) = 1.0f;
    EXPECT_EQ(v(0), 5.0f);
}

// Filling with +0 (cleared as bytes) and with every other value, -0, a
// value that is not a number and infinities among them, sets each element
// of arrays of every length to the value's bits, and nothing around them.
TEST(FloatArray, FillSetsEveryElementToTheValuesBits) {
    // +0 comes first, while the buffer still holds nines, so clearing has to change every element.
    // -0 follows and must replace zeros that compare equal to it, which only a comparison of bytes
    // can tell apart; NaN needs the same, as it never equals itself.
    const float values[] = {0.0f, -0.0f, 1.5f, std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
    for (int n : {0, 1, 3, 4, 5, 17, 903}) {
        // One extra float on each side of the view keeps the value 9, which is not among the fill
        // values, so a write past either end shows.
        std::vector<float> buffer(static_cast<std::size_t>(n) + 2, 9.0f);
        // The range -2..n-3 has n elements; n = 0 gives -2..-3, an empty view.
        FloatArray view(buffer.data() + 1, -2, n - 3);
        for (float v : values) {
            view.Fill(v);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(std::memcmp(&buffer[static_cast<std::size_t>(i) + 1], &v, sizeof v), 0) << n << " " << v;
            EXPECT_EQ(buffer.front(), 9.0f);
            EXPECT_EQ(buffer.back(), 9.0f);
        }
    }
}

TEST(FloatArray, ElementWiseArithmetic) {
    FloatArray a = MakeFloat(-1, {1, 2, 3});
    FloatArray b = MakeFloat(-1, {4, 0, -2});
    a += b;
    EXPECT_EQ(Values(a), (std::vector<double>{5, 2, 1}));
    a -= b;
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3}));
    a *= b;
    EXPECT_EQ(Values(a), (std::vector<double>{4, 0, -6}));
    a /= b;   // plain float division: 0/0 is NaN, no message
    EXPECT_EQ(a(-1), 1.0f);
    EXPECT_TRUE(std::isnan(a(0)));
    EXPECT_EQ(a(1), 3.0f);
    EXPECT_EQ(MakeFloat(0, {1, 2}).Dot(MakeFloat(0, {3, 4})), 11.0f);

    // The scalar steps run in order: 2 goes 3, 6, 4, 1 and 4 goes 5, 10, 8, 2.
    FloatArray s = MakeFloat(0, {2, 4});
    s += 1.0f;
    s *= 2.0f;
    s -= 2.0f;
    s /= 4.0f;
    EXPECT_EQ(Values(s), (std::vector<double>{1, 2}));
    // The 0/0 above must not have posted a message either.
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(FloatArray, ArithmeticFetchesASubclassOperandThroughItsElementAccess) {
    // The stored elements are zeros, so a sum taken straight from the buffer would leave 1 and 2;
    // fetching through the override adds 100 to each.
    ShiftedAccess other(0, 1);
    FloatArray a = MakeFloat(0, {1, 2});
    a += other;
    EXPECT_EQ(Values(a), (std::vector<double>{101, 102}));
}

TEST(FloatArray, ArithmeticRefusesOtherBoundsEvenWithEqualLength) {
    // Both arrays hold five elements; only the numbering differs, and that is enough to refuse.
    // Dot shares its message with the multiplication.
    FloatArray a(0, 4), b(1, 5);
    EXPECT_FATAL(a += b, "FloatArray : Attempt to sum arrays of unequal size.");
    EXPECT_FATAL(a -= b, "FloatArray : Attempt to subtract arrays of unequal size.");
    EXPECT_FATAL(a *= b, "FloatArray : Attempt to multiply arrays of unequal size.");
    EXPECT_FATAL(a /= b, "FloatArray : Attempt to divide arrays of unequal size.");
    EXPECT_FATAL(a.Dot(b), "FloatArray : Attempt to multiply arrays of unequal size.");
}

TEST(FloatArray, ReductionsAndSearches) {
    // Indices -2..1 hold 3, -4, 1, 0. SumRange(-1, 0) is therefore -4 + 1 = -3, SumAbsRange(-2, 0)
    // is 3 + 4 + 1 = 8, and a range given backwards sums to 0.
    FloatArray a = MakeFloat(-2, {3, -4, 1, 0});
    EXPECT_EQ(a.Sum(), 0.0f);
    EXPECT_EQ(a.SumRange(-1, 0), -3.0f);
    EXPECT_EQ(a.SumAbsRange(-2, 0), 8.0f);
    EXPECT_EQ(a.SumRange(0, -1), 0.0f);
    EXPECT_FLOAT_EQ(MakeFloat(0, {3, 4}).GetNorm(), 5.0f);
    EXPECT_EQ(a.IndexOf(1), 0);      // the match has index 0
    EXPECT_EQ(a.IndexOf(-4), -1);
    // A missing value and a match at index 0 give the same answer, so a caller whose range
    // includes 0 has to look at the element to tell them apart.
    EXPECT_EQ(a.IndexOf(9), 0);      // missing
    EXPECT_EQ(MakeFloat(0, {2, 1, 2}).CountOf(2), 2);
}

TEST(FloatArray, MinimumAndMaximumSkipTheDummy) {
    const float d = -32767.0f;
    struct Case {
        int first;
        std::vector<float> v;
        bool withDummy;
        float min, max;
    };
    // With a dummy, elements equal to it are passed over wherever they stand, and an array of
    // nothing else yields the dummy itself as both extremes. Without one, -32767 is an ordinary
    // value and becomes the minimum. Moving the first index to -5 must not change the answer.
    const Case cases[] = {
        {0, {-32767, 3, -32767, 2}, true, 2, 3},
        {-5, {-32767, 3, -32767, 2}, true, 2, 3},
        {0, {-32767, -32767}, true, -32767, -32767},
        {0, {5, -32767}, true, 5, 5},
        {0, {-32767, 3, -32767, 2}, false, -32767, 3},
        {3, {4, 1, 9}, false, 1, 9},
    };
    for (const auto& c : cases) {
        FloatArray a(c.first, c.first + int(c.v.size()) - 1);
        for (std::size_t k = 0; k < c.v.size(); ++k) a(c.first + int(k)) = c.v[k];
        // A null pointer means that no value is skipped.
        const float* dummy = c.withDummy ? &d : nullptr;
        EXPECT_EQ(a.GetMin(dummy), c.min) << c.first << " " << c.withDummy;
        EXPECT_EQ(a.GetMax(dummy), c.max) << c.first << " " << c.withDummy;
        EXPECT_EQ(a.GetSpan(dummy), c.max - c.min);
    }
}

TEST(FloatArray, FindNearestGivesAPosition) {
    struct Case {
        std::vector<float> v;
        float value;
        int expected;
    };
    // A tie such as 2.5 between 2 and 3 goes to the earlier position here. A value outside the
    // range of the elements gives 0 on either side, even 9, whose nearest element is the last.
    const Case cases[] = {
        {{1, 2, 3, 4}, 2.6f, 2}, {{4, 3, 2, 1}, 2.6f, 1}, {{1, 2, 3, 4}, 2.5f, 1},
        {{1, 2, 3, 4}, 9.0f, 0}, {{1, 2, 3, 4}, 0.5f, 0}, {{7}, 3.0f, 0},
    };
    for (const auto& c : cases) {
        // Numbering from 20 separates a position from an index: 2.6 among 1, 2, 3, 4 must give 2,
        // not 22.
        FloatArray a(20, 20 + int(c.v.size()) - 1);
        for (std::size_t k = 0; k < c.v.size(); ++k) a(20 + int(k)) = c.v[k];
        EXPECT_EQ(a.FindNearest(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(FloatArray(6, 5).FindNearest(1.0f), 6);   // empty: its first index
}

TEST(FloatArray, EqualityIsExactForSinglePrecision) {
    EXPECT_EQ(MakeFloat(0, {1.0f, 0.0f}), MakeFloat(0, {1.0f, 0.0f}));
    // Elements compare by value, not by bits, so the two zeros are equal.
    EXPECT_EQ(MakeFloat(0, {0.0f}), MakeFloat(0, {-0.0f}));
    // The second literal is the next float above 1, so a tolerance of any size would fail here.
    EXPECT_NE(MakeFloat(0, {1.0f}), MakeFloat(0, {1.0000001f}));
    // The numbering is part of equality; HasSameValues below leaves it out.
    EXPECT_NE(MakeFloat(0, {1.0f}), MakeFloat(1, {1.0f}));
    EXPECT_TRUE(MakeFloat(0, {1.0f}).HasSameValues(MakeFloat(1, {1.0f})));
}

TEST(FloatArray, CopyingPartsOfArrays) {
    FloatArray a = MakeFloat(10, {1, 2, 3, 4, 5});
    // The part keeps the indices it had in the source, 11..13, and is not renumbered from 0.
    FloatArray sub = a.GetSubArray(11, 13);
    EXPECT_EQ(sub.GetFirst(), 11);
    EXPECT_EQ(Values(sub), (std::vector<double>{2, 3, 4}));

    FloatArray b(10, 14);
    // Values are matched by position, not by index: source 0 and 1 land at 10 and 11, and the rest
    // keep their zeros.
    b.CopyValues(MakeFloat(0, {7, 8}), 2);
    EXPECT_EQ(Values(b), (std::vector<double>{7, 8, 0, 0, 0}));
    FloatArray small(0, 0);
    small.CopyValues(a, 3);   // too short: nothing happens
    EXPECT_EQ(small(0), 0.0f);

    // Both indices are converted with the destination's first index.
    FloatArray src = MakeFloat(0, {1, 2, 3, 4, 5});
    FloatArray dst(10, 14);
    // The first index, 11, becomes source position 11 - 10 = 1, and the second, 13, becomes
    // destination position 3; the last argument is the count. The source itself spans 0..4, so 11
    // is not one of its own indices.
    dst.CopyFrom(src, 11, 13, 2);   // source positions 1..2, destination positions 3..4
    EXPECT_EQ(Values(dst), (std::vector<double>{0, 0, 0, 2, 3}));
}

TEST(FloatArray, RawFormIsByteExact) {
    FloatArray a = MakeFloat(3, {1.5f, -2.0f});
    std::ostringstream os;
    a.WriteBinary(os, true);
    // Two 4-byte bounds, low byte first, precede the floats: 3, 4, then 1.5 as 3FC00000 and -2 as
    // C0000000 in hexadecimal. That makes 16 bytes, or 8 without the bounds.
    EXPECT_EQ(os.str(), Bytes({3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0}));
    EXPECT_EQ(a.GetBinarySize(true), 16);
    EXPECT_EQ(a.GetBinarySize(false), 8);

    std::istringstream is(os.str());
    FloatArray b;
    // With bounds in the stream the reader takes its range from them, so an array that spans 0..0
    // becomes 3..4.
    b.ReadBinary(is, true);
    EXPECT_EQ(b, a);

    // Without bounds exactly length floats go into the current buffer.
    std::istringstream raw(os.str().substr(8));
    FloatArray c(7, 8);
    c.ReadBinary(raw, false);
    EXPECT_EQ(Values(c), (std::vector<double>{1.5, -2}));
    EXPECT_EQ(c.GetFirst(), 7);
}

TEST(FloatArray, TextForms) {
    FloatArray a = MakeFloat(0, {1, 2});
    std::ostringstream os;
    os << a;
    // The stream operator puts the bounds on a line of their own in fields of 10, then the values
    // in fields of 20, which lets the reader below restore the range.
    EXPECT_EQ(os.str(), "         0         1\n"
                        "                   1                   2\n");

    std::istringstream is(os.str());
    FloatArray b;
    is >> b;
    EXPECT_EQ(b, a);

    FloatArray none;
    std::istringstream empty("");
    empty >> none;   // nothing to read: range -1..-1
    EXPECT_EQ(none.GetFirst(), -1);
    EXPECT_EQ(none.GetLast(), -1);

    // WriteASCII writes values alone in fields of 20, and PrintRow uses fields of 14.
    std::ostringstream ascii, row;
    MakeFloat(0, {0.5f, -3}).WriteASCII(ascii);
    EXPECT_EQ(ascii.str(), std::string(17, ' ') + "0.5" + std::string(18, ' ') + "-3\n");
    MakeFloat(0, {1.25f}).PrintRow(row);
    EXPECT_EQ(row.str(), std::string(10, ' ') + "1.25\n");

    // This text has no bounds, so the array must have its size before ReadASCII fills it.
    FloatArray three(3);
    std::istringstream in("1 2 3");
    three.ReadASCII(in);
    EXPECT_EQ(Values(three), (std::vector<double>{1, 2, 3}));
}

TEST(FloatArray, FailedTextStreamsEndTheProgram) {
    FloatArray a(3);
    // The first number reads well and the second fails, so a partly filled array still ends the
    // program.
    std::istringstream in("1 x");
    EXPECT_FATAL(a.ReadASCII(in), "Error reading FloatArray from ASCII filestream.");
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_FATAL(a.WriteASCII(out), "Error writing FloatArray to ASCII filestream.");
}

TEST(FloatArray, PersistentFormAndRecursiveRestore) {
    TempDir dir;
    const std::string path = dir.file("a.bin");
    float buf[2] = {1.5f, -2.0f};
    FloatArray view(buf, 3, 4);   // stored with flag 0, restored owning
    // The size counts length, first, last and the 16-bit flag, 4 + 4 + 4 + 2 = 14, plus two
    // floats. The 16-bit number that leads the stored bytes is not counted, so the file is 2 bytes
    // longer.
    EXPECT_EQ(view.binaryStoreSize(), 14u + 8u);
    {
        // The inner scope destroys the writing file object before the bytes are read back.
        RWFile f(path.c_str(), "wb+");
        f << &view;
    }
    EXPECT_EQ(AsString(ReadBytes(path)),
              LE<std::uint16_t>(1765) + LE<std::int32_t>(2) + LE<std::int32_t>(3) +
                  LE<std::int32_t>(4) + LE<std::int16_t>(0) + LE(1.5f) + LE(-2.0f));

    RWFile f(path.c_str(), "rb");
    FloatArray* back = nullptr;
    // Restoring through a pointer creates the array, and the test owns it and deletes it.
    f >> back;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, view);
    EXPECT_TRUE(back->IsOwner());
    delete back;

    RWMemoryOStream os;
    os << &view;
    RWMemoryIStream is(os.bytes());
    FloatArray* fromStream = nullptr;
    is >> fromStream;
    ASSERT_NE(fromStream, nullptr);
    EXPECT_EQ(*fromStream, view);
    delete fromStream;
}

TEST(FloatArray, DamagedStoredLengthFailsTheStreamWithoutOverrun) {
    // Bounds 0..1 but a stored length of 1000: the reader must not read
    // 1000 floats into a two-element buffer.
    std::string bytes = LE<std::uint16_t>(1765) + LE<std::int32_t>(1000) + LE<std::int32_t>(0) +
                        LE<std::int32_t>(1) + LE<std::int16_t>(1) + std::string(4000, '\0');
    // All 4000 bytes that the stored length promises are present, so the failure must come from
    // the mismatch with the bounds 0..1, not from the stream running dry.
    RWMemoryIStream is(bytes.data(), bytes.size());
    FloatArray* p = nullptr;
    is >> p;
    EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(is.good());
}

TEST(LongArray, BoundsOutOfOrderEndTheProgram) {
    LongArray one(3, 3);
    EXPECT_EQ(one.GetLength(), 1);
    EXPECT_EQ(one.GetFirst(), 3);
    one.ResizeBounds(3, 3);
    EXPECT_EQ(one.GetLength(), 1);
    // Bounds such as 4..3, an empty array for FloatArray, are an error here; one element is the
    // least that bounds can describe.
    EXPECT_FATAL(one.ResizeBounds(4, 3), "Specified LongArray bounds out of order.");
    EXPECT_FATAL(LongArray(2, 1), "Specified LongArray bounds out of order.");
}

TEST(LongArray, AssignmentTakesTheSourceRange) {
    // Ten elements shrink to one: the target takes over both the bounds and the length of the
    // source.
    LongArray a(0, 9);
    a = MakeLong(5, {42});
    EXPECT_EQ(a.GetFirst(), 5);
    EXPECT_EQ(a.GetLast(), 5);
    EXPECT_EQ(a(5), 42);
}

TEST(LongArray, IntegerArithmetic) {
    LongArray q = MakeLong(0, {7, -7});
    q /= MakeLong(0, {2, 2});
    // Integer division cuts towards zero, so -7 / 2 is -3 and not -4.
    EXPECT_EQ(Values(q), (std::vector<double>{3, -3}));
    q /= MakeLong(0, {0, -1});   // a zero divisor leaves the element
    EXPECT_EQ(Values(q), (std::vector<double>{3, 3}));
    // The quotient of the smallest 32-bit integer and -1 does not fit in 32 bits, and the plain
    // C++ division is undefined. The array must leave that element as it is and still negate its
    // neighbour.
    LongArray m = MakeLong(0, {INT32_MIN, 5});
    m /= -1;
    EXPECT_EQ(m(0), INT32_MIN);
    EXPECT_EQ(m(1), -5);

    EXPECT_EQ(MakeLong(0, {3, 4}).GetNorm(), 5);
    // The norm is cut to a whole number: the square root of 2 gives 1.
    EXPECT_EQ(MakeLong(0, {1, 1}).GetNorm(), 1);
    // 1*4 - 2*5 + 3*6 = 12.
    EXPECT_EQ(MakeLong(0, {1, -2, 3}).Dot(MakeLong(0, {4, 5, 6})), 12);
    EXPECT_EQ(MakeLong(1, {1, -2, 3}).SumAbsRange(1, 2), 3);
    const std::int32_t dummy = -32767;
    EXPECT_EQ(MakeLong(0, {-32767, 8, 2}).GetMin(&dummy), 2);

    LongArray a(0, 1), b(1, 2);
    EXPECT_FATAL(a += b, "LongArray : Attempt to sum arrays of unequal size.");
    EXPECT_FATAL(a -= b, "LongArray : Attempt to subtract arrays of unequal size.");
    EXPECT_FATAL(a *= b, "LongArray : Attempt to multiply arrays of unequal size.");
    EXPECT_FATAL(a /= b, "LongArray : Attempt to divide arrays of unequal size.");
    EXPECT_FATAL(a.Dot(b), "LongArray : Attempt to multiply arrays of unequal size.");
}

TEST(LongArray, SubclassLengthDecidesComparison) {
    // A subclass that counts fewer elements than it holds.
    class Counted : public LongArray {
    public:
        using LongArray::LongArray;
        // The override hides the second element without changing the bounds or the buffer.
        int GetLength() const override { return 1; }
    };
    Counted c(0, 1);
    c(0) = 4;
    c(1) = 99;
    LongArray plain = MakeLong(0, {4});
    // Only the reported length counts: c holds 4 and 99 but says 1, so the 99 is never compared. A
    // comparison using the stored length would see two elements against one and fail.
    EXPECT_TRUE(plain.HasSameValues(c));
}

TEST(LongArray, TextWritersEndLinesWithCarriageReturnLineFeed) {
    LongArray a = MakeLong(0, {1, -20});
    std::ostringstream ascii, row;
    a.WriteASCII(ascii);
    // Fields are 14 wide here, against 20 for the float array, while PrintRow puts a single space
    // before each value.
    EXPECT_EQ(ascii.str(), std::string(13, ' ') + "1" + std::string(11, ' ') + "-20\r\n");
    a.PrintRow(row);
    EXPECT_EQ(row.str(), " 1 -20\r\n");
    // Capture has to begin before Dump, which writes to standard output.
    testing::internal::CaptureStdout();
    a.Dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              ascii.str() + "-------------------------LongArray-------------------------\r\n");
    std::ostringstream bad;
    bad.setstate(std::ios::failbit);
    EXPECT_FATAL(a.WriteASCII(bad), "Error writing LongArray to ASCII filestream.");
}

TEST(LongArray, StoredFormsRoundTrip) {
    TempDir dir;
    const std::string path = dir.file("l.bin");
    LongArray one = MakeLong(0, {-5});
    LongArray ids(100, 109);
    ids.Fill(7);
    {
        RWFile f(path.c_str(), "wb+");
        f << &one << &ids;
    }
    // Each array takes 2 + 14 bytes ahead of its 4-byte elements: 20 for the single one and 56 for
    // the ten, 76 in all.
    EXPECT_EQ(ReadBytes(path).size(), 2u + 14 + 4 + 2 + 14 + 40);
    RWFile f(path.c_str(), "rb");
    LongArray *a = nullptr, *b = nullptr;
    // The arrays come back in the order they were stored.
    f >> a >> b;
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, one);
    EXPECT_EQ(*b, ids);
    delete a;
    delete b;

    std::ostringstream os;
    ids.WriteBinary(os, true);
    EXPECT_EQ(os.str().size(), 48u);
    EXPECT_EQ(ids.GetBinarySize(false), 40);
    std::istringstream is(os.str());
    LongArray c;
    c.ReadBinary(is, true);
    EXPECT_EQ(c, ids);
}

TEST(DoubleArray, FindNearestGivesAnIndex) {
    DoubleArray rising = MakeDouble(10, {1, 2, 3, 4});
    // The answer is an index in 10..13, not a position as for FloatArray, and 0 stands for no
    // answer. The last element is outside the search, so 4.0 gives 0 while 1.0, the first, gives
    // 10. The tie at 2.5 goes to 11.
    const std::pair<double, int> cases[] = {{2.6, 12}, {2.4, 11}, {2.5, 11}, {3.9, 13},
                                            {4.0, 0},  {0.5, 0},  {1.0, 10}};
    for (auto [value, expected] : cases) EXPECT_EQ(rising.FindNearest(value), expected) << value;
    EXPECT_EQ(MakeDouble(0, {4, 3, 2, 1}).FindNearest(2.6), 1);
    // An array that includes index 0 can return it as a real match, so 0 alone does not prove a
    // miss.
    EXPECT_EQ(MakeDouble(0, {5}).FindNearest(5), 0);
    EXPECT_EQ(DoubleArray(4, 2).FindNearest(1), 4);
}

TEST(DoubleArray, ShapesAndExactEquality) {
    DoubleArray a = MakeDouble(0, {1, 2});
    // The same bounds make a FloatArray empty and end the program for a LongArray; here the call
    // has no effect.
    a.ResizeBounds(5, 4);   // out of order: unchanged
    EXPECT_EQ(a.GetFirst(), 0);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2}));
    // The literal is the next double above 2, so equality allows no tolerance.
    EXPECT_NE(a, MakeDouble(0, {1, 2.0000000000000004}));
    EXPECT_EQ(a, MakeDouble(0, {1, 2}));

    // The false leaves the range without a buffer, so no element may be touched while GetData is
    // null.
    DoubleArray unattached(1, 3, false);
    EXPECT_EQ(unattached.GetLength(), 3);
    EXPECT_EQ(unattached.GetData(), nullptr);
    EXPECT_FALSE(unattached.IsOwner());

    a.Resize(3);
    EXPECT_EQ(a.GetFirst(), 0);
    EXPECT_EQ(a.GetLast(), 2);
    EXPECT_FATAL(a.Resize(-2), "Out of memory, DoubleArray allocation.");
    EXPECT_FATAL(a += DoubleArray(1, 3), "DoubleArray : Attempt to sum arrays of unequal size.");
    EXPECT_FATAL(a.Dot(DoubleArray(1, 3)), "DoubleArray : Attempt to multiply arrays of unequal size.");
}

TEST(DoubleArray, StoredRawAndTextForms) {
    DoubleArray a = MakeDouble(-1, {0.25, -8});
    std::ostringstream os;
    a.WriteBinary(os, true);
    EXPECT_EQ(os.str(), LE<std::int32_t>(-1) + LE<std::int32_t>(0) + LE(0.25) + LE(-8.0));
    // Two 4-byte bounds and two 8-byte values make 24.
    EXPECT_EQ(a.GetBinarySize(true), 24);
    std::istringstream is(os.str());
    DoubleArray b;
    b.ReadBinary(is, true);
    EXPECT_EQ(b, a);

    TempDir dir;
    const std::string path = dir.file("d.bin");
    {
        RWFile f(path.c_str(), "wb+");
        f << &a;
    }
    // The 16-bit flag after the bounds is 1 because this array owns its buffer; the float view
    // above stores 0.
    EXPECT_EQ(AsString(ReadBytes(path)), LE<std::uint16_t>(1775) + LE<std::int32_t>(2) +
                                             LE<std::int32_t>(-1) + LE<std::int32_t>(0) +
                                             LE<std::int16_t>(1) + LE(0.25) + LE(-8.0));
    EXPECT_EQ(a.binaryStoreSize(), 14u + 16u);
    RWFile f(path.c_str(), "rb");
    DoubleArray* back = nullptr;
    f >> back;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, a);
    delete back;

    std::ostringstream row, ascii;
    a.PrintRow(row);
    EXPECT_EQ(row.str(), "\t0.25\t-8\n");
    a.WriteASCII(ascii);
    EXPECT_EQ(ascii.str(), std::string(16, ' ') + "0.25" + std::string(18, ' ') + "-8\n");
}

namespace {
// The minimum or maximum exactly as the walk over positions defines it.
float WalkExtremum(const std::vector<float>& v, const float* d, bool max) {
    // The comparison is strict, so the first of several equal values stays. Since +0 and -0
    // compare equal, the one met first decides the sign of the result. A NaN never replaces
    // another value, and a NaN held as the starting value is never replaced.
    auto better = [max](float a, float b) { return max ? a > b : a < b; };
    // Leading dummies are skipped, but the walk stops at the last element, so a list of dummies
    // alone returns the dummy. The list must not be empty, as its first element is read without a
    // check.
    std::size_t k = 0;
    if (d)
        while (v[k] == *d && k < v.size() - 1) ++k;
    float r = v[k];
    for (++k; k < v.size(); ++k)
        if ((!d || v[k] != *d) && better(v[k], r)) r = v[k];
    return r;
}
// Copying the bytes lets the test tell +0 from -0 and match a NaN with itself, which == on floats
// cannot do.
std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
} // namespace

TEST(FloatArray, LongArraysGiveTheInOrderExtremumBitForBit) {
    const float d = -32767;
    // The fixed seed repeats the same sequence on every run.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-50, 50);
    std::vector<std::vector<float>> inputs;
    // 64 divides evenly into blocks of 4, 8, 16 or 32, while 4099 leaves 3 elements over, so both
    // full blocks and a tail are covered.
    for (int n : {64, 100, 1000, 4099}) {
        std::vector<float> v(n);
        // About one element in five becomes the dummy.
        for (auto& x : v) x = (rng() % 5 == 0) ? d : u(rng);
        inputs.push_back(v);
    }
    // Zeros of both signs in different lanes: the first one met in order
    // decides the sign of the answer.
    for (float fill : {5.0f, -5.0f}) {
        std::vector<float> v(200, fill);
        v[0] = d;
        // With fill 5 the zeros are the minimum once the dummy is skipped, and the first, at 3, is
        // +0; with fill -5 they are the maximum and the first is -0. Position 17 holds the
        // opposite sign, so taking the later zero shows in the bits.
        v[3] = fill > 0 ? 0.0f : -0.0f;
        v[17] = fill > 0 ? -0.0f : 0.0f;
        inputs.push_back(v);
    }
    std::vector<float> allDummy(300, d);
    inputs.push_back(allDummy);
    std::vector<float> dummyThenZero(300, d);
    // The first 200 elements are dummies, so the start has to be found deep in the array. Both
    // extremes are then the -0 at 200, not the +0 at 250.
    dummyThenZero[200] = -0.0f;
    dummyThenZero[250] = 0.0f;
    inputs.push_back(dummyThenZero);
    std::vector<float> nanFirst(100, 1.0f);
    // A NaN in front becomes the starting value and is the expected answer for both extremes,
    // although 99 ordinary values follow.
    nanFirst[0] = std::numeric_limits<float>::quiet_NaN();
    inputs.push_back(nanFirst);
    std::vector<float> nanLater(100, 1.0f);
    // A later NaN must be passed over without ending the search: the minimum stays 1 and the
    // maximum is the 3 found at 90, beyond it.
    nanLater[70] = std::numeric_limits<float>::quiet_NaN();
    nanLater[90] = 3.0f;
    inputs.push_back(nanLater);

    for (std::size_t c = 0; c < inputs.size(); ++c) {
        const auto& v = inputs[c];
        FloatArray a(-7, -7 + int(v.size()) - 1);
        // Copying the raw bytes keeps the sign of each zero and the exact NaN.
        std::memcpy(a.GetData(), v.data(), 4 * v.size());
        // The cast gives both entries the same pointer type, without which the braced list has no
        // deducible element type.
        for (const float* dummy : {static_cast<const float*>(nullptr), &d}) {
            EXPECT_EQ(Bits(a.GetMin(dummy)), Bits(WalkExtremum(v, dummy, false))) << c;
            EXPECT_EQ(Bits(a.GetMax(dummy)), Bits(WalkExtremum(v, dummy, true))) << c;
        }
    }
}
