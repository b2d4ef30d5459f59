// Line records: searches by fiducial and value, statistics with a dummy
// value, record windows of a file, and the editable line's write-back.
#include "numeric/xBCVSpline.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "testsupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using kst::fixture::Components;
using kst::fixture::Record;
using kst::fixture::Rows;
using kst::fixture::Values;
using kst::test::TempDir;

namespace {

constexpr int kWidth = 13;   // component 109 with one channel

// A row whose fiducial is fid and whose other columns derive from i.
std::vector<float> Row(float fid, int i) {
    std::vector<float> r(kWidth, 0.0f);
    r[0] = fid;
    r[1] = 1000.0f + 3.0f * i;   // East
    r[2] = 2000.0f + 4.0f * i;   // North
    r[3] = 50.0f;
    r[4] = 30.0f + static_cast<float>(i % 7);
    r[6] = static_cast<float>(i) * 0.5f;
    return r;
}

Rows Fiducials(std::vector<float> fids) {
    Rows rows;
    for (std::size_t i = 0; i < fids.size(); ++i)
        rows.push_back(Row(fids[i], static_cast<int>(i)));
    return rows;
}

Rows Ascending(int n, float first = 100.0f) {
    std::vector<float> f;
    for (int i = 0; i < n; ++i)
        f.push_back(first + static_cast<float>(i));
    return Fiducials(f);
}

// A BIN file with the given lines, opened again for reading.
struct OpenFile {
    TempDir dir;
    std::unique_ptr<xMData> file = std::make_unique<xMData>();
    std::unique_ptr<xMLine> line;

    explicit OpenFile(const std::vector<kst::fixture::LineSpec>& lines, int pageSize = 0) {
        xMData w;
        w.DefineUniformLayout(1, Components({109}), 0);
        kst::fixture::WriteFile(w, dir.file("lines.bin"), lines, pageSize);
        file->OpenPath(dir.file("lines.bin").c_str());
        line = std::make_unique<xMLine>(file.get());
    }
    xMLine& Line(std::int32_t number) {
        EXPECT_TRUE(file->FindLine(number, *line));
        return *line;
    }
};

} // namespace

TEST(LineSearch, FindFidOnIncreasingAndDecreasingFiducials) {
    std::vector<float> down;
    for (int i = 0; i < 100; ++i)
        down.push_back(199.0f - static_cast<float>(i));
    OpenFile f({{1, Ascending(100)}, {2, Fiducials(down)}});
    struct Case {
        float fid;
        std::int32_t up;     // fiducials 100..199 on rows 0..99
        std::int32_t down;   // fiducials 199..100 on rows 0..99
    } cases[] = {
        {150.0f, 51, 50},   // an exact hit gives the next row in the walk's direction
        {150.5f, 51, 49},   // the row that closes the bracket holding the fiducial
        {199.0f, 99, 1},
        {100.0f, 1, 99},
        {200.0f, 0, 0},     // outside the fiducial range
        {99.5f, 0, 0},
    };
    xMLine& up = f.Line(1);
    for (const auto& c : cases)
        EXPECT_EQ(up.FindFid(c.fid), c.up) << c.fid;
    xMLine& dn = f.Line(2);
    for (const auto& c : cases)
        EXPECT_EQ(dn.FindFid(c.fid), c.down) << c.fid;
}

TEST(LineSearch, FindFidWalksIrregularFiducialsAcrossPages) {
    // Gaps make the interpolated guess miss; the walk crosses page borders
    // (page size 100) to close the bracket.
    std::vector<float> fids;
    for (int i = 0; i < 250; ++i)
        fids.push_back(i < 200 ? static_cast<float>(i) : 1000.0f + static_cast<float>(i));
    OpenFile f({{1, Fiducials(fids)}});
    xMLine& line = f.Line(1);
    EXPECT_EQ(line.FindFid(150.5f), 151);
    EXPECT_EQ(line.FindFid(500.0f), 200);    // inside the gap: closed by the first row after it
    EXPECT_EQ(line.FindFid(1230.0f), 230);   // walking down, the row holding it closes the bracket
    EXPECT_EQ(line.FindFidExact(120.0f), 120);
    EXPECT_EQ(line.FindFidExact(1240.0f), 240);
}

