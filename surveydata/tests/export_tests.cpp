// The ASCII export without windows: column formats against a standard
// stream, the pattern writer on an amplitude file, the header blocks and
// item labels, pattern files (round trip, damage, replacement), the item
// callbacks, the numeric routines and the export's failures.
#include "surveydata/export/xColumnFormat.h"
#include "surveydata/export/xItem.h"
#include "surveydata/export/xPatternDesigner.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "testsupport.h"
#include "xvt/xvt_seam.h"

#include <filesystem>
#include <iomanip>
#include <sstream>

using kst::fixture::Components;
using kst::fixture::Record;
using kst::fixture::Rows;
using kst::test::ReadBytes;
using kst::test::ReadText;
using kst::test::TempDir;
using kst::test::WriteBytes;
using kst::test::WriteText;
using G = xvt::Gravity;

namespace {

// The missing value. It is stored in records like any other number, and the group averages have to
// leave it out.
constexpr float M = -32767.0f;

// The stream the format names, written by hand.
enum class Notation { Keep, General, Fixed, Scientific };
// Precision counts for the fixed and scientific notations only; a width of 0 means no padding.
struct StreamFormat {
    Notation notation;
    int precision;
    int width;
};
// General matches neither branch, so the stream keeps its own default of six significant digits.
// The width is set last and serves just the next value written.
void Manipulate(std::ostream& os, StreamFormat f) {
    if (f.notation == Notation::Fixed) os << std::fixed << std::setprecision(f.precision);
    if (f.notation == Notation::Scientific) os << std::scientific << std::setprecision(f.precision);
    os << std::right << std::setw(f.width);
}

TEST(ColumnFormat, FieldsMatchTheStreamUnderTheManipulatorsTheFormatNames) {
    struct Case {
        const char* format;
        float value;
        StreamFormat stream;
    };
    // Some results worth knowing: "4f1" writes 123456.7 in full, as a width pads but does not cut.
    // "8I" gives 12345.7, not a whole number, since the letter sets a width and no notation.
    // "12e0" rounds 98765.4 to 1e+05. "1e2f3" writes 3.142, which is wider than either 1 or 2, so
    // that case shows the notation and precision but not which width was taken.
    const Case cases[] = {
        {"14f6", 2.5f, {Notation::Fixed, 6, 14}},
        {"10F3", 123.98765f, {Notation::Fixed, 3, 10}},
        {"8E3", -0.000123456f, {Notation::Scientific, 3, 8}},
        {"12e0", 98765.4f, {Notation::Scientific, 0, 12}},
        {"x12f4y", 7.0f, {Notation::Fixed, 4, 12}},
        {"1e2f3", 3.14159f, {Notation::Fixed, 3, 1}},   // the last pattern found wins
        {"4f1", 123456.7f, {Notation::Fixed, 1, 4}},    // wider than its field
        {"14S", 1.0f / 3.0f, {Notation::General, 6, 14}},
        {"8I", 12345.678f, {Notation::General, 6, 8}},
        {"6l", -2.0f, {Notation::General, 6, 6}},
        {"abc", 0.1f, {Notation::General, 6, 0}},
        {"", 1e20f, {Notation::General, 6, 0}},
        {"14f6", M, {Notation::Fixed, 6, 14}},
    };
    for (const Case& c : cases) {
        std::string got;
        xFieldWriter w(got);
        w.Apply(xColumnFormat::Parse(c.format));
        w.Value(c.value);
        std::ostringstream want;
        Manipulate(want, c.stream);
        want << c.value;
        EXPECT_EQ(got, want.str()) << c.format;

        // The same format goes through the second route, which sets up a standard stream, so the
        // two parsers cannot drift apart unnoticed.
        std::ostringstream applied;
        xMFile::ParseFormatDefinition(c.format, applied);
        applied << c.value;
        EXPECT_EQ(applied.str(), want.str()) << c.format;
    }
}

TEST(ColumnFormat, NotationAndPrecisionStayWhileTheWidthServesOneField) {
    // The expected fields are "      1.00", "2.00", "    3.25" and "      abc". One writer is kept
    // for all of them because the test is about state carried from one field to the next.
    std::string got;
    xFieldWriter w(got);
    w.Apply(xColumnFormat::Parse("10f2"));
    w.Value(1.0f);
    w.Value(2.0f);              // no width any more
    w.Apply(xColumnFormat::Parse("8I"));
    w.Value(3.25f);             // still fixed with 2 decimals
    w.Apply(xColumnFormat::Parse("9S"));
    w.Text("abc");
    std::ostringstream want;
    want << std::fixed << std::setprecision(2) << std::setw(10) << 1.0f << 2.0f << std::setw(8) << 3.25f
         << std::setw(9) << "abc";
    EXPECT_EQ(got, want.str());
}

// --- the pattern writer on an amplitude file ----------------------------------

// One component with two taus: 5 channels at columns 9..13; 20 columns.
constexpr int kL = 20;

// Columns not set by an argument hold their number plus 0.5, so a value in the output tells its
// column: Z is 3.5, Altitude 4.5 and Distance 5.5.
std::vector<float> Row(float fid, float x, float y) {
    std::vector<float> r(kL);
    for (int c = 0; c < kL; ++c) r[c] = static_cast<float>(c) + 0.5f;
    r[0] = fid;
    r[1] = x;
    r[2] = y;
    return r;
}

// The folder must be declared before the path, because members are initialised in order of
// declaration and the path is made from the folder.
struct AmpFixture {
    TempDir dir;
    std::string path = dir.file("P.AMP");
    AmpFixture() {
        xMAmp a;
        a.DefineLayout(Components({101}), Record({1e-5f, 2.5e-4f}), FloatMatrix(1, 1), FloatMatrix(1, 1));
        a.SetApproximation(1);
        kst::fixture::WriteFile(a, path, {{3, {Row(1000.25f, 5.5f, 7.0f), Row(1001.5f, 6.0f, M)}},
                                          {17, {Row(2000.0f, M, M)}}});
    }
};

// Returns a new item that the caller has to hand to a collection, which later destroys it. Without
// a format the item keeps the one its constructor chose for the code.
xItem* Column(const char* label, std::int32_t code, const char* format = nullptr) {
    auto* i = new xItem(label, code);
    if (format) i->SetFormat(format);
    return i;
}
// The negated code is the index into the labels, so -4 gives "{" and -1 gives "EOL". Only codes
// from -4 to 0 fit the table.
xItem* Special(std::int32_t code, const char* format = nullptr) {
    const char* labels[] = {"", "EOL", "Text", "}", "{"};
    return Column(labels[-code], code, format);
}

// The text behind the header block.
std::string Body(AmpFixture& f, std::initializer_list<xItem*> items) {
    // Takes over the items passed in and destroys them once the output is made, so an item must
    // not be used in a second call.
    RWOrdered pattern;
    for (xItem* i : items) pattern.append(i);
    xMAmp a;
    EXPECT_TRUE(a.OpenPath(f.path.c_str()));
    std::ostringstream header, out;
    // The body is written from a file that was just opened, without a separate header read. The
    // header block is then made from the same object, to check it as the prefix of the output and
    // cut it off.
    EXPECT_TRUE(a.WriteAsciiBody(pattern, out));
    a.WriteAsciiHeader(header);
    pattern.clearAndDestroy();
    const std::string s = out.str();
    EXPECT_EQ(s.substr(0, header.str().size()), header.str());
    return s.substr(header.str().size());
}

// A new stream for each field keeps notation, precision and width from leaking into the next one.
template <class T> std::string Field(T v, StreamFormat f) {
    std::ostringstream os;
    Manipulate(os, f);
    os << v;
    return os.str();
}
// The counterpart of the format "10f1" in the patterns below.
const StreamFormat F61{Notation::Fixed, 1, 10};

TEST(AsciiPattern, ThePatternsOfTheExportWriteTheirLabelLineAndRecords) {
    AmpFixture f;
    const std::string l3 = "Line      3\n", l17 = "Line     17\n";
    struct Case {
        const char* what;
        std::string got, want;
    };
    // The counterpart of "14f6", the format that column items and the group end get when none is
    // given here.
    const StreamFormat F14{Notation::Fixed, 6, 14};
    // Each pattern is written while this table is built. In the group cases X = 5.5 and Y = 7
    // average to 6.25, X alone gives 6, and no value at all gives the missing value. Altitude 4.5
    // and Distance 5.5 average to 5. A text item repeats its label at its own length in each
    // record. Z = 3.5 under "5f0" rounds to 4. An empty pattern still writes the opening slash and
    // the line headings.
    const Case cases[] = {
        {"a fiducial, a text and a line end",
         Body(f, {Column("FID", 0, "10f1"), Column("abc", xItem::kText), Special(xItem::kEOL)}),
         "/" + Field("FID", F61) + "\tabc\t\n" + l3 + Field(1000.25f, F61) + "\tabc\t\n" + Field(1001.5f, F61) +
             "\tabc\t\n" + l17 + Field(2000.0f, F61) + "\tabc\t\n"},
        {"a group with one and with every value missing",
         Body(f, {Special(xItem::kGroupStart), Column("X", 1), Column("Y", 2), Special(xItem::kGroupEnd, "10f1"),
                  Special(xItem::kEOL)}),
         // labels "X-" + "Y": 3 - 10 + 1 < 0 blanks
         "/" + Field("X-Y", F61) + "\t\n" + l3 + Field(6.25f, F61) + "\t\n" + Field(6.0f, F61) + "\t\n" + l17 +
             Field(M, F61) + "\t\n"},
        {"a group label wider than its field",
         Body(f, {Special(xItem::kGroupStart), Column("Altitude", 4), Column("Distance", 5),
                  Special(xItem::kGroupEnd, "4f1"), Special(xItem::kEOL)}),
         // "Altitude-" + "Distance" is 17 wide: 17 - 4 + 1 blanks in front
         "/Altitude-Distance\t\n" + l3 + std::string(14, ' ') + " 5.0\t\n" + std::string(14, ' ') + " 5.0\t\n" +
             l17 + std::string(14, ' ') + " 5.0\t\n"},
        {"an empty pattern", Body(f, {}), "/" + l3 + l17},
        {"a string width for a label and an integer width for a value",
         Body(f, {Column("X", 1, "14S"), Column("Y", 2, "8I"), Special(xItem::kEOL)}),
         "/" + std::string(13, ' ') + "X\t" + std::string(7, ' ') + "Y\t\n" + l3 + Field(5.5f, {Notation::General, 6, 14}) +
             "\t" + Field(7.0f, {Notation::General, 6, 8}) + "\t\n" + Field(6.0f, {Notation::General, 6, 14}) + "\t" +
             Field(M, {Notation::General, 6, 8}) + "\t\n" + l17 + Field(M, {Notation::General, 6, 14}) + "\t" +
             Field(M, {Notation::General, 6, 8}) + "\t\n"},
        {"a group left open runs to the end and closes the line",
         Body(f, {Column("FID", 0), Special(xItem::kGroupStart), Column("X", 1), Column("Y", 2)}),
         "/" + Field("FID", F14) + "\t" + Field("X-Y", F14) + "\t\n" + l3 + Field(1000.25f, F14) + "\t" +
             Field(6.25f, F14) + "\t\n" + Field(1001.5f, F14) + "\t" + Field(6.0f, F14) + "\t\n" + l17 +
             Field(2000.0f, F14) + "\t" + Field(M, F14) + "\t\n"},
        {"a closing bracket before any group and items of unknown codes are ignored",
         Body(f, {Special(xItem::kGroupEnd, "10f1"), Column("odd", -9), Column("Z", 3, "5f0"), Special(xItem::kEOL)}),
         "/    Z\t\n" + l3 + "    4\t\n" + "    4\t\n" + l17 + "    4\t\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(AsciiPattern, AStaleColumnCodeWritesTheMissingValue) {
    AmpFixture f;
    // Records have 20 columns, so code 500 lies outside them. The item still writes its label and
    // one field per record, which keeps the other columns of the table in place. In "8f1" the
    // missing value fills its field exactly.
    EXPECT_EQ(Body(f, {Column("gone", 500, "8f1"), Special(xItem::kEOL)}),
              "/    gone\t\nLine      3\n-32767.0\t\n-32767.0\t\nLine     17\n-32767.0\t\n");
}

TEST(AmpAscii, HeaderBlockAndDesignerLabels) {
    AmpFixture f;
    xMAmp a;
    ASSERT_TRUE(a.OpenPath(f.path.c_str()));
    xMLine first(&a);
    // Needed before the block is written, because the ranges and the number of lines come from the
    // file's header.
    ASSERT_TRUE(a.ReadNextLine(first));   // reads the header
    std::ostringstream os;
    a.WriteAsciiHeader(os);
    const std::string rule = "/" + std::string(35, '_') + "\n";
    std::ostringstream taus;
    taus << std::setw(20) << 1e-5f << std::setw(20) << 2.5e-4f;
    // The ranges are taken from the object itself, so this string pins the order, labels and
    // spacing of the block rather than the numbers. The check on the largest fiducial ties one of
    // them to the fixture.
    std::ostringstream fields;
    fields << "/Version    \t: 13\n/Flight     \t: 0\n/No of Lines\t: 2\n/MinFid     \t: " << a.GetMinFiducial()
           << "\n/MaxFid     \t: " << a.GetMaxFiducial() << "\n/MinX       \t: " << a.GetMinX()
           << "\n/MaxX       \t: " << a.GetMaxX() << "\n/MinY       \t: " << a.GetMinY()
           << "\n/MaxY       \t: " << a.GetMaxY() << "\n/MinZ       \t: " << a.GetMinTopography()
           << "\n/MaxZ       \t: " << a.GetMaxZ() << "\n/MinAltitude\t: " << a.GetMinAltitude()
           << "\n/MaxAltitude\t: " << a.GetMaxAltitude() << "\n/Noise Level\t: 0\n";
    EXPECT_FLOAT_EQ(a.GetMaxFiducial(), 2000.0f);
    const std::string want = rule + fields.str() + rule + "ThinSheet\n Taus (sec)\n" + taus.str() + "\n\n" +
                             std::string(46, '=') + "\n";
    EXPECT_EQ(os.str(), want);

    RWOrdered items;
    // The text items are added second but expected first, so AddTextItems inserts at the front.
    // Without its two entries 12 items remain, the number the export test finds in the default
    // pattern.
    a.AddStandardItems(0, items);
    a.AddTextItems(items);
    std::vector<std::string> labels;
    std::vector<std::int32_t> codes;
    // Labels and codes are copied out because the items are destroyed before the comparison.
    for (RWCollectable* c : items) {
        labels.push_back(static_cast<xItem*>(c)->GetLabel().data());
        codes.push_back(static_cast<xItem*>(c)->GetCode());
    }
    items.clearAndDestroy();
    EXPECT_EQ(labels, (std::vector<std::string>{"Text", "EOL", "FID", "X", "Y", "Z", "Altitude", "Distance", "Error",
                                                "A_TxRx(t=  0)", "A_TxRx(t=  1)", "A_TxRx(t=  2)", "A_TxRx(t=  3)",
                                                "A_TxRx(t=  4)"}));
    // Codes are column numbers. They jump from 6 to 9, as columns 7 and 8 are not offered, and 9
    // to 13 are the five channels.
    EXPECT_EQ(codes, (std::vector<std::int32_t>{-2, -1, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13}));
}

TEST(AsciiLine, HeaderBlock) {
    AmpFixture f;
    xMAmp a;
    ASSERT_TRUE(a.OpenPath(f.path.c_str()));
    xMLine line(&a);
    ASSERT_TRUE(a.ReadNextLine(line));
    std::ostringstream os;
    line.DumpHeader(os);
    const std::string rule = "//" + std::string(35, '=') + "\n";
    // MinY is -32767 because the second record has no Y: the line's ranges take the missing value
    // as an ordinary number. The equal limits for Z and altitude come from the fixture's 3.5 and
    // 4.5.
    EXPECT_EQ(os.str(), rule + "//Line     : 3\n" + rule +
                            "//No of Records : 2\n//MinFid : 1000.25\n//MaxFid : 1001.5\n//MinX   : 5.5\n"
                            "//MaxX   : 6\n//MinY   : -32767\n//MaxY   : 7\n//MinZ   : 3.5\n//MaxZ   : 3.5\n"
                            "//MinAltitude   : 4.5\n//MaxAltitude   : 4.5\n" +
                            rule);
}

// --- items, callbacks, pattern files ------------------------------------------

TEST(ExportItems, FormatsOfNewItemsAndValuesOfTheCallbacks) {
    // The constructor picks the format from the code: text and line end get a string width, the
    // two brackets get none, and the rest, including an unknown negative code, get the numeric
    // default.
    EXPECT_EQ(std::string(xItem("FID", 0).GetFormat()), "14f6");
    EXPECT_EQ(std::string(xItem("odd", -7).GetFormat()), "14f6");
    EXPECT_EQ(std::string(xItem("Text", -2).GetFormat()), "14S");
    EXPECT_EQ(std::string(xEOLItem().GetFormat()), "14S");
    EXPECT_EQ(std::string(xItem("{", -4).GetFormat()), "");
    EXPECT_EQ(std::string(xItem("}", -3).GetFormat()), "");
    EXPECT_EQ(xItem().GetCallback(), xItemCallback::Default());

    // Twelve columns are just enough to include column 11, the fitted depth. The callback adds it
    // to the item's own value when it is above zero, so 100 + 12.5 = 112.5, while 0 and -3 leave
    // 100. A record without that column is read as it stands.
    std::vector<float> r(12, 0.0f);
    r[3] = 100.0f;
    r[11] = 12.5f;
    const FloatArray deep = Record(r);
    r[11] = 0.0f;
    const FloatArray flat = Record(r);
    r[11] = -3.0f;
    const FloatArray negative = Record(r);
    const FloatArray shortRecord = Record({1, 2, 3, 100});
    xItem z("Z", 3);
    z.SetCallback(xItemCallbackFD_corrected::Shared());
    EXPECT_FLOAT_EQ(z.GetValue(deep), 112.5f);
    EXPECT_FLOAT_EQ(z.GetValue(flat), 100.0f);
    EXPECT_FLOAT_EQ(z.GetValue(negative), 100.0f);
    EXPECT_FLOAT_EQ(z.GetValue(shortRecord), 100.0f);   // no fit depth column
    xItem line("Line#", 0);
    line.SetCallback(xItemCallbackFD_lineLabel::Shared());
    // The number is set after the callback was given to the item and still reaches it, because
    // both use the shared object. Whoever writes several lines has to set it again for each line.
    xItemCallbackFD_lineLabel::Shared()->SetLineNumber(1020);
    EXPECT_FLOAT_EQ(line.GetValue(deep), 1020.0f);
    // With this callback neither the code nor the record matters, so even a negative code returns
    // the line number.
    line.SetCode(-5);
    EXPECT_FLOAT_EQ(line.GetValue(shortRecord), 1020.0f);
    // A code outside the record reads nothing.
    for (std::int32_t code : {-1, 4, 1000000})
        EXPECT_EQ(xItem("x", code).GetValue(shortRecord), M) << code;

    // The class factory knows the items and the callbacks.
    EXPECT_EQ(std::string(getRWFactory()->className(1777)), "xItem");
    EXPECT_EQ(std::string(getRWFactory()->className(46650)), "xItemCallback");
    EXPECT_EQ(std::string(getRWFactory()->className(7749)), "xItemCallbackFD_corrected");
    EXPECT_EQ(std::string(getRWFactory()->className(7750)), "xItemCallbackFD_lineLabel");
}

using ItemRow = std::tuple<std::int32_t, std::string, std::string>;
// Copies code, label and format, the three properties a pattern file is expected to preserve. As
// copies they stay usable after the items are destroyed. Callbacks and views are not compared
// here.
std::vector<ItemRow> Rows(const RWOrdered& c) {
    std::vector<ItemRow> v;
    for (RWCollectable* p : c) {
        auto* i = static_cast<xItem*>(p);
        v.emplace_back(i->GetCode(), i->GetLabel().data(), i->GetFormat().data());
    }
    return v;
}

TEST(PatternFile, RoundTripAndTheReplacedFile) {
    TempDir dir;
    const std::string path = dir.file("P_AMP.AFF");
    RWOrdered pattern;
    for (xItem* i : {Column("FID", 0, "10F3"), Column("note", -2), Special(-1), Special(-4), Column("X", 1),
                     Special(-3), Special(-1)})
        pattern.append(i);
    // Set so that the load below can show that a callback is not stored: the items come back with
    // the default one.
    static_cast<xItem*>(pattern[0])->SetCallback(xItemCallbackFD_corrected::Shared());
    ASSERT_TRUE(SaveItemPattern(path.c_str(), &pattern));
    RWOrdered back;
    ASSERT_TRUE(LoadItemPattern(path.c_str(), &back));
    EXPECT_EQ(Rows(back), Rows(pattern));
    for (RWCollectable* p : back) {
        EXPECT_EQ(static_cast<xItem*>(p)->GetView(), nullptr);
        EXPECT_EQ(static_cast<xItem*>(p)->GetCallback(), xItemCallback::Default());
    }
    // Empties the collection before it is loaded again, and frees the items of the first load,
    // which belong to the caller.
    back.clearAndDestroy();

    // A shorter pattern replaces the longer one whole.
    RWOrdered shorter;
    // One item against the seven saved before. Remains of the longer file would show up in the
    // load that follows.
    shorter.append(Column("Y", 2));
    ASSERT_TRUE(SaveItemPattern(path.c_str(), &shorter));
    ASSERT_TRUE(LoadItemPattern(path.c_str(), &back));
    EXPECT_EQ(Rows(back), Rows(shorter));
    back.clearAndDestroy();

    // A write that cannot be made leaves the old file as it was.
    const auto before = ReadBytes(path);
    xvt::seam::ClearPosted();
    // Two ways to fail: a folder that does not exist and a null collection. The second one names
    // the existing file, so it is the call that could have emptied it.
    EXPECT_FALSE(SaveItemPattern(dir.file("missing/folder/P_AMP.AFF").c_str(), &pattern));
    EXPECT_FALSE(SaveItemPattern(path.c_str(), nullptr));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(PatternFilePath("/p", "DEMO", "AMP"), RWCString("/p/DEMO_AMP.AFF"));
    pattern.clearAndDestroy();
    shorter.clearAndDestroy();
}

TEST(PatternFile, MissingDamagedAndForeignFilesAreRefusedAndLeaveTheCollection) {
    TempDir dir;
    const std::string path = dir.file("p.AFF");
    RWOrdered pattern;
    pattern.append(Column("FID", 0));
    pattern.append(Column("Distance", 5, "8e2"));
    ASSERT_TRUE(SaveItemPattern(path.c_str(), &pattern));
    pattern.clearAndDestroy();
    const auto good = ReadBytes(path);

    // Holds one item throughout, so a load that clears or fills the collection before it has
    // accepted the whole file is noticed by the entry count.
    RWOrdered untouched;
    auto* marker = Column("kept", 1);
    untouched.append(marker);
    // Replaces the file with the given bytes, then expects the load to fail and the collection to
    // be unchanged.
    auto refused = [&](const std::vector<unsigned char>& bytes, const std::string& what) {
        WriteBytes(path, bytes);
        EXPECT_FALSE(LoadItemPattern(path.c_str(), &untouched)) << what;
        EXPECT_EQ(untouched.entries(), 1u) << what;
    };
    EXPECT_FALSE(LoadItemPattern(dir.file("none.AFF").c_str(), &untouched));
    EXPECT_FALSE(LoadItemPattern(path.c_str(), nullptr));
    // Tries each length from an empty file to one byte short of the full one, so no prefix of a
    // good pattern may pass as a shorter pattern.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        refused({good.begin(), good.begin() + static_cast<long>(cut)}, "cut at " + std::to_string(cut));
    auto foreign = good;
    foreign[0] = 0x02;   // not a collection
    refused(foreign, "foreign collection");
    auto nested = good;
    // The first six bytes are the collection's class number and its count, so the class number of
    // the first element follows at 6.
    nested[6] = 0x01;    // first element is a collection, not an item
    nested[7] = 0xC0;
    refused(nested, "nested collection");
    auto huge = good;
    // The count takes bytes 2 to 5, lowest first, so FF FF FF 7F reads as 2147483647. It has to be
    // refused before memory is set aside for it.
    huge[2] = huge[3] = huge[4] = 0xFF;
    huge[5] = 0x7F;      // two billion items
    refused(huge, "huge count");
    auto label = good;
    // The label length is a two-byte value, here 65535, far more than the few bytes that follow
    // it.
    label[12] = label[13] = 0xFF;   // a label longer than the file
    refused(label, "huge label");
    untouched.clearAndDestroy();
}

// --- numeric routines ----------------------------------------------------------

TEST(ExportNumerics, StraightLineFitAndThreePointSmoothing) {
    float a = 0, b = 0;
    // The points lie on y = 1 + 2x: the third argument receives the intercept and the fourth the
    // slope, and the result is the number of points used.
    EXPECT_EQ(FitStraightLine(Record({0, 1, 2, 3, 4}), Record({1, 3, 5, 7, 9}), a, b), 5);
    EXPECT_FLOAT_EQ(b, 2.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // Noisy points against the normal equations solved in double.
    const std::vector<double> x = {-2, 0.5, 1, 4, 7.5, 9}, y = {3, 1.2, 0.7, -2, -6.1, -7};
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) sx += x[i], sy += y[i], sxx += x[i] * x[i], sxy += x[i] * y[i];
    const double n = static_cast<double>(x.size());
    // The textbook solution for slope and intercept, worked out in double so that its own rounding
    // stays far below the tolerance of 1e-5.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    std::vector<float> xf(x.begin(), x.end()), yf(y.begin(), y.end());
    EXPECT_EQ(FitStraightLine(Record(xf), Record(yf), a, b), 6);
    EXPECT_NEAR(b, slope, 1e-5);
    EXPECT_NEAR(a, (sy - slope * sx) / n, 1e-5);
    // Every x equal: no slope, the mean of y.
    EXPECT_EQ(FitStraightLine(Record({2, 2, 2}), Record({1, 2, 6}), a, b), 3);
    EXPECT_EQ(b, 0.0f);
    EXPECT_FLOAT_EQ(a, 3.0f);

    FloatArray s;
    // Inner points are weighted 1, 2, 1, so the middle one is (0 + 2 * 4 + 8) / 4 = 4. The end
    // points average with their one neighbour, giving 2 and 6. Bounds of 0 and 0 stand for the
    // whole array.
    SmoothThreePoint(s, Record({0, 4, 8}), 0, 0);
    EXPECT_EQ(kst::fixture::Values(s), (std::vector<float>{2, 4, 6}));
    // Only the range 1 to 3 takes part: (2 + 10) / 2 = 6, (2 + 20 + 4) / 4 = 6.5 and (10 + 4) / 2
    // = 7. The neighbours 1 and 0 outside it are not used, and the result keeps the index range of
    // its source.
    SmoothThreePoint(s, Record({1, 2, 10, 4, 0}), 1, 3);
    EXPECT_EQ(s.GetFirst(), 1);
    EXPECT_EQ(kst::fixture::Values(s), (std::vector<float>{6, 6.5f, 7}));
    SmoothThreePoint(s, Record({5}), 0, 0);
    EXPECT_EQ(kst::fixture::Values(s), (std::vector<float>{5}));
    // The range runs past the end of the two values, and the result is an empty array rather than
    // a shortened one.
    SmoothThreePoint(s, Record({1, 2}), 1, 4);
    EXPECT_EQ(s.GetLength(), 0);
}

// --- the export ----------------------------------------------------------------

struct DesignerScript {
    // Replaces the pattern designer, which is global, for the life of this object. The destructor
    // puts the previous one back, also when a failed ASSERT leaves the test early, so a script
    // does not reach the next test.
    xPatternDesigner previous;
    explicit DesignerScript(xPatternDesigner d) : previous(SetPatternDesigner(std::move(d))) {}
    ~DesignerScript() { SetPatternDesigner(previous); }
};

TEST(AsciiExport, TheDesignedPatternIsWrittenAndKept) {
    AmpFixture f;
    const std::string out = f.dir.file("P.DOC");
    RWOrdered offered;
    // Plays the user: it gets the offered items and the current pattern, and what it leaves in
    // sink is exported. It must destroy the items it removes, and the ones it appends pass to the
    // sink.
    DesignerScript script([&](RWOrdered& source, RWOrdered& sink) {
        // The default pattern: the standard items; the source adds Text, EOL.
        EXPECT_EQ(sink.entries(), 12u);
        EXPECT_EQ(static_cast<xItem*>(source[0])->GetCode(), xItem::kText);
        sink.clearAndDestroy();
        sink.append(Column("FID", 0, "10f1"));
        sink.append(new xEOLItem);
        return xDesignerOutcome::kClosed;
    });
    xMAmp a;
    ASSERT_TRUE(a.OpenPath(f.path.c_str()));
    ASSERT_TRUE(a.DumpInASCII(0, out.c_str()));
    const std::string text = ReadText(out);
    // 1000.25 is exact in binary and lies halfway between two results, so with one decimal it is
    // rounded to the even digit, 1000.2.
    EXPECT_NE(text.find("/       FID\t\nLine      3\n    1000.2\t\n    1001.5\t\nLine     17\n    2000.0\t\n"),
              std::string::npos)
        << text;
    RWOrdered kept;
    // The pattern is kept beside the data file, under a name made from P and AMP, where the next
    // export can find it.
    ASSERT_TRUE(LoadItemPattern(f.dir.file("P_AMP.AFF").c_str(), &kept));
    EXPECT_EQ(Rows(kept), (std::vector<ItemRow>{{0, "FID", "10f1"}, {-1, "EOL", "14S"}}));
    kept.clearAndDestroy();
}

TEST(AsciiExport, AFailedDesignerOrWriteLeavesTheChosenFileAsItWas) {
    AmpFixture f;
    const std::string out = f.dir.file("P.DOC");
    // Known content in the target file, compared after each failure to show that the output does
    // not touch it before it is complete.
    WriteText(out, "precious");
    xMAmp a;
    ASSERT_TRUE(a.OpenPath(f.path.c_str()));
    struct Case {
        xDesignerOutcome outcome;
        const char* message;
    };
    for (const Case& c : {Case{xDesignerOutcome::kNotCreated, "Cannot create an ASCII pattern dialog."},
                          Case{xDesignerOutcome::kNotInitialised, "Cannot initialize an ASCII pattern dialog."}}) {
        DesignerScript script([&](RWOrdered&, RWOrdered&) { return c.outcome; });
        xvt::seam::ClearPosted();
        EXPECT_FALSE(a.DumpInASCII(0, out.c_str()));
        EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{c.message});
        EXPECT_EQ(ReadText(out), "precious");
        // A designer that did not run must not leave a pattern file either, or the next export
        // would start from a pattern nobody chose.
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("P_AMP.AFF")));
    }
    {
        // No file chosen.
        DesignerScript script([](RWOrdered&, RWOrdered&) { return xDesignerOutcome::kClosed; });
        xvt::seam::ClearPosted();
        // The empty name makes the export ask for a file, and the queued empty answer stands for a
        // cancelled dialog.
        xvt::seam::QueueFile(std::nullopt);
        EXPECT_FALSE(a.DumpInASCII(0, ""));
        EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{"Cannot open ASCII file"});
    }
    {
        // A write that fails part way names the file and keeps the old one.
        DesignerScript script([](RWOrdered&, RWOrdered&) { return xDesignerOutcome::kClosed; });
        xvt::seam::ClearPosted();
        // The header block alone is longer than 300 bytes, so the write is cut off well before the
        // records.
        kst::test::FileSizeLimit limit(300);
        EXPECT_FALSE(a.DumpInASCII(0, out.c_str()));
        const auto errors = xvt::seam::Texts(G::Error);
        // Stops the test here if nothing was posted, because back() on an empty list is undefined.
        // Only the last message is checked, so others may come before it.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("P.DOC"), std::string::npos) << errors.back();
        EXPECT_EQ(ReadText(out), "precious");
    }
}

