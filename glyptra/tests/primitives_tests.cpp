// Graphic objects and primitives, lines, texts and pictures, indexed
// polygons.
#include "glyptra/GLine.h"
#include "glyptra/GPolygonX.h"
#include "glyptra/GPrims.h"

#include "mfc/archive.h"
#include "mfc/file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace mfc;

namespace {

// Runs a value's own DoSerialize with no class header around it, so offset 0 of the result is the
// first byte the value writes. Tests use this to compute sizes and to cut or patch records.
template <class T> std::vector<BYTE> Stored(T& value) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        value.DoSerialize(ar);
        // Close flushes the archive's buffer into the file; bytes taken before it could be
        // incomplete.
        ar.Close();
    }
    return file.Bytes();
}

// Loads into an object that already exists, so a test can give it values first and see which of
// them a record overwrites.
template <class T> void LoadInto(T& value, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    value.DoSerialize(ar);
}

// Appends a 32-bit value with its lowest byte first, the order the archive uses: 0x7FFFFFFF
// becomes FF FF FF 7F.
void Put32(std::vector<BYTE>& b, std::int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<BYTE>(v >> (8 * k)));
}

// The even-odd rule by counting crossings of a ray toward +x, for points
// that lie on no edge.
bool EvenOdd(const std::vector<CGPoint>& poly, double x, double y) {
    bool in = false;
    // j is the corner before i and starts at the last one, so the closing edge is counted too. For
    // an empty polygon size() - 1 wraps round, but the loop then has no round and j is not used.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const CGPoint &a = poly[i], &b = poly[j];
        // An edge counts when its ends lie on different sides of y, which leaves out horizontal
        // edges and keeps the divisor from being zero. In the unit square, (0.5, 0.5) meets the
        // edge x = 1 to its right and not the edge x = 0, so one flip makes it inside.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// An empty Put lets the state of the base class be tested with nothing drawn.
struct DrawnObject : CGO {
    using CGO::CGO;
    void Put(CGlyptra*) override {}
};

} // namespace

TEST(GlyptraPrimitives, GraphicObjects) {
    DrawnObject o;
    EXPECT_EQ(o.GetID(), 0u);
    EXPECT_EQ(o.GetDrawLevel(), 0);
    EXPECT_EQ(o.GetIsSelected(), 0);
    EXPECT_EQ(o.GetBoundBox().IsValid(), 0);
    // The box runs from 0 to 2 on each axis. IsValid answers 0 for it, yet the sphere is still
    // derived from it: the centre is (1, 1, 1) and the radius is half the diagonal, sqrt(12) / 2 =
    // sqrt(3).
    DrawnObject given(5, 2, CGRect(0, 2, 2, 0, 0, 2));
    EXPECT_EQ(given.GetBoundBox().IsValid(), 0);
    const CGSphere s = given.GetBoundSphere();
    EXPECT_TRUE(s.GetCenter() == CGPoint(1, 1, 1));
    EXPECT_DOUBLE_EQ(s.GetRadius(), std::sqrt(3.0));
    // Other records start from this size: the object line below and the tree nodes' records count
    // 68 bytes for this part when they compute offsets.
    EXPECT_EQ(Stored(given).size(), 68u);

    const CGTriangle t;
    const CGVector tn = t.GetNormal();
    EXPECT_TRUE(tn == CGPoint(1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)));
    const CGQuad q;
    EXPECT_TRUE(q.GetNormal() == tn);
    EXPECT_EQ(q.GetColor().GetColorRef(), RGB(255, 0, 0));
    EXPECT_EQ(q.GetWireColor().GetColorRef(), RGB(0, 255, 0));

    CGNode n;
    n.SetSize(9);
    n.Create(CGPoint(1, 2, 3), 7);
    EXPECT_EQ(n.GetSize(), 4);
    EXPECT_EQ(n.GetColor().GetColorRef(), RGB(0, 255, 0));

    CGTriangle tri(CGPoint(0, 0, 0), CGPoint(2, 0, 0), CGPoint(0, 3, 0), 11, CGColor(0.1f, 0.2f, 0.3f, 0.0f));
    tri.SetDrawLevel(2);
    tri.SetIsSelected(1);
    CGTriangle back;
    // The stored form brings back the corners and colour together with the identifier, draw level
    // and selection, all set to values that differ from a new triangle's.
    LoadInto(back, Stored(tri));
    EXPECT_TRUE(back.GetPoint(2) == CGPoint(0, 3, 0));
    EXPECT_TRUE(back.GetColor() == tri.GetColor());
    EXPECT_EQ(back.GetID(), 11u);
    EXPECT_EQ(back.GetDrawLevel(), 2);
    EXPECT_EQ(back.GetIsSelected(), 1);
    const CGTriangle copy(tri);   // corners, ID and colour
    EXPECT_EQ(copy.GetID(), 11u);
    // tri has level 2, so the copy constructor leaves the level behind, unlike the stored form
    // above.
    EXPECT_EQ(copy.GetDrawLevel(), 0);

    // An object line loaded with fewer than two points holds two.
    CGOLine line(CGPoint(1, 1, 1), CGPoint(2, 2, 2), CGColor(), 3);
    std::vector<BYTE> bytes = Stored(line);
    // The point count lies behind 4 + 68 + 60 = 132 bytes, of which 68 are the graphic object's
    // part. A change to any of these parts moves the count and breaks the records built below.
    const std::size_t countAt = 4 + 68 + 60;
    std::vector<BYTE> one(bytes.begin(), bytes.begin() + static_cast<long>(countAt));
    Put32(one, 1);
    // Skips the original count and copies the first point alone, bytes 136 to 163, so the record
    // holds a count of 1 and exactly one point of 28 bytes.
    one.insert(one.end(), bytes.begin() + static_cast<long>(countAt + 4), bytes.begin() + static_cast<long>(countAt + 4 + 28));
    CGOLine loaded;
    LoadInto(loaded, one);
    EXPECT_TRUE(loaded.GetPoint(0) == CGPoint(1, 1, 1));
    EXPECT_TRUE(loaded.GetPoint(1) == CGPoint(0, 0, 0));
    // Writes both points again, which needs the second place to exist even though the record
    // brought only one.
    loaded.Create(CGPoint(5, 5, 5), CGPoint(6, 6, 6), CGColor(), 1);
    EXPECT_TRUE(loaded.GetPoint(1) == CGPoint(6, 6, 6));
    // A count of 2^31 is refused before anything is made.
    std::vector<BYTE> huge(bytes.begin(), bytes.begin() + static_cast<long>(countAt));
    // The largest value a signed 32-bit count can hold, with no point data behind it.
    Put32(huge, 0x7FFFFFFF);
    CGOLine kept;
    EXPECT_THROW(LoadInto(kept, huge), CArchiveException*);
}

