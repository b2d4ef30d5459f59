// The survey data file: its header and line records byte for byte, its
// layouts, the versions it reads, and line access by walk and by number.
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "Golden.h"
#include "Layouts.h"
#include "testsupport.h"

using kst::fixture::ColumnMax;
using kst::fixture::ColumnMin;
using kst::fixture::Components;
using kst::fixture::LineSpec;
using kst::fixture::Rows;
using kst::fixture::Values;
using kst::golden::Bytes;
using kst::golden::FirstDifference;
using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using G = xvt::Gravity;

namespace {

// One component (109, "TzRz") with three channels and no extra items:
// columns FID, East, North, Z, Altitude, Distance, three channels and six
// orientation angles, L = 15.
const Rows kLine10 = {
    {100, 5000, 7000, 12.5f, 31, 0, 1.5f, -2, 0.25f, 1, 2, 3, 4, 5, 6},
    {101, 5003, 7004, 13.0f, 29, 5, 2.5f, -3, 0.75f, 1, 2, 3, 4, 5, 6},
    {102, 5006, 7008, 11.0f, 35, 10, 0.5f, -1, 0.50f, 1, 2, 3, 4, 5, 7},
};
// Fiducials fall from 205 to 204 here, so code that took a line's first record for the minimum and
// its last for the maximum would fail the statistics checks below.
const Rows kLine20 = {
    {205, 4990, 7100, 20, 40, 0, 9, -9, 1, 0, 0, 0, 0, 0, 0},
    {204, 4980, 7100, 21, 41, 10, 8, -8, 2, 0, 0, 0, 0, 0, -1},
};

// Works column by column over the length of a, so b has to be at least as long. In the fiducial
// column the minima 100 and 204 fold to 100, and the maxima 102 and 205 fold to 205.
std::vector<float> Fold(const std::vector<float>& a, const std::vector<float>& b, bool takeMin) {
    std::vector<float> r(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        r[i] = takeMin ? std::min(a[i], b[i]) : std::max(a[i], b[i]);
    return r;
}

// The golden BIN image, field by field.
Bytes GoldenBin() {
    // File statistics are the extremes over both lines, not those of the last line written: in the
    // East column 5000 and 4980 give the minimum 4980, while 5006 and 4990 give the maximum 5006.
    const auto fileMin = Fold(ColumnMin(kLine10), ColumnMin(kLine20), true);
    const auto fileMax = Fold(ColumnMax(kLine10), ColumnMax(kLine20), false);
    Bytes b;
    b.i32(13)            // version
        .i32(1)          // set components
        .i32(0)          // default channel count
        .i32(0)          // flight
        .i32(2)          // lines
        .i32(5)          // records
        .f32(0.0f);      // noise level
    // The block adds up as 4 for the extra items, 8 for the bounds 100 and 109, 40 for ten counts,
    // 2 reserved and 966 of filler, 1020 in all.
    b.i32(0)                                         // extra items
        .longs(100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 3})  // channels per component
        .i16(0)                                      // reserved
        .zeros(966);                                 // filler: the block is 1020 bytes
    b.floats(0, fileMin).floats(0, fileMax);
    b.longs(100, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1});   // components
    // Unlike the component table before it, this table goes out without index bounds, so it takes
    // 40 bytes and not 48. An absent component has 0; component 109 starts at 6, right behind the
    // six standard columns.
    for (int id = 100; id <= 109; ++id)
        b.i32(id == 109 ? 6 : 0);                    // first column per component
    // The fixed part is 28 bytes of leading fields, the 1020-byte block, 16 bytes of bounds for
    // the two statistics arrays, 48 for the components and 40 for the first columns: 1152. Each
    // column then adds a 4-byte minimum and a 4-byte maximum.
    EXPECT_EQ(b.size(), 1152u + 8 * 15);
    for (const auto* line : {&kLine10, &kLine20}) {
        const auto number = line == &kLine10 ? 10 : 20;
        b.i32(0).i32(static_cast<std::int32_t>(line->size()) - 1).i32(0).i32(14);
        b.i32(number).zeros(1024);
        b.floats(0, ColumnMin(*line)).floats(0, ColumnMax(*line));
        for (const auto& r : *line)
            for (float x : r)
                b.f32(x);
    }
    return b;
}

// Six standard columns, three channels, no extra items and six orientation angles give the 15
// columns that the golden rows hold.
void DefineGoldenLayout(xMData& f) { f.DefineUniformLayout(3, Components({109}), 0); }

} // namespace