TEST(LineSearch, FindNearestAndFindFidExact) {
    OpenFile f({{1, Ascending(100)}});
    xMLine& line = f.Line(1);
    EXPECT_EQ(line.FindNearest(150.4f, 0), 50);
    EXPECT_EQ(line.FindNearest(150.5f, 0), 51);   // a tie goes to the later row
    EXPECT_EQ(line.FindNearest(150.6f, 0), 51);
    EXPECT_EQ(line.FindNearest(1000.0f, 0), 99);
    // East rises by 3 per row: 1000 + 3 x 33 = 1099.
    EXPECT_EQ(line.FindNearest(1098.0f, 1), 33);
    EXPECT_EQ(line.FindFidExact(150.0f), 50);
    EXPECT_EQ(line.FindFidExact(100.0f), 0);
    EXPECT_EQ(line.FindFidExact(199.0f), 99);
    EXPECT_EQ(line.FindFidExact(250.0f), 0);
}

TEST(LineSearch, EqualFiducialsGuessTheFirstRow) {
    OpenFile f({{1, Fiducials({5, 5, 5})}});
    xMLine& line = f.Line(1);
    EXPECT_EQ(line.FindFid(5.0f), 1);
    EXPECT_EQ(line.FindFidExact(5.0f), 0);
}

TEST(LineRows, WalksForwardsBackwardsAndJumpsAcrossPages) {
    OpenFile f({{1, Ascending(95)}}, 20);
    xMLine line(f.file.get());
    line.SetPageSize(20);
    ASSERT_TRUE(f.file->FindLine(1, line));
    for (int r = 0; r < 95; ++r)
        ASSERT_FLOAT_EQ((*line.RowAt(r))(0), 100.0f + static_cast<float>(r)) << r;
    for (int r = 94; r >= 0; --r)
        ASSERT_FLOAT_EQ((*line.RowAt(r))(0), 100.0f + static_cast<float>(r)) << r;
    for (int r : {50, 3, 93, 41, 42, 40, 94, 0})
        EXPECT_FLOAT_EQ((*line.RowAt(r))(4), 30.0f + static_cast<float>(r % 7)) << r;
    EXPECT_EQ(line.RowAt(-1), nullptr);
    EXPECT_EQ(line.RowAt(95), nullptr);
}

