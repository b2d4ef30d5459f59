// The conductivity files: CND and CRS headers byte for byte against
// hand-built images, their record layout, the versions they read, the
// range bookkeeping and refused headers.
#include "surveydata/xMCond.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "Golden.h"
#include "Layouts.h"
#include "testsupport.h"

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

namespace {

// Components 107 and 109, 3 layers, 4 levels: 15 + 3 x 3 + 3 x 4 columns.
constexpr int kWidth = 36;
const std::vector<float> kDepths = {0.0f, -10.0f, -20.0f, -30.0f};

// The rows follow different patterns, so swapped rows or columns would show; the last value of the
// second is 1 + 0.25 x 39 = 10.75.
std::vector<std::vector<float>> HistogramRows() {
    std::vector<std::vector<float>> rows(2, std::vector<float>(40));
    for (int c = 0; c < 40; ++c) {
        rows[0][c] = static_cast<float>(c % 7);
        rows[1][c] = 1.0f + 0.25f * static_cast<float>(c);
    }
    return rows;
}

// The same values with bounds from 1 in both directions: rows[1][39] becomes m(2, 40). The golden
// bytes state those bounds too.
FloatMatrix Histogram() {
    const auto rows = HistogramRows();
    FloatMatrix m(1, 2, 1, 40);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 40; ++c)
            m(r + 1, c + 1) = rows[r][c];
    return m;
}

// Row r holds c(r + 1) - 3.5r, so the extremes change rows: column 0 holds 0, -3.5 and -7, column
// 10 holds 10, 16.5 and 23.
Rows CondRows() {
    Rows rows(3, std::vector<float>(kWidth));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < kWidth; ++c)
            rows[r][c] = static_cast<float>(c * (r + 1)) - 3.5f * static_cast<float>(r);
    return rows;
}

// Depths, components and layers fix the record width, so the ranges are reset after them. Taking
// the base type lets the CRS test use it as well.
void Configure(xMCond& f) {
    f.SetLayout(kst::fixture::Record(kDepths), Components({107, 109}));
    f.SetNumberOfLayers(3);
    f.ResetRanges();
    f.SetHistogram(Histogram());
    f.SetBasisType(1);
    f.SetBackground(0);
}

// The header as the layout lists it; blocks, widths and version given.
Bytes CondHeader(std::int32_t version, std::int32_t blocks, std::int32_t lines, std::int32_t records,
                 const std::vector<float>& mn, const std::vector<float>& mx, const std::vector<float>& depths) {
    Bytes b;
    b.i32(version).i32(blocks).i32(0).i32(0).i32(lines).i32(records).f32(0.0f);
    // One count per block, each the number of levels; with three blocks the fixed part is 4 + 20 +
    // 2 + 994 = 1020 bytes.
    b.i32(0).longs(0, std::vector<std::int32_t>(static_cast<std::size_t>(blocks),
                                                 static_cast<std::int32_t>(depths.size())));
    b.i16(0).zeros(1020 - 4 - (8 + 4 * static_cast<std::size_t>(blocks)) - 2);
    b.floats(0, mn).floats(0, mx);
    // These flags cover 100 to 109, while the weights below start at 101; both mark 107 and 109.
    b.longs(100, {0, 0, 0, 0, 0, 0, 0, 1, 0, 1});
    b.floats(0, depths);
    b.floats(101, {0, 0, 0, 0, 0, 0, 1, 0, 1});
    return b;
}

Bytes GoldenCnd() {
    const Rows rows = CondRows();
    Bytes b = CondHeader(13, 3, 1, 3, ColumnMin(rows), ColumnMax(rows), kDepths);
    b.matrix(1, 1, HistogramRows());
    // Basis type, background and number of layers, in this order; the line record follows
    // directly.
    b.i32(1).i32(0).i32(3);
    b.raw(kst::layout::Line(1010, rows, kWidth));
    return b;
}

std::string WriteCnd(xMCond& f, const std::string& path) {
    Configure(f);
    kst::fixture::WriteFile(f, path, {{1010, CondRows()}});
    return path;
}

} // namespace