TEST(BinGolden, WriterProducesTheHandBuiltBytes) {
    TempDir dir;
    const auto path = dir.file("golden.bin");
    xMData f;
    DefineGoldenLayout(f);
    // The qualified call reaches the base class count, which includes the six orientation columns.
    // The GetRecordLength of xMData leaves them out and gives 9 for the same layout.
    EXPECT_EQ(f.xMFile::GetRecordLength(), 15);
    EXPECT_EQ(f.HeaderSize(), 1152 + 8 * 15);
    kst::fixture::WriteFile(f, path, {{10, kLine10}, {20, kLine20}});

    const auto expected = GoldenBin();
    const auto actual = ReadBytes(path);
    EXPECT_EQ(FirstDifference(actual, expected), -1) << "sizes " << actual.size() << " and " << expected.size();
}

TEST(BinGolden, ReadsBackValuesAndStatistics) {
    TempDir dir;
    const auto path = dir.file("golden.bin");
    WriteBytes(path, GoldenBin());

    xMData f;
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    xMLine line(&f);
    ASSERT_TRUE(f.ReadNextLine(line));
    EXPECT_EQ(f.GetVersion(), 13);
    EXPECT_EQ(f.GetNumberOfLines(), 2);
    EXPECT_EQ(f.GetNumberOfRecords(), 5);
    EXPECT_EQ(f.GetNumberOfOrientationItems(), 6);
    EXPECT_TRUE(f.HasComponent(109));
    EXPECT_FALSE(f.HasComponent(101));
    EXPECT_EQ(f.GetNumberOfChannels(109), 3);
    EXPECT_EQ(f.GetFirstChannel(109), 6);
    EXPECT_EQ(f.xMFile::GetRecordLength(), 15);
    EXPECT_EQ(f.GetRecordLength(), 9);
    EXPECT_EQ(f.GetNumberOfColumns(), 9);
    EXPECT_EQ(f.HeaderSize(), 1272);
    EXPECT_FLOAT_EQ(f.GetMinFiducial(), 100);
    EXPECT_FLOAT_EQ(f.GetMaxFiducial(), 205);
    EXPECT_FLOAT_EQ(f.GetMinX(), 4980);
    EXPECT_FLOAT_EQ(f.GetMaxY(), 7100);
    EXPECT_FLOAT_EQ(f.GetMinTopography(), 11);
    EXPECT_FLOAT_EQ(f.GetMaxZ(), 21);
    EXPECT_FLOAT_EQ(f.GetMinAltitude(), 29);
    EXPECT_FLOAT_EQ(f.GetMaxAltitude(), 41);
    EXPECT_FLOAT_EQ(f.GetComponentMax(109), 9);
    EXPECT_FLOAT_EQ(f.GetComponentMin(109), -9);

    EXPECT_EQ(line.GetLineNumber(), 10);
    EXPECT_EQ(line.GetNRecords(), 3);
    EXPECT_EQ(line.GetNCols(), 15);
    EXPECT_EQ(Values(line.GetMinArray()), ColumnMin(kLine10));
    EXPECT_EQ(Values(line.GetMaxArray()), ColumnMax(kLine10));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Values(*line.RowAt(r)), kLine10[r]);
    EXPECT_FLOAT_EQ(line.GetLastFid(), 102);
    EXPECT_FLOAT_EQ(line.GetComponentMax(109), 2.5f);
    EXPECT_FLOAT_EQ(line.GetComponentMin(109), -3);
    EXPECT_FLOAT_EQ(line.GetComponentMax(6, 2), 2.5f);
    EXPECT_FLOAT_EQ(line.GetComponentMin(7, 2), -3);

    ASSERT_TRUE(f.ReadNextLine(line));
    EXPECT_EQ(line.GetLineNumber(), 20);
    EXPECT_EQ(Values(*line.RowAt(1)), kLine20[1]);
    // Running out of lines returns false and posts no message. A damaged record also returns false
    // but posts an error, so the messages are what tells the two apart.
    EXPECT_FALSE(f.ReadNextLine(line));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(BinGolden, RewindAndFindLineReadFromTheStart) {
    TempDir dir;
    const auto path = dir.file("golden.bin");
    WriteBytes(path, GoldenBin());
    xMData f;
    f.SetPath(path.c_str());
    xMLine line(&f);

    // A closed file is opened for the walk.
    ASSERT_TRUE(f.FindLine(20, line));
    EXPECT_FLOAT_EQ(line.GetFirstFid(), 205);
    EXPECT_FALSE(f.ReadNextLine(line));   // line 20 is the last
    ASSERT_TRUE(f.FindLine(10, line));
    EXPECT_FLOAT_EQ(line.GetFirstX(), 5000);
    ASSERT_TRUE(f.ReadNextLine(line));    // the walk goes on from the line found
    EXPECT_EQ(line.GetLineNumber(), 20);
    EXPECT_FALSE(f.FindLine(99, line));

    // After Rewind the header is read again before the first line.
    f.Rewind();
    EXPECT_EQ(f.TellG(), 0);
    ASSERT_TRUE(f.ReadNextLine(line));
    EXPECT_EQ(line.GetLineNumber(), 10);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(BinGolden, CopyHeaderFromTakesCountsStatisticsAndComponents) {
    TempDir dir;
    const auto path = dir.file("golden.bin");
    // Plain auto holds its own copy of the bytes, which can be patched below after the temporary
    // Bytes object is gone.
    auto bytes = GoldenBin().data();
    Bytes flightAndNoise;
    // Flight is the fourth 4-byte field, behind version, set components and default channel count,
    // hence offset 12. Lines and records follow it, which puts the noise level at 24.
    flightAndNoise.i32(7);
    std::copy(flightAndNoise.data().begin(), flightAndNoise.data().end(), bytes.begin() + 12);
    Bytes noise;
    noise.f32(1.5f);
    std::copy(noise.data().begin(), noise.data().end(), bytes.begin() + 24);
    WriteBytes(path, bytes);
    xMData src;
    ASSERT_TRUE(src.OpenPath(path.c_str()));
    ASSERT_TRUE(src.ReadHeader());

    xMData dst;
    // The target starts from a different layout, two components of five channels and two extra
    // items, so that anything the copy fails to replace shows up in the checks below.
    dst.DefineUniformLayout(5, Components({101, 109}), 2);
    dst.CopyHeaderFrom(src);
    EXPECT_EQ(dst.GetFlight(), 7);
    EXPECT_FLOAT_EQ(dst.GetNoiseLevel(), 1.5f);
    EXPECT_EQ(dst.GetNumberOfLines(), 2);
    EXPECT_EQ(dst.GetNumberOfRecords(), 5);
    EXPECT_EQ(dst.GetNumberOfExtraItems(), 0);
    EXPECT_FALSE(dst.HasComponent(101));
    EXPECT_TRUE(dst.HasComponent(109));
    // Entries 0..4 (fiducial, X, Y, Z, altitude) are copied, the rest kept.
    EXPECT_FLOAT_EQ(dst.GetMinFiducial(), 100);
    EXPECT_FLOAT_EQ(dst.GetMaxAltitude(), 41);
    // The largest distance in the source is 10, so a 0 here proves that entry 5 was not copied.
    EXPECT_FLOAT_EQ(dst.GetColumnMaxima()(5), 0);
}

TEST(BinLayout, FirstColumnsRecordLengthsAndComponentMap) {
    // Each length is 6 standard columns plus channels, extra items and 6 orientation columns: 6 +
    // 20 + 10 + 2 + 6 = 44 in the first case. There component 101 starts at 6 and 103 at 6 + 20 =
    // 26.
    struct Case {
        std::vector<std::int32_t> ids;
        std::vector<std::int32_t> channels;   // per id, or one for a uniform layout
        std::int32_t extra;
        std::vector<std::int32_t> first;
        std::int32_t length;                  // with the orientation items
    } cases[] = {
        {{101, 103}, {20, 10}, 2, {6, 26}, 44},
        {{101, 102}, {15}, 0, {6, 21}, 42},
        {{109}, {3}, 0, {6}, 15},
    };
    for (const auto& c : cases) {
        xMData f;
        // A single count stands for every listed component: in the second case 101 and 102 get 15
        // channels each, so 102 starts at 21.
        if (c.channels.size() == 1) {
            f.DefineUniformLayout(c.channels[0], Components(c.ids), c.extra);
        } else {
            LongArray counts(100, 109);
            // Counts are indexed by component id, not by position in the case. Filling with 0
            // first leaves the ids that a case does not list without channels.
            counts.Fill(0);
            for (std::size_t k = 0; k < c.ids.size(); ++k)
                counts(c.ids[k]) = c.channels[k];
            xTRClasf comps;
            comps.Fill(0);
            for (auto id : c.ids)
                comps.Entry(id) = 1;
            f.DefineLayout(counts, comps, c.extra);
        }
        for (std::size_t k = 0; k < c.ids.size(); ++k)
            EXPECT_EQ(f.GetFirstChannel(c.ids[k]), c.first[k]);
        // Component 105 is in none of the cases. Channels start at column 6 or later, so 0 cannot
        // be mistaken for a real first column.
        EXPECT_EQ(f.GetFirstChannel(105), 0);
        EXPECT_EQ(f.xMFile::GetRecordLength(), c.length);
        EXPECT_EQ(f.GetRecordLength(), c.length - 6);
        EXPECT_EQ(f.GetNumberOfSetComponents(), static_cast<std::int32_t>(c.ids.size()));
        // The map is packed and counts from 0, skipping unset ids: components 101 and 103 give {6,
        // 26}, with no entry for 102.
        const LongArray map = f.GetSetComponentMap();
        ASSERT_EQ(map.GetFirst(), 0);
        ASSERT_EQ(map.GetLength(), static_cast<int>(c.first.size()));
        for (std::size_t k = 0; k < c.first.size(); ++k)
            EXPECT_EQ(map(static_cast<int>(k)), c.first[k]);
        // The statistics are sized to the record length.
        EXPECT_EQ(f.GetColumnMinima().GetLength(), c.length);
        EXPECT_EQ(f.GetMeanArray().GetLength(), c.length);
    }
    xMData none;
    none.DefineUniformLayout(3, Components({}), 0);
    EXPECT_EQ(none.GetSetComponentMap().GetLength(), 0);
}

TEST(BinLayout, ColumnNames) {
    const char* names[] = {"FID", "East", "North", "Z", "Altitude", "Distance", "Error", "RL",
                           "IL", "TSC", "ASC", "FitDepth", "M1", "M2", "Permittivity"};
    // Codes are not file columns beyond the first six: code 6 is "Error", while column 6 of the
    // golden layout holds the first channel. A code outside 0 to 14 gives an empty name.
    for (int code = 0; code < 15; ++code)
        EXPECT_EQ(xMFile::ColumnName(code), names[code]);
    EXPECT_EQ(xMFile::ColumnName(15), "");
    EXPECT_EQ(xMFile::ColumnName(-1), "");
}

TEST(BinVersions, Version5IsRefusedNamingTheFileAndVersion13) {
    TempDir dir;
    const auto path = dir.file("old.bin");
    kst::layout::BinHeader h;
    h.version = 5;
    h.min = h.max = std::vector<float>(6, 0.0f);
    WriteBytes(path, kst::layout::Header(h));
    xMData f;
    // Opening does not judge the version. The refusal comes when ReadNextLine reads the header,
    // and its message carries the bare file name without the directory.
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    xMLine line(&f);
    EXPECT_FALSE(f.ReadNextLine(line));
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"xMFile::Unsupported format of data in old.bin. Update your data files to version 13."});
}

