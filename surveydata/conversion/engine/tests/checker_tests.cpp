/*
 * Tests the checker that compares each survey record with the one before it and reports
 * differences beyond the limits. Some tests run whole conversions through Convert and look at the
 * log, the posted messages and the stop flag; others feed records straight to CheckRecord and
 * compare the returned mask of exceeded kinds. The first record of a line only sets the values to
 * compare with, so a direct test starts with one whose mask does not matter. Answers to on-screen
 * questions are queued before the call that asks.
 */
#include "CnvFixture.h"

#include "testsupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>

using namespace cnvtest;
using kst::test::TempDir;
using xvt::Gravity;

namespace {

// The conversion's checker as the process sets it up from the default
// parameters: all checks, limits X, Y, altitude 20 and FID 2, to the log.
std::unique_ptr<xCnvChecker> DefaultChecker(const std::string& log, std::int32_t mode = xCnvChecker::kFile) {
    auto c = std::make_unique<xCnvChecker>();
    c->SetChecks(1 | 2 | 4 | 8);
    c->SetLogPath(log);
    c->SetReportMode(mode);
    // The defaults come first: they size the limits array, and setting them later would overwrite
    // the four limits below.
    c->SetDefaultLimits(16);
    c->SetLimit(xCnvChecker::kX, 20);
    c->SetLimit(xCnvChecker::kY, 20);
    c->SetLimit(xCnvChecker::kAltitude, 20);
    c->SetLimit(xCnvChecker::kFID, 2);
    return c;
}

// The log's head carries the date of the run, which would differ from any fixed text.
std::string MaskDate(const std::string& log) {
    return std::regex_replace(log, std::regex("Date: [^\n]*"), "Date: <date>");
}

// Lays the values out where the checker looks for them: FID at 0, X at 1, Y at 2 and altitude at
// 4. Index 3 is not compared.
FloatArray Record(float fid, float x, float y, float alt) {
    FloatArray a(0, 16);
    a(0) = fid;
    a(1) = x;
    a(2) = y;
    a(4) = alt;
    return a;
}

} // namespace

TEST(CnvChecker, ProblemLogMatchesTheGoldenText) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    auto checker = DefaultChecker(dir.file("T.err"));
    int asked = 0;
    RunOptions o;
    o.checker = checker.get();
    // The first unreadable value, x, skips its record; the second, y, ends the conversion.
    o.ask = [&](const std::string&, short*) {
        return ++asked == 1 ? int(xASCII2BinFactory::kSkipRecord) : int(xASCII2BinFactory::kTerminate);
    };
    kst::test::WriteText(dir.file("c.asc"), "100 100 0 0 50 350 1 1 1\n"
                                            "100 103 60 0 50 350 1 1 1\n"      // X and FID beyond their limits
                                            "100 105 80 20 70 350 1 1 1\n"     // every difference at its limit
                                            "100 106 80 45 100 350 1 1 1\n"    // Y and altitude beyond
                                            "200 500 1000 0 50 350 1 1 1\n"    // a line's first record
                                            "200 501 1000 0 50 350 x 1 1\n"    // skipped
                                            "200 502 1000 0 50 350 y 1 1\n");  // fatal
    Result r = Convert(*desc, dir.path().string(), {dir.file("c.asc")}, o);
    EXPECT_FALSE(r.complete);
    // The checker is destroyed before the posted message and the log are examined, so both are
    // seen in their final state.
    checker.reset();
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Error,
                                     "ASCII->BIN conversion's detected some problems. Look through <T.err> file."));
    const char* golden =
        "Project: ASCII to Binary      Date: <date>\n"
        "=========================================================================\n"
        "X gradient 60.0 is out of limits in file c.asc, LINE  100, FID        103.000\n"
        "FID gradient     3.000 is out of limits in file c.asc, LINE  100, FID        103.000\n"
        "Y gradient 25.0 is out of limits in file c.asc, LINE  100, FID        106.000\n"
        "Z gradient 30.0 is out of limits in file c.asc, LINE  100, FID        106.000\n"
        "\n"
        "In file c.asc,  line skiped: 200 501 1000 0 50 350 x 1 1 in file c.asc, LINE  200, FID        106.000\n"
        "\n"
        "Fatal Error in file c.asc in file c.asc, LINE  200, FID        106.000\n";
    EXPECT_EQ(MaskDate(kst::test::ReadText(dir.file("T.err"))), golden);
}

