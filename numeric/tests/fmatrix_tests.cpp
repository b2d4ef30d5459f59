/*
 * Tests a float matrix that lives in a binary file and keeps one page of rows in memory. On disk a
 * matrix is a 16-byte header with its row and column limits, followed by the rows as 4-byte
 * floats, and several matrices can follow one another in a document. Access to a row outside the
 * window loads another page, and changes are certain to be in the file only after the matrix's own
 * Flush. The fixture supplies documents in a temporary folder and a cell pattern that shows where
 * a value came from.
 */
#include "numeric/FloatFMatrix.h"
#include "core/xDoc.h"

#include "testsupport.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using kst::test::FileSizeLimit;
using kst::test::ReadBytes;
using kst::test::TempDir;
using xvt::Gravity;
namespace fs = std::filesystem;

namespace {

// Exposes the page window of a file matrix.
class Probe : public FloatFMatrix {
public:
    using FloatFMatrix::FloatFMatrix;
    std::pair<int, int> Window() const { return {firstRow_, lastRow_}; }
};

// Every test leaves the current folder as it found it (documents make their
// file's folder current).
class FileMatrix : public testing::Test {
protected:
    void SetUp() override { cwd_ = fs::current_path(); }
    // Runs before dir_ is destroyed, so the temporary folder is no longer the current one when it
    // is removed.
    void TearDown() override { fs::current_path(cwd_); }

    // A new, empty binary document at path.
    static std::unique_ptr<xDoc> NewDoc(const std::string& path) {
        auto d = std::make_unique<xDoc>();
        d->SetPath(path);
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns one.
        EXPECT_TRUE(d->OpenForOutput());
        return d;
    }
    static std::unique_ptr<xDoc> OpenDoc(const std::string& path) {
        auto d = std::make_unique<xDoc>();
        d->SetPath(path);
        EXPECT_TRUE(d->OpenForInput());
        return d;
    }
    // Copies n integers from byte offset at in the machine's own byte order; the caller must make
    // sure that 4 * n bytes follow there.
    static std::vector<std::int32_t> Ints(const std::vector<unsigned char>& b, std::size_t at, int n) {
        std::vector<std::int32_t> v(n);
        std::memcpy(v.data(), b.data() + at, 4 * n);
        return v;
    }
    // Row r of a w-column matrix holds r * 100 + c in column c.
    static float Cell(int r, int c) { return float(r * 100 + c); }
    // One record is refilled for each row, so AppendRow has to copy it. Numbering starts at 0 on
    // each call: a second call on the same matrix appends the values of row 0 again, not a
    // continuation.
    static void AppendRows(FloatFMatrix& m, int rows, int cols) {
        FloatArray rec(cols);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) rec(c) = Cell(r, c);
            m.AppendRow(&rec);
        }
    }
    static bool HoldsCells(FloatFMatrix& m, int rows, int cols) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (m[r](c) != Cell(r, c)) return false;
        return true;
    }

    TempDir dir_;
    fs::path cwd_;
};

} // namespace

