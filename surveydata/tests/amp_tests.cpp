// The amplitude file: its layout, its header extension byte for byte, the
// versions it reads, and failures of its own fields on reading and writing.
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "Golden.h"
#include "Layouts.h"
#include "testsupport.h"

#include <csignal>
#include <sys/resource.h>

using kst::fixture::ColumnMax;
using kst::fixture::ColumnMin;
using kst::fixture::Components;
using kst::fixture::Rows;
using kst::fixture::Values;
using kst::golden::Bytes;
using kst::golden::FirstDifference;
using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using G = xvt::Gravity;

namespace {

constexpr int kL = 39;   // 7 standard + 2 x (2 + 11) + 6 orientation
// Five taus give each component 11 channels in this layout; the tests below count on both numbers.
const std::vector<float> kTaus = {1e-5f, 2e-5f, 4e-5f, 8e-5f, 1.6e-4f};

// Column 4 holds 4 and -96: the minima come from the second row and the maxima from the first, so
// a range left at zero or taken from one row would show.
Rows AmpRows() {
    Rows rows(2, std::vector<float>(kL));
    for (int c = 0; c < kL; ++c) {
        rows[0][c] = static_cast<float>(c);
        rows[1][c] = static_cast<float>(c % 5) - 100.0f * static_cast<float>(c % 3);
    }
    return rows;
}

FloatMatrix First() {
    FloatMatrix m(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = static_cast<float>(1 + 3 * r + c);
    return m;
}

// Row 1 and columns 2 to 3: lower bounds other than 0 show whether the bounds themselves reach the
// file.
FloatMatrix Second() {
    FloatMatrix m(1, 1, 2, 3);
    m(1, 2) = 7;
    m(1, 3) = 8;
    return m;
}

void DefineGolden(xMAmp& a) {
    a.DefineLayout(Components({101, 109}), kst::fixture::Record(kTaus), First(), Second());
    a.SetApproximation(2);
}

// The AMP header of the golden file, field by field, with the given counts.
Bytes AmpHeader(std::int32_t lines, std::int32_t records, const std::vector<float>& mn, const std::vector<float>& mx) {
    Bytes b;
    b.i32(13).i32(2).i32(0).i32(0).i32(lines).i32(records).f32(0.0f);
    // The fixed block takes 4 + 48 + 2 + 966 = 1020 bytes, where 48 is two bounds and ten counts.
    b.i32(0).longs(100, {0, 11, 0, 0, 0, 0, 0, 0, 0, 11}).i16(0).zeros(966);
    b.floats(0, mn).floats(0, mx);
    b.longs(100, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1});
    // Seven standard items and two per-component items put 101 at 9; its 11 channels and two more
    // items put 109 at 22.
    for (int c : {0, 9, 0, 0, 0, 0, 0, 0, 0, 22})   // first channels
        b.i32(c);
    // The AMP extension starts here, at byte 1464: taus 28, matrices 40 and 24, approximation 4,
    // which ends the header at 1560.
    b.floats(0, kTaus);
    b.matrix(0, 0, {{1, 2, 3}, {4, 5, 6}});
    b.matrix(1, 2, {{7, 8}});
    b.i32(2);   // approximation
    return b;
}

Bytes GoldenAmp() {
    const Rows rows = AmpRows();
    Bytes b = AmpHeader(1, 2, ColumnMin(rows), ColumnMax(rows));
    // Checks the hand-built image itself, so a slip in it is not blamed on the writer.
    EXPECT_EQ(b.size(), 1560u);
    b.raw(kst::layout::Line(3, rows, kL));
    return b;
}

} // namespace

TEST(AmpLayout, FirstChannelsAndRecordLength) {
    xMAmp a;
    DefineGolden(a);
    EXPECT_EQ(a.GetFileType(), "AMP");
    EXPECT_EQ(a.GetNumberOfChannels(101), 11);
    EXPECT_EQ(a.GetNumberOfChannels(109), 11);
    EXPECT_EQ(a.GetFirstChannel(101), 9);
    EXPECT_EQ(a.GetFirstChannel(109), 22);
    EXPECT_EQ(a.xMFile::GetRecordLength(), kL);
    EXPECT_EQ(a.GetNumberOfExtraItems(), 0);
    EXPECT_EQ(a.GetNumberOfTaus(), 5);
    // First channel 22 plus the five taus: the background follows the first five channels of the
    // component.
    EXPECT_EQ(a.GetBackgroundColumn(109), 27);
    EXPECT_EQ(a.HeaderSize(), 1560);
    EXPECT_EQ(xMAmp::ApproximationName(1), "ThinSheet");
    EXPECT_EQ(xMAmp::ApproximationName(3), "");
}