TEST(CnvChecker, ReportModesAndQuit) {
    TempDir dir;
    {   // Mode 0: the checks run, nothing is reported anywhere.
        auto c = DefaultChecker(dir.file("none.err"), 0);
        c->CheckRecord(Record(1, 0, 0, 0));
        // FID moves by 8 and X by 100; the mask is returned even though this mode reports nothing.
        EXPECT_EQ(c->CheckRecord(Record(9, 100, 0, 0)), xCnvChecker::kX | xCnvChecker::kFID);
        EXPECT_FALSE(c->IsLogOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.err")));
    {   // No report: the log holds its head only, and no problem is told.
        // Drops messages left by earlier steps, so the empty list expected below speaks for this
        // checker alone.
        xvt::seam::ClearPosted();
        auto c = DefaultChecker(dir.file("quiet.err"));
        c->CheckRecord(Record(1, 0, 0, 0));
        EXPECT_EQ(c->CheckRecord(Record(2, 10, 10, 10)), 0);
    }
    EXPECT_TRUE(xvt::seam::Texts(Gravity::Error).empty());
    EXPECT_EQ(MaskDate(kst::test::ReadText(dir.file("quiet.err"))),
              "Project: ASCII to Binary      Date: <date>\n" + std::string(73, '=') + "\n");
    {   // Screen: a question naming the FID; Quit is kept for the converter.
        auto c = DefaultChecker(dir.file("screen.err"), xCnvChecker::kScreen);
        c->SetLinePrefix(" in file a.asc, LINE  7, FID ");
        c->CheckRecord(Record(1, 0, 0, 0));
        xvt::seam::QueueAnswer(0);   // Continue
        c->CheckRecord(Record(2, 30, 0, 0));
        EXPECT_FALSE(c->IsQuitRequested());
        xvt::seam::QueueAnswer(1);   // Quit
        // X goes from 30 to 60, so the difference is 30 again: each record is compared with the
        // latest one, not with the first of the line.
        c->CheckRecord(Record(3, 60, 0, 0));
        EXPECT_TRUE(c->IsQuitRequested());
        auto asks = xvt::seam::Texts(Gravity::Ask);
        ASSERT_GE(asks.size(), 1u);
        // The prefix ends in "FID " and the checker appends the record's own FID, here 3.
        EXPECT_NE(asks.back().find("X gradient 30.0 is out of limits in file a.asc, LINE  7, FID 3.00e+00"),
                  std::string::npos)
            << asks.back();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("screen.err")));
}

TEST(CnvChecker, QuitInACheckStopsTheConversion) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    auto checker = DefaultChecker(dir.file("T.err"), xCnvChecker::kScreen);
    RunOptions o;
    o.checker = checker.get();
    // The second record moves X by 90 and raises the question that is answered with Quit. The
    // third would pass every limit, so only the Quit can stop the run.
    kst::test::WriteText(dir.file("q.asc"), "100 1 0 0 50 350 1 1 1\n100 2 90 0 50 350 1 1 1\n100 3 90 0 50 350 1 1 1\n");
    xvt::seam::QueueAnswer(1);
    Result r = Convert(*desc, dir.path().string(), {dir.file("q.asc")}, o);
    EXPECT_FALSE(r.complete);
    EXPECT_TRUE(r.stopped);
}

TEST(CnvChecker, LimitsAndDefaults) {
    xCnvChecker c;
    c.SetDefaultLimits(3);   // too short for the altitude
    EXPECT_TRUE(xvt::seam::Texts(Gravity::Error).empty());
    c.SetLimit(xCnvChecker::kAltitude, 5);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error), std::vector<std::string>{"Its limits array is out of range..."});
    c.SetLimit(3, 5);   // not a kind: ignored
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error).size(), 1u);
    c.SetDefaultLimits(16);
    c.SetReportMode(0);
    c.CheckRecord(Record(0, 0, 0, 0));
    // Defaults FID 10, X 50, Y 50, altitude 100.
    EXPECT_EQ(c.CheckRecord(Record(10, 50, 50, 100)), 0);
    // The differences are 10.5, 50.5, 50.5 and 100.5, each half a unit beyond its default.
    // SetChecks was not called, so 15 also shows that a new checker has all four checks on.
    EXPECT_EQ(c.CheckRecord(Record(20.5f, 100.5f, 100.5f, 200.5f)), 15);
}