TEST_F(FileMatrix, GrowsRowByRowAndReachesTheFileAtFlush) {
    const std::string path = dir_.file("lines.bin");
    auto doc = NewDoc(path);
    Probe m(doc.get());
    // The arguments are file position, columns, rows and page size. With no rows yet the last row
    // is -1, one before the first, and that is what the header holds until a row is appended and
    // flushed.
    m.Create(0, 3, 0, 0);
    EXPECT_EQ(m.GetRowLast(), -1);
    EXPECT_EQ(m.GetPageCount(), 0);
    doc->Flush();
    EXPECT_EQ(Ints(ReadBytes(path), 0, 4), (std::vector<std::int32_t>{0, -1, 0, 2}));

    FloatArray rec(3);
    rec.Fill(7);
    m.AppendRow(&rec);
    EXPECT_EQ(m.GetNRows(), 1);
    EXPECT_EQ(m.GetPageCount(), 1);
    doc->Flush();
    EXPECT_EQ(ReadBytes(path).size(), 16u);   // nothing written yet
    m.Flush();
    auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 16u + 12u);
    EXPECT_EQ(Ints(bytes, 0, 4), (std::vector<std::int32_t>{0, 0, 0, 2}));
    float v[3];
    std::memcpy(v, bytes.data() + 16, 12);
    EXPECT_EQ(v[2], 7.0f);

    // The window slides: with page size 100 the 100th row fills it and the
    // 101st starts the next at the row that was last.
    Probe g(doc.get());
    // Places the second matrix directly behind the first in the same document, at 16 + 12 = 28
    // bytes, so the header and row of m are not overwritten.
    g.Create(m.MoveToNext(), 2, 0, 100);
    AppendRows(g, 100, 2);
    EXPECT_EQ(g.Window(), std::make_pair(0, 99));
    AppendRows(g, 1, 2);
    EXPECT_EQ(g.Window(), std::make_pair(99, 100));
    // 101 rows at 100 per page round up to 2 pages, although the sliding window holds just rows 99
    // and 100.
    EXPECT_EQ(g.GetPageCount(), 2);
}

// Rows appended page by page into a replacement while the disk fills up,
// then the header written again at the start (where there is room), as the
// multi-files finish: the page that did not reach the disk fails the
// commit, which keeps the old file and names it; with room the commit
// replaces it.
TEST_F(FileMatrix, APageThatDidNotReachTheDiskFailsTheCommit) {
    const std::string path = dir_.file("LINES.CND");
    kst::test::WriteText(path, "the old file, whole");
    const auto old = ReadBytes(path);
    constexpr int kRows = 200, kCols = 64, kPage = 16;
    const unsigned long total = 16 + 4ul * kRows * kCols;
    auto write = [&](unsigned long limit) {
        xDoc doc;
        doc.SetPath(path.c_str());
        if (!doc.OpenForReplace()) return false;
        // Set after the replacement is open and kept until the function returns, so the rows, the
        // header and the commit all run under the limit.
        FileSizeLimit full(limit);
        FloatFMatrix m(&doc);
        m.Create(0, kCols, 0, kPage);
        AppendRows(m, kRows, kCols);
        m.Flush();
        // Clears the stream's error so that the header can be written at the start, where there is
        // room. The commit must therefore remember the earlier failure itself instead of relying
        // on the stream's present state.
        doc.ClearState();
        m.WriteHeader();
        return doc.CommitReplace();
    };
    // The total is 16 + 4 * 200 * 64 = 51216 bytes. The limits stop the output right after the
    // header, one byte later, at two points among the rows, one page's worth of 4096 bytes before
    // the end, and at the last byte.
    for (unsigned long limit : {16ul, 17ul, 5000ul, 30000ul, total - 4ul * kCols * kPage, total - 1}) {
        SCOPED_TRACE(limit);
        xvt::seam::ClearPosted();
        EXPECT_FALSE(write(limit));
        EXPECT_EQ(ReadBytes(path), old);
        EXPECT_EQ(xvt::seam::Texts(Gravity::Error), std::vector<std::string>{path + ": File too large"});
        // The old file must be the sole entry left, so a failed commit also has to remove its
        // replacement file.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
    }
    xvt::seam::ClearPosted();
    EXPECT_TRUE(write(total));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    auto doc = OpenDoc(path);
    FloatFMatrix back(doc.get());
    back.Open(0, kPage);
    EXPECT_EQ(back.GetNRows(), kRows);
    EXPECT_TRUE(HoldsCells(back, kRows, kCols));
}

