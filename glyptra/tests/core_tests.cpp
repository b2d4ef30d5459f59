// Identifiers, events, class managers, colours and geometry.
#include "glyptra/GColor.h"
#include "glyptra/GFID.h"
#include "glyptra/GPoint.h"
#include "glyptra/GSerial.h"
#include "glyptra/Glyptra.h"

#include "mfc/archive.h"
#include "mfc/file.h"
#include "mfc/seam.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace mfc;

namespace {

// Runs the given writer on a storing archive and returns the bytes. Closing the archive inside the
// block flushes its buffer before the file is read.
template <class F> std::vector<BYTE> Store(F&& write) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return file.Bytes();
}

// The counterpart of Store; exceptions thrown while reading reach the caller, so EXPECT_THROW can
// wrap the whole call.
template <class F> void Load(const std::vector<BYTE>& bytes, F&& read) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// Copies the number as it lies in memory, so the result is little-endian just on a little-endian
// machine. LeD depends on the same thing.
std::vector<BYTE> Le32(std::int32_t v) {
    std::vector<BYTE> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
std::vector<BYTE> LeD(double v) {
    std::vector<BYTE> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
void Append(std::vector<BYTE>& to, const std::vector<BYTE>& more) { to.insert(to.end(), more.begin(), more.end()); }

} // namespace

// --- identifiers, events and class managers -------------------------------------------------

TEST(GlyptraIds, DottedTextFormsAndEquality) {
    // Elements that are empty or hold no number are passed over, yet a text that begins with a dot
    // gives no elements at all. Reading a number skips leading blanks and stops at the first other
    // character, so 12abc gives 12.
    struct Case {
        const char* text;
        std::vector<DWORD> elements;
    } cases[] = {{"1.3.7", {1, 3, 7}}, {"1..2", {1, 2}}, {"x.4", {4}}, {".1.2", {}}, {"", {}}, {" 12abc.-3", {12, static_cast<DWORD>(-3)}}};
    for (const Case& c : cases) {
        const GFID id{CString(c.text)};
        ASSERT_EQ(id.GetSize(), static_cast<int>(c.elements.size())) << c.text;
        for (int i = 0; i < id.GetSize(); ++i) EXPECT_EQ(id[i], c.elements[static_cast<std::size_t>(i)]) << c.text;
    }
    EXPECT_EQ(GFID(CString("1.3.7")).GetString(), "1.3.7");
    // Elements are unsigned but printed as signed, so -3 survives the trip through its stored
    // value 4294967293.
    EXPECT_EQ(GFID(CString("4.-3")).GetString(), "4.-3");
    EXPECT_EQ(GFID().GetString(), "");
    EXPECT_TRUE(GFID(CString("1.2")) == GFID(CString("1.2")));
    // Equality includes the length; a trailing 0 makes a different identifier.
    EXPECT_FALSE(GFID(CString("1.2")) == GFID(CString("1.2.0")));
}

TEST(GlyptraIds, StoredFormIsAVersionThenTheArray) {
    GFID id{CString("1.3.7")};
    // The expected form is 20 bytes: version 0, count 3, then three elements of 4 bytes.
    const auto bytes = Store([&](CArchive& ar) { id.Serialize(ar); });
    std::vector<BYTE> expected = Le32(0);
    Append(expected, Le32(3));
    for (int v : {1, 3, 7}) Append(expected, Le32(v));
    EXPECT_EQ(bytes, expected);
    GFID back;
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_TRUE(back == id);
    // A count beyond the bytes left is refused before anything is made.
    std::vector<BYTE> bad = Le32(0);
    // The count claims over two thousand million elements while no bytes follow, so it must be
    // checked against what is left before memory is reserved.
    Append(bad, Le32(0x7FFFFFFF));
    EXPECT_THROW(Load(bad, [&](CArchive& ar) { back.Serialize(ar); }), CArchiveException*);
}

namespace {
// Keeps a list of the codes received, but of the other arguments just the latest, so a test can
// see both how many events came and what the last one carried.
struct Recorder : CGEventProcessor {
    void OnEvent(int code, CGEventGenerator* g, const CString& text, LPARAM data) override {
        codes.push_back(code);
        generator = g;
        last = text;
        word = data;
    }
    std::vector<int> codes;
    CGEventGenerator* generator = nullptr;
    CString last;
    LPARAM word = 0;
};

// Counts living managers through a shared counter that must outlive them. Clones get the same
// pointer, so the count covers the given manager and its copies alike.
struct CountingManager : CGClassManager {
    explicit CountingManager(int* live) : live_(live) { ++*live_; }
    ~CountingManager() override { --*live_; }
    CGClassManager* CloneClassManager() override { return new CountingManager(live_); }
    int* live_;
};
} // namespace

TEST(GlyptraIds, EventsReachTheDestinationWithAPointerSizedWord) {
    CGEventGenerator g;
    g.FireEvent(1, "nobody", 0);   // without a destination nothing happens
    Recorder r;
    g.SetEventDestination(&r);
    int target = 0;
    // The address of a local travels as the data word; it comes back intact only if the word is as
    // wide as a pointer, also on 64-bit builds.
    g.FireEvent(5, "x", reinterpret_cast<LPARAM>(&target));
    ASSERT_EQ(r.codes, std::vector<int>{5});
    EXPECT_EQ(r.generator, &g);
    EXPECT_EQ(r.last, "x");
    EXPECT_EQ(reinterpret_cast<int*>(r.word), &target);
    // A copied generator keeps sending to the same destination.
    CGEventGenerator copy(g);
    EXPECT_EQ(copy.GetEventDestination(), &r);
}

TEST(GlyptraIds, ClassManagersAreSharedOrClonedAndOwnedOnesGo) {
    int live = 0;
    {
        // Declared before the holders, so it is destroyed after them and a shared pointer to it
        // stays valid for as long as they live.
        CountingManager given(&live);
        CGClassManagerHolder h;
        // The flag 1 asks for ownership, so the holder keeps a clone and the count goes from 1 to
        // 2; the caller's manager remains the caller's.
        h.SetClassManager(&given, 1);
        EXPECT_EQ(live, 2);
        EXPECT_NE(h.GetClassManager(), &given);
        h.SetClassManager(&given, 1);   // the first clone goes before the second is kept
        EXPECT_EQ(live, 2);
        CGClassManagerHolder copy(h);   // an owned manager is cloned
        EXPECT_EQ(live, 3);
        EXPECT_NE(copy.GetClassManager(), h.GetClassManager());
        // Switching to sharing deletes the holder's own clone, which leaves the given manager and
        // the clone in copy.
        h.SetClassManager(&given, 0);   // shared, not owned
        EXPECT_EQ(live, 2);
        EXPECT_EQ(h.GetClassManager(), &given);
        // Copying a holder that does not own its manager copies the pointer and makes no clone.
        CGClassManagerHolder shared(h);
        EXPECT_EQ(shared.GetClassManager(), &given);
        EXPECT_FALSE(shared.IsOwnClassManager());
    }
    // Zero shows that each clone was deleted exactly once; a leak would leave the count above it
    // and a double delete below.
    EXPECT_EQ(live, 0);
}

TEST(GlyptraIds, TheBaseManagerFindsRegisteredClassesAndCannotLoad) {
    CGClassManager m;
    EXPECT_EQ(m.FindClass("GFID"), RUNTIME_CLASS(GFID));
    // Class names are matched with case, and a failed search reports no message: the list checked
    // below holds just the one from LoadClass.
    EXPECT_EQ(m.FindClass("gfid"), nullptr);
    EXPECT_EQ(m.LoadClass("CNowhere"), nullptr);
    EXPECT_EQ(seam::Texts(), std::vector<std::string>{"ERROR: LoadClass is returning NULL - expect some trouble"});
}

// --- colours ------------------------------------------------------------------------------------

TEST(GlyptraColor, TheEdgeCasesOfTheSextantWalks) {
    // The cast selects the constructor for a packed colour, whose lowest byte is red, so 255 is
    // pure red.
    const CGColor red(static_cast<COLORREF>(255));
    EXPECT_EQ(red.GetR(), 1.0f);
    EXPECT_EQ(red.GetG(), 0.0f);
    EXPECT_EQ(red.GetH(), 0.0f);
    EXPECT_EQ(red.GetS(), 1.0f);
    EXPECT_EQ(red.GetL(), 0.5f);
    EXPECT_EQ(red.GetColorRef(), 255u);

    CGColor c;
    c.SetRGB(1, 1, 0);   // sextant 0 refused, 1 accepted
    // Equal red and green is yellow, a sixth of the way round the hue circle.
    EXPECT_FLOAT_EQ(c.GetH(), 1.0f / 6.0f);
    EXPECT_EQ(c.GetS(), 1.0f);
    EXPECT_EQ(c.GetL(), 0.5f);

    c.SetRGB(0, 0, 0);
    EXPECT_EQ(c.GetH(), 0.0f);
    EXPECT_EQ(c.GetS(), 1.0f);
    // Black does not give lightness 0: the maximum is raised by 0.000001, and half of that is
    // 0.0000005. The same raise makes the saturation 0.000001 / 0.000001 = 1 and not 0/0.
    EXPECT_FLOAT_EQ(c.GetL(), 0.0000005f);
    EXPECT_EQ(c.GetColorRef(), 0u);

    // Sets unusual values first, so that it shows if the next call changes them.
    c.SetHSL(0.3f, 0.4f, 0.2f);
    const float h = c.GetH(), s = c.GetS(), l = c.GetL();
    c.SetRGB(1, 1, 1);   // every sextant refused: H, S, L keep their values
    EXPECT_EQ(c.GetH(), h);
    EXPECT_EQ(c.GetS(), s);
    EXPECT_EQ(c.GetL(), l);
    // Red, green and blue do change to white, so after this call the two descriptions of the
    // colour no longer agree.
    EXPECT_EQ(c.GetColorRef(), 16777215u);

    // 0.7 × 6 = 4.2 falls in sextant 4 with 0.2 left over: blue is full, green is off and red has
    // risen to 0.2.
    c.SetHSL(0.7f, 1, 0.5f);
    EXPECT_NEAR(c.GetR(), 0.2f, 1e-6);
    EXPECT_EQ(c.GetG(), 0.0f);
    EXPECT_EQ(c.GetB(), 1.0f);

    c.SetRGB(0.25f, 0.5f, 0.75f);
    // Hue 1 lies just past the last sextant, 5, and is not wrapped round to 0, so callers that
    // want red must pass 0.
    c.SetHSL(1, 1, 0.5f);   // k = 6: R, G, B keep their values
    EXPECT_EQ(c.GetR(), 0.25f);
    EXPECT_EQ(c.GetB(), 0.75f);

    // Components are limited to the range 0 to 1, so 1.7 becomes 1 and -3 becomes 0.
    c.SetRGB(0.5f, 1.7f, -3);
    EXPECT_EQ(c.GetR(), 0.5f);
    EXPECT_EQ(c.GetG(), 1.0f);
    EXPECT_EQ(c.GetB(), 0.0f);

    CGColor a(0.1f, 0.2f, 0.3f, 0.4f), b = a;
    b.SetHSL(0.9f, 0.1f, 0.1f);
    b.SetRGB(0.1f, 0.2f, 0.3f);
    b.SetA(0.4f);
    EXPECT_TRUE(a == b);   // H is not compared
    // Alpha does take part in the comparison, and a difference of 0.0001 is enough.
    b.SetA(0.4001f);
    EXPECT_FALSE(a == b);
}

TEST(GlyptraColor, HslAgreesWithATextbookConversionWhereTheWalkAccepts) {
    // The usual max/min conversion.
    auto textbook = [](double r, double g, double b, double& h, double& s, double& l) {
        const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
        l = (hi + lo) / 2;
        // Grey has no spread, so its saturation is set to 0 directly; the division would be 0/0
        // for black and white.
        s = d == 0 ? 0 : (l < 0.5 ? d / (hi + lo) : d / (2 - hi - lo));
        if (d == 0) h = 0;
        else if (hi == r) h = std::fmod((g - b) / d + 6.0, 6.0) / 6.0;
        else if (hi == g) h = ((b - r) / d + 2.0) / 6.0;
        else h = ((r - g) / d + 4.0) / 6.0;
    };
    int compared = 0;
    // The steps 15, 17 and 51 all divide 255, so each component reaches both ends. That makes 18 ×
    // 16 × 6 = 1728 combinations.
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 17)
            for (int b = 0; b <= 255; b += 51) {
                // Red and green agree just at 0 and 255, the common multiples of 15 and 17, so
                // only black and white are skipped.
                if (r == g && g == b) continue;   // grey: the walk's raised maximum decides
                CGColor c(r, g, b, 0);
                double h, s, l;
                textbook(r / 255.0, g / 255.0, b / 255.0, h, s, l);
                // Hue is a circle, so a result that rounding has brought to 1 is the same red as
                // 0. The fmod below folds the class's own hue in the same way.
                if (std::fabs(h - 1.0) < 1e-9) h = 0;
                EXPECT_NEAR(c.GetL(), l, 1e-5) << r << " " << g << " " << b;
                EXPECT_NEAR(c.GetS(), s, 1e-4) << r << " " << g << " " << b;
                EXPECT_NEAR(std::fmod(c.GetH() + 1.0, 1.0), h, 1e-4) << r << " " << g << " " << b;
                CGColor back;
                back.SetHSL(c.GetH(), c.GetS(), c.GetL());
                // A hue of 1 leaves red, green and blue unset, so there is nothing to compare for
                // such a colour.
                if (back.GetH() < 1.0f) {
                    EXPECT_NEAR(back.GetR(), r / 255.0, 1e-4);
                    EXPECT_NEAR(back.GetG(), g / 255.0, 1e-4);
                    EXPECT_NEAR(back.GetB(), b / 255.0, 1e-4);
                }
                ++compared;
            }
    // Guards against a loop that skips nearly everything and still passes; 1726 colours are
    // compared as it stands.
    EXPECT_GT(compared, 500);
}

