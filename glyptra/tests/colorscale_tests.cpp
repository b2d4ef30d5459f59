// Colour scales, their look-up-table files and stored form; distributors
// and the point interpolator.
#include "glyptra/ColorScale.h"
#include "glyptra/Distributor.h"

#include "mfc/archive.h"
#include "mfc/file.h"
#include "mfc/seam.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mfc;

namespace {

// The archive is closed and destroyed before the bytes are read, because a storing archive buffers
// its output and the memory file is complete only after the flush.
std::vector<BYTE> StoreScale(CColorScale& s) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        s.DoSerialize(ar);
        ar.Close();
    }
    return file.Bytes();
}

// An exception from DoSerialize passes straight through to the caller, which the damaged-archive
// checks below depend on.
void LoadScale(CColorScale& s, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    s.DoSerialize(ar);
}

// Builds the expected colour through SetHSL, the same conversion a scale's colours are compared
// with, so exact equality can be asked for.
CGColor Hsl(float h, float s, float l) {
    CGColor c;
    c.SetHSL(h, s, l);
    return c;
}

} // namespace

TEST(GlyptraColorScale, ANewScale) {
    CColorScale s;
    EXPECT_EQ(s.GetResolution(), 32);
    EXPECT_TRUE(s.GetColor(0) == Hsl(0.7f, 1, 0.5f));
    EXPECT_TRUE(s.GetColor(31) == Hsl(0, 1, 0.5f));
    // With 32 entries the last index is 31, and 0.5 × 31 = 15.5 is cut down to 15, not rounded to
    // 16.
    EXPECT_EQ(s.GetColorIndex(0.5), 15);
    // Values outside the default range are held at the nearest end of the table, and a value that
    // is not a number goes to index 0.
    EXPECT_EQ(s.GetColorIndex(-3), 0);
    EXPECT_EQ(s.GetColorIndex(7), 31);
    EXPECT_EQ(s.GetColorIndex(std::nan("")), 0);
    // The default linear mapping computes its index directly, so no index table is built.
    EXPECT_EQ(s.GetIndexSize(), 0);
    // The hue walks linearly from 0.7 down to 0.
    for (int i = 0; i < 32; ++i) EXPECT_NEAR(s.GetColor(i).GetH(), 0.7f - i * 0.7f / 31, 1e-6) << i;
    EXPECT_DOUBLE_EQ(s.GetValue(31), 1.0);
    EXPECT_TRUE(seam::Texts().empty());
}

// The last argument of each setter says whether the tables are rebuilt at once; with 0 the new
// setting waits for a later Update or for a setter called with 1.
TEST(GlyptraColorScale, SettersAndTheirUpdates) {
    CColorScale s;
    // A resolution of 1 is raised to 2, the smallest table that holds both end colours.
    s.SetResolution(1, 1);
    EXPECT_EQ(s.GetResolution(), 2);
    // Equal limits would give a range of zero width, so the maximum is moved up by 0.00001, from 3
    // to 3.00001.
    s.SetValueRange(3, 3, 1);
    EXPECT_DOUBLE_EQ(s.GetValueMax(), 3.00001);
    CColorScale t;
    // The selection keeps its relative place when the resolution changes: 16 of 32 becomes 32 of
    // 64, even without an update.
    t.SetSelection(16, 0);
    t.SetResolution(64, 0);
    EXPECT_EQ(t.GetIndexSel(), 32);
    // A resolution set without an update never reads past the table.
    EXPECT_TRUE(t.GetColor(50) == t.GetColor(31));
    // After the rebuild the table really has 64 entries, so the top of the range reaches index 63.
    t.Update();
    EXPECT_EQ(t.GetColorIndex(1.0), 63);

    CColorScale rgb;
    // Two settings are made without an update and the third rebuilds once. Scale type 0 blends
    // red, green and blue directly: entry 2 of 5 lies at 2/4, giving red 0.5 and green 0.25, and
    // entry 4 is the upper colour itself.
    rgb.SetColorRange(CGColor(0.0f, 0.0f, 0.0f, 0.0f), CGColor(1.0f, 0.5f, 0.25f, 0.0f), 0);
    rgb.SetScaleType(0, 0);
    rgb.SetResolution(5, 1);
    EXPECT_NEAR(rgb.GetColor(2).GetR(), 0.5f, 1e-7);
    EXPECT_NEAR(rgb.GetColor(2).GetG(), 0.25f, 1e-7);
    EXPECT_NEAR(rgb.GetColor(4).GetB(), 0.25f, 1e-7);
}