TEST_F(FileMatrix, PagesAreLoadedInsideTheMatrix) {
    auto doc = NewDoc(dir_.file("p.bin"));
    Probe m(doc.get(), 100, 1000, 2);
    EXPECT_EQ(m.GetPageCount(), 10);
    // A start below 0 moves to 0. A start of 950 is kept and the page is cut to 50 rows at the end
    // of the matrix, whereas one past the end, 1200, gives the last full page, 900..999.
    const std::pair<int, std::pair<int, int>> cases[] = {
        {-20, {0, 99}}, {950, {950, 999}}, {1200, {900, 999}}, {430, {430, 529}}};
    for (auto [start, window] : cases) {
        m.LoadPage(start);
        EXPECT_EQ(m.Window(), window) << start;
    }
    // Rows outside the window load the page centred on them.
    m.GetRowView(700);
    EXPECT_EQ(m.Window(), std::make_pair(650, 749));
    // A step just past the window continues the walk with a whole new page
    // (forwards from the row, backwards up to it), so no row is read twice.
    m.GetRowReadOnly(750);
    EXPECT_EQ(m.Window(), std::make_pair(750, 849));
    m.GetRowReadOnly(749);
    EXPECT_EQ(m.Window(), std::make_pair(650, 749));
    m[750];
    EXPECT_EQ(m.Window(), std::make_pair(750, 849));
    EXPECT_EQ(m.GetRow(-1), nullptr);
    EXPECT_EQ(m.GetRow(1000), nullptr);
    EXPECT_EQ(m.GetRowReadOnly(1000), nullptr);
    EXPECT_NE(m.GetRow(999), nullptr);

    Probe small(doc.get());
    // A window that slides on from the row that was last needs a second place for the new row.
    small.Init(0, 1, 3, 2);   // a page size of 1 becomes 2
    EXPECT_EQ(small.GetPageSize(), 2);
}

TEST_F(FileMatrix, LargerThanOnePageRoundTrips) {
    const std::string path = dir_.file("big.bin");
    const int rows = 1000, cols = 5;
    {
        // The inner scope closes the writer's document before the file is measured and opened
        // again.
        auto doc = NewDoc(path);
        FloatFMatrix w(doc.get());
        w.Create(0, cols, 0, 64);
        AppendRows(w, rows, cols);
        w.Flush();
        EXPECT_EQ(w.MoveToNext(), 16 + rows * cols * 4);
    }
    EXPECT_EQ(ReadBytes(path).size(), std::size_t(16 + rows * cols * 4));

    auto doc = OpenDoc(path);
    Probe r(doc.get());
    // The page size belongs to the reader: the file was written with 64 rows per page and is read
    // with 50, which makes 1000 / 50 = 20 pages.
    r.Open(0, 50);
    EXPECT_EQ(r.GetNRows(), rows);
    EXPECT_EQ(r.GetNCols(), cols);
    EXPECT_EQ(r.GetPageCount(), 20);
    EXPECT_TRUE(HoldsCells(r, rows, cols));
    // Backwards and at random.
    for (int row : {999, 3, 512, 511, 0, 777})
        EXPECT_EQ((*r.GetRowReadOnly(row))(4), Cell(row, 4)) << row;
    EXPECT_EQ(r(321, 2), Cell(321, 2));

    // Changes made through the page iterator reach the file.
    r += 1.0f;
    // A second matrix reads the same document next, so changes still held in this one's page must
    // be written first.
    r.Flush();
    Probe again(doc.get());
    again.Open(0, 0);
    EXPECT_EQ(again[998](1), Cell(998, 1) + 1);
    EXPECT_EQ(again[0](0), 1.0f);

    // Row r changes places with row 999 - r, so row 400 receives row 599; the + 1 comes from the
    // addition above.
    again.ReverseRows();
    EXPECT_EQ(again[0](3), Cell(999, 3) + 1);
    EXPECT_EQ(again[999](3), Cell(0, 3) + 1);
    EXPECT_EQ(again[400](0), Cell(599, 0) + 1);
}

