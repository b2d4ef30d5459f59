// The smoothing line: its 1024-byte block with the list of smoothed pages,
// and page-by-page smoothing of the data columns.
#include "surveydata/xSplineMLine.h"

#include "surveydata/xMData.h"

#include "Fixtures.h"
#include "Golden.h"
#include "Layouts.h"
#include "testsupport.h"

#include <cmath>
#include <memory>

using kst::fixture::Components;
using kst::fixture::Rows;
using kst::fixture::Values;
using kst::test::ReadBytes;
using kst::test::TempDir;
using G = xvt::Gravity;

namespace {

constexpr int kWidth = 13;   // component 109 with one channel

// Marks pages as smoothed without smoothing them.
class MarkingLine : public xSplineMLine {
public:
    using xSplineMLine::xSplineMLine;
    // Reaches into the list of the base class, where page numbers are kept as collectable floats,
    // so a test can store a list while the data rows stay as they were.
    void Mark(float page) { smoothedPages_.append(new RWCollectableFloat(page)); }
};

// One full wave takes about 251 rows, close to the page size of 250, so the curve changes slowly
// beside the noise.
float Truth(int i) { return std::sin(static_cast<float>(i) / 40.0f); }

// Noise of amplitude 0.2 from a fixed sequence.
float Noise(int i) { return 0.2f * std::sin(static_cast<float>(i) * 12.9898f) * std::cos(static_cast<float>(i) * 4.1414f); }

// The rows depend on n and the row index alone, so a test can call this again and compare the
// result with what the file holds. Columns 2 to 4 stay 0, column 6 is the curve with noise, and
// the rest vary around 3.
Rows Noisy(int n) {
    Rows rows;
    for (int i = 0; i < n; ++i) {
        std::vector<float> r(kWidth, 0.0f);
        r[0] = static_cast<float>(1000 + i);
        r[1] = static_cast<float>(i);
        r[5] = static_cast<float>(i);   // distance: the abscissae
        r[6] = Truth(i) + Noise(i);
        for (int c = 7; c < kWidth; ++c)
            r[c] = 3.0f + Noise(i + c);
        rows.push_back(r);
    }
    return rows;
}

struct SplineFile {
    TempDir dir;
    std::string path = dir.file("s.bin");
    xMData file;
    explicit SplineFile(int rows) {
        xMData w;
        w.DefineUniformLayout(1, Components({109}), 0);
        kst::fixture::WriteFile(w, path, {{4, Noisy(rows)}});
        file.OpenPath(path.c_str());
    }
};

} // namespace