TEST(GlyptraColorScale, MappingTypes) {
    CColorScale q;
    // Mapping type 1 reports its message on each rebuild, so the setter gives the first and the
    // explicit Update the second. Every value then tested lands on index 0.
    q.SetMappingType(1, 1);
    EXPECT_EQ(seam::Texts(), std::vector<std::string>{"Quadratic Colour Distribution Not Implemented"});
    q.Update();
    EXPECT_EQ(seam::Texts().size(), 2u);
    EXPECT_EQ(q.GetColorIndex(0.9), 0);

    CColorScale log;
    log.SetValueRange(10, 1000, 0);
    log.SetMappingType(2, 1);
    // On a logarithmic scale 100 lies halfway between 10 and 1000: (2 - 1) / (3 - 1) × 31 = 15.5,
    // cut down to 15.
    EXPECT_EQ(log.GetColorIndex(100), 15);
    // Near zero SLog is a straight line, x / (e × ln 10), which meets log10 at x = e, where both
    // give 0.4343. Negative input mirrors positive, so -100 gives -2.
    EXPECT_NEAR(CColorScale::SLog(1), 1 / (2.718281828 * std::log(10.0)), 1e-12);
    EXPECT_NEAR(CColorScale::SLog(1), 0.1598, 1e-4);
    EXPECT_NEAR(CColorScale::SLog(-100), -2, 1e-12);
    // The samples fall on both sides of the joins at e and -e; 2.7 is still on the line and 3.0 is
    // on the logarithm. The tolerance grows with the size of x but never drops below 1e-9.
    for (double x : {-5000.0, -3.0, -1.0, 0.0, 0.5, 2.7, 3.0, 1e6})
        EXPECT_NEAR(CColorScale::ISLog(CColorScale::SLog(x)), x, 1e-9 * std::max(1.0, std::fabs(x))) << x;
    // The value of an index walks back through the inverse.
    EXPECT_NEAR(log.GetValue(0), 10, 1e-9);
    EXPECT_NEAR(log.GetValue(31), 1000, 1e-9);
    // This range starts in the linear part, where SLog(1) is 0.1598. The value 4 gives (0.6021 -
    // 0.1598) / (3 - 0.1598) × 31, about 4.8, and so index 4.
    log.SetValueRange(1, 1000, 1);
    EXPECT_EQ(log.GetColorIndex(1), 0);
    EXPECT_GT(log.GetColorIndex(4), 0);
}