TEST_F(FileMatrix, MinimaAndMaximaRunOverEveryPage) {
    auto doc = NewDoc(dir_.file("m.bin"));
    FloatFMatrix m(doc.get(), 10, 95, 3);
    FloatMatrix ref(95, 3);
    const float d = -32767;
    for (int r = 0; r < 95; ++r)
        for (int c = 0; c < 3; ++c) {
            // Every seventh row holds the dummy -32767 and the others lie in -50..50. Without &d
            // the minimum is the dummy; with it the dummy is skipped. The in-memory matrix ref
            // holds the same cells and supplies the expected results.
            float v = (r % 7 == 0) ? d : float((r * 37 + c * 11) % 101) - 50.0f;
            m(r, c) = v;
            ref(r, c) = v;
        }
    m(93, 1) = 500;   // in the last page
    ref(93, 1) = 500;
    EXPECT_EQ(m.GetMax(), 500.0f);
    EXPECT_EQ(m.GetMin(), ref.GetMin());
    EXPECT_EQ(m.GetMin(&d), ref.GetMin(&d));
    EXPECT_EQ(m.GetMax(&d), 500.0f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(m.GetColumnMin(c, &d), ref.GetColumnMin(c, &d)) << c;
        EXPECT_EQ(m.GetColumnMax(c), ref.GetColumnMax(c)) << c;
    }
    EXPECT_EQ(m.GetColumnsMin(1, 2, &d), ref.GetColumnsMin(1, 2, &d));
    EXPECT_EQ(m.GetColumnsMax(0, 1), 500.0f);

    FloatFMatrix all(doc.get(), 4, 9, 2);
    all.Fill(d);
    // With nothing but dummies there is no real value to return, so the dummy itself comes back.
    EXPECT_EQ(all.GetMin(&d), d);
    EXPECT_EQ(all.GetMax(&d), d);
}

TEST_F(FileMatrix, FillWritesExactlyTheMatrix) {
    const std::string path = dir_.file("f.bin");
    auto doc = NewDoc(path);
    FloatFMatrix m(doc.get(), 100, 150, 2);
    // The second page has just 50 of its 100 rows inside the matrix. Writing it whole would make
    // the file 16 + 1600 bytes instead of 16 + 1200.
    m.Fill(2.5f);
    m.Flush();
    auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 16u + 150 * 2 * 4);
    float last;
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(last, 2.5f);

    FloatFMatrix t(doc.get());
    t.Create(0, 7, 10, 5);
    EXPECT_EQ(t.MoveToNext(), 16 + 280);
}

TEST_F(FileMatrix, OnePageMatrixNeverReadsTheFile) {
    const std::string path = dir_.file("one.bin");
    auto doc = NewDoc(path);
    FloatFMatrix m(doc.get(), 100, 3, 2);
    m[2](1) = 9;
    // Damage the rows on disk: a one-page matrix keeps using its buffer.
    std::vector<unsigned char> junk(16 + 24, 0xFF);
    kst::test::WriteBytes(path, junk);
    EXPECT_EQ(m[2](1), 9.0f);
    EXPECT_EQ(m[0](0), 0.0f);
}

