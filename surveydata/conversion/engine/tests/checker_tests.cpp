#include "CnvFixture.h"

#include "testsupport.h"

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
    c->SetDefaultLimits(16);
    c->SetLimit(xCnvChecker::kX, 20);
    c->SetLimit(xCnvChecker::kY, 20);
    c->SetLimit(xCnvChecker::kAltitude, 20);
    c->SetLimit(xCnvChecker::kFID, 2);
    return c;
}

std::string MaskDate(const std::string& log) {
    return std::regex_replace(log, std::regex("Date: [^\n]*"), "Date: <date>");
}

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
        EXPECT_EQ(c->CheckRecord(Record(9, 100, 0, 0)), xCnvChecker::kX | xCnvChecker::kFID);
        EXPECT_FALSE(c->IsLogOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.err")));
    {   // No report: the log holds its head only, and no problem is told.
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
        c->CheckRecord(Record(3, 60, 0, 0));
        EXPECT_TRUE(c->IsQuitRequested());
        auto asks = xvt::seam::Texts(Gravity::Ask);
        ASSERT_GE(asks.size(), 1u);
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
    EXPECT_EQ(c.CheckRecord(Record(20.5f, 100.5f, 100.5f, 200.5f)), 15);
}