TEST(CondFile, NewFileLayoutAndGoldenBytes) {
    TempDir dir;
    xMCond f;
    const std::string path = WriteCnd(f, dir.file("G.CND"));
    EXPECT_EQ(f.GetNumberOfStandardItems(), 15);
    EXPECT_EQ(f.GetNumberOfBlocks(), 3);
    EXPECT_EQ(f.GetItemsPerComponent(), 9);
    EXPECT_EQ(f.GetRecordLength(), kWidth);
    // The blocks follow 15 standard and 3 x 3 layer columns at 24; block 2 lies two blocks of 4
    // further, at 32.
    EXPECT_EQ(f.GetBlockStart(0), 24);
    EXPECT_EQ(f.GetBlockStart(2), 32);
    EXPECT_EQ(f.GetBlockWidth(2), 4);

    const auto golden = GoldenCnd();
    const auto bytes = ReadBytes(path);
    EXPECT_EQ(FirstDifference(bytes, golden), -1);
    // CondHeader stops before the histogram: 16 bytes of bounds, 80 floats of 4 bytes and three
    // integers complete the header.
    EXPECT_EQ(static_cast<std::size_t>(f.HeaderSize()),
              CondHeader(13, 3, 1, 3, ColumnMin(CondRows()), ColumnMax(CondRows()), kDepths).size() +
                  16 + 4 * 80 + 12);

    xMCond back;
    back.SetPath(path.c_str());
    ASSERT_TRUE(back.OpenForInput());
    ASSERT_TRUE(back.ReadHeader());
    EXPECT_EQ(Values(back.GetDepths()), kDepths);
    EXPECT_EQ(back.GetNumberOfLayers(), 3);
    EXPECT_EQ(back.GetBasisType(), 1);
    EXPECT_FALSE(back.IsBackground());
    EXPECT_EQ(back.GetHistogram().GetNCols(), 40);
    EXPECT_FLOAT_EQ(back.GetHistogram()(2, 40), 1.0f + 0.25f * 39);
    EXPECT_EQ(back.GetComponentWeights()(107), 1.0f);
    EXPECT_EQ(back.GetRecordLength(), kWidth);
    xMLine line(&back);
    back.Rewind();
    ASSERT_TRUE(back.ReadNextLine(line));
    EXPECT_EQ(line.GetLineNumber(), 1010);
    EXPECT_EQ(line.GetNRecords(), 3);
    EXPECT_EQ(Values(*line.RowAt(2)), CondRows()[2]);
}

TEST(CondFile, CrossFileGoldenBytesAndSources) {
    TempDir dir;
    FloatArray classes(1, 10);
    for (int i = 1; i <= 10; ++i)
        classes(i) = static_cast<float>(i * i);
    xMCondCross f(classes);
    EXPECT_EQ(f.GetSourceName(), "");
    f.SetSourcesFrom(Components({107, 109}));
    EXPECT_EQ(f.GetNumberOfSources(), 2);
    // The name joins the two sources with a plus, 107 before 109; before they were set it was
    // empty.
    EXPECT_EQ(f.GetSourceName(), "TzRx+TzRz");
    EXPECT_TRUE(f.IsSource(109));
    EXPECT_FALSE(f.IsSource(108));
    const std::string path = WriteCnd(f, dir.file("G.CRS"));

    const Rows rows = CondRows();
    Bytes b = CondHeader(13, 3, 1, 3, ColumnMin(rows), ColumnMax(rows), kDepths);
    b.matrix(1, 1, HistogramRows());
    b.i32(1).i32(0).i32(3);
    // What a CRS header adds behind the CND fields: the classes and the source ids, both with
    // bounds from 1.
    b.floats(1, {1, 4, 9, 16, 25, 36, 49, 64, 81, 100});
    b.longs(1, {107, 109});
    // Compared before the line record is appended, while b holds just the header.
    EXPECT_EQ(static_cast<std::size_t>(f.HeaderSize()), b.size());
    b.raw(kst::layout::Line(1010, rows, kWidth));
    EXPECT_EQ(FirstDifference(ReadBytes(path), b), -1);

    // Made with a single class, so the 10 classes found later must come from the file.
    xMCondCross back(FloatArray(1, 1));
    back.SetPath(path.c_str());
    ASSERT_TRUE(back.OpenForInput());
    ASSERT_TRUE(back.ReadHeader());
    EXPECT_EQ(back.GetClasses().GetLength(), 10);
    EXPECT_EQ(back.GetSourceName(), "TzRx+TzRz");

    xMCondCross one(classes);
    one.SetSourcesFrom(Components({103}));
    EXPECT_EQ(one.GetNumberOfSources(), 1);
    EXPECT_EQ(one.GetSourceName(), "TxRz");
}