// --- the conductivity file's designer export ----------------------------------

// One component, no layers, levels 0 and -10: 15 standard columns, then
// blocks 0, 1 and 2 of two levels each.
struct CondFixture {
    TempDir dir;
    std::string path = dir.file("C.CND");
    // The fiducial is the same 7 in every record, so a line number in the output cannot have come
    // from column 0. Columns 15 and 16 are the two discrete levels; the length 21 is 15 + 3 * 2.
    static std::vector<float> Row(float z, float fitDepth, float dc0, float dc1) {
        std::vector<float> r(21, 0.0f);
        r[0] = 7.0f;
        r[3] = z;
        r[11] = fitDepth;
        r[15] = dc0;
        r[16] = dc1;
        return r;
    }
    CondFixture() {
        xMCond c;
        c.SetLayout(Record({0.0f, -10.0f}), Components({109}));
        c.ResetRanges();
        // The three records cover a depth above zero, one below and one of zero, combined with
        // both levels present, one missing and both missing.
        kst::fixture::WriteFile(c, path, {{1010, {Row(100, 12.5f, 2, 4), Row(101, -3, M, 8)}}, {1020, {Row(102, 0, M, M)}}});
    }
};

TEST(CondAscii, HeaderBlockItemsAndTheDesignerDump) {
    CondFixture f;
    xMCond c;
    ASSERT_TRUE(c.OpenPath(f.path.c_str()));
    ASSERT_TRUE(c.ReadHeader());
    std::ostringstream base, header;
    // The qualified call writes the base class's part alone, so the expectation spells out only
    // what the conductivity file adds. Each depth is set in a field of 20: 19 blanks and "0", then
    // 17 blanks and "-10".
    c.xMFile::WriteAsciiHeader(base);
    c.WriteAsciiHeader(header);
    EXPECT_EQ(header.str(), base.str() + "/2 Depths (m)\n/" + std::string(19, ' ') + "0" + std::string(17, ' ') +
                                "-10\n/\n/         Type   :       Full CDI/" + std::string(46, '=') + "\n");

    RWOrdered items;
    // Key 3 offers both the DC and the LC levels, where key 1 offers DC alone; the third block is
    // not offered with either. FID and "Line#" share code 0, so the code alone does not tell them
    // apart.
    c.AddStandardItems(3, items);
    c.AddTextItems(items);
    std::vector<ItemRow> rows = Rows(items);
    items.clearAndDestroy();
    EXPECT_EQ(rows, (std::vector<ItemRow>{
                        {-4, "{", ""}, {-3, "}", ""}, {-2, "Text", "14S"}, {-1, "EOL", "14S"}, {1, "X", "14f2"},
                        {2, "Y", "14f2"}, {3, "Z", "14f2"}, {0, "FID", "14f2"}, {0, "Line#", "14f2"},
                        {4, "Altitude", "14f2"}, {5, "Distance", "14f2"}, {10, "ASC", "14f6"}, {9, "TSC", "14f6"},
                        {11, "FitDepth", "14f4"}, {7, "RL", "14f6"}, {8, "IL", "14f6"}, {6, "Error", "14f6"},
                        {12, "Susceptibility", "14f6"}, {13, "Est.Penetration", "14f6"}, {15, "DC(   0m)", "14f6"},
                        {16, "DC( -10m)", "14f6"}, {17, "LC(   0m)", "14f6"}, {18, "LC( -10m)", "14f6"}}));

    // Only the discrete levels with key 1.
    c.AddStandardItems(1, items);
    EXPECT_EQ(static_cast<xItem*>(items.last())->GetLabel(), "DC( -10m)");
    items.clearAndDestroy();

    // The designer's pattern: the line number, Z and the average of the
    // discrete levels. Dropped items carry no callbacks of their own.
    std::size_t offered = 0;
    DesignerScript script([&](RWOrdered& source, RWOrdered& sink) {
        offered = source.entries();
        // 17 is 15 standard items plus two levels. In the second dump the sink comes from the
        // saved file with seven items, so the script leaves it alone and the stored pattern is
        // used.
        if (sink.entries() == 17u) {   // the standard items: no pattern file yet
            sink.clearAndDestroy();
            for (xItem* i : {Column("Line#", 0, "8f0"), Column("Z", 3, "8f1"), Special(xItem::kGroupStart),
                             Column("DC(   0m)", 15), Column("DC( -10m)", 16), Special(xItem::kGroupEnd, "20f2"),
                             Special(xItem::kEOL)})
                sink.append(i);
        }
        return xDesignerOutcome::kClosed;
    });
    const std::string out = f.dir.file("C.DOC");
    ASSERT_TRUE(c.DumpUserDefined(1, out.c_str(), true));
    EXPECT_EQ(offered, 21u);   // "{", "}", "Text", "EOL", 15 standard, 2 levels, no descriptor items
    auto body = [&] {
        const std::string text = ReadText(out);
        // When the heading is absent find returns npos, and the minimum turns that into an empty
        // text, so the comparison fails cleanly instead of substr throwing.
        return text.substr(std::min(text.find("Line   1010"), text.size()));
    };
    const std::string m = "           -32767.00\t\n";
    // Z raised by a fitted depth above 0 only; missing levels left out of
    // the average, a group with none missing.
    EXPECT_EQ(body(), "Line   1010\n    1010\t   112.5\t                3.00\t\n    1010\t   101.0\t                8.00\t\n"
                      "Line   1020\n    1020\t   102.0\t" + m);
    // Again without conductors in air, the pattern from its file.
    ASSERT_TRUE(c.DumpUserDefined(1, out.c_str(), false));
    // The last argument is now false, so the fitted depth is not added and Z stays at the stored
    // 100; the other columns do not change.
    EXPECT_EQ(body(), "Line   1010\n    1010\t   100.0\t                3.00\t\n    1010\t   101.0\t                8.00\t\n"
                      "Line   1020\n    1020\t   102.0\t" + m);

    // Drops earlier messages so that the refusal is the single one compared. This class exports
    // through DumpUserDefined and answers the general call with an error.
    xvt::seam::ClearPosted();
    EXPECT_FALSE(c.DumpInASCII(3, out.c_str()));
    EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{"DumpInASCII(long theDumpKey,const CStringRW& "
                                                                   "fileName) is not defined for xMCond class"});
}

} // namespace