// A line by its position in the file: the lines before it passed over,
// its rows readable across pages; a position outside the file is none. A
// walk that passes lines by their headers reads each line's own rows.
TEST(LineSearch, ReadLineAtPositions) {
    OpenFile f({{7, Ascending(45, 100)}, {3, Ascending(30, 200)}, {9, Ascending(50, 300)}}, 20);
    xMLine line(f.file.get());
    line.SetPageSize(20);
    const struct {
        std::int32_t position, number, rows;
        float firstFid;
    } cases[] = {{2, 9, 50, 300}, {0, 7, 45, 100}, {1, 3, 30, 200}, {2, 9, 50, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_TRUE(f.file->ReadLineAt(c.position, line));
        EXPECT_EQ(line.GetLineNumber(), c.number);
        ASSERT_EQ(line.GetNRecords(), c.rows);
        EXPECT_FLOAT_EQ((*line.RowAt(0))(0), c.firstFid);
        EXPECT_FLOAT_EQ((*line.RowAt(c.rows - 1))(0), c.firstFid + static_cast<float>(c.rows - 1));
    }
    // Lines passed by their headers read their own rows when asked.
    f.file->Rewind();
    for (const auto& c : {cases[1], cases[2], cases[0]}) {
        SCOPED_TRACE(c.number);
        ASSERT_TRUE(f.file->PassNextLine(line));
        EXPECT_EQ(line.GetLineNumber(), c.number);
        EXPECT_FLOAT_EQ((*line.RowAt(0))(0), c.firstFid);
        EXPECT_FLOAT_EQ((*line.RowAt(c.rows - 1))(0), c.firstFid + static_cast<float>(c.rows - 1));
    }
    EXPECT_FALSE(f.file->PassNextLine(line));
    EXPECT_FALSE(f.file->ReadLineAt(3, line));
    EXPECT_FALSE(f.file->ReadLineAt(-1, line));
    // A walk goes on from the line read.
    ASSERT_TRUE(f.file->ReadLineAt(0, line));
    ASSERT_TRUE(f.file->ReadNextLine(line));
    EXPECT_EQ(line.GetLineNumber(), 3);
}

TEST(LineStatistics, DummyValuesAreSkippedButRecordsStillCount) {
    TempDir dir;
    xMData file;
    file.DefineUniformLayout(1, Components({109}), 0);
    file.SetPath(dir.file("d.bin").c_str());
    file.OpenForOutput();
    file.WriteHeader();
    xMLine line(&file);
    line.SetDummyValue(-32767.0f);
    line.Create(file.SeekToEnd(), kWidth, 0, 0);
    line.SetState(1);
    auto a = Row(1, 0), b = Row(2, 1), c = Row(3, 2);
    a[4] = 30;
    b[4] = -32767.0f;   // altitude missing
    c[4] = 40;
    b[6] = 10;
    for (const auto* r : {&a, &b, &c})
        line.UpdateRanges(Record(*r));
    EXPECT_EQ(line.GetRecordsFolded(), 3);
    EXPECT_FLOAT_EQ(line.GetMinAltitude(), 30);
    EXPECT_FLOAT_EQ(line.GetMaxAltitude(), 40);
    // The mean of a column with a skipped value is weighted by every record.
    EXPECT_FLOAT_EQ(line.GetMeanArray()(4), (2 * 30 + 40) / 3.0f);
    EXPECT_FLOAT_EQ(line.GetMeanArray()(6), (0 + 10 + 1) / 3.0f);
    EXPECT_FLOAT_EQ(line.GetMinFid(), 1);
    EXPECT_FLOAT_EQ(line.GetMaxFid(), 3);

    // Starting afresh takes the next record as it is, dummy or not.
    line.SetState(1);
    line.UpdateRanges(Record(b));
    EXPECT_EQ(line.GetRecordsFolded(), 1);
    EXPECT_FLOAT_EQ(line.GetMinAltitude(), -32767.0f);
    line.UpdateRanges(Record(a));
    EXPECT_FLOAT_EQ(line.GetMinAltitude(), 30);   // a dummy minimum is replaced
    EXPECT_FLOAT_EQ(line.GetMaxAltitude(), 30);
}

// The fold of a record into the statistics takes the same bits on the
// machine's wider vectors as on the base ones, and the values of folding
// column by column:
// values that are not numbers, infinities, signed zeros, denormals and
// the dummy, in every column of records of 0 to 37 columns (the columns
// past the last whole vector), with and without a dummy.
TEST(LineStatistics, TheFoldOnWideVectorsKeepsTheBitsOfOneColumnAtATime) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float dummy = -32767.0f;
    const float values[] = {0.0f, -0.0f, 1.5f, -2.25f, 3e38f, -3e38f, 1e-40f, -1e-40f, inf, -inf, nan, -nan,
                            dummy, 7.0f, 1e-7f, -123456.7f};
    constexpr int kValues = static_cast<int>(std::size(values));
    auto bits = [](const std::vector<float>& a) {
        std::vector<std::uint32_t> b(a.size());
        std::memcpy(b.data(), a.data(), a.size() * sizeof(float));
        return b;
    };
    for (bool withDummy : {false, true})
        for (int n = 0; n <= 37; ++n) {
            SCOPED_TRACE(::testing::Message() << n << " columns, dummy " << withDummy);
            // Three sets of statistics from the same first record.
            std::vector<float> mn[3], mx[3], me[3];
            for (int s = 0; s < 3; ++s) {
                mn[s].resize(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i) mn[s][static_cast<std::size_t>(i)] = values[(i * 3) % kValues];
                mx[s] = me[s] = mn[s];
            }
            std::vector<float> v(static_cast<std::size_t>(n));
            for (int r = 1; r < 60; ++r) {
                for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = values[(r * 7 + i * 5 + r * i) % kValues];
                const float k = static_cast<float>(r);
                const float* d = withDummy ? &dummy : nullptr;
                xMLine::FoldRecordValues(v.data(), mn[0].data(), mx[0].data(), me[0].data(), n, k, d, true);
                xMLine::FoldRecordValues(v.data(), mn[1].data(), mx[1].data(), me[1].data(), n, k, d, false);
                // Column by column, as one value at a time.
                for (int i = 0; i < n; ++i) {
                    const float x = v[static_cast<std::size_t>(i)];
                    float& a = mx[2][static_cast<std::size_t>(i)];
                    float& b = mn[2][static_cast<std::size_t>(i)];
                    float& m = me[2][static_cast<std::size_t>(i)];
                    if (withDummy && x == dummy) continue;
                    if ((withDummy && a == dummy) || x > a) a = x;
                    if ((withDummy && b == dummy) || !(x >= b)) b = x;
                    volatile float product = k * m;
                    volatile float sum = product + x;
                    m = sum / (k + 1);
                }
            }
            // The two vector widths: the same bits, those of values that
            // are not numbers included.
            EXPECT_EQ(bits(mn[0]), bits(mn[1]));
            EXPECT_EQ(bits(mx[0]), bits(mx[1]));
            EXPECT_EQ(bits(me[0]), bits(me[1]));
            // Column by column: the same values (a value that is not a
            // number as such, whichever of the two operands it came from).
            auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
                for (std::size_t i = 0; i < a.size(); ++i)
                    if (!(std::isnan(a[i]) && std::isnan(b[i])) &&
                        std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
                        return false;
                return true;
            };
            EXPECT_TRUE(same(mn[0], mn[2]));
            EXPECT_TRUE(same(mx[0], mx[2]));
            EXPECT_TRUE(same(me[0], me[2]));
        }
}