TEST(SplineLine, ThePageListIsStoredInTheBlockAndReadBack) {
    SplineFile f(600);
    {
        MarkingLine line(&f.file);
        ASSERT_TRUE(f.file.FindLine(4, line));
        EXPECT_EQ(line.GetPageSize(), 250);
        EXPECT_EQ(line.SmoothedPageCount(), 0u);   // a line of xMLine: empty list
        // 600 rows make three pages, two of 250 and one of 100. Marking 0 and 2 but not 1 shows
        // that the list stores page numbers and not just a count.
        line.Mark(0);
        line.Mark(2);
        line.Flush();
    }
    const auto bytes = ReadBytes(f.path);
    // The first line record starts where the file header ends. Inside it 16 bytes of bounds and
    // the 4-byte line number come first, so the block begins at offset 20 and ends at 1044.
    const std::size_t at = static_cast<std::size_t>(f.file.HeaderSize());
    EXPECT_EQ(bytes[at + 20], 1);   // the flag
    EXPECT_EQ(bytes[at + 21], 0);
    // The block keeps 1024 bytes: the statistics follow at 1044.
    kst::golden::Bytes minBounds;
    minBounds.i32(0).i32(kWidth - 1);
    EXPECT_TRUE(std::equal(minBounds.data().begin(), minBounds.data().end(), bytes.begin() + static_cast<long>(at + 1044)));

    xSplineMLine again(&f.file);
    ASSERT_TRUE(f.file.FindLine(4, again));
    EXPECT_EQ(again.SmoothedPageCount(), 2u);
    EXPECT_TRUE(again.IsPageSmoothed(0));
    EXPECT_FALSE(again.IsPageSmoothed(1));
    EXPECT_TRUE(again.IsPageSmoothed(2));
    // Reading a stored page list does not switch smoothing on.
    EXPECT_FALSE(again.IsSmoothing());
    // A plain line reads the same record, its block ignored.
    xMLine plain(&f.file);
    ASSERT_TRUE(f.file.FindLine(4, plain));
    EXPECT_EQ(Values(*plain.RowAt(599)), Noisy(600)[599]);
    EXPECT_FLOAT_EQ(plain.GetMaxFid(), 1599);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(SplineLine, AListThatDoesNotFitIsRefusedAndTheBlockKeeps1024Bytes) {
    SplineFile f(600);
    const auto before = ReadBytes(f.path);
    {
        MarkingLine line(&f.file);
        ASSERT_TRUE(f.file.FindLine(4, line));
        // 200 pages of 6 bytes need 1200 bytes against the 1024 of the block. The list is refused
        // as a whole, not cut short: no page is found when the line is read again.
        for (int p = 0; p < 200; ++p)   // 6 bytes a page: more than the block holds
            line.Mark(static_cast<float>(p));
        line.Flush();
    }
    ASSERT_EQ(xvt::seam::Texts(G::Error).size(), 1u);
    EXPECT_NE(xvt::seam::Texts(G::Error)[0].find("does not fit in the line block"), std::string::npos);
    // Nothing moved: the file is as it was.
    EXPECT_EQ(ReadBytes(f.path), before);
    xSplineMLine again(&f.file);
    ASSERT_TRUE(f.file.FindLine(4, again));
    EXPECT_EQ(again.SmoothedPageCount(), 0u);
    EXPECT_FLOAT_EQ(again.GetMinFid(), 1000);
}

TEST(SplineLine, ADamagedPageListIsARecordError) {
    SplineFile f(10);
    // HeaderSize depends on the layout, which is known only once the header has been read; opening
    // the file is not enough to find the offset used below.
    ASSERT_TRUE(f.file.ReadHeader());
    auto bytes = ReadBytes(f.path);
    const std::size_t at = static_cast<std::size_t>(f.file.HeaderSize());
    bytes[at + 20] = 1;      // a flag with no list behind it
    // The tag follows the two-byte flag, low byte first, so 0x34 and 0x12 read as 0x1234.
    bytes[at + 22] = 0x34;   // a class tag nobody registered
    bytes[at + 23] = 0x12;
    kst::test::WriteBytes(f.path, bytes);
    xMData file;
    file.OpenPath(f.path.c_str());
    xSplineMLine line(&file);
    EXPECT_FALSE(file.ReadNextLine(line));
    EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{"xMFile::Error reading line record from file < s.bin >"});
}

TEST(SplineLine, ThePageSizeStays250) {
    SplineFile f(10);
    xSplineMLine line(&f.file);
    line.SetPageSize(100);
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              std::vector<std::string>{"xSplineMLine instance cannot change a buffer size. Default value will be used.."});
    ASSERT_TRUE(f.file.FindLine(4, line));
    EXPECT_EQ(line.GetPageSize(), 250);
}