TEST(GlyptraColor, StoredFormIsSixtyBytes) {
    CGColor c(0.25f, 0.5f, 0.75f, 0.125f);
    const auto bytes = Store([&](CArchive& ar) { c.DoSerialize(ar); });
    std::vector<BYTE> expected = Le32(0);
    // The components are floats in memory but stored as doubles, in the order R, G, B, H, S, L, A:
    // 4 + 7 × 8 = 60 bytes.
    for (float v : {c.GetR(), c.GetG(), c.GetB(), c.GetH(), c.GetS(), c.GetL(), c.GetA()}) Append(expected, LeD(v));
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(bytes, expected);
    CGColor back;
    Load(bytes, [&](CArchive& ar) { back.DoSerialize(ar); });
    EXPECT_TRUE(back == c);
    EXPECT_EQ(back.GetColorRef(), c.GetColorRef());
    EXPECT_EQ(back.GetH(), c.GetH());
    // A loaded component that is no colour packs within the bytes.
    std::vector<BYTE> odd = Le32(0);
    for (double v : {std::nan(""), 1e300, -5.0, 0.0, 0.0, 0.0, 0.0}) Append(odd, LeD(v));
    Load(odd, [&](CArchive& ar) { back.DoSerialize(ar); });
    // Loading accepts odd numbers and packing limits them: not a number gives 0, 1e300 gives 255
    // and -5 gives 0.
    EXPECT_EQ(back.GetColorRef(), RGB(0, 255, 0));
}

