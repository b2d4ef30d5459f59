// The CDI parameter record in the project's parameter file: its bytes
// behind the common part, the versions it reads, refused counts and paths,
// and its section of the Parameters Display.
#include "cdi/xCondaPrs.h"

#include "shell/xLatestFile.h"
#include "shell/xParDisplayWin.h"
#include "powerpp/testkit.h"
#include "powerpp/shapes.h"
#include "surveydata/tests/Golden.h"
#include "testsupport.h"

#include "xvt/xvt_fsys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using kst::golden::Bytes;
using kst::golden::FirstDifference;
using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using G = xvt::Gravity;

namespace {

// Writes CDI parameter records as raw bytes and reads them back through xCondaParams, so that the
// stored layout and the class check each other. The fixture makes a parameter file with only its
// header; OwnPart builds the bytes of a record's own part for a version, and Plant lays them over
// a record that SaveParameters has just written. The parameter file, the descriptor and the latest
// file are global settings, so SetUp sets them before a container is made. The last two tests work
// without this fixture and cover the spacing functions and the drawn section.
constexpr std::size_t kRecord = 1329;   // the first record of a new file
// flags, end, then the common part of the defaults: 26 bytes of numbers,
// the empty input, "Proj.CND", "FID" and 14 more bytes.
constexpr std::size_t kCommon = 8 + 26 + 4 + (4 + 8) + (4 + 3) + 14;

// Each test starts from a file with a header and no record, which is what puts the first saved
// record at kRecord.
class CondaRecord : public ::testing::Test {
protected:
    void SetUp() override {
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(t.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("Proj.par");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("SYS.DSC");
        latest.SetSuffix("SFX");
        SetLatestFile(&latest);
        path = t.file("Proj.par");
        WriteBytes(path, {});
        xCondaParams header;   // an empty file gets its header
        EXPECT_FALSE(header.LoadParameters("Proj.par", &GetParDirectory()));
    }
    // The global pointer refers to a member of the fixture, so it is cleared before that member is
    // destroyed.
    void TearDown() override { SetLatestFile(nullptr); }

    // The record's own part as the layout lists it, for a version; the
    // defaults but for what the arguments change.
    static Bytes OwnPart(std::int32_t version, std::int32_t n = 250, const std::string& asciiPath = "",
                         std::int16_t mode = 1) {
        xCondaValues v;
        Bytes b;
        b.i32(v.maxAltitude).i32(v.maxDepth).i32(v.depthResolution).i16(v.useAllTaus).i32(v.firstTau);
        b.i32(v.lastTau).f32(v.cutOff).i16(mode).i16(0).i16(0).i16(1).i32(11).i32(1).i32(3).i32(n);
        // The array runs from 1 to 250, so n must stay in that range here; counts outside it are
        // patched into finished bytes instead.
        FloatArray c(1, 250);
        FillLogSpacedN(c, 1.0f, 1000.0f, n);
        for (int i = 1; i <= n; ++i)
            b.f32(c(i));
        for (int id = 101; id <= 109; ++id)
            b.f32(id == 107 || id == 109 ? 1.0f : 0.0f);
        b.i16(0).i16(1);
        // Fields are only ever appended, each from the version that brought it in. Versions 3, 5,
        // 6 and 7 add nothing, so version 7 has the same bytes as version 4.
        if (version >= 1) {
            for (int id = 100; id <= 109; ++id)
                b.i32(id == 104 ? 1 : 0);   // a cross-component marker
            b.i32(1);                       // log depths
        }
        if (version >= 2)
            b.i16(0);   // define automatically cleared
        if (version >= 4) {
            b.i16(1).i32(static_cast<std::int32_t>(asciiPath.size()));
            for (char ch : asciiPath)
                b.raw({static_cast<unsigned char>(ch)});
        }
        if (version >= 8)
            b.i32(1);
        if (version >= 9)
            b.i32(1);
        // Version 10 holds the layer boundaries in two bytes and later versions in four, so the
        // altitude flag of version 12 would be misread if the width were not chosen by version.
        if (version == 10)
            b.i16(1);
        else if (version >= 11)
            b.i32(3);
        if (version >= 12)
            b.i16(1);
        return b;
    }

    // A file whose 704 record holds the given own part at that version.
    void Plant(std::int32_t version, const Bytes& own) {
        // Saving a default record first gives the file a valid header and common part; only the
        // version and the own part are then replaced.
        xCondaParams p;
        ASSERT_TRUE(p.SaveParameters());
        auto b = ReadBytes(path);
        // The version sits above bit 16 beside the record number 704: version 12 gives 0xC0000.
        std::int32_t flags = 704 | 0x3000000 | (version << 16);
        std::memcpy(&b[kRecord + 8], &flags, 4);
        // The own part begins at 1329 + 71 = 1400. Everything behind it is zeroed, so that fields
        // of the saved record cannot pass for fields that an older version lacks.
        std::fill(b.begin() + static_cast<long>(kRecord + kCommon), b.end(), 0);
        std::copy(own.data().begin(), own.data().end(), b.begin() + static_cast<long>(kRecord + kCommon));
        WriteBytes(path, b);
    }

    TempDir t;
    xLatestFile latest;
    std::string path;
};

} // namespace

TEST_F(CondaRecord, DefaultsWrittenByteForByteAndReadBack) {
    xCondaParams p;
    xCondaRecord& r = *p.GetCondaRecord();
    // The eight characters of this name are counted in kCommon; a default name of another length
    // would shift the own part.
    EXPECT_EQ(RWCString(r.outputName), "Proj.CND");
    r.layerBoundaries = 3;
    r.asciiPath = "/data/out.xyz";
    ASSERT_TRUE(p.SaveParameters());
    const auto b = ReadBytes(path);
    ASSERT_GE(b.size(), kRecord + 5000);
    std::int32_t flags;
    std::memcpy(&flags, &b[kRecord + 8], 4);
    EXPECT_EQ(flags, 704 | 0x3000000 | 0xC0000);

    // The conductivities expected come from a fresh set of defaults, so the byte comparison does
    // not depend on rounding; their spacing is checked separately below.
    xCondaValues v;
    Bytes own;
    own.i32(500).i32(300).i32(10).i16(1).i32(1).i32(1).f32(1.0f).i16(1).i16(0).i16(0).i16(1).i32(11).i32(1);
    own.i32(3).i32(250);
    for (int i = 1; i <= 250; ++i)
        own.f32(v.conductivities(i));
    for (int id = 101; id <= 109; ++id)
        own.f32(id == 107 || id == 109 ? 1.0f : 0.0f);
    own.i16(0).i16(1);
    for (int id = 100; id <= 109; ++id)
        own.i32(0);
    own.i32(0).i16(1).i16(0).i32(13);
    for (char ch : std::string("/data/out.xyz"))
        own.raw({static_cast<unsigned char>(ch)});
    own.i32(0).i32(0).i32(3).i16(0);
    // 50 bytes up to the count, 1000 of conductivities, 36 of weights, 4 for two flags, 40 of
    // component markers, 12 from the log depths to the path length and 14 behind the path make
    // 1156; the path adds 13.
    EXPECT_EQ(own.size(), 1156u + 13u);
    const std::vector<unsigned char> stored(b.begin() + static_cast<long>(kRecord + kCommon),
                                            b.begin() + static_cast<long>(kRecord + kCommon + own.size()));
    EXPECT_EQ(FirstDifference(stored, own), -1);
    // 250 values over three decades have 249 steps, so neighbours differ by a factor of about
    // 1.028.
    EXPECT_NEAR(v.conductivities(2) / v.conductivities(1), std::pow(10.0, 3.0 / 249), 1e-5);

    xCondaParams back;
    ASSERT_TRUE(back.LoadParameters("Proj.par", &GetParDirectory()));
    const xCondaRecord& q = *back.GetCondaRecord();
    EXPECT_EQ(q.asciiPath, "/data/out.xyz");
    EXPECT_EQ(q.layerBoundaries, 0u);   // the curves are off after every load
    EXPECT_EQ(q.nConductivities, 250);
    EXPECT_EQ(q.conductivities(250), v.conductivities(250));
    EXPECT_EQ(q.weights(109), 1.0f);
}

// Versions 0 to 12: each reads the fields it has and keeps the defaults of
// the later ones.
TEST_F(CondaRecord, EveryVersionReadsItsFields) {
    // The planted values checked here differ from the defaults, so each expectation tells a field
    // that was read from one that was left alone. The layer boundaries are the exception: 1 or 3
    // is stored, and 0 comes back.
    for (std::int32_t version = 0; version <= 12; ++version) {
        SCOPED_TRACE(version);
        Plant(version, OwnPart(version, 250, "C:\\OUT\\A.XYZ"));
        xCondaParams p;
        ASSERT_TRUE(p.LoadParameters("Proj.par", &GetParDirectory()));
        const xCondaRecord& r = *p.GetCondaRecord();
        EXPECT_EQ(r.crossComponents(104), version >= 1 ? 1 : 0);
        EXPECT_EQ(r.logDepths, version >= 1 ? 1 : 0);
        EXPECT_EQ(r.defineAutomatically, version >= 2 ? 0 : 1);
        EXPECT_EQ(r.topography, version >= 4 ? 1 : 0);
        EXPECT_EQ(r.asciiPath, version >= 4 ? "C:\\OUT\\A.XYZ" : "");
        EXPECT_EQ(r.background, version >= 8 ? 1 : 0);
        EXPECT_EQ(r.conductorsInAir, version >= 9 ? 1 : 0);
        EXPECT_EQ(r.layerBoundaries, 0u);
        EXPECT_EQ(r.altitude, version >= 12 ? 1 : 0);
    }
}

// A count of conductivities or a path that the record cannot hold marks it
// damaged: reported, the defaults kept. A mode outside 0..3 reads as 1.
TEST_F(CondaRecord, DamagedRecordsKeepTheDefaults) {
    // 0 and 251 lie just outside the range. 1 << 30 values of four bytes are 2^32 bytes, a size
    // that wraps to 0 in 32 bits.
    for (std::int32_t n : {0, 251, -5, 1 << 30}) {
        SCOPED_TRACE(n);
        Bytes own = OwnPart(12, 1);
        std::vector<unsigned char> b = own.data();
        // The count follows 46 bytes of fixed fields: seven of four bytes up to the cut-off less
        // the two-byte tau flag between them, then the flags and three more numbers.
        std::memcpy(&b[46], &n, 4);
        Bytes patched;
        patched.raw(b);
        Plant(12, patched);
        xvt::seam::ClearPosted();
        xCondaParams p;
        p.LoadParameters("Proj.par", &GetParDirectory());
        EXPECT_EQ(p.GetCondaRecord()->nConductivities, 250);
        // The planted record says 1, so a 0 shows that nothing behind the refused count was taken.
        EXPECT_EQ(p.GetCondaRecord()->logDepths, 0);
        EXPECT_TRUE(xvt::seam::WasPosted(
            G::Error, "xCondaParams::ReadRecord() The CDI parameter record is damaged; defaults are used."));
    }
    Plant(12, OwnPart(12, 250, std::string(600, 'p')));
    xCondaParams p;
    p.LoadParameters("Proj.par", &GetParDirectory());
    EXPECT_EQ(p.GetCondaRecord()->asciiPath, "");
    // Topography is stored as 1 ahead of the path, so fields already passed when the path is
    // refused fall back to their defaults too.
    EXPECT_EQ(p.GetCondaRecord()->topography, 0);

    // A mode of 7 is not damage: the record still loads, and its single conductivity is kept.
    Plant(12, OwnPart(12, 1, "", 7));
    xCondaParams one;
    ASSERT_TRUE(one.LoadParameters("Proj.par", &GetParDirectory()));
    EXPECT_EQ(one.GetCondaRecord()->mode, 1);
    EXPECT_EQ(one.GetCondaRecord()->nConductivities, 1);
    EXPECT_EQ(one.GetCondaRecord()->conductivities(1), 1.0f);
}

TEST_F(CondaRecord, ParametersDisplaySection) {
    xCondaParams p;
    xCondaRecord& r = *p.GetCondaRecord();
    r.nConductivities = 1;
    r.useAllTaus = 0;
    r.firstTau = 2;
    r.lastTau = 9;
    const auto rows = p.GetParameterRows();
    // A title, a heading and 250 conductivities in rows of five make 2 + 50 = 52 rows; places past
    // the count show as "_".
    ASSERT_GE(rows.size(), 52u);
    EXPECT_EQ(rows[0].label, "CDI");
    EXPECT_EQ(rows[1].label, "Discrete Conductivities (mSm):");
    EXPECT_EQ(rows[2].value, "1.00e+00  _  _  _  _");
    EXPECT_EQ(rows[51].value, "_  _  _  _  _");
    auto find = [&](const char* label) -> RWCString {
        for (const auto& row : rows)
            if (row.label == label)
                return row.value;
        return "?";
    };
    EXPECT_EQ(find("Time CutOff:"), "1.00e+00");
    EXPECT_EQ(find("Max Depth(m):"), "300");
    EXPECT_EQ(find("Predict"), "TRUE");
    EXPECT_EQ(find("from:"), "2");
    EXPECT_EQ(find("to"), "9");
    EXPECT_EQ(find("TzRz:"), "1.00e+00");
    EXPECT_EQ(find("TxRx:"), "0.00e+00");
}

TEST(CondaValues, LogSpacing) {
    FloatArray a(1, 5);
    a.Fill(9);
    // With a count of 1 only the lower limit is used, and the entries past the count are cleared
    // from 9 to 0.
    FillLogSpacedN(a, 2, 8, 1);
    EXPECT_EQ(a(1), 2);
    EXPECT_EQ(a(2), 0);
    FillLogSpacedN(a, 1, 10000, 5);
    EXPECT_NEAR(a(3), 100, 1e-3);
    a(2) = 42;   // typed by hand
    // The ends still match the range, so the typed value survives; the next call changes the upper
    // end to 1000 and the array is filled anew, with 10^(3/4) second.
    EnsureLogSpaced(a, 1, 10000, 5);
    EXPECT_EQ(a(2), 42);
    EnsureLogSpaced(a, 1, 1000, 5);
    EXPECT_NEAR(a(2), std::pow(10.0, 0.75), 1e-4);
    // GetLast gives the last index, not a depth: 300 m in steps of 10 m ends at 30. A resolution
    // of 0 gives 300 levels, as steps of 1 m would.
    FloatArray d = MakeDepthLevels(300, 0, false);
    EXPECT_EQ(d.GetLast(), 300);
    EXPECT_EQ(MakeDepthLevels(300, 10, false).GetLast(), 30);
    EXPECT_EQ(MakeDepthLevels(25, 10, false)(2), 20);
    // The log levels do not follow the maximum depth passed in: they reach 2000 with a maximum of
    // 300.
    FloatArray log = MakeDepthLevels(300, 10, true);
    EXPECT_EQ(log.GetLength(), 17);
    EXPECT_EQ(log(16), 2000);
}

TEST(CondaDisplay, TheSectionIsDrawnInTheParametersDisplay) {
    pp::test::AppFixture fx;
    SetParFileName("DEMO.PAR");
    SetDescriptorFileName("DEMO.DSC");
    xCondaParams p;
    xParDisplayWin* d = GetParDisplayWin();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(xPrsCont::GetDisplay(), nullptr);
    xPrsCont::GetDisplay()->Show(p);
    pp::test::Pump();
    std::vector<std::string> texts;
    for (CView* v : d->GetView()->GetSubviews())
        if (auto* t = dynamic_cast<CText*>(v))
            texts.push_back(t->GetText().data());
    for (const char* want : {"CDI", "Discrete Conductivities (mSm):", "Time CutOff:", "TzRz:"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(want)), texts.end()) << want;
    // The last row of five conductivities ends at 1000 mS/m.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        // The size test keeps the subtraction from wrapping below zero and passes over a text that
        // is nothing but this value.
        return t.size() > 8 && t.compare(t.size() - 8, 8, "1.00e+03") == 0;
    }));
    EXPECT_TRUE(pp::test::GrabToPng(d, (kst::test::OutputDir() / "cdi_parameters_display.png").string()));
    d->Close();
}
