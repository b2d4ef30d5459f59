// Damaged and foreign multi-files: every count and bound read from the file
// is checked against its size, so a truncated or corrupted file gives a
// read error instead of a crash or a huge allocation.
#include "surveydata/xMAmp.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"

#include "Fixtures.h"
#include "Golden.h"
#include "testsupport.h"

#include <memory>
#include <random>

using kst::fixture::Components;
using kst::fixture::Rows;
using kst::golden::Bytes;
using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using G = xvt::Gravity;

namespace {

// Record width used by SampleBin, columns 0 to 14. At four bytes a value it gives the 60 bytes per
// record, and with two four-byte bounds in front the 68 bytes per statistics array, that the
// offsets in the tests are summed from.
constexpr int kL = 15;   // component 109 with 3 channels

// Column 0 carries the fiducial, counted up by 1 from fid0, so Line(3, 100) gives 100, 101 and
// 102. The other 14 columns hold 1.
Rows Line(int n, float fid0) {
    Rows rows;
    for (int i = 0; i < n; ++i) {
        std::vector<float> r(kL, 1.0f);
        r[0] = fid0 + static_cast<float>(i);
        rows.push_back(r);
    }
    return rows;
}

// A BIN of two lines (3 and 2 records): header 1272 bytes, first line
// record 1044 + 2 x 68 + 3 x 60 = 1360 bytes.
std::vector<unsigned char> SampleBin(const TempDir& dir) {
    // The tests patch this file at fixed byte offsets, so a change of layout, line count or record
    // count here moves the offsets in their case tables.
    xMData f;
    f.DefineUniformLayout(3, Components({109}), 0);
    kst::fixture::WriteFile(f, dir.file("sample.bin"), {{10, Line(3, 100)}, {20, Line(2, 200)}});
    return ReadBytes(dir.file("sample.bin"));
}

// One line of two records with 39 columns. The five taus and the two 2 x 2 matrices make up the
// extension that the amplitude test damages at fixed offsets.
std::vector<unsigned char> SampleAmp(const TempDir& dir) {
    xMAmp f;
    FloatArray taus(0, 4);
    f.DefineLayout(Components({101, 109}), taus, FloatMatrix(2, 2), FloatMatrix(2, 2));
    Rows rows(2, std::vector<float>(39, 2.0f));
    kst::fixture::WriteFile(f, dir.file("sample.amp"), {{1, rows}});
    return ReadBytes(dir.file("sample.amp"));
}

// Walks every line of the file at path; the number of lines read.
template <class File> int Walk(const std::string& path) {
    File f;
    // A file that does not open gives -1, which differs from 0, a file that opened but yielded no
    // line.
    if (!f.OpenPath(path.c_str()))
        return -1;
    // The line is made before any header has been read; the loop below relies on ReadNextLine to
    // fetch the header first.
    xMLine line(&f);
    int n = 0;
    while (f.ReadNextLine(line)) {
        // Touch every row, as a reader would.
        for (int r = line.GetRowFirst(); r <= line.GetRowLast(); ++r)
            EXPECT_NE(line.RowAt(r), nullptr);
        ++n;
    }
    return n;
}

// Overwrites four bytes in place with the encoding that Bytes gives, so the file keeps its size
// and what follows keeps its offset. The caller must keep at + 4 within b, as nothing is checked
// here.
void Put(std::vector<unsigned char>& b, std::size_t at, std::int32_t v) {
    Bytes x;
    x.i32(v);
    std::copy(x.data().begin(), x.data().end(), b.begin() + static_cast<long>(at));
}

} // namespace

TEST(DamagedFiles, TruncatedFilesGiveAReadErrorAtEveryLength) {
    TempDir dir;
    const auto bin = SampleBin(dir);
    const auto amp = SampleAmp(dir);
    for (const auto* whole : {&bin, &amp}) {
        const bool isAmp = whole == &amp;
        const int lines = isAmp ? 1 : 2;
        // The header is sampled coarsely and the rest finely. Neither 37 nor 3 shares a factor
        // with 4, so cuts also fall inside four-byte values. The cut stays below the full size, so
        // at least one byte is missing each time.
        for (std::size_t cut = 0; cut < whole->size(); cut += (cut < 1100 ? 37 : 3)) {
            std::vector<unsigned char> b(whole->begin(), whole->begin() + static_cast<long>(cut));
            const auto path = dir.file("cut");
            WriteBytes(path, b);
            xvt::seam::ClearPosted();
            const int n = isAmp ? Walk<xMAmp>(path) : Walk<xMData>(path);
            // Less than the full count covers both a refused header and a loss in a later line; -1
            // from Walk would pass too. Exactly one message must be posted, whichever step noticed
            // the missing bytes.
            EXPECT_LT(n, lines) << cut;
            EXPECT_EQ(xvt::seam::Texts(G::Error).size(), 1u) << cut;
        }
    }
}