TEST(GlyptraColor, EditTakesTheChosenColourOnOkOnly) {
    CGColor c(static_cast<COLORREF>(RGB(10, 20, 30)));
    // The queue supplies the answer of the colour dialog; an empty optional stands for Cancel,
    // which must leave the colour alone.
    seam::QueueColor(std::nullopt);
    EXPECT_FALSE(c.Edit());
    EXPECT_EQ(c.GetColorRef(), RGB(10, 20, 30));
    seam::QueueColor(RGB(0, 0, 255));
    EXPECT_TRUE(c.Edit());
    EXPECT_EQ(c.GetColorRef(), RGB(0, 0, 255));
    // The float components follow the choice as well as the packed value.
    EXPECT_EQ(c.GetB(), 1.0f);
}

// --- points, vectors and matrices --------------------------------------------------------------

namespace {
// Copies by row and column, which keeps the storage order of the two matrix types out of the
// comparison.
Eigen::Matrix4d ToEigen(const CGMatrix& m) {
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) e(r, c) = m(r, c);
    return e;
}
// The sines give a repeatable matrix without symmetry. The extra 4 falls on elements 0, 5, 10 and
// 15, the diagonal.
CGMatrix Sample(double seed) {
    CGMatrix m;
    for (int i = 0; i < 16; ++i) m.m[i] = std::sin(seed * (i + 1)) * 3 + (i % 5 == 0 ? 4 : 0);
    return m;
}
// Compares the raw elements; a tolerance of 0 asks for exact equality.
void ExpectSame(const CGMatrix& a, const CGMatrix& b, double tol = 1e-12) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}
} // namespace