// The checks a record gets are worked out once and kept; they follow every
// change of the checks, the limits and the records' bounds between records
// as a comparison made afresh for each record does (the model below).
TEST(CnvChecker, KeptChecksFollowChangesBetweenRecords) {
    xCnvChecker c;
    c.SetReportMode(0);
    c.SetChecks(15);
    c.SetDefaultLimits(16);
    // columns, kinds and limits run in parallel: entry k gives a kind's index in the record, its
    // bit and its present limit.
    const int columns[4] = {1, 2, 4, 0};
    const std::int32_t kinds[4] = {xCnvChecker::kX, xCnvChecker::kY, xCnvChecker::kAltitude, xCnvChecker::kFID};
    float limits[4] = {50, 50, 100, 10};
    std::int32_t checks = 15;
    float prev[5] = {};
    bool first = true;
    int thisLast = 0;   // the bounds of the record a line started with
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each step makes its change first and then checks one record. In the second, FID moves by 20
    // and X by 60, both beyond 10 and 50; the third lowers the X limit to 5, so a move from 60 to
    // 66 is reported.
    struct Step {
        int change;   // 0 none, 1 checks, 2 a limit, 3 default limits, 4 a line starts
        std::int32_t a;
        float b;
        float fid, x, y, alt;
        int last;     // the record's last index
    } steps[] = {
        {0, 0, 0, 0, 0, 0, 0, 16},      {0, 0, 0, 20, 60, 0, 0, 16},    {2, xCnvChecker::kX, 5, 21, 66, 0, 0, 16},
        {1, 2 | 8, 0, 40, 200, 60, 500, 16}, {0, 0, 0, 41, 0, 0, 0, 16},  {1, 15, 0, 42, nan, 0, 0, 16},
        {0, 0, 0, 43, 1, 0, 0, 16},     {0, 0, 0, 60, 2, 99, 0, 3},     {3, 16, 0, 61, 70, 0, 900, 16},
        {4, 0, 0, 0, 0, 0, 0, 3},       {0, 0, 0, 30, 30, 30, 0, 3},    {2, xCnvChecker::kFID, 40, 31, 31, 31, 0, 3},
        {0, 0, 0, 90, 31, 31, 500, 16},
    };
    for (const Step& s : steps) {
        if (s.change == 1) {
            c.SetChecks(s.a);
            checks = s.a;
        } else if (s.change == 2) {
            c.SetLimit(s.a, s.b);
            for (int k = 0; k < 4; ++k)
                if (kinds[k] == s.a) limits[k] = s.b;
        } else if (s.change == 3) {
            c.SetDefaultLimits(static_cast<std::int32_t>(s.a));
            const float defaults[4] = {50, 50, 100, 10};
            std::copy(defaults, defaults + 4, limits);
        } else if (s.change == 4) {
            c.SetFirstRecord(true);
            first = true;
        }
        FloatArray r(0, s.last);
        const float values[5] = {s.fid, s.x, s.y, 0, s.alt};
        // A record ending at index 3 has no altitude element, so only the values within its bounds
        // are stored.
        for (int i = 0; i <= std::min(s.last, 4); ++i) r(i) = values[i];
        std::int32_t expected = 0;
        if (first) {
            std::copy(values, values + 5, prev);
            thisLast = s.last;
            first = false;
        } else {
            for (int k = 0; k < 4; ++k) {
                // A kind is compared only when both this record and the one that started the line
                // reach its column. In the last step the altitude is 500, but the line started
                // with a record ending at 3, so only FID, moving by 59 against 40, is expected.
                if (!(checks & kinds[k]) || columns[k] > s.last || columns[k] > thisLast) continue;
                const float d = std::fabs(values[columns[k]] - prev[columns[k]]);
                // The remembered value moves on only for kinds that were compared; a kind switched
                // off or out of bounds keeps its older one.
                prev[columns[k]] = values[columns[k]];
                // A NaN difference is not greater than any limit. The NaN in X therefore reports
                // nothing in its own step, nor in the next, where it is the previous value.
                if (d > limits[k]) expected |= kinds[k];
            }
        }
        EXPECT_EQ(c.CheckRecord(r), expected) << "FID " << s.fid;
    }
}