TEST(GlyptraColorScale, ColourAndValueLookUpTables) {
    CColorScale s;
    s.SetCLTResolution(4);
    for (int i = 0; i < 4; ++i) s.SetCLT(i, CGColor(i * 0.25f, 0.0f, 0.0f, 0.0f));
    s.SetScaleType(2, 0);
    // Eight scale entries over four table colours give each colour two neighbours: entries 0 and 1
    // take colour 0, entries 6 and 7 take colour 3.
    s.SetResolution(8, 1);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(s.GetColor(i) == s.GetCLT(i / 2)) << i;

    CColorScale v;
    v.SetVLTResolution(5);
    for (int i = 0; i < 5; ++i) v.SetVLT(i, i * 0.25);
    v.SetMappingType(3, 1);
    EXPECT_EQ(v.GetIndexSize(), 320);
    EXPECT_EQ(v.GetColorIndex(0.0), 0);
    EXPECT_EQ(v.GetColorIndex(0.5), 15);   // VLT entry 2: 0.5 × 31
    EXPECT_EQ(v.GetColorIndex(5.0), 31);
    EXPECT_EQ(v.GetColorIndex(std::nan("")), 0);
    // Converting a double far outside the range of int is undefined in C++, so the limits have to
    // be applied before the conversion.
    EXPECT_EQ(v.GetColorIndex(-1e300), 0);

    CColorScale empty;
    empty.SetScaleType(2, 1);
    EXPECT_EQ(seam::Texts(), std::vector<std::string>{"ERROR: empty CLT"});
    // Clearing the messages lets the next check see just those of the next rebuild.
    seam::ClearMessages();
    // Mapping type 3 with an empty VLT: the index table stays empty and
    // every value gives index 0.
    empty.SetMappingType(3, 1);
    // Scale type 2 is still set, so this rebuild reports both empty tables, the colours first.
    EXPECT_EQ(seam::Texts(), (std::vector<std::string>{"ERROR: empty CLT", "ERROR: empty VLT"}));
    EXPECT_EQ(empty.GetIndexSize(), 0);
    EXPECT_EQ(empty.GetColorIndex(0.7), 0);
    EXPECT_EQ(empty.GetColorIndex(1e9), 0);
    // A VLT value that is not a number maps to 0.
    empty.SetVLTResolution(2);
    empty.SetVLT(0, std::nan(""));
    empty.SetVLT(1, 1e300);
    empty.Update();
    EXPECT_EQ(empty.GetColorIndex(0.0), 0);
    // The second entry holds 1e300, which is held at the last colour, 31.
    EXPECT_EQ(empty.GetColorIndex(0.99), 31);
}

TEST(GlyptraColorScale, CltAndVltFiles) {
    kst::test::TempDir dir;
    const std::string clt = dir.file("rainbow.clt");
    // Rows after LUT need four numbers, separated by blanks or commas; text after them is ignored.
    // The row with three numbers and the one starting with a quote are skipped, which leaves four
    // colours. The first number does not place the colour: the row labelled 6 becomes entry 3.
    kst::test::WriteText(clt, "NAME Rainbow\nNRENTRIES 3\nLUT\n0 65535 0 0\n1 0 65535 0\n2 0 0 65535 ! blue\n"
                              "5 100 200\n6,100,200,300 # four\n'7 1 2 3\n");
    CColorScale s;
    ASSERT_TRUE(s.ImportCLT(clt.c_str()));
    ASSERT_EQ(s.GetCLTResolution(), 4);
    // Components are divided by 65536, so the largest 16-bit value stays just below 1.
    EXPECT_NEAR(s.GetCLT(0).GetR(), 65535.0 / 65536, 1e-7);
    EXPECT_EQ(s.GetCLT(0).GetG(), 0.0f);
    EXPECT_NEAR(s.GetCLT(2).GetB(), 65535.0 / 65536, 1e-7);
    EXPECT_NEAR(s.GetCLT(3).GetB(), 300.0 / 65536, 1e-9);
    // The header's 3 wins over the four colours actually read.
    EXPECT_EQ(s.GetResolution(), 3);   // set without an update
    EXPECT_EQ(s.GetScaleType(), 1);

    // NRENTRIES that is no table size, or none: the number of colours read.
    for (const char* header : {"NRENTRIES -4\n", "NRENTRIES 0\n", "NRENTRIES 70000\n", ""}) {
        kst::test::WriteText(clt, std::string(header) + "LUT\n0 1 2 3\n1 4 5 6\n");
        CColorScale t;
        ASSERT_TRUE(t.ImportCLT(clt.c_str())) << header;
        EXPECT_EQ(t.GetResolution(), 2) << header;
    }
    // A failed import also drops the colours held before, so the count falls from 4 to 0.
    EXPECT_FALSE(s.ImportCLT(dir.file("missing.clt").c_str()));
    EXPECT_EQ(s.GetCLTResolution(), 0);

    const std::string vlt = dir.file("ramp.vlt");
    // Each line makes one entry from its first number. A line without a number repeats the
    // previous value, so x gives 0.5, and the opening line, having none before it, gives 0.
    kst::test::WriteText(vlt, "none\n0.25\n  0.5 0.9\nx\n1\n");
    CColorScale v;
    ASSERT_TRUE(v.ImportVLT(vlt.c_str()));
    ASSERT_EQ(v.GetVLTResolution(), 5);
    const double expected[] = {0, 0.25, 0.5, 0.5, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v.GetVLT(i), expected[i]) << i;
    EXPECT_FALSE(v.ImportVLT(dir.file("missing.vlt").c_str()));
}