TEST(GlyptraPrimitives, PointInPolygonAgainstAnEvenOddReference) {
    std::vector<CGPoint> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    CGPolygon poly(4, square.data(), CGVector(0, 0, 1), nullptr, nullptr);
    // The result is 0 outside, 1 on an edge or within the tolerance of one, and 2 inside. The
    // point at y = 1.0000001 shows the difference: 0 with no tolerance, 1 with 0.01.
    struct Case {
        double x, y, tol;
        int result;
    } cases[] = {{0.5, 0.5, 0, 2}, {2, 0.5, 0, 0}, {1, 0.5, 0, 1}, {0.5, 0, 0, 1}, {0.5, 1.0000001, 0, 0},
                 {0.5, 1.0000001, 0.01, 1}, {0, 0, 0, 1}, {0.5, 1, 0, 1}};
    for (const Case& c : cases) {
        CGPoint p(c.x, c.y, 0);
        EXPECT_EQ(poly.PntInPolygon(p, c.tol), c.result) << c.x << " " << c.y;
    }
    // A concave star and random points off its edges.
    std::vector<CGPoint> star;
    for (int k = 0; k < 10; ++k) {
        // The radius switches between 3 and 1 every 36 degrees, which makes five spikes with
        // notches between them. The added 0.1 turns the star so that no corner lies on an axis.
        const double r = k % 2 ? 1.0 : 3.0, a = k * M_PI / 5 + 0.1;
        star.emplace_back(r * std::cos(a), r * std::sin(a), 0);
    }
    CGPolygon s(10, star.data(), CGVector(), nullptr, nullptr);
    CGPointList table;
    for (const CGPoint& p : star) table.Add(p);
    // The same corners as s, but read through a point table, so that both polygon classes are held
    // to one reference.
    CGPolygonX x(&table, nullptr, nullptr, nullptr, nullptr);
    // A fixed seed keeps a failure repeatable. The range of 3.5 reaches past the outer radius of
    // 3, so points outside the star occur as well.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3.5, 3.5);
    for (int i = 0; i < 2000; ++i) {
        CGPoint p(u(rng), u(rng), 0);
        const int expected = EvenOdd(star, p.x, p.y) ? 2 : 0;
        EXPECT_EQ(s.PntInPolygon(p, 0), expected);
        EXPECT_EQ(x.PntInPolygon(p, 0), expected);
    }
    // The region hit agrees with the even-odd rule at pixel centres away
    // from the edges.
    CGMatrix scale;
    // Twenty pixels to the unit with the origin at pixel 100, so the star lies within pixels 40 to
    // 160 and the loops from 30 to 170 go round it with a margin.
    scale.m[0] = scale.m[5] = 20;
    scale.m[12] = scale.m[13] = 100;
    int agreed = 0;
    for (int py = 30; py < 170; py += 3)
        for (int px = 30; px < 170; px += 3) {
            // Undoes the matrix for the middle of the pixel: px = 100 gives 0.5 / 20 = 0.025. The
            // region is asked about the whole pixel, the reference about its centre.
            const double wx = (px + 0.5 - 100) / 20, wy = (py + 0.5 - 100) / 20;
            CGPoint centre(wx, wy, 0);
            // A tolerance of 0.1 is two pixels at this scale. So close to an edge, a region built
            // of whole pixels and the exact rule may rightly differ.
            if (s.PntInPolygon(centre, 0.1) == 1) continue;   // near an edge
            CGPoint device(px, py, 0);
            EXPECT_EQ(s.IsHit(device, scale), EvenOdd(star, wx, wy) ? 1 : 0) << px << " " << py;
            ++agreed;
        }
    // The loops visit 47 by 47 = 2209 pixels. This makes sure that leaving out those near an edge
    // did not leave the comparison with too few.
    EXPECT_GT(agreed, 1000);
}