TEST(DamagedFiles, CorruptedCountsAndBoundsAreRefused) {
    TempDir dir;
    const auto sample = SampleBin(dir);
    const std::string header = "xMFile::Error reading header from file < d.bin >";
    const std::string line = "xMFile::Error reading line record from file < d.bin >";
    // Each case changes one value of an otherwise good file. The first line record starts at 1272
    // and the second at 1272 + 1360 = 2632, and each opens with its row bounds, so 2632 + 4 is the
    // last row of line two. Column 14 exists in the record, but three channels from there would
    // need columns 14 to 16.
    struct Case {
        const char* what;
        std::size_t offset;
        std::int32_t value;
        std::string message;
        int linesRead;
    } cases[] = {
        {"negative set components", 4, -1, header, 0},
        {"more set components than ids", 4, 11, header, 0},
        {"lines beyond the file", 16, 1000000000, header, 0},
        {"records beyond the file", 20, 2000000000, header, 0},
        {"extra items beyond the file", 28, 1000000000, header, 0},
        {"negative extra items", 28, -3, header, 0},
        {"huge channel count", 76, 1000000000, header, 0},
        {"negative channel count", 76, -4, header, 0},
        {"channel table beyond the block", 36, 1000000000, header, 0},
        {"channel table bounds out of order", 36, 90, header, 0},
        {"minimum array beyond the file", 1052, 1000000000, header, 0},
        {"minimum array bounds out of order", 1052, -100, header, 0},
        {"components not 100..109", 1184, 99, header, 0},
        {"first column beyond the record", 1268, 14, "xMData::Error reading header from file < d.bin >", 0},
        {"negative first column", 1268, -1, "xMData::Error reading header from file < d.bin >", 0},
        {"line rows beyond the file", 1276, 1000000000, line, 0},
        {"line rows negative", 1276, -5, line, 0},
        {"line first row not 0", 1272, 1, line, 0},
        {"line columns other than the record's", 1284, 1000000, line, 0},
        {"line statistics of other bounds", 1272 + 1048, 13, line, 0},
        {"second line rows beyond the file", 2632 + 4, 5, line, 1},
    };
    for (const auto& c : cases) {
        auto b = sample;
        Put(b, c.offset, c.value);
        const auto path = dir.file("d.bin");
        WriteBytes(path, b);
        xvt::seam::ClearPosted();
        // The count shows how far reading got: damage in the second line record still lets the
        // first line through, hence the single 1 in the table.
        EXPECT_EQ(Walk<xMData>(path), c.linesRead) << c.what;
        EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{c.message}) << c.what;
    }
}

TEST(DamagedFiles, RandomCorruptionNeverCrashes) {
    TempDir dir;
    const auto sample = SampleBin(dir);
    // The fixed seed yields the same 400 damaged files on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    const auto path = dir.file("r.bin");
    for (int k = 0; k < 400; ++k) {
        auto b = sample;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int j = 0; j < flips; ++j) {
            // Mostly the header and line headers, where counts live.
            const std::size_t at = (rng() % 2) ? rng() % 1300 : rng() % b.size();
            b[at] = static_cast<unsigned char>(rng());
        }
        WriteBytes(path, b);
        // The count is ignored, because a changed byte may only alter a measured value and leave a
        // readable file. Walk still checks that the rows it is given are not null.
        Walk<xMData>(path);
    }
    xvt::seam::ClearPosted();
}

TEST(DamagedFiles, ARefusedHeaderLeavesThePreviousLayout) {
    TempDir dir;
    const auto sample = SampleBin(dir);
    const auto path = dir.file("d.bin");
    WriteBytes(path, sample);
    xMData f;
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    ASSERT_TRUE(f.ReadHeader());
    // The same object reads the good header first and the damaged one second, so what it reports
    // afterwards shows whether the refused header left traces.
    auto b = sample;
    Put(b, 76, 1000000000);   // the channel count of 109
    f.Close();
    WriteBytes(path, b);
    ASSERT_TRUE(f.OpenPath(path.c_str()));
    EXPECT_FALSE(f.ReadHeader());
    EXPECT_EQ(f.xMFile::GetRecordLength(), kL);
    EXPECT_EQ(f.GetNumberOfChannels(109), 3);
    // Lines made on it keep a width the file could hold.
    EXPECT_EQ(f.CountRecordsBetween(10, 100, 101), 0);
    xMLine line(&f);
    EXPECT_EQ(line.GetMinArray().GetLength(), kL);
}

TEST(DamagedFiles, CorruptedAmplitudeExtensionIsRefused) {
    TempDir dir;
    // The taus take two bounds and five values, 8 + 20 bytes, which puts the first matrix at 1492.
    // Its last row is then at 1496 and its last column at 1504.
    const auto sample = SampleAmp(dir);   // extension at 1464: taus 0..4, two 2 x 2 matrices
    struct Case {
        const char* what;
        // Several values per case, because a billion rows is paired with a last column of -1: rows
        // without columns need no bytes, so comparing the data size with the file size would not
        // catch the row count.
        std::vector<std::pair<std::size_t, std::int32_t>> puts;
    } cases[] = {
        {"taus beyond the file", {{1468, 1000000000}}},
        {"taus out of order", {{1468, -7}}},
        {"matrix beyond the file", {{1504, 1000000000}}},
        {"a million empty rows", {{1496, 1000000000}, {1504, -1}}},
        {"matrix rows out of order", {{1496, -9}}},
    };
    for (const auto& c : cases) {
        auto b = sample;
        for (const auto& [at, v] : c.puts)
            Put(b, at, v);
        const auto path = dir.file("d.amp");
        WriteBytes(path, b);
        xvt::seam::ClearPosted();
        EXPECT_EQ(Walk<xMAmp>(path), 0) << c.what;
        EXPECT_EQ(xvt::seam::Texts(G::Error),
                  std::vector<std::string>{"xMAmp::Error reading header from file < d.amp >"})
            << c.what;
    }
}