TEST(GlyptraColorScale, HostileLookUpFiles) {
    kst::test::TempDir dir;
    const std::string path = dir.file("bad.txt");
    // Binary bytes with NULs, no line ends, one long line read in pieces.
    std::string binary;
    // 37 is odd, so multiplying by it and keeping the low byte runs through all 256 byte values,
    // zero and line feed included.
    for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 37) & 0xFF);
    std::string longLine = "LUT\n" + std::string(2'000'000, '7');
    std::string manyColours = "LUT\n";
    // 70,000 rows exceed the 65,536 entries a table may hold.
    for (int i = 0; i < 70'000; ++i) manyColours += "1 2 3 4\n";
    std::string manyValues;
    for (int i = 0; i < 70'000; ++i) manyValues += "0.5\n";
    // The explicit length 3 is needed because a string built from the bare literal would end at
    // its first zero byte.
    for (const std::string& text : {binary, longLine, manyColours, manyValues, std::string("\0\0\0", 3)}) {
        kst::test::WriteText(path, text);
        CColorScale s;
        // Either result of the import is accepted. What counts is the size limit and that a table
        // just read can be used for a rebuild and a lookup.
        if (s.ImportCLT(path.c_str())) {
            EXPECT_LE(s.GetCLTResolution(), 65536);
            s.SetScaleType(2, 1);
        }
        if (s.ImportVLT(path.c_str())) {
            EXPECT_LE(s.GetVLTResolution(), 65536);
            s.SetMappingType(3, 1);
            (void)s.GetColorIndex(0.3);
        }
    }
    kst::test::WriteText(path, longLine);
    CColorScale pieces;
    ASSERT_TRUE(pieces.ImportVLT(path.c_str()));
    // The LUT line is one entry. The 2,000,000 digits are read in pieces of 511 characters, 3914
    // after rounding up, and each piece counts as a line, so 3915 entries result.
    EXPECT_EQ(pieces.GetVLTResolution(), 1 + (2'000'000 + 510) / 511);
}

TEST(GlyptraColorScale, StoredFormGoldenBytesAndOlderSchema) {
    CColorScale s;
    s.SetValueRange(-2, 8, 0);
    s.SetResolution(16, 0);
    s.SetAnnotInterval(0.5, 0);
    s.SetCLTResolution(2);
    s.SetCLT(1, CGColor(0.5f, 0.25f, 1.0f, 0.0f));
    s.SetVLTResolution(3);
    s.SetVLT(2, 0.75);
    s.SetLUTName("Lut");
    // The setters above ran without an update, so the tables are brought in line before storing.
    s.Update();
    const auto bytes = StoreScale(s);
    // The terms follow the stored order and add up to 327: fixed fields, then a counted list of
    // 60-byte colours, a counted list of doubles, and the name as a 4-byte length with its
    // characters.
    ASSERT_EQ(bytes.size(), 4u + 60 + 60 + 8 + 8 + 4 + 8 + 4 + 4 + 4 + 4 + 4 + 2 * 60 + 4 + 3 * 8 + 4 + 3);
    CMemFile f(bytes);
    CArchive ar(&f, CArchive::load);
    int schema = 0;
    // Reading the fields one by one pins their order and widths; a round trip alone would still
    // pass if storing and loading changed together.
    ar >> schema;
    EXPECT_EQ(schema, 1);
    CGColor c;
    c.DoSerialize(ar);
    EXPECT_TRUE(c == s.GetColorMin());
    // The upper colour is read just to move past its 60 bytes.
    c.DoSerialize(ar);
    double lo, hi, annot;
    int res, sel, type, mapping, cltCount;
    float pos;
    ar >> lo >> hi >> res >> annot >> sel >> pos >> type >> mapping >> cltCount;
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 8);
    EXPECT_EQ(res, 16);
    EXPECT_EQ(annot, 0.5);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(mapping, 0);
    EXPECT_EQ(cltCount, 2);

    CColorScale back;
    LoadScale(back, bytes);
    EXPECT_TRUE(back == s);
    EXPECT_EQ(back.GetLUTName(), "Lut");
    EXPECT_EQ(back.GetVLT(2), 0.75);

    // Schema 0: the same without the name.
    std::vector<BYTE> old(bytes.begin(), bytes.end() - 7);
    // The lowest byte of the little-endian schema number comes first, so clearing it turns 1 into
    // 0. The 7 bytes cut off are the name's length and its three letters.
    old[0] = 0;
    CColorScale older;
    LoadScale(older, old);
    EXPECT_EQ(older.GetLUTName(), "");
    EXPECT_EQ(older.GetResolution(), 16);

    // Damaged archives leave the scale as it was.
    auto at = [&](std::size_t offset, std::int32_t v) {
        // Each call patches a fresh copy, so one damaged field is tried at a time.
        std::vector<BYTE> b = bytes;
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    // The resolution starts at byte 140 and the colour count at byte 168; both offsets must follow
    // changes to the stored layout.
    const std::size_t resAt = 4 + 60 + 60 + 16, cltAt = resAt + 4 + 8 + 4 + 4 + 4 + 4;
    for (const auto& bad : {at(resAt, 0), at(resAt, 65537), at(resAt, -3), at(cltAt, 0x7FFFFFFF), at(cltAt, -1)}) {
        CColorScale kept;
        EXPECT_THROW(LoadScale(kept, bad), CArchiveException*);
        // The scale must still equal a new one, so loading may not assign fields before the whole
        // input has been accepted.
        EXPECT_TRUE(kept == CColorScale());
    }
    // Cuts run from 0 to 322 bytes, each short of the full 327, so every one must throw. The
    // resolution then stays 32 instead of the stored 16.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        CColorScale kept;
        EXPECT_THROW(LoadScale(kept, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(cut))),
                     CArchiveException*);
        EXPECT_EQ(kept.GetResolution(), 32);
    }
}