TEST(BinVersions, Version6HasNoOrientationAndTheDefaultChannelCount) {
    TempDir dir;
    const auto path = dir.file("v6.bin");
    // Components 101 and 103 with the default count 4: 6 + 8 columns.
    kst::layout::BinHeader h;
    h.version = 6;
    h.setComponents = 2;
    h.defaultChannels = 4;
    h.lines = 1;
    h.records = 2;
    h.components = {0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    // Component 101 starts behind the six standard columns, and 103 four channels later, at 6 + 4
    // = 10. With no orientation items the record ends at 14.
    h.firstColumns = {0, 6, 0, 10, 0, 0, 0, 0, 0, 0};
    const Rows rows = {{1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 2, 2, 2, 2}, {2, 3, 4, 5, 6, 7, 3, 3, 3, 3, 4, 4, 4, 4}};
    h.min = ColumnMin(rows);
    h.max = ColumnMax(rows);
    Bytes b = kst::layout::Header(h);
    b.raw(kst::layout::Line(7, rows, 14));
    WriteBytes(path, b);

    xMData f;
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    xMLine line(&f);
    ASSERT_TRUE(f.ReadNextLine(line));
    EXPECT_EQ(f.GetVersion(), 6);
    EXPECT_EQ(f.GetNumberOfOrientationItems(), 0);
    EXPECT_EQ(f.GetNumberOfChannels(101), 4);
    EXPECT_EQ(f.GetNumberOfChannels(103), 4);
    // The default count reaches only the components that are set; 100 and 102 stay at 0 channels.
    EXPECT_EQ(f.GetNumberOfChannels(100), 0);
    EXPECT_EQ(f.GetNumberOfChannels(102), 0);
    EXPECT_EQ(f.xMFile::GetRecordLength(), 14);
    EXPECT_EQ(f.GetFirstChannel(103), 10);
    EXPECT_EQ(line.GetLineNumber(), 7);
    EXPECT_EQ(Values(*line.RowAt(1)), rows[1]);
}

TEST(BinVersions, Version14StoresMeansAndTheExtraField) {
    TempDir dir;
    const auto path = dir.file("v14.bin");
    kst::layout::BinHeader h;
    h.version = 14;
    h.channels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    h.components = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    h.firstColumns = {0, 0, 0, 0, 0, 0, 0, 0, 0, 6};
    h.lines = 1;
    h.records = 2;
    const Rows rows = {{1, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0}};
    h.min = ColumnMin(rows);
    h.max = ColumnMax(rows);
    // True means of the two records: 1 and 3 give 2 in the fiducial column, 4 and 8 give 6 in the
    // channel column.
    h.mean = {2, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    h.extraField = 42;
    Bytes b = kst::layout::Header(h);
    const Bytes record = kst::layout::Line(3, rows, 13, true);
    b.raw(record);
    WriteBytes(path, b);

    xMData f;
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    xMLine line(&f);
    ASSERT_TRUE(f.ReadNextLine(line));
    EXPECT_EQ(f.GetExtraField(), 42);
    EXPECT_EQ(Values(f.GetMeanArray()), h.mean);
    // 40 bytes of first columns, the mean with bounds and the extra field.
    EXPECT_EQ(f.HeaderSize(), f.xMFile::HeaderSize() + 40 + 8 + 4 * 13 + 4);
    // The line record carries its mean: 8 + 4n bytes more than version 13.
    EXPECT_EQ(line.GetHeaderSize(), 1044 + 3 * (8 + 4 * 13));
    EXPECT_EQ(Values(line.GetMeanArray()), h.mean);
    EXPECT_EQ(Values(*line.RowAt(1)), rows[1]);

    // Written back, the header keeps version 14 and its layout.
    f.Close();
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    ASSERT_TRUE(f.ReadHeader());
    // Reading has left the file position behind the header, so the write has to go back to byte 0.
    // Written at the current position, the header would run over the line record and the
    // comparison below would fail.
    f.WriteHeader();
    f.Close();
    EXPECT_EQ(FirstDifference(ReadBytes(path), b), -1);
}

TEST(BinVersions, TheHeaderBlockStaysAt1020BytesWhateverTheChannelTable) {
    TempDir dir;
    const auto path = dir.file("wide.bin");
    // A channel table for ids 98..109: twelve entries, the filler shrinks.
    kst::layout::BinHeader h;
    h.channelsFirstId = 98;
    h.channels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    h.components = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    h.firstColumns = {0, 0, 0, 0, 0, 0, 0, 0, 0, 6};
    h.min = h.max = std::vector<float>(14, 0.0f);
    const Bytes b = kst::layout::Header(h);
    // The twelve-entry table takes 8 less filler than the ten-entry one, 958 instead of 966, which
    // keeps the leading part at 28 + 1020 = 1048. Two statistics arrays of 14 columns, the
    // components and the first columns bring the header to 1264.
    ASSERT_EQ(b.size(), 1048u + 2 * (8 + 4 * 14) + 48 + 40);
    WriteBytes(path, b);
    xMData f;
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    ASSERT_TRUE(f.ReadHeader());
    EXPECT_EQ(f.GetNumberOfChannels(109), 2);
    EXPECT_EQ(f.GetNumberOfChannels(98), 0);
    EXPECT_EQ(f.GetChannelCounts().GetFirst(), 98);
    EXPECT_EQ(f.xMFile::GetRecordLength(), 14);
    EXPECT_EQ(f.TellG(), static_cast<long>(b.size()));
    // Written back byte for byte: the wider table and the shorter filler.
    f.WriteHeader();
    f.Close();
    EXPECT_EQ(FirstDifference(ReadBytes(path), b), -1);
}

TEST(BinFile, AnEmptyLineIsAccepted) {
    TempDir dir;
    const auto path = dir.file("empty.bin");
    xMData f;
    DefineGoldenLayout(f);
    kst::fixture::WriteFile(f, path, {{1, kLine10}, {2, {}}, {3, kLine20}});
    xMData g;
    ASSERT_TRUE(g.OpenPath(path.c_str()));
    xMLine line(&g);
    ASSERT_TRUE(g.FindLine(2, line));
    EXPECT_EQ(line.GetNRecords(), 0);
    EXPECT_EQ(line.RowAt(0), nullptr);
    // FindFid gives 0 although row 0 does not exist here, so its result cannot be used as a row
    // before the record count or the pointer from RowAt is checked.
    EXPECT_EQ(line.FindFid(100), 0);
    ASSERT_TRUE(g.ReadNextLine(line));
    EXPECT_EQ(line.GetLineNumber(), 3);
    EXPECT_EQ(Values(*line.RowAt(0)), kLine20[0]);
}