TEST(GlyptraGeometry, ProductsInBothOrdersAndInversesAgreeWithEigen) {
    const CGMatrix a = Sample(0.7), b = Sample(1.3);
    CGMatrix ab = a;
    // The two operators multiply in opposite orders: a *= b gives a·b, while a * b gives b·a.
    // Replacing one by the other changes the result.
    ab *= b;
    const CGMatrix ba = a * b;
    const Eigen::Matrix4d ea = ToEigen(a), eb = ToEigen(b);
    const Eigen::Matrix4d pab = ea * eb, pba = eb * ea;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(ab(r, c), pab(r, c), 1e-9);
            EXPECT_NEAR(ba(r, c), pba(r, c), 1e-9);
        }
    EXPECT_NEAR(a.GetDeterminant(), ea.determinant(), 1e-9);
    const Eigen::Matrix4d ei = ea.inverse();
    const CGMatrix inv = a.Inverse();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(inv(r, c), ei(r, c), 1e-9);
    EXPECT_DOUBLE_EQ(CGMatrix().GetDeterminant(), 1.0);
}

TEST(GlyptraGeometry, ProductOrderMovesThePointDifferently) {
    const CGMatrix t = CGMatrix::Translate(CGPoint(1, 0, 0));
    const CGMatrix rz = CGMatrix::Rotate(3, M_PI / 2);
    CGMatrix ab = t;
    // Points are row vectors, so the left factor acts first. The origin moves to (1, 0, 0) and a
    // quarter turn about z takes it to (0, 1, 0).
    ab *= rz;   // translate, then rotate
    CGPoint p;
    p *= ab;
    EXPECT_TRUE(p == CGPoint(0, 1, 0));
    CGPoint q;
    // Here the turn acts first and leaves the origin in place, so just the shift shows.
    q *= t * rz;   // rotate, then translate
    EXPECT_TRUE(q == CGPoint(1, 0, 0));
    CGPoint r(4, 5, 6);
    r *= CGMatrix();
    EXPECT_TRUE(r == CGPoint(4, 5, 6));
    CGPoint s;
    s *= CGMatrix::Translate(CGPoint(1, 2, 3));
    EXPECT_TRUE(s == CGPoint(1, 2, 3));
    // A weight of 0 leaves the point undivided.
    CGMatrix w;
    // Element 15 is the constant part of the weight. The x, y and z parts are 0 in a new matrix,
    // so the weight becomes 0 for every point.
    w.m[15] = 0;
    CGPoint u(2, 3, 4);
    u *= w;
    EXPECT_TRUE(u == CGPoint(2, 3, 4));
}