// Versions 9, 11 and 12: which fields each holds and how wide a record is.
TEST(CondFile, OlderVersionsReadByTheirRules) {
    struct Case {
        std::int32_t version, blocks;
        bool basis, layers;
        std::int32_t standard;
    };
    for (const Case c : {Case{9, 2, false, false, 14}, Case{11, 2, true, true, 14}, Case{12, 2, true, true, 15}}) {
        SCOPED_TRACE(c.version);
        const std::int32_t layers = c.layers ? 2 : 0;
        // Version 9 gives 14 + 0 + 8 = 22 columns, version 11 gives 14 + 6 + 8 = 28 and version 12
        // gives 15 + 6 + 8 = 29.
        const int width = c.standard + 3 * layers + c.blocks * 4;
        Rows rows(1, std::vector<float>(static_cast<std::size_t>(width), 2.0f));
        // The version-9 base header keeps the same block; only the fields
        // behind the histogram differ.
        Bytes b = CondHeader(c.version, c.blocks, 1, 1, ColumnMin(rows), ColumnMax(rows), kDepths);
        b.matrix(1, 1, HistogramRows());
        // The values differ from the 0 and false that the checks below expect where the version
        // has no such fields.
        if (c.basis)
            b.i32(2).i32(1);
        if (c.layers)
            b.i32(layers);
        b.raw(kst::layout::Line(7, rows, static_cast<std::size_t>(width)));
        TempDir dir;
        const std::string path = dir.file("V.CND");
        WriteBytes(path, b);
        xMCond f;
        f.SetPath(path.c_str());
        ASSERT_TRUE(f.OpenForInput());
        ASSERT_TRUE(f.ReadHeader());
        EXPECT_EQ(f.GetNumberOfStandardItems(), c.standard);
        EXPECT_EQ(f.GetNumberOfLayers(), layers);
        EXPECT_EQ(f.GetBasisType(), c.basis ? 2 : 0);
        EXPECT_EQ(f.IsBackground(), c.basis);
        EXPECT_EQ(f.GetRecordLength(), width);
        EXPECT_EQ(f.GetBlockStart(1), c.standard + 3 * layers + 4);
        xMLine line(&f);
        f.Rewind();
        ASSERT_TRUE(f.ReadNextLine(line));
        EXPECT_EQ(line.GetLineNumber(), 7);
    }
}