TEST(LineStatistics, HeaderFoldsLinesAndStartsAfreshAfterReset) {
    TempDir dir;
    xMData file;
    file.DefineUniformLayout(1, Components({109}), 0);
    kst::fixture::WriteFile(file, dir.file("s.bin"), {{1, Ascending(3, 10)}, {2, Ascending(4, 5)}});
    EXPECT_EQ(file.GetNumberOfLines(), 2);
    EXPECT_EQ(file.GetNumberOfRecords(), 7);
    EXPECT_FLOAT_EQ(file.GetMinFiducial(), 5);
    EXPECT_FLOAT_EQ(file.GetMaxFiducial(), 12);
    // The mean per column is the unweighted mean of the line means.
    EXPECT_FLOAT_EQ(file.GetMeanArray()(0), (11.0f + 6.5f) / 2);

    file.ResetRanges();
    xMData reader;
    reader.OpenPath(dir.file("s.bin").c_str());
    xMLine line(&reader);
    ASSERT_TRUE(reader.FindLine(2, line));
    file.UpdateRanges(line);
    EXPECT_EQ(file.GetNumberOfLines(), 1);
    EXPECT_EQ(file.GetNumberOfRecords(), 4);
    EXPECT_FLOAT_EQ(file.GetMaxFiducial(), 8);
    EXPECT_FLOAT_EQ(file.GetMeanArray()(0), 0.0f);   // not stored in version 13 lines
}

TEST(LineStatistics, ComputeDistancesMeasuresFromTheFirstRecord) {
    TempDir dir;
    xMData file;
    file.DefineUniformLayout(1, Components({109}), 0);
    kst::fixture::WriteFile(file, dir.file("dist.bin"), {{1, Ascending(150)}}, 20);
    xMData rw;
    rw.OpenPath(dir.file("dist.bin").c_str());
    xMLine line(&rw);
    ASSERT_TRUE(rw.FindLine(1, line));
    line.ComputeDistances();
    // East +3 and North +4 per row: 5 per row along the line.
    xMData again;
    again.OpenPath(dir.file("dist.bin").c_str());
    xMLine check(&again);
    ASSERT_TRUE(again.FindLine(1, check));
    for (int r : {0, 1, 19, 20, 149})
        EXPECT_FLOAT_EQ((*check.RowAt(r))(5), 5.0f * static_cast<float>(r)) << r;
}

TEST(LineRecordWindows, BetweenAndAroundFiducials) {
    OpenFile f({{7, Ascending(100)}});
    xMData& file = *f.file;
    // Fiducials 120 and 130 fall on rows 21 and 31.
    EXPECT_EQ(file.CountRecordsBetween(7, 120, 130), 11);
    EXPECT_EQ(file.CountRecordsBetween(7, 130, 120), 11);
    EXPECT_EQ(file.CountRecordsBetween(7, 120.2f, 120.7f), 1);
    EXPECT_EQ(file.CountRecordsBetween(8, 120, 130), 0);

    FloatMatrix m(5, 9, 0, 0);
    ASSERT_TRUE(file.ReadRecordsBetween(7, 130, 120, m));
    EXPECT_EQ(m.GetRowFirst(), 5);
    EXPECT_EQ(m.GetRowLast(), 15);
    EXPECT_EQ(m.GetNCols(), kWidth);
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(Values(m[5 + k]), Row(121.0f + static_cast<float>(k), 21 + k)) << k;
    EXPECT_FALSE(file.ReadRecordsBetween(7, 120.2f, 120.7f, m));
    EXPECT_FALSE(file.ReadRecordsBetween(8, 120, 130, m));

    FloatMatrix a(0, 0, 0, 0);
    ASSERT_TRUE(file.ReadRecordsAround(7, 150, 5, a));   // centre row 51, half 2
    EXPECT_EQ(a.GetNRows(), 5);
    EXPECT_FLOAT_EQ(a(0, 0), 149);
    EXPECT_FLOAT_EQ(a(4, 0), 153);
    ASSERT_TRUE(file.ReadRecordsAround(7, 198, 10, a));  // rows 94..104 clamped to 94..99
    EXPECT_EQ(a.GetNRows(), 6);
    EXPECT_FLOAT_EQ(a(0, 0), 194);
    EXPECT_FLOAT_EQ(a(5, 0), 199);
    EXPECT_FALSE(file.ReadRecordsAround(7, 150, 1, a));  // h = 0: an empty window
    EXPECT_FALSE(file.ReadRecordsAround(7, 150, 0, a));
    ASSERT_TRUE(file.ReadRecordsAround(7, 500, 4, a));   // outside: row 0, start clamped
    EXPECT_FLOAT_EQ(a(0, 0), 100);
    EXPECT_EQ(a.GetNRows(), 3);
}