TEST(GlyptraGeometry, RotationFormsAgree) {
    const CGMatrix byAxis = CGMatrix::Rotate(1, 0.3);
    ExpectSame(byAxis, CGMatrix::Rotate(CGPoint(1, 0, 0), 0.3));
    // The second argument is not always an angle. With 1 here, and with 0 and 57 below, the
    // vector's components are the angles, so this is 0.3 radians about x and not 1 radian about
    // the vector.
    ExpectSame(byAxis, CGMatrix::Rotate(CGPoint(0.3, 0, 0), 1));
    // The length of the axis does not matter: 5 gives the same rotation as 1.
    ExpectSame(byAxis, CGMatrix::Rotate(CGPoint(5, 0, 0), 0.3));
    // Axis numbers 1 to 3 mean x, y and z; numbers on either side give the identity.
    ExpectSame(CGMatrix::Rotate(0, 0.3), CGMatrix());
    ExpectSame(CGMatrix::Rotate(4, 0.3), CGMatrix());
    ExpectSame(CGMatrix::Rotate(CGPoint(0, 0, M_PI / 2), 0), CGMatrix::Rotate(3, M_PI / 2));
    for (int axis = 1; axis <= 3; ++axis) {
        // Each comparison gives 1 for the chosen axis and 0 for the others, which makes the
        // matching unit vector.
        CGPoint v(axis == 1, axis == 2, axis == 3);
        ExpectSame(CGMatrix::Rotate(axis, 0.8), CGMatrix::Rotate(v, 0.8));
    }
    // Order 57 is x, then y, then z; against Eigen's row-vector form.
    const CGPoint angles(0.2, -0.5, 1.1);
    // Each *= adds a rotation that acts after the earlier ones, so the order of these lines is the
    // order of the turns.
    CGMatrix expected = CGMatrix::Rotate(1, 0.2);
    expected *= CGMatrix::Rotate(2, -0.5);
    expected *= CGMatrix::Rotate(3, 1.1);
    ExpectSame(CGMatrix::Rotate(angles, 57), expected);
    // Eigen rotates column vectors: the row-vector matrix is the transpose.
    const Eigen::Matrix3d ex = Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitX()).toRotationMatrix();
    const Eigen::Matrix3d ey = Eigen::AngleAxisd(-0.5, Eigen::Vector3d::UnitY()).toRotationMatrix();
    const Eigen::Matrix3d ez = Eigen::AngleAxisd(1.1, Eigen::Vector3d::UnitZ()).toRotationMatrix();
    // With column vectors the rightmost factor acts first, so the product is written the other way
    // round.
    const Eigen::Matrix3d col = ez * ey * ex;   // x first
    const CGMatrix got = CGMatrix::Rotate(angles, 57);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got(r, c), col(c, r), 1e-12);
    // An arbitrary axis against Eigen's angle-axis.
    CGPoint axis(1, 2, -2);
    // The axis has length 3. Eigen expects a unit axis and gets it normalised, while Rotate takes
    // it as it is.
    const CGMatrix g = CGMatrix::Rotate(axis, 0.9);
    const Eigen::Matrix3d e = Eigen::AngleAxisd(0.9, Eigen::Vector3d(1, 2, -2).normalized()).toRotationMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(g(r, c), e(c, r), 1e-12);
    // The inverse of a rotation is its transpose and the opposite rotation.
    CGMatrix ry = CGMatrix::Rotate(2, 0.7);
    // Inverse returns a new matrix but Transpose changes its own, so the inverse has to be taken
    // first.
    const CGMatrix inv = ry.Inverse();
    ExpectSame(inv, CGMatrix::Rotate(2, -0.7));
    ry.Transpose();
    ExpectSame(inv, ry);
}

