/*
 * Checks how a profile axis type maps names to codes and is stored, and in which order a line scan
 * hands out the lines of a survey. The storage tests write one object to memory, then read it back
 * whole, cut short or with a false length, through a memory stream and a file. The scan tests
 * build a small survey, choose a mode and call NextLine until it returns false.
 */
#include "graphs/xLineDirectionScan.h"
#include "graphs/xProfileAxisType.h"

#include "rw/rwfile.h"
#include "rw/vstream.h"
#include "surveydata/tests/Fixtures.h"
#include "SurveyFile.h"

#include "testsupport.h"

#include <cmath>
#include <memory>

using kst::fixture::Components;
using kst::fixture::Rows;
using kst::test::TempDir;

namespace {

TEST(ProfileAxisTypeTest, NamesAndCodes) {
    xProfileAxisType t;
    EXPECT_EQ(t.GetCode(), 0);
    // Blanks around a name do not matter when its code is looked up, while a name that is not
    // known, such as "East" below, gets code 0.
    xProfileAxisType we("  West-East ");
    EXPECT_EQ(we.GetCode(), 1);
    xProfileAxisType east("East");
    EXPECT_EQ(east.GetCode(), 0);
    xProfileAxisType dist(5);
    EXPECT_EQ(std::string(dist.data()), "Distance");
    EXPECT_EQ(dist.GetCode(), 5);
    xProfileAxisType north(2);
    EXPECT_EQ(std::string(north.data()), "North");
    const auto& names = xProfileAxisType::GetNames();
    ASSERT_EQ(names.size(), 4u);
    // A position in the name list is not a code: West-East stands at index 2 but has code 1.
    EXPECT_EQ(xProfileAxisType::IndexOfName("West-East"), 2);
    EXPECT_EQ(names[2]->GetCode(), 1);
    EXPECT_TRUE(we.HasSameCode(*names[2]));
}

TEST(ProfileAxisTypeTest, StoredAsTheStringThenTheCode) {
    xProfileAxisType t("Distance", 5);
    RWMemoryOStream out;
    t.saveGuts(out);
    // A four-byte length, low byte first, then the characters without a terminator, then the code
    // in four bytes: 4 + 8 + 4 = 16 bytes.
    const std::vector<char> want = {8, 0, 0, 0, 'D', 'i', 's', 't', 'a', 'n', 'c', 'e', 5, 0, 0, 0};
    EXPECT_EQ(out.bytes(), want);
    EXPECT_EQ(t.binaryStoreSize(), 16u);
    RWMemoryIStream in(out.bytes());
    xProfileAxisType back;
    back.restoreGuts(in);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(back.GetCode(), 5);
    EXPECT_EQ(std::string(back.data()), "Distance");
}

// A record cut anywhere, or with a length beyond the file, fails the stream.
TEST(ProfileAxisTypeTest, DamagedRecordsFailTheStream) {
    xProfileAxisType t("South-North", 2);
    RWMemoryOStream out;
    t.saveGuts(out);
    std::vector<char> bytes = out.bytes();
    TempDir dir;
    // The name has 11 characters, so the record is 4 + 11 + 4 = 19 bytes and the cuts run from 0
    // to 18. The full length is left out because it would read correctly.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        RWMemoryIStream in(bytes.data(), cut);
        xProfileAxisType back;
        back.restoreGuts(in);
        EXPECT_FALSE(in.good()) << cut;
        std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        kst::test::WriteBytes(dir.file("cut.par"), part);
        // The file object lives for one pass only, so it is gone before the next pass writes
        // cut.par again.
        RWFile f(dir.file("cut.par").c_str(), "rb");
        xProfileAxisType fromFile;
        fromFile.restoreGuts(f);
        EXPECT_TRUE(f.Error()) << cut;
    }
    // The low byte of the length goes from 11 to 127, while only 15 bytes follow the length field.
    bytes[0] = 0x7F;   // a length far beyond the record
    std::vector<unsigned char> damaged(bytes.begin(), bytes.end());
    kst::test::WriteBytes(dir.file("long.par"), damaged);
    RWFile f(dir.file("long.par").c_str(), "rb");
    xProfileAxisType back;
    back.restoreGuts(f);
    EXPECT_TRUE(f.Error());
}

// --- line scans ---------------------------------------------------------------------

std::vector<float> Row(float fid, float x, float y) { return kst::test::SurveyRow(fid, x, y); }

struct Survey : kst::test::SurveyFile {
    using SurveyFile::SurveyFile;
    // Runs a fresh scan to its end and collects the line numbers, so successive calls with
    // different modes do not affect each other.
    std::vector<std::int32_t> Order(std::int32_t mode) {
        xLineDirectionScan scan(file.get(), mode);
        xMLine line(file.get());
        std::vector<std::int32_t> out;
        while (scan.NextLine(line)) out.push_back(line.GetLineNumber());
        return out;
    }
};

// Lines running east-west at northings 100, 300, 200 (offsets 100, 300, 200
// from the minimum Y of 0, which a fourth line at Y 0 sets).
Rows EastWest(float y) { return {Row(1, 0, y), Row(2, 50, y), Row(3, 100, y)}; }

TEST(LineScanTest, OrdersByMode) {
    Survey s({{10, EastWest(100)}, {30, EastWest(300)}, {20, EastWest(200)}, {40, EastWest(0)}});
    EXPECT_EQ(s.Order(kLinesDecreasingNumber), (std::vector<std::int32_t>{40, 30, 20, 10}));
    EXPECT_EQ(s.Order(kLinesIncreasingNumber), (std::vector<std::int32_t>{10, 20, 30, 40}));
    // From the origin: non-negative offsets by decreasing offset.
    EXPECT_EQ(s.Order(kLinesFromOrigin), (std::vector<std::int32_t>{30, 20, 10, 40}));
    EXPECT_EQ(s.Order(kLinesIncreasingOffset), (std::vector<std::int32_t>{40, 10, 20, 30}));
}

TEST(LineScanTest, OffsetsOfNorthSouthAndEastWestLines) {
    Survey s({{1, {Row(1, 40, 0), Row(2, 40, 100)}}, {2, EastWest(70)}, {3, {Row(1, 0, 0), Row(2, 0, 1)}}});
    xLineDirectionScan scan(s.file.get(), kLinesDecreasingNumber);
    xMLine line(s.file.get());
    ASSERT_TRUE(s.file->FindLine(1, line));
    EXPECT_FLOAT_EQ(scan.LineOffsetFromReference(line), -40);
    ASSERT_TRUE(s.file->FindLine(2, line));
    EXPECT_FLOAT_EQ(std::fabs(scan.LineOffsetFromReference(line)), 70);
}

// Two lines with one number are both handed out, each once.
TEST(LineScanTest, EveryScannedLineComesOutOnce) {
    Survey s({{7, EastWest(100)}, {7, EastWest(300)}, {5, EastWest(0)}});
    xLineDirectionScan scan(s.file.get(), kLinesFromOrigin);
    xMLine line(s.file.get());
    // Both lines answer to number 7, so the first northing is what tells them apart. Offsets 300,
    // 100 and 0 come out in decreasing order.
    std::vector<float> northings;
    while (scan.NextLine(line)) northings.push_back(line.GetFirstY());
    EXPECT_EQ(northings, (std::vector<float>{300, 100, 0}));
}

} // namespace