TEST(GlyptraPrimitives, PolygonsNormalsBoxesAndStoredForm) {
    std::vector<CGPoint> two = {{0, 0, 0}, {1, 1, 1}};
    CGPolygon p2(2, two.data(), CGVector(), nullptr, nullptr);
    // Two corners span no plane, so the normal is the zero vector and not the result of a division
    // by zero length.
    EXPECT_TRUE(p2.GetNormal() == CGPoint(0, 0, 0));
    CGPolygon empty;
    EXPECT_TRUE(empty.GetBoundBox() == CGRect(0, 0, 0, 0, 0, 0));
    std::vector<CGPoint> pts = {{0, 0, 1}, {4, 0, 3}, {4, 2, 2}};
    CGLineStyle line(CGColor(), 4, 0);
    CGPolygon p(3, pts.data(), CGVector(0, 0, 1), &line, nullptr);
    const CGRect b = p.GetBoundBox();
    EXPECT_EQ(b.near_, 3);   // the higher z
    EXPECT_EQ(b.far_, 1);
    const auto bytes = Stored(p);
    // Three points of 28 bytes make 84, and with the other parts the record has 124 bytes. The
    // line style adds nothing to it, which is why the loaded polygon has none.
    EXPECT_EQ(bytes.size(), 4u + 4 + 3 * 28 + 32);
    CGPolygon back;
    LoadInto(back, bytes);
    EXPECT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetLineStyle(), nullptr);
    EXPECT_TRUE(back.GetPoint(1) == CGPoint(4, 0, 3));
}