TEST_F(FileMatrix, ReadOnlyFilesArePagedWithoutWriting) {
    const std::string path = dir_.file("ro.bin");
    {
        auto doc = NewDoc(path);
        FloatFMatrix w(doc.get(), 10, 40, 1);
        for (int r = 0; r < 40; ++r) w(r, 0) = float(r);
        w.Flush();
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = ReadBytes(path);
    auto doc = OpenDoc(path);
    // Stops the test where the file can still be written, since the checks below rest on changes
    // being dropped.
    ASSERT_FALSE(doc->CanWrite());
    FloatFMatrix r(doc.get());
    r.Open(0, 10);
    // Reading row 2 loads another page and drops this change, so row 35 then comes from the file
    // again as 35.
    r[35](0) = -1;   // changed in memory only
    EXPECT_EQ(r[2](0), 2.0f);
    EXPECT_EQ(r[35](0), 35.0f);
    // Scales the pages in memory as they pass through the window. Reading row 2 afterwards loads
    // it from the unchanged file, hence 2 and not 6.
    r *= 3.0f;
    r.Flush();
    EXPECT_EQ(r[2](0), 2.0f);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(FileMatrix, TemporaryFileIsPrivateAndRemoved) {
    const fs::path cwd = fs::current_path();
    std::string name;
    {
        FloatFMatrix t(20, 50, 4, nullptr);
        name = t.GetOwnFileName().str();
        EXPECT_TRUE(t.IsTemporary());
        struct stat st{};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(fs::path(name).parent_path(), fs::temp_directory_path());
        EXPECT_EQ(fs::current_path(), cwd);   // the program's folder stays
        FloatFMatrix u(20, 1, 1, nullptr);
        EXPECT_NE(u.GetOwnFileName(), t.GetOwnFileName());

        for (int r = 0; r < 50; ++r) t(r, 3) = float(r);
        // The 50 rows take three pages of 20, so row 49 shows that the copy goes beyond the first
        // page.
        FloatFMatrix copy(t, nullptr);
        EXPECT_EQ(copy[49](3), 49.0f);
        EXPECT_EQ(copy.GetNRows(), 50);
    }
    EXPECT_FALSE(fs::exists(name));
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());

    {
        FloatFMatrix t(20, 5, 1, nullptr);
        // Takes the file away while the matrix still exists; its destructor then has nothing to
        // delete and posts the warning checked below.
        fs::remove(t.GetOwnFileName().str());
    }
    EXPECT_EQ(xvt::seam::Texts(Gravity::Warning),
              std::vector<std::string>{"FloatFMatrix: Unable to delete temporary file!"});
}

TEST_F(FileMatrix, FailureToCreateItsFileIsReported) {
    const std::string missing = dir_.file("no/such/folder/m.bin");
    EXPECT_FATAL(FloatFMatrix(10, 5, 2, missing.c_str()),
                 "FloatFMatrix: Unable to create file " + missing + "!");

    const std::string named = dir_.file("named.bin");
    {
        FloatFMatrix n(10, 3, 2, named.c_str());
        EXPECT_FALSE(n.IsTemporary());
        n(2, 1) = 4;
        n.Flush();
    }
    EXPECT_EQ(ReadBytes(named).size(), 16u + 24u);   // a named file stays
}

TEST_F(FileMatrix, RangeChecksAndUnsupportedAssignment) {
    auto doc = NewDoc(dir_.file("c.bin"));
    FloatFMatrix m(doc.get(), 10, 4, 3);
    m.CheckRow(3);
    m.CheckColumn(2);
    EXPECT_FATAL(m.CheckRow(4), "FloatFMatrix: Row index out of range!");
    EXPECT_FATAL(m.CheckColumn(-1), "FloatFMatrix: Column index out of range!");
    m(1, 1) = 5;
    FloatFMatrix other(doc.get(), 10, 2, 2);
    // The assignment just reports an error: m keeps its 4 rows and the 5 set above instead of
    // taking the 2 by 2 shape of other.
    m = other;
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>{"FloatFMatrix: operator= called - Not implemented!"});
    EXPECT_EQ(m.GetNRows(), 4);
    EXPECT_EQ(m(1, 1), 5.0f);
}

TEST_F(FileMatrix, DumpPrintsEveryRow) {
    auto doc = NewDoc(dir_.file("d.bin"));
    FloatFMatrix m(doc.get(), 2, 3, 2);
    m(2, 1) = 1.5f;
    testing::internal::CaptureStdout();
    m.Dump();
    const std::string banner = "=========================FloatFMatrix===========================";
    // Each value is right-aligned in 14 characters: 13 spaces before "0", 11 before "1.5". With a
    // page size of 2, row 2 lies outside the first page, so the dump has to load another.
    const std::string zero = std::string(13, ' ') + "0";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n" + banner + "\n" + "\n[0] " + zero + zero + "\n[1] " + zero + zero + "\n[2] " +
                  zero + std::string(11, ' ') + "1.5" + "\n\n" + banner + "\n\n");
}