TEST(BufLine, RecordsReplaceAppendOrAreIgnored) {
    OpenFile f({{1, Ascending(5)}});
    xBufMLine line(f.file.get());
    ASSERT_TRUE(f.file->FindLine(1, line));
    line.SetState(1);
    line.SetRecord(6, Record(Row(900, 0)));   // last row + 2: ignored
    EXPECT_EQ(line.GetNRecords(), 5);
    EXPECT_EQ(line.GetRecordsFolded(), 0);
    line.SetRecord(5, Record(Row(105, 5)));   // last row + 1: appended
    EXPECT_EQ(line.GetNRecords(), 6);
    line.SetRecord(2, Record(Row(-1, 2)));    // inside: replaced
    EXPECT_EQ(line.GetRecordsFolded(), 2);
    EXPECT_FLOAT_EQ(line.GetMinFid(), -1);
    FloatArray got;
    line.GetRecord(2, got);
    EXPECT_EQ(Values(got), Row(-1, 2));
    FloatArray untouched = Record({7});
    line.GetRecord(9, untouched);
    EXPECT_EQ(Values(untouched), std::vector<float>{7});
    // The same through model notifications with a row value.
    FloatArray viaModel = Record(Row(-2, 1));
    xTdiMatrixRowValue put(&viaModel, 1, nullptr, 20205);
    EXPECT_TRUE(line.DoUpdateModel(0, 20205, &put));
    FloatArray back;
    xTdiMatrixRowValue get(&back, 1, nullptr, 20206);
    EXPECT_TRUE(line.DoUpdateModel(0, 20206, &get));
    EXPECT_EQ(Values(back), Row(-2, 1));
    EXPECT_FLOAT_EQ(line.GetMinFid(), -2);
    line.SetCell(3, 6, 42.0f);
    line.SetCell(3, kWidth, 43.0f);   // outside the columns: ignored
    line.SetCell(-1, 6, 44.0f);
    EXPECT_FLOAT_EQ((*line.RowAt(3))(6), 42.0f);
}

TEST(BufLine, CellValuesSetOneCellInsideTheLine) {
    OpenFile f({{1, Ascending(250)}}, 50);
    xBufMLine line(f.file.get());
    line.SetPageSize(50);
    ASSERT_TRUE(f.file->FindLine(1, line));
    struct Case {
        CTableCell cell;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true}, {{249, kWidth - 1}, true}, {{120, 6}, true},   // the last on another page
        {{250, 6}, false}, {{-1, 6}, false}, {{3, kWidth}, false}, {{3, -1}, false},
    };
    float next = -100;
    for (const Case& c : cases) {
        CTdiCellValue value(c.cell);
        value.FromFloat(next);
        EXPECT_TRUE(line.DoUpdateModel(0, 20201, &value)) << c.cell.row << "," << c.cell.column;
        if (c.inside) {
            EXPECT_FLOAT_EQ((*line.RowAt(c.cell.row))(c.cell.column), next);
        }
        next -= 1;
    }
    EXPECT_EQ(line.GetNRecords(), 250);
    // Only a cell value sets a cell, and only on a notification of controller 0.
    CTdiFloatValue number(7);
    CTdiCellValue fromOther(CTableCell{5, 6});
    fromOther.FromFloat(8);
    EXPECT_FALSE(line.DoUpdateModel(0, 20201, &number));
    EXPECT_FALSE(line.DoUpdateModel(1, 20201, &fromOther));
    EXPECT_FLOAT_EQ((*line.RowAt(5))(6), 2.5f);
    // Cells outside spill into no neighbour.
    EXPECT_FLOAT_EQ((*line.RowAt(4))(0), 104.0f);
    EXPECT_FLOAT_EQ((*line.RowAt(3))(kWidth - 1), 0.0f);
    EXPECT_FLOAT_EQ((*line.RowAt(249))(6), 124.5f);

    // The cells reach the file with their pages.
    line.Rewind();
    xMData again;
    again.OpenPath(f.dir.file("lines.bin").c_str());
    xMLine check(&again);
    ASSERT_TRUE(again.FindLine(1, check));
    EXPECT_FLOAT_EQ((*check.RowAt(0))(0), -100);
    EXPECT_FLOAT_EQ((*check.RowAt(249))(kWidth - 1), -101);
    EXPECT_FLOAT_EQ((*check.RowAt(120))(6), -102);
}