// --- distributors -----------------------------------------------------------------------------------

TEST(GlyptraDistributor, ClosedForms) {
    auto values = [](CDistributor& d, int n, double from = 0, double to = 1) {
        CArray<double, double> out;
        d.GetDistribution(n, out, from, to);
        // An empty array may return a null pointer, and adding 0 to it is valid, so a request for
        // no values gives an empty vector.
        return std::vector<double>(out.GetData(), out.GetData() + out.GetSize());
    };
    CDistributorLin lin;
    EXPECT_EQ(values(lin, 5), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    CDistributorQuad quad;
    // With the density flag on, as it is by default, the curve is 1 - (1 - c)²: c = 0.5 gives
    // 0.75. With the flag off it is c², giving 0.25.
    EXPECT_EQ(values(quad, 3), (std::vector<double>{0, 0.75, 1}));
    quad.SetIncreaseDensity(0);
    EXPECT_EQ(values(quad, 3), (std::vector<double>{0, 0.25, 1}));
    CDistributorLog log;
    log.SetFactor(2);
    auto l = values(log, 3);
    // Factor 2 and three points give F = 4 and d = 2 in the middle, so the share is 4 × 1 / (2 ×
    // 3) = 2/3. Without the flag it is 1/3.
    EXPECT_DOUBLE_EQ(l[1], 2.0 / 3);
    log.SetIncreaseDensity(0);
    l = values(log, 3);
    EXPECT_DOUBLE_EQ(l[1], 1.0 / 3);
    // Against the closed forms for many points, both ends exact.
    log.SetFactor(1.2);
    for (int inc : {0, 1}) {
        log.SetIncreaseDensity(inc);
        quad.SetIncreaseDensity(inc);
        const int n = 11;
        // The range runs downwards from 3 to -5, so the span is -8 and the sign of the step is
        // covered too.
        const auto g = values(log, n, 3, -5), q = values(quad, n, 3, -5);
        const double F = std::pow(1.2, n - 1);
        for (int i = 0; i < n; ++i) {
            const double c = i / double(n - 1), d = std::pow(1.2, i);
            const double eg = inc ? 3 - 8 * F * (d - 1) / (d * (F - 1)) : 3 - 8 * (d - 1) / (F - 1);
            const double eq = inc ? 3 - 8 * (1 - (1 - c) * (1 - c)) : 3 - 8 * c * c;
            EXPECT_NEAR(g[static_cast<std::size_t>(i)], eg, 1e-12);
            EXPECT_NEAR(q[static_cast<std::size_t>(i)], eq, 1e-12);
        }
        EXPECT_DOUBLE_EQ(g.front(), 3);
        EXPECT_DOUBLE_EQ(g.back(), -5);
    }
    // Settled edges: one value gives [from], none nothing, factor 1 is even.
    EXPECT_EQ(values(lin, 1, 4, 9), std::vector<double>{4});
    EXPECT_TRUE(values(log, 0).empty());
    // Factor 1 makes F - 1 zero and the closed form 0/0, so it has to be handled apart as even
    // spacing.
    log.SetFactor(1);
    EXPECT_EQ(values(log, 5), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(lin.GetDescriptor(), "Linear");
    EXPECT_EQ(CDistributor().GetDescriptor(), "Unknown");
}

TEST(GlyptraDistributor, InterpolatorModes) {
    CGPointInterpolator ip;
    EXPECT_EQ(ip.GetDistribCount(), 3);
    EXPECT_EQ(ip.GetDistribIndex(), 0);
    // Names are matched with case, and an unknown name gives -1 like a refused null.
    EXPECT_EQ(ip.GetDistribIndex("Quadratic"), 1);
    EXPECT_EQ(ip.GetDistribIndex("quadratic"), -1);
    EXPECT_EQ(ip.GetDistributor("Logarithmic"), ip.GetDistributor(2));
    EXPECT_EQ(ip.GetDistributor(3), nullptr);
    EXPECT_EQ(ip.AddDistributor(nullptr), -1);

    CGPointArray in, out;
    in.Add(CGPoint(0, 0, 0));
    in.Add(CGPoint(5, 5, 0));
    out.Add(CGPoint(9, 9, 9));
    ip.Interpolate(in, out);   // two points: out untouched
    ASSERT_EQ(out.GetSize(), 1);
    in.Add(CGPoint(10, 0, 0));
    // The default mode spreads points evenly from the first to the last input point and ignores
    // the one between, so the middle becomes (5, 0, 0).
    ip.Interpolate(in, out);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_TRUE(out[1] == CGPoint(5, 0, 0));
    // Here the points are spread along the path itself. Both legs are equally long, so half the
    // length falls on the corner (5, 5, 0).
    ip.SetCurvatureMode(CGPointInterpolator::CurvatureLineSegments);
    ip.Interpolate(in, out);
    EXPECT_TRUE(out[0] == CGPoint(0, 0, 0));
    EXPECT_TRUE(out[1] == CGPoint(5, 5, 0));
    EXPECT_TRUE(out[2] == CGPoint(10, 0, 0));
    ip.SetCurvatureMode(CGPointInterpolator::CurvatureCopy);
    ip.Interpolate(in, out);
    EXPECT_TRUE(out[1] == CGPoint(5, 5, 0));
    // A segment of no length gives its start point.
    CGPointArray dup;
    // The first two segments have length zero, and dividing by such a length would give
    // coordinates that are not finite.
    for (CGPoint p : {CGPoint(0, 0, 0), CGPoint(0, 0, 0), CGPoint(0, 0, 0), CGPoint(4, 0, 0)}) dup.Add(p);
    ip.SetCurvatureMode(CGPointInterpolator::CurvatureLineSegments);
    ip.Interpolate(dup, out);
    ASSERT_EQ(out.GetSize(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(out[i].x));
    EXPECT_TRUE(out[3] == CGPoint(4, 0, 0));
    // Reset removes the distributors and the current choice, after which Interpolate adds nothing
    // to the emptied output.
    ip.Reset();
    EXPECT_EQ(ip.GetDistribCount(), 0);
    EXPECT_EQ(ip.GetDistribIndex(), -1);
    out.RemoveAll();
    ip.Interpolate(in, out);   // no current distributor
    EXPECT_EQ(out.GetSize(), 0);
}