TEST(SplineLine, SmoothAllSmoothsEveryPageOnceAndWritesItBack) {
    SplineFile f(600);
    const Rows original = Noisy(600);
    // Root mean square distance from the noise-free curve over all 600 rows. The accessor passed
    // in picks the source, so the same measure serves the rows before and after smoothing.
    auto error = [&](auto value) {
        double s = 0;
        for (int i = 0; i < 600; ++i)
            s += std::pow(value(i) - Truth(i), 2);
        return std::sqrt(s / 600);
    };
    const double before = error([&](int i) { return original[i][6]; });
    {
        xSplineMLine line(&f.file);
        ASSERT_TRUE(f.file.FindLine(4, line));
        line.SmoothAll();
        EXPECT_TRUE(line.IsSmoothing());
        EXPECT_EQ(line.SmoothedPageCount(), 3u);
        for (float p : {0.0f, 1.0f, 2.0f})
            EXPECT_TRUE(line.IsPageSmoothed(p));
        // The smoothed rows must reach the file before the plain line below reads them back from
        // it.
        line.Flush();
    }
    xMLine check(&f.file);
    ASSERT_TRUE(f.file.FindLine(4, check));
    const double after = error([&](int i) { return (*check.RowAt(i))(6); });
    EXPECT_LT(after, 0.5 * before) << before << " -> " << after;
    // The standard columns are not smoothed.
    for (int i : {0, 249, 250, 599})
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ((*check.RowAt(i))(c), original[i][c]);
    // Loading a page again does not smooth it a second time.
    xSplineMLine again(&f.file);
    ASSERT_TRUE(f.file.FindLine(4, again));
    EXPECT_EQ(again.SmoothedPageCount(), 3u);
    again.SetSmoothingMode(3);
    EXPECT_FALSE(again.IsSmoothing());
}

TEST(SplineLine, AConnectedResidualLineReceivesEverySmoothedRow) {
    SplineFile f(600);
    TempDir dir;
    xMData residuals;
    residuals.DefineUniformLayout(1, Components({109}), 0);
    residuals.SetPath(dir.file("r.ndf").c_str());
    ASSERT_TRUE(residuals.OpenForOutput());
    residuals.WriteHeader();
    xBufMLine residual(&residuals);
    // The header has to be written before this, because SeekToEnd then gives the position right
    // behind it, and that is where the new line record begins.
    residual.Create(residuals.SeekToEnd(), kWidth, 0, 0);
    residual.SetState(1);

    xSplineMLine line(&f.file);
    ASSERT_TRUE(f.file.FindLine(4, line));
    // The residual line must be attached before SmoothAll, since the rows are handed to it while
    // the pages are being smoothed.
    line.GetSpline().AddDependent(&residual);
    line.SmoothAll();
    residual.Flush();
    // One record per smoothed row, in row order: the row's own values in
    // the standard columns, absolute residuals in the smoothed ones.
    ASSERT_EQ(residual.GetNRecords(), 600);
    for (int r : {0, 249, 250, 599}) {
        const FloatArray& row = *residual.RowAt(r);
        EXPECT_FLOAT_EQ(row(0), 1000.0f + static_cast<float>(r));
        for (int c = 6; c < kWidth; ++c)
            EXPECT_GE(row(c), 0.0f);
    }
    // Residuals of 0 throughout would pass the loop above, so this checks that smoothing did
    // change the channel column.
    EXPECT_GT(residual.GetMaxArray()(6), 0.0f);
}

TEST(SplineLine, StoresNoMeanArrayWhateverTheVersion) {
    TempDir dir;
    kst::layout::BinHeader h;
    h.version = 14;
    h.channels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    h.components = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    h.firstColumns = {0, 0, 0, 0, 0, 0, 0, 0, 0, 6};
    h.min = h.max = h.mean = std::vector<float>(kWidth, 0.0f);
    kst::test::WriteBytes(dir.file("v14.bin"), kst::layout::Header(h));
    xMData file;
    ASSERT_TRUE(file.OpenPath(dir.file("v14.bin").c_str()));
    ASSERT_TRUE(file.ReadHeader());
    xMLine plain(&file);
    xSplineMLine spline(&file);
    EXPECT_EQ(plain.GetHeaderSize(), 1044 + 3 * (8 + 4 * kWidth));
    // With 13 columns each array takes 8 + 52 = 60 bytes. The plain line of a version 14 file has
    // three of them, 1224 bytes in all, while the smoothing line stays at two and 1164.
    EXPECT_EQ(spline.GetHeaderSize(), 1044 + 2 * (8 + 4 * kWidth));
}