TEST(BufLine, ChangedPagesReachTheFileBeforeAnotherPageReplacesThem) {
    OpenFile f({{1, Ascending(250)}}, 50);
    xBufMLine line(f.file.get());
    line.SetPageSize(50);
    ASSERT_TRUE(f.file->FindLine(1, line));
    ASSERT_EQ(line.GetPageCount(), 5);
    line.SetCell(10, 6, -5.0f);      // page 0
    line.SetCell(120, 6, -6.0f);     // page 2: page 0 is written back first
    EXPECT_FLOAT_EQ(line.GetPageIndex(), 2.0f);
    EXPECT_EQ(line.GetRowView(120).GetData(), &line(120, 0));
    line.SetCell(249, 6, -7.0f);     // the last page
    line.Rewind();                   // writes the last page back
    EXPECT_FLOAT_EQ(line.GetPageIndex(), 0.0f);

    xMData again;
    again.OpenPath(f.dir.file("lines.bin").c_str());
    xMLine check(&again);
    ASSERT_TRUE(again.FindLine(1, check));
    EXPECT_FLOAT_EQ((*check.RowAt(10))(6), -5.0f);
    EXPECT_FLOAT_EQ((*check.RowAt(120))(6), -6.0f);
    EXPECT_FLOAT_EQ((*check.RowAt(249))(6), -7.0f);
    EXPECT_FLOAT_EQ((*check.RowAt(11))(6), 5.5f);
}

// Lines longer than a page of the width's own size are walked row by row
// across page boundaries; a file written again, larger, while open is
// walked whole after a rewind (its size is measured again).
TEST(LineWalk, WidePagesAndAFileThatGrewWhileOpen) {
    const int rows = FloatFMatrix::PageRowsFor(kWidth) + 500;
    OpenFile f({{1, Ascending(rows)}, {2, Ascending(7, 5000.0f)}});
    xMLine line(f.file.get());
    ASSERT_TRUE(f.file->ReadNextLine(line));
    EXPECT_EQ(line.GetPageSize(), FloatFMatrix::PageRowsFor(kWidth));
    ASSERT_EQ(line.GetPageCount(), 2);
    for (int r = 0; r < rows; ++r)
        ASSERT_FLOAT_EQ((*line.RowAt(r))(6), static_cast<float>(r) * 0.5f) << r;
    for (int r = rows - 1; r >= 0; r -= 97)
        ASSERT_FLOAT_EQ((*line.RowAt(r))(0), 100.0f + static_cast<float>(r)) << r;

    xMData w;
    w.DefineUniformLayout(1, Components({109}), 0);
    kst::fixture::WriteFile(w, f.dir.file("lines.bin"),
                            {{1, Ascending(3)}, {2, Ascending(7, 5000.0f)}, {3, Ascending(rows, 9000.0f)}});
    f.file->Rewind();
    std::vector<std::int32_t> numbers;
    while (f.file->ReadNextLine(line))
        numbers.push_back(line.GetLineNumber());
    EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(line.GetNRows(), rows);
    EXPECT_FLOAT_EQ((*line.RowAt(rows - 1))(0), 9000.0f + static_cast<float>(rows - 1));
}

TEST(LineConstruction, WithoutAFileTheProgramEnds) {
    try {
        xMLine line(nullptr);
        ADD_FAILURE() << "a line without a file was made";
    } catch (const xvt::seam::FatalExit& e) {
        EXPECT_EQ(std::string(e.what()).rfind("XVT-Power++ Error: #2500, File:xmline, Line:", 0), 0u) << e.what();
    }
}