// A header whose counts the file cannot hold is refused and the object
// keeps what it had.
TEST(CondFile, DamagedHeadersRefusedKeepingThePreviousOne) {
    TempDir dir;
    xMCond good;
    const std::string path = WriteCnd(good, dir.file("G.CND"));
    const auto golden = ReadBytes(path);
    const std::size_t ext = CondHeader(13, 3, 1, 3, ColumnMin(CondRows()), ColumnMax(CondRows()), kDepths).size();
    // Works on a copy, so each patched image differs from the good one in one field.
    auto patch = [&](std::size_t at, std::int32_t v) {
        auto b = golden;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Behind the histogram's bounds and 80 floats, past basis type and background: the last
    // integer of the header.
    const std::size_t layersAt = ext + 16 + 4 * 80 + 8;
    // The depth offset steps back over the weights (8 + 36) and the depths (8 + 16), then 4
    // forward to the upper depth bound. The last image breaks off inside the histogram's bounds.
    const std::vector<std::vector<unsigned char>> damaged = {
        patch(layersAt, 1 << 28),                       // layers far beyond the file
        patch(layersAt, -1),                            // negative layers
        patch(ext - 8 - 36 - 8 - 16 + 4, 1 << 30),      // depth bound beyond the file
        std::vector<unsigned char>(golden.begin(), golden.begin() + static_cast<long>(ext + 10)),
    };
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string bad = dir.file("B" + std::to_string(i) + ".CND");
        WriteBytes(bad, damaged[i]);
        xMCond f;
        // The comma runs SetPath first and asserts on the opening. Loading the good file gives the
        // object a header that the refused one must leave alone.
        ASSERT_TRUE((f.SetPath(path.c_str()), f.OpenForInput()));
        ASSERT_TRUE(f.ReadHeader());
        f.Close();
        f.SetPath(bad.c_str());
        ASSERT_TRUE(f.OpenForInput());
        EXPECT_FALSE(f.ReadHeader());
        EXPECT_EQ(f.GetNumberOfLayers(), 3);
        EXPECT_EQ(f.GetRecordLength(), kWidth);
        EXPECT_EQ(f.GetNumDepths(), 4);
        EXPECT_EQ(f.GetNumberOfRecords(), 3);
    }
}

TEST(CondFile, RangesTakeTheFirstLineThenSkipTheDummy) {
    xMCond f;
    f.SetLayout(kst::fixture::Record({0, -10}), Components({109}));
    // Ranges copied from elsewhere are replaced by the first line's.
    f.ResetRanges();
    const int w = f.GetRecordLength();
    // Three blocks of two levels and no layers: 15 + 6 = 21.
    EXPECT_EQ(w, 15 + 3 * 2);
    // Builds a line with no file open: one record filled with lo, one with hi. The dummy value has
    // to be set before the ranges are updated.
    auto line = [&](float lo, float hi, const float* dummy) {
        auto l = std::make_unique<xMLine>(&f);
        if (dummy)
            l->SetDummyValue(*dummy);
        l->SetRecordWidth(w);
        l->SetState(1);
        l->UpdateRanges(kst::fixture::Record(std::vector<float>(static_cast<std::size_t>(w), lo)));
        l->UpdateRanges(kst::fixture::Record(std::vector<float>(static_cast<std::size_t>(w), hi)));
        return l;
    };
    auto first = line(5, 6, nullptr);
    f.UpdateRanges(*first);
    EXPECT_EQ(f.GetColumnMinima()(3), 5);
    EXPECT_EQ(f.GetColumnMaxima()(3), 6);
    const float dummy = -32767.0f;
    // Its low record consists of the dummy, so 9 alone counts: the maximum rises from 6 to 9 and
    // the minimum stays 5.
    auto second = line(-32767, 9, &dummy);
    f.UpdateRanges(*second);
    EXPECT_EQ(f.GetColumnMinima()(3), 5);
    EXPECT_EQ(f.GetColumnMaxima()(3), 9);
    // Without a dummy value both records count, so the minimum drops to 1.
    auto third = line(1, 2, nullptr);
    f.UpdateRanges(*third);
    EXPECT_EQ(f.GetColumnMinima()(3), 1);
    EXPECT_EQ(f.GetNumberOfLines(), 3);
}

TEST(CondFile, NoLayersLeaveNoComponentArea) {
    xMCond f;
    f.SetLayout(kst::fixture::Record(kDepths), Components({107, 109}));
    f.SetNumberOfLayers(0);
    // Zero layers take the layer columns away: the blocks start right behind the 15 standard
    // items, and 3 x 4 levels make the record 27 wide.
    EXPECT_EQ(f.GetBlockStart(0), 15);
    EXPECT_EQ(f.GetRecordLength(), 15 + 12);
}