TEST(AmpGolden, WriterProducesTheHandBuiltBytesAndReadsThemBack) {
    TempDir dir;
    const auto path = dir.file("golden.amp");
    xMAmp a;
    DefineGolden(a);
    kst::fixture::WriteFile(a, path, {{3, AmpRows()}});
    const auto expected = GoldenAmp();
    EXPECT_EQ(FirstDifference(ReadBytes(path), expected), -1);

    xMAmp r;
    // ReadHeader is not called here; opening and reading the first line must fill the header
    // fields checked below.
    ASSERT_TRUE(r.OpenPath(path.c_str()));
    xMLine line(&r);
    ASSERT_TRUE(r.ReadNextLine(line));
    EXPECT_EQ(Values(r.GetTaus()), kTaus);
    EXPECT_TRUE(r.GetFirstMatrix() == First());
    EXPECT_TRUE(r.GetSecondMatrix() == Second());
    EXPECT_EQ(r.GetApproximation(), 2);
    EXPECT_EQ(r.GetFirstChannel(109), 22);
    EXPECT_EQ(r.xMFile::GetRecordLength(), kL);
    EXPECT_EQ(line.GetLineNumber(), 3);
    EXPECT_EQ(Values(*line.RowAt(1)), AmpRows()[1]);
    EXPECT_EQ(Values(r.GetColumnMinima()), ColumnMin(AmpRows()));
    EXPECT_FALSE(r.ReadNextLine(line));
}

TEST(AmpVersions, OlderLayoutsAndTheApproximationField) {
    struct Case {
        std::int32_t version;
        std::int32_t length;        // per-component items: none in 9..11
        bool hasApproximation;      // from version 10
    } cases[] = {{8, 39, false}, {9, 35, false}, {10, 35, true}, {12, 39, true}};
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.file("old.amp");
        kst::layout::BinHeader h;
        h.version = c.version;
        h.setComponents = 2;
        h.channels = {0, 11, 0, 0, 0, 0, 0, 0, 0, 11};
        h.components = {0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
        // Without the two items per component a record is 39 - 2 x 2 = 35 columns wide, and the
        // components start at 7 and 7 + 11 = 18.
        h.firstColumns = c.length == 35 ? std::vector<std::int32_t>{0, 7, 0, 0, 0, 0, 0, 0, 0, 18}
                                        : std::vector<std::int32_t>{0, 9, 0, 0, 0, 0, 0, 0, 0, 22};
        h.min = h.max = std::vector<float>(c.length, 0.0f);
        Bytes b = kst::layout::Header(h);
        // The layout helper builds just the common header; the AMP part is appended here with the
        // smallest matrices, and the approximation where the version has it.
        b.floats(0, kTaus).matrix(0, 0, {{1}}).matrix(0, 0, {{2}});
        if (c.hasApproximation)
            b.i32(1);
        WriteBytes(path, b);
        xMAmp a;
        ASSERT_TRUE(a.OpenPath(path.c_str()));
        ASSERT_TRUE(a.ReadHeader()) << c.version;
        EXPECT_EQ(a.xMFile::GetRecordLength(), c.length) << c.version;
        EXPECT_EQ(a.GetFirstChannel(109), c.length == 35 ? 18 : 22);
        EXPECT_EQ(a.GetApproximation(), c.hasApproximation ? 1 : 0) << c.version;
        EXPECT_EQ(a.HasBackground(), c.version > 8);
        // The position must be right behind the header; reading a field too many or too few would
        // show here.
        EXPECT_EQ(a.TellG(), static_cast<long>(b.size()));
    }
}

TEST(AmpFailures, AShortExtensionIsAReadError) {
    TempDir dir;
    const auto path = dir.file("short.amp");
    const std::vector<float> zeros(kL, 0.0f);
    const Bytes whole = AmpHeader(0, 0, zeros, zeros);
    // The cuts fall in the approximation (1559 bytes), just before it (1556), in the last value of
    // the first matrix (1530) and in the first tau (1474).
    for (std::size_t cut : {whole.size() - 1, whole.size() - 4, whole.size() - 30, std::size_t(1464 + 10)}) {
        std::vector<unsigned char> b(whole.data().begin(), whole.data().begin() + static_cast<long>(cut));
        WriteBytes(path, b);
        xvt::seam::ClearPosted();
        xMAmp a;
        ASSERT_TRUE(a.OpenPath(path.c_str()));
        EXPECT_FALSE(a.ReadHeader()) << cut;
        EXPECT_EQ(xvt::seam::Texts(G::Error),
                  std::vector<std::string>{"xMAmp::Error reading header from file < short.amp >"})
            << cut;
    }
}

TEST(AmpFailures, AFailedHeaderWriteEndsTheProgramNamingTheFailingPart) {
    // A file-size limit lets the first parts of the header reach the file
    // and fails the rest, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. The old limit is kept to be put back after each case.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // The base header ends at byte 1048 and the AMP part begins at 1464, so 100, 1440 and 1500
    // each stop the write in a different class's part.
    struct Case {
        rlim_t limit;
        const char* message;
    } cases[] = {
        {100, "xMFile::Error writing header to file < full.amp >"},
        {1440, "xMData::Error writing header to file < full.amp >"},
        {1500, "xMAmp::Error writing header to file < full.amp >"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        xMAmp a;
        DefineGolden(a);
        a.SetPath(dir.file("full.amp").c_str());
        ASSERT_TRUE(a.OpenForOutput());
        rlimit lim = old;
        // Lowering the soft limit alone lets it be raised again without privileges.
        lim.rlim_cur = c.limit;
        setrlimit(RLIMIT_FSIZE, &lim);
        EXPECT_FATAL(a.WriteHeader(), c.message);
        setrlimit(RLIMIT_FSIZE, &old);
    }
}