TEST(GlyptraPrimitives, LinesWindowsAndHits) {
    CGLine l;
    EXPECT_EQ(l.GetSize(), 0);
    CGPoint p(5, 0.2, 0);
    CGMatrix id;
    // A line without points cannot be hit, and a null distance pointer is accepted.
    EXPECT_EQ(l.IsHit(p, id, 0.5, nullptr), 0);
    l.Create(CGPoint(0, 0, 0), CGPoint(10, 0, 0), nullptr);
    EXPECT_EQ(l.GetSize(), 2);
    double d = -1;
    EXPECT_EQ(l.IsHit(p, id, 0.5, &d), 1);
    EXPECT_DOUBLE_EQ(d, 0.2);
    CGPoint miss(5, 1, 0);
    EXPECT_EQ(l.IsHit(miss, id, 0.5, &d), 0);
    // A miss leaves the caller's distance alone: this is still the 0.2 of the hit before.
    EXPECT_DOUBLE_EQ(d, 0.2);

    CGPointTable table;
    for (int i = 0; i < 10; ++i) table.Add(CGPoint(i, 0, 0));
    // From here the line shows a window into a table the caller holds. Both indices are included,
    // so 3 to 6 gives four points and GetPoint(0) is the table's entry 3.
    l.SetPointTable(&table);
    l.SetIndexStart(3);
    l.SetIndexEnd(6);
    EXPECT_EQ(l.GetSize(), 4);
    EXPECT_TRUE(l.GetPoint(0) == CGPoint(3, 0, 0));
    // Start and end both 0 stand for the whole table, not for a window of one point.
    l.SetIndexStart(0);
    l.SetIndexEnd(0);
    EXPECT_EQ(l.GetSize(), 10);
    // Two segments within the tolerance: the smaller distance.
    CGPointTable zigzag;
    // At x = 5 the two segments pass at y = 0.15 and y = 0.2. The tested point at 0.2 is therefore
    // about 0.05 from the first and on the second, and both are within the tolerance.
    for (CGPoint q : {CGPoint(0, 0, 0), CGPoint(10, 0.3, 0), CGPoint(0, 0.1, 0)}) zigzag.Add(q);
    l.SetPointTable(&zigzag);
    CGPoint near(5, 0.2, 0);
    EXPECT_EQ(l.IsHit(near, id, 0.5, &d), 1);
    EXPECT_LT(d, 0.1);

    // Stored while showing a caller's table: the indices and an empty own
    // table; loaded, it is a window into nothing that reads nothing.
    l.SetPointTable(&table);
    l.SetIndexStart(3);
    l.SetIndexEnd(6);
    CGLine loaded;
    LoadInto(loaded, Stored(l));
    EXPECT_EQ(loaded.GetIndexStart(), 3);
    EXPECT_EQ(loaded.GetPointTable()->GetSize(), 2);   // its own two points, stored
    // Create was not called on this one, so its own table is empty; l above had two points of its
    // own from Create.
    CGLine fresh;
    fresh.SetPointTable(&table);
    fresh.SetIndexStart(3);
    fresh.SetIndexEnd(6);
    CGLine windowOnly;
    LoadInto(windowOnly, Stored(fresh));
    EXPECT_EQ(windowOnly.GetSize(), 0);
    // Even a tolerance of 100 gives no hit, so it is the lack of points that decides and not the
    // distance.
    EXPECT_EQ(windowOnly.IsHit(p, id, 100, &d), 0);
    EXPECT_TRUE(windowOnly.GetPoint(2) == CGPoint());
    // A window reaching beyond the table is cut to it.
    fresh.SetIndexEnd(50);
    // The window from 3 to 50 ends at the table's last entry, 9, which leaves seven points. An
    // index outside the window yields a default point.
    EXPECT_EQ(fresh.GetSize(), 7);
    EXPECT_TRUE(fresh.GetPoint(20) == CGPoint());

    // Version 0 records have no indices.
    std::vector<BYTE> v0;
    Put32(v0, 0);
    // A version of 0 and a point count of 0 make the whole record.
    Put32(v0, 0);
    CGLine old;
    old.SetIndexStart(4);
    LoadInto(old, v0);
    // The start index was 4 before loading, so the old record resets it and does not merely leave
    // it alone.
    EXPECT_EQ(old.GetIndexStart(), 0);
}

TEST(GlyptraPrimitives, TextsAndPictures) {
    CGText t("label", CGPoint(2, 3, 0), nullptr);
    const CGDomain d = t.GetDomain();
    // B0 and B2 are points and not directions: each is the text's position (2, 3, 0) moved by one
    // unit, along x and along z.
    EXPECT_TRUE(d.GetB0() == CGPoint(3, 3, 0));
    EXPECT_TRUE(d.GetB2() == CGPoint(2, 3, 1));
    CGText back;
    LoadInto(back, Stored(t));
    EXPECT_EQ(back.GetString(), "label");

    int handle = 0;
    CGPicture pic(static_cast<PictureType>(2), &handle, CGDomain());
    pic.SetTransparent(1);
    pic.SetTransparentColor(RGB(1, 2, 3));
    const auto bytes = Stored(pic);
    // The total is 130 bytes. The last six are the transparency flag and the transparent colour,
    // which the version-0 record below does without.
    EXPECT_EQ(bytes.size(), 4u + 116 + 4 + 2 + 4);
    CGPicture loaded;
    LoadInto(loaded, bytes);
    EXPECT_EQ(loaded.GetTransparent(), 1);
    EXPECT_EQ(loaded.GetTransparentColor(), RGB(1, 2, 3));
    // The handle is not part of the stored form, so a loaded picture starts without one.
    EXPECT_EQ(loaded.GetPictureHandle(), nullptr);
    std::vector<BYTE> v0(bytes.begin(), bytes.begin() + 4 + 116 + 4);
    // Clears the lowest byte of the version, which is enough to turn a small version number into
    // 0.
    v0[0] = 0;
    CGPicture old;
    // Set beforehand so that the 0 found after loading proves a reset of the field.
    old.SetTransparent(1);
    LoadInto(old, v0);
    EXPECT_EQ(old.GetTransparent(), 0);
    EXPECT_EQ(old.GetTransparentColor(), 0u);
    EXPECT_EQ(static_cast<int>(old.GetPictureType()), 2);
}