TEST(GlyptraGeometry, PointOperations) {
    // The & operator is the cross product, so swapping the operands flips the sign.
    EXPECT_TRUE((CGPoint(1, 0, 0) & CGPoint(0, 1, 0)) == CGPoint(0, 0, 1));
    EXPECT_TRUE((CGPoint(0, 1, 0) & CGPoint(1, 0, 0)) == CGPoint(0, 0, -1));
    // Equality of points has a tolerance: a difference of 0.000009 passes and 0.00002 does not.
    EXPECT_TRUE(CGPoint(1, 2, 3) == CGPoint(1.000009, 2, 3));
    EXPECT_FALSE(CGPoint(1, 2, 3) == CGPoint(1.00002, 2, 3));
    // Points this close to the origin have no usable direction, so Normalize leaves them as they
    // are instead of dividing by almost nothing.
    for (CGPoint p : {CGPoint(0, 0, 0), CGPoint(0.000001, 0, 0)}) {
        const CGPoint before = p;
        p.Normalize();
        EXPECT_EQ(p.x, before.x);
    }
    CGPoint n(3, 0, 4);
    n.Normalize();
    EXPECT_TRUE(n == CGPoint(0.6, 0, 0.8));
    EXPECT_DOUBLE_EQ(CGPoint(1, 2, 3) * CGPoint(4, 5, 6), 32.0);
    CGPoint acc(1, 1, 1);
    // The result of += is the updated point, not the value before the addition.
    const CGPoint copy = acc += CGPoint(1, 2, 3);
    EXPECT_TRUE(copy == CGPoint(2, 3, 4));
    EXPECT_TRUE(CGPoint(CPoint(3, 4)) == CGPoint(3, 4, 0));

    // The distance must be strictly below the tolerance: 1 against 1.0 misses, 1 against 1.5 hits,
    // and 0 against 0.0 misses. A point beyond the end or a segment of no length misses even with
    // tolerance 100.
    struct Seg {
        CGPoint p, a, b;
        double tol;
        int hit;
        double dist;
    } cases[] = {{{5, 1, 0}, {0, 0, 0}, {10, 0, 0}, 1.0, 0, 0},
                 {{5, 1, 0}, {0, 0, 0}, {10, 0, 0}, 1.5, 1, 1.0},
                 {{11, 0, 0}, {0, 0, 0}, {10, 0, 0}, 100.0, 0, 0},
                 {{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, 0.5, 1, 0.0},
                 {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 100.0, 0, 0},
                 {{5, 0, 0}, {0, 0, 0}, {10, 0, 0}, 0.0, 0, 0}};
    for (Seg& c : cases) {
        // The value -1 cannot be a distance, so it shows that a miss leaves the caller's variable
        // unwritten.
        double d = -1;
        EXPECT_EQ(c.p.PntInLine(c.a, c.b, c.tol, &d), c.hit);
        if (c.hit) EXPECT_DOUBLE_EQ(d, c.dist);
        else EXPECT_EQ(d, -1);
    }
}

TEST(GlyptraGeometry, PseudoInverseFormatAndStoredForms) {
    // Scales 2 and 4 with shifts 6 and 8 stand for x' = 2x + 6 and y' = 4y + 8. Solving for x and
    // y gives scales 1/2 and 1/4 and shifts -6/2 = -3 and -8/4 = -2.
    CGMatrix m;
    m.m[0] = 2;
    m.m[5] = 4;
    m.m[12] = 6;
    m.m[13] = 8;
    m.PseudoInverse();
    EXPECT_EQ(m.m[0], 0.5);
    EXPECT_EQ(m.m[5], 0.25);
    EXPECT_EQ(m.m[12], -3);
    EXPECT_EQ(m.m[13], -2);

    const CGMatrix t = CGMatrix::Translate(CGPoint(1, 2, 3));
    // Each row starts with a line break and none follows the last; the shift is printed in the
    // right-hand column.
    EXPECT_EQ(t.Format(), "\n    1.0000     0.0000     0.0000     1.0000"
                          "\n    0.0000     1.0000     0.0000     2.0000"
                          "\n    0.0000     0.0000     1.0000     3.0000"
                          "\n    0.0000     0.0000     0.0000     1.0000");

    // 1e-300 would become 0 in a float and 0.1 would lose digits, so these values show that full
    // doubles are stored.
    CGPoint p(0.1, -2.5, 1e-300);
    auto bp = Store([&](CArchive& ar) { p.DoSerialize(ar); });
    std::vector<BYTE> ep = Le32(0);
    for (double v : {0.1, -2.5, 1e-300}) Append(ep, LeD(v));
    EXPECT_EQ(bp, ep);
    CGPoint q;
    Load(bp, [&](CArchive& ar) { q.DoSerialize(ar); });
    EXPECT_EQ(std::memcmp(&q.x, &p.x, 8), 0);
    EXPECT_EQ(q.z, p.z);

    CGVector v(1, 2, 3);
    auto bv = Store([&](CArchive& ar) { v.DoSerialize(ar); });
    std::vector<BYTE> ev = Le32(0);
    // A vector has two leading zero words where a point has one, which makes 32 bytes in place of
    // 28.
    Append(ev, Le32(0));
    for (double x : {1.0, 2.0, 3.0}) Append(ev, LeD(x));
    EXPECT_EQ(bv, ev);

    const CGMatrix s = Sample(0.3);
    // DoSerialize serves both directions and is not const, hence the cast. The object itself is
    // const, so storing must not write to it.
    auto bm = Store([&](CArchive& ar) { const_cast<CGMatrix&>(s).DoSerialize(ar); });
    ASSERT_EQ(bm.size(), 132u);
    std::vector<BYTE> em = Le32(0);
    for (double x : s.m) Append(em, LeD(x));
    EXPECT_EQ(bm, em);
    CGMatrix back;
    Load(bm, [&](CArchive& ar) { back.DoSerialize(ar); });
    // Doubles are stored without loss, so the tolerance is 0.
    ExpectSame(back, s, 0);
}

TEST(GlyptraGeometry, CommandsStoreTheirSchemaAndPutThemselves) {
    // Two different numbers are used so that swapped fields would be noticed.
    CGMode mode(static_cast<PixModeType>(3), static_cast<VecModeType>(7));
    auto b = Store([&](CArchive& ar) { mode.DoSerialize(ar); });
    std::vector<BYTE> e = Le32(0);
    Append(e, Le32(3));
    Append(e, Le32(7));
    EXPECT_EQ(b, e);
    CGCommand cmd;
    CGMacro macro;
    EXPECT_EQ(Store([&](CArchive& ar) { cmd.DoSerialize(ar); }).size(), 4u);
    // The macro is given the address of a local, which is declared earlier and so outlives it. Its
    // stored form stays at 4 bytes: the commands inside are not written.
    macro.Add(&mode);
    EXPECT_EQ(Store([&](CArchive& ar) { macro.DoSerialize(ar); }).size(), 4u);
    CGlyptra g;
    // Putting the macro puts the commands in it, so the mode reaches the drawing object without
    // being put directly.
    macro.Put(&g);
    EXPECT_EQ(static_cast<int>(g.GetCurrentMode().GetPixMode()), 3);
    EXPECT_EQ(static_cast<int>(g.GetCurrentMode().GetVecMode()), 7);
}