TEST(GlyptraPrimitives, IndexedPolygons) {
    CGPointList table;
    for (CGPoint p : {CGPoint(0, 0, 0), CGPoint(1, 0, 0), CGPoint(1, 1, 0), CGPoint(0, 1, 0)}) table.Add(p);
    CGPolygonX x(&table, nullptr, nullptr, nullptr, nullptr);
    // The corners run counter-clockwise seen from +z, so the normal points that way; the reversed
    // table below gives the opposite one.
    EXPECT_TRUE(x.GetNormal(-1) == CGPoint(0, 0, 1));
    // The same meaning of 0, 1 and 2 as for CGPolygon. The last two points lie 0.05 outside the
    // edge x = 1, which is within 0.1 but not within 0.01.
    struct Case {
        double px, py, tol;
        int result;
    } cases[] = {{0.5, 0.5, 0, 2}, {2, 0.5, 0, 0}, {1, 0.5, 0, 1}, {0.5, 0, 0, 1}, {0.5, 1, 0, 1},
                 {0, 0, 0, 1},     {1.05, 0.5, 0.1, 1}, {1.05, 0.5, 0.01, 0}};
    for (const Case& c : cases) {
        CGPoint p(c.px, c.py, 0);
        EXPECT_EQ(x.PntInPolygon(p, c.tol), c.result) << c.px << " " << c.py << " " << c.tol;
    }
    EXPECT_TRUE(x.GetBoundBox() == CGRect(0, 1, 1, 0, 0, 0));
    x.SetIndexStart(1);
    x.SetIndexEnd(3);
    // Both ends are included here as well: 1 to 3 is three corners, and 0 to 0 below is all four.
    EXPECT_EQ(x.GetSize(), 3);
    EXPECT_TRUE(x.GetNormal(-1) == CGPoint(0, 0, 1));   // not recomputed
    x.SetIndexStart(0);
    x.SetIndexEnd(0);
    EXPECT_EQ(x.GetSize(), 4);
    CGPointList reversed;
    for (int i = 3; i >= 0; --i) reversed.Add(table[i]);
    CGPolygonX r;
    r.SetPointTable(&reversed);
    EXPECT_TRUE(r.GetNormal(0) == CGPoint(0, 0, -1));
    // Without a surface style the colour is 0; with one, the colour comes from the style.
    EXPECT_EQ(r.GetColor(0).GetColorRef(), 0u);
    CGSurfStyle surf(CGColor(static_cast<COLORREF>(RGB(7, 8, 9))), 1);
    r.SetSurfStyle(&surf);
    EXPECT_EQ(r.GetColor(0).GetColorRef(), RGB(7, 8, 9));

    CGMatrix scale;
    scale.m[0] = scale.m[5] = 10;
    CRgn a, b;
    ASSERT_TRUE(x.CreateRegion(a, scale));
    // The region is made twice on purpose. If the first call had scaled the table's own points,
    // the second box would be ten times wider and table[2] would no longer be (1, 1, 0).
    ASSERT_TRUE(x.CreateRegion(b, scale));
    RECT ra, rb;
    a.GetRgnBox(&ra);
    b.GetRgnBox(&rb);
    EXPECT_EQ(ra.right, rb.right);
    EXPECT_TRUE(table[2] == CGPoint(1, 1, 0));
    // With ten pixels to the unit, (5, 5) is the middle of the square.
    CGPoint in(5, 5, 0);
    EXPECT_EQ(x.IsHit(in, scale), 1);

    // Without a point table each query gives a neutral answer: no size, not inside, no hit and an
    // empty box.
    CGPolygonX none;
    CGPoint p(0.5, 0.5, 0);
    EXPECT_EQ(none.GetSize(), 0);
    EXPECT_EQ(none.PntInPolygon(p, 0), 0);
    EXPECT_EQ(none.IsHit(p, scale), 0);
    EXPECT_TRUE(none.GetBoundBox() == CGRect(0, 0, 0, 0, 0, 0));
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        x.DoSerialize(ar);
        ar.Close();
    }
    EXPECT_EQ(f.GetLength(), 0u);   // writes nothing at all
}
