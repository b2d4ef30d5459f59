/*
 * Runs ASCII survey texts through the converter and compares the resulting BIN rows, statistics,
 * posted messages and checker log with values worked out here. The usual path is that Write puts a
 * text into a TempDir, Descriptor makes the data description from a Format, and Convert reads the
 * listed files and hands back a Result. Expected rebuilds a row from the items of one text line
 * and ExpectRow compares the two, so the weights and the dipole factor of the default format are
 * repeated here and must change with it. Answers to bad values come from callbacks in RunOptions,
 * and the checker given there is a plain pointer that must outlive the run. Logs are closed before
 * they are read back.
 */
#include "CnvFixture.h"

#include "surveydata/conversion/engine/xNoiseDetection.h"
#include "testsupport.h"

#include <cmath>
#include <fstream>

using namespace cnvtest;
using kst::test::TempDir;
using xvt::Gravity;

namespace {

// The normalisation of a z transmitter seen at (h, 0, v): |Pz| / |P| of
// the dipole field, whose x part is 3vh and z part 3v^2 - r^2 (same factor).
double DipoleFactor(double h, double v) {
    const double r2 = h * h + v * v;
    const double px = 3 * v * h, pz = 3 * v * v - r2;
    // At (100, 50) r2 is 12500, px 15000 and pz -5000, which gives 5000 / 15811.4 = 0.3162. The
    // sign of pz is dropped, so the factor never turns a channel's sign. h and v must not both be
    // zero, since that would divide 0 by 0.
    return std::fabs(pz) / std::sqrt(px * px + pz * pz);
}

// The BIN record the default format makes of one line of items (line, FID,
// east, north, altitude, z(ASL), TzRx 1, TzRx 2, TzRz 1), given the line's
// first east and north.
std::vector<float> Expected(const std::vector<double>& it, double x0, double y0, double n = DipoleFactor(100, 50)) {
    // Columns without an assignment below stay zero, and the test compares them too. The line
    // label it[0] goes into no column.
    std::vector<float> r(17, 0.0f);
    r[0] = float(it[1]);
    r[1] = float(it[2]);
    r[2] = float(it[3]);
    r[4] = float(it[4]);
    r[3] = float(it[5] - it[4]);   // z(ASL) - altitude without a Z item
    // The distance is measured straight from the line's first record, not summed from record to
    // record.
    r[5] = float(std::hypot(it[2] - x0, it[3] - y0));
    // For the first record of kPlain this is 1 * 0.3162 * 2 = 0.632, with n at its default.
    r[6] = float(it[6] * n * 2.0);   // TzRx weights 2, 0.5
    r[7] = float(it[7] * n * 0.5);
    r[8] = float(it[8] * n * 1.0);   // TzRz weight 1; channel 2 has no item
    r[9] = 0.0f;
    r[10] = float(it[5]);          // the user item
    return r;
}

void ExpectRow(const std::vector<float>& got, const std::vector<float>& want, const std::string& where) {
    // ASSERT_EQ leaves this helper only, not the calling test, but it keeps the loop from indexing
    // past a shorter row.
    ASSERT_EQ(got.size(), want.size()) << where;
    // The tolerance grows with the expected value and is 1e-5 at the least: a column of 300 may be
    // off by 0.003, one of 0.6 by 0.00001.
    for (std::size_t j = 0; j < want.size(); ++j)
        EXPECT_NEAR(got[j], want[j], 1e-5 * std::max(1.0f, std::fabs(want[j]))) << where << " column " << j;
}

std::string Write(const TempDir& dir, const std::string& name, const std::string& text) {
    std::string path = dir.file(name);
    kst::test::WriteText(path, text);
    return path;
}

const char* kPlain =
    "100 1 10 20 50 350 1 2 3\n"
    "100 2 13 24 51 352 4 5 6\n"
    "100 3 16 28 49 351 7 8 9\n"
    "200 4 100 200 60 400 1 1 1\n"
    "200 5 100 210 60 400 2 2 2\n";

// The same records as kPlain, to be kept in step with it by hand. The leading 0 is padding that
// makes an index equal to the item's position counted from 1, as positions are given in Format.
const std::vector<std::vector<double>> kPlainItems = {
    {0, 100, 1, 10, 20, 50, 350, 1, 2, 3}, {0, 100, 2, 13, 24, 51, 352, 4, 5, 6},
    {0, 100, 3, 16, 28, 49, 351, 7, 8, 9}, {0, 200, 4, 100, 200, 60, 400, 1, 1, 1},
    {0, 200, 5, 100, 210, 60, 400, 2, 2, 2}};

// Drops the padding, because Expected counts items from 0. The input must hold at least that one
// element.
std::vector<double> Items(const std::vector<double>& oneBased) { return {oneBased.begin() + 1, oneBased.end()}; }

} // namespace

TEST(Converter, PlainFileRecordsAndStatisticsFollowTheTable) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    Result r = Convert(*desc, dir.path().string(), {Write(dir, "a.asc", kPlain)});
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.messages, std::vector<std::string>{"System detected UNIX ASCII file format.."});
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].number, 100);
    EXPECT_EQ(r.lines[1].number, 200);
    ASSERT_EQ(r.lines[0].rows.size(), 3u);
    ASSERT_EQ(r.lines[1].rows.size(), 2u);
    Rows all;
    for (int i = 0; i < 5; ++i) {
        const auto& line = r.lines[i < 3 ? 0 : 1];
        const auto& first = kPlainItems[i < 3 ? 0 : 3];
        // first still has its padding, so east and north are at 3 and 4 here, while Expected finds
        // them at 2 and 3.
        auto want = Expected(Items(kPlainItems[i]), first[3], first[4]);
        ExpectRow(line.rows[i < 3 ? i : i - 3], want, "record " + std::to_string(i));
        all.push_back(want);
    }
    // Distances from the line's first record: 3-4-5 and 6-8-10.
    EXPECT_FLOAT_EQ(r.lines[0].rows[1][5], 5.0f);
    EXPECT_FLOAT_EQ(r.lines[0].rows[2][5], 10.0f);
    EXPECT_FLOAT_EQ(r.lines[1].rows[0][5], 0.0f);
    // The header counts go over the whole file: two lines, and 3 + 2 records.
    EXPECT_EQ(r.headerLines, 2);
    EXPECT_EQ(r.headerRecords, 5);
    ASSERT_EQ(r.minima.size(), 17u);
    // Minimum and maximum run over both lines together and over the computed columns, not the raw
    // items. Column 6 goes from 1 * 0.632 to 7 * 0.632 = 4.43, and a column without an item has 0
    // for both.
    for (std::size_t j = 0; j < 17; ++j) {
        float mn = all[0][j], mx = all[0][j];
        for (const auto& row : all) {
            mn = std::min(mn, row[j]);
            mx = std::max(mx, row[j]);
        }
        EXPECT_NEAR(r.minima[j], mn, 1e-4) << j;
        EXPECT_NEAR(r.maxima[j], mx, 1e-4) << j;
    }
}

TEST(Converter, WithoutNormalisationChannelsAreItemsTimesWeights) {
    TempDir dir;
    Format f;
    f.normalizedByComponent = false;
    auto desc = Descriptor(f);
    Result r = Convert(*desc, dir.path().string(), {Write(dir, "a.asc", kPlain)});
    ASSERT_EQ(r.lines.size(), 2u);
    // With a factor of 1 the items 1, 2 and 3 become 1 * 2 = 2, 2 * 0.5 = 1 and 3 * 1 = 3.
    ExpectRow(r.lines[0].rows[0], Expected(Items(kPlainItems[0]), 10, 20, 1.0), "record 0");
}

TEST(Converter, LineEndsAreDetectedAndRecordsConvertAlike) {
    struct Case {
        const char* eol;
        const char* message;
    } cases[] = {{"\n", "System detected UNIX ASCII file format.."},
                 {"\r\n", "System detected DOS ASCII file format.."},
                 {"\r", "System detected MAC ASCII file format.."}};
    TempDir dir;
    auto desc = Descriptor(Format{});
    // The later runs are held against this one and not against computed values, so the rows can be
    // compared for exact equality.
    Result reference = Convert(*desc, dir.path().string(), {Write(dir, "ref.asc", kPlain)});
    for (const Case& c : cases) {
        std::string text = kPlain;
        std::string converted;
        // kPlain has bare \n ends, so replacing that one character gives a text with a single kind
        // of line end.
        for (char ch : text) converted += ch == '\n' ? std::string(c.eol) : std::string(1, ch);
        // Empty lines between records are no records.
        converted = std::string(c.eol) + converted + c.eol + c.eol;
        Result r = Convert(*desc, dir.path().string(), {Write(dir, "e.asc", converted)});
        // The text now starts with an empty line, so the kind of line end has to be recognised
        // even when no record stands before it.
        EXPECT_EQ(r.messages, std::vector<std::string>{c.message}) << c.message;
        ASSERT_EQ(r.lines.size(), 2u) << c.message;
        EXPECT_EQ(r.lines[0].rows, reference.lines[0].rows) << c.message;
        EXPECT_EQ(r.lines[1].rows, reference.lines[1].rows) << c.message;
    }
    // Mixed ends read as the first line's end says, records all the same.
    Result mixed = Convert(*desc, dir.path().string(),
                           {Write(dir, "m.asc", "100 1 10 20 50 350 1 2 3\r\n100 2 13 24 51 352 4 5 6\r100 3 16 28 "
                                                "49 351 7 8 9\n200 4 100 200 60 400 1 1 1\n\r\n200 5 100 210 60 400 2 2 2")})
                       ;
    // The first end is \r\n, hence DOS. The lone \r and \n further on still separate records, and
    // the last record needs no end at all.
    EXPECT_EQ(mixed.messages, std::vector<std::string>{"System detected DOS ASCII file format.."});
    ASSERT_EQ(mixed.lines.size(), 2u);
    EXPECT_EQ(mixed.lines[0].rows, reference.lines[0].rows);
    EXPECT_EQ(mixed.lines[1].rows, reference.lines[1].rows);
}

TEST(Converter, AOneRecordFileWithoutLineEndDoesNotEndTheRun) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    // The first file holds a full record of nine items with no line end, the second nothing, and
    // the third does not exist. The run must get past all three to reach a.asc.
    Result r = Convert(*desc, dir.path().string(),
                       {Write(dir, "one.asc", "300 9 1 1 50 350 1 1 1"), Write(dir, "empty.asc", ""),
                        dir.file("missing.asc"), Write(dir, "a.asc", kPlain)});
    ASSERT_TRUE(r.complete);
    // Three messages for four names: the empty file is still judged, while the missing one posts
    // an error instead.
    EXPECT_EQ(r.messages, (std::vector<std::string>{"System detected UNKOWN ASCII file format..",
                                                    "System detected UNKOWN ASCII file format..",
                                                    "System detected UNIX ASCII file format.."}));
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Error, "xFileConverter: Error opening ASCII file <missing.asc>"));
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].number, 300);
    EXPECT_EQ(r.lines[0].rows.size(), 1u);
    EXPECT_EQ(r.lines[2].rows.size(), 2u);
}

TEST(Converter, DecreasingFiducialsAreStoredIncreasingAndDisorderIsLogged) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    xCnvChecker checker;
    // With only the fiducial check switched on and steps of 1 or 2 against a limit of 100, the
    // order of the fiducials is what this run puts to the test.
    checker.SetChecks(xCnvChecker::kFID);
    checker.SetLogPath(dir.file("T.err"));
    checker.SetReportMode(xCnvChecker::kFile);
    checker.SetDefaultLimits(16);
    checker.SetLimit(xCnvChecker::kFID, 100);
    RunOptions o;
    o.checker = &checker;
    Result r = Convert(*desc, dir.path().string(),
                       {Write(dir, "d.asc",
                              "100 3 16 28 49 351 7 8 9\n100 2 13 24 51 352 4 5 6\n100 1 10 20 50 350 1 2 3\n"
                              "200 1 0 0 0 0 0 0 0\n200 3 0 0 0 0 0 0 0\n200 2 0 0 0 0 0 0 0\n")},
                       o);
    ASSERT_EQ(r.lines.size(), 2u);
    ASSERT_EQ(r.lines[0].rows.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.lines[0].rows[i][0], float(i + 1));
    // Reversed as it stands: distances still count from the record read first.
    EXPECT_FLOAT_EQ(r.lines[0].rows[2][5], 0.0f);
    checker.CloseLog();
    std::string log = kst::test::ReadText(dir.file("T.err"));
    // A line that decreases throughout counts as ordered, so it must leave no entry under its
    // label.
    EXPECT_EQ(log.find("LINE  100:"), std::string::npos);
    EXPECT_NE(log.find("\nIn file d.asc, LINE  200: fiducials do not increase along the line\n"), std::string::npos);
}

TEST(Converter, TokensAreJudgedWholeAtTheirOwnPosition) {
    TempDir dir;
    Format f;
    f.items = 10;   // item 10 is used by nothing
    auto desc = Descriptor(f);
    std::vector<std::string> asked;
    RunOptions o;
    // skipAll is left untouched, so each bad record brings a question of its own, and asked counts
    // them.
    o.ask = [&](const std::string& text, short*) {
        asked.push_back(text);
        return int(xASCII2BinFactory::kSkipRecord);
    };
    xCnvChecker checker;
    checker.SetLogPath(dir.file("T.err"));
    checker.SetReportMode(xCnvChecker::kFile);
    checker.SetDefaultLimits(16);
    for (int k : {1, 2, 4, 8}) checker.SetLimit(k, 1e6f);
    o.checker = &checker;
    Result r = Convert(*desc, dir.path().string(),
                       {Write(dir, "t.asc",
                              "100 1 10 20 50 350 1 2 3 abc\n"        // unused: 0, no question
                              "100 2 10 20 50 350 1 2 3 12.5abc\n"    // glued, unused: 0
                              "100 3 10 20 50 350 12.5abc 2 3 0\n"    // glued, used: asked
                              "100 4 10 20 50 350 * 2 3 0\n"          // used: asked
                              "100 5 10 20 N/A 350 1 2 3 0\n"         // used: asked
                              "100 6 10 20 50 350 +1 -2 3e0 .5\n")},  // numbers as the stream reads them
                       o);
    ASSERT_TRUE(r.complete);
    // The questions come from records 3, 4 and 5. Bad text in item 10 raises none, because no
    // column takes its value from there.
    EXPECT_EQ(asked, std::vector<std::string>(3, "Found an ASCII value that cannot be interpreted.."));
    ASSERT_EQ(r.lines.size(), 1u);
    ASSERT_EQ(r.lines[0].rows.size(), 3u);
    EXPECT_FLOAT_EQ(r.lines[0].rows[0][0], 1);
    EXPECT_FLOAT_EQ(r.lines[0].rows[1][0], 2);
    // FID 6 in the third row shows that records 1 and 2 were kept and the three between were
    // dropped.
    EXPECT_FLOAT_EQ(r.lines[0].rows[2][0], 6);
    const float n = float(DipoleFactor(100, 50));
    // The tokens "+1" and "-2" give 1 * 0.3162 * 2 = 0.632 and -2 * 0.3162 * 0.5 = -0.316.
    EXPECT_NEAR(r.lines[0].rows[2][6], 1 * n * 2, 1e-5);
    EXPECT_NEAR(r.lines[0].rows[2][7], -2 * n * 0.5, 1e-5);
    checker.CloseLog();
    std::string log = kst::test::ReadText(dir.file("T.err"));
    // The log quotes the whole text line, including the items after the one that could not be
    // read.
    EXPECT_NE(log.find("\nIn file t.asc,  line skiped: 100 3 10 20 50 350 12.5abc 2 3 0"), std::string::npos);
    EXPECT_NE(log.find("\nIn file t.asc,  line skiped: 100 4 10 20 50 350 * 2 3 0"), std::string::npos);
    EXPECT_NE(log.find("\nIn file t.asc,  line skiped: 100 5 10 20 N/A 350 1 2 3 0"), std::string::npos);
}

TEST(Converter, BadValueAnswersSkipAllTerminateAndEdit) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    // Records 2 and 3 each have one unreadable character in item 7, and records 1 and 4 are sound,
    // so the rows left over show which answer was followed.
    const std::string bad = "100 1 10 20 50 350 1 2 3\n100 2 10 20 50 350 x 2 3\n100 3 10 20 50 350 y 2 3\n"
                            "100 4 10 20 50 350 1 2 3\n";
    {   // "Skip all": the first question sets it, later bad records go silently.
        int asked = 0;
        RunOptions o;
        o.ask = [&](const std::string&, short* skipAll) {
            ++asked;
            *skipAll = 1;
            return int(xASCII2BinFactory::kSkipRecord);
        };
        Result r = Convert(*desc, dir.path().string(), {Write(dir, "s.asc", bad)}, o);
        EXPECT_EQ(asked, 1);
        ASSERT_TRUE(r.complete);
        // Both bad records are gone although one question was asked: the row after FID 1 is FID 4.
        ASSERT_EQ(r.lines[0].rows.size(), 2u);
        EXPECT_FLOAT_EQ(r.lines[0].rows[1][0], 4);
    }
    {   // "Terminate": the run stops, nothing is put in place.
        xCnvChecker checker;
        checker.SetLogPath(dir.file("T.err"));
        checker.SetReportMode(xCnvChecker::kFile);
        RunOptions o;
        o.checker = &checker;
        o.ask = [](const std::string&, short*) { return int(xASCII2BinFactory::kTerminate); };
        // The second file is sound and listed on purpose, so that reading on after the answer
        // would show up as a second message.
        Result r = Convert(*desc, dir.path().string(), {Write(dir, "s.asc", bad), Write(dir, "b.asc", kPlain)}, o);
        EXPECT_FALSE(r.complete);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.messages.size(), 1u);   // the second file is not read
        checker.CloseLog();
        EXPECT_NE(kst::test::ReadText(dir.file("T.err")).find("\n\nFatal Error in file s.asc"), std::string::npos);
    }
    {   // "Text Editor": the record is read again from its start after the edit.
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
        RunOptions o;
        o.ask = [](const std::string&, short*) { return int(xASCII2BinFactory::kTextEditor); };
        // from is the offset of the record's first byte and to that of the unreadable token, both
        // counted from the start of the file.
        o.edit = [&](const std::string& path, std::int64_t from, std::int64_t to) {
            ranges.emplace_back(from, to);
            std::string text = kst::test::ReadText(path);
            // One byte replaces one byte, so the offsets of everything behind it stay as they
            // were.
            text[static_cast<std::size_t>(to)] = '7';   // x, then y, become 7
            kst::test::WriteText(path, text);
        };
        Result r = Convert(*desc, dir.path().string(), {Write(dir, "s.asc", bad)}, o);
        ASSERT_TRUE(r.complete);
        ASSERT_EQ(ranges.size(), 2u);
        // The first record takes 24 characters and a line end, so the second starts at 25, and its
        // x stands 19 characters further on, at 44.
        EXPECT_EQ(ranges[0], std::make_pair(std::int64_t(25), std::int64_t(44)));
        // Four rows mean that an edited record is neither lost nor stored twice when it is read
        // again.
        ASSERT_EQ(r.lines[0].rows.size(), 4u);
        EXPECT_NEAR(r.lines[0].rows[1][6], 7 * DipoleFactor(100, 50) * 2, 1e-5);
        EXPECT_NEAR(r.lines[0].rows[2][6], 7 * DipoleFactor(100, 50) * 2, 1e-5);
    }
}

TEST(Converter, RecordsAcrossLinesShortRowsAndCutFiles) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    // One checker serves the three runs below, and its log collects the entries of them all. The
    // order of the runs matters for the text looked up at the end.
    xCnvChecker checker;
    checker.SetLogPath(dir.file("T.err"));
    checker.SetReportMode(xCnvChecker::kFile);
    RunOptions o;
    o.checker = &checker;
    // Wrapped: every record on two text lines.
    Result wrapped = Convert(*desc, dir.path().string(),
                             {Write(dir, "w.asc", "100 1 10 20\n 50 350 1 2 3\n100 2 13 24 51\n352 4 5 6\n")}, o);
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Warning, "ASCII->Bin Conversion Warning: the first record of <w.asc> "
                                                       "has 4 items on its line, the data format expects 9."));
    ASSERT_EQ(wrapped.lines.size(), 1u);
    ASSERT_EQ(wrapped.lines[0].rows.size(), 2u);
    // The two records break at different places, after item 4 and after item 5, so the second is
    // put together by counting items and not by repeating the first one's layout.
    ExpectRow(wrapped.lines[0].rows[1], Expected(Items(kPlainItems[1]), 10, 20), "wrapped");

    // Extra items are ignored; one warning for the file.
    xvt::seam::ClearPosted();
    Result extra = Convert(*desc, dir.path().string(),
                           {Write(dir, "x.asc", "100 1 10 20 50 350 1 2 3 99 98\n100 2 13 24 51 352 4 5 6 97 96\n")}, o);
    // The posted list is emptied before this run, otherwise the warning about w.asc would still be
    // in it. Both records have 11 items, yet the file gets a single warning.
    EXPECT_EQ(xvt::seam::Texts(Gravity::Warning),
              std::vector<std::string>{"ASCII->Bin Conversion Warning: the first record of <x.asc> has 11 items on "
                                       "its line, the data format expects 9."});
    ASSERT_EQ(extra.lines[0].rows.size(), 2u);
    ExpectRow(extra.lines[0].rows[1], Expected(Items(kPlainItems[1]), 10, 20), "extra");

    // A short row among one-line records is skipped, not completed from the
    // next line; a record cut by the end of the file is dropped.
    Result ragged = Convert(*desc, dir.path().string(),
                            {Write(dir, "r.asc", "100 1 10 20 50 350 1 2 3\n100 2 13 24\n100 3 16 28 49 351 7 8 9\n"
                                                 "100 4 16 28 49 351 7")},
                            o);
    ASSERT_TRUE(ragged.complete);
    // The first record has all nine items on its line, which makes this a file of one-line
    // records. FIDs 2 and 4 are dropped, leaving 1 and 3.
    ASSERT_EQ(ragged.lines[0].rows.size(), 2u);
    EXPECT_FLOAT_EQ(ragged.lines[0].rows[1][0], 3);
    checker.CloseLog();
    std::string log = kst::test::ReadText(dir.file("T.err"));
    // After the suffix, the FID of the record compared last (of x.asc).
    EXPECT_NE(log.find("\nIn file r.asc,  line skiped: 100 2 13 24 in file r.asc, LINE  100, FID          2.000\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nIn file r.asc,  line skiped: 100 4 16 28 49 351 7"), std::string::npos);
}

TEST(Converter, LineHeaderLayout) {
    TempDir dir;
    Format f;
    f.geosoft = true;
    f.items = 8;
    // The label stands on a line of its own, so each item moves one place forward compared with
    // the default format and a record has eight items instead of nine.
    f.standard[0] = 0;   // no label item
    f.standard[1] = 1;
    f.standard[2] = 2;
    f.standard[3] = 3;
    f.standard[5] = 4;
    f.zasl = 5;
    f.tzrx[0] = 6;
    f.tzrx[1] = 7;
    f.tzrz[0] = 8;
    auto desc = Descriptor(f);
    // The comment line carries bytes outside ASCII, which must neither stop the run nor be taken
    // for a record. The word LINE appears in three spellings below, and all of them start a line.
    std::string text = "/ survey XYZ export \xEF\xBB\xBF caf\xE9\n"
                       "LINE 10\n"
                       "1 10 20 50 350 1 2 3\n"
                       "/ a comment between records\n"
                       "2 13 24 51 352 4 5 6\n"
                       "line 7.5\n"
                       "3 16 28 49 351 7 8 9\n"
                       "Line 8.5 / trailing words\n"
                       "4 16 28 49 351 7 8 9\n";
    // Nine of these ten headers have no record after them and must leave no empty line behind.
    // Only 29, the last, gets one.
    for (int i = 0; i < 10; ++i) text += "LINE " + std::to_string(20 + i) + "\n";
    text += "5 1 1 1 1 1 1 1\n";
    Result r = Convert(*desc, dir.path().string(), {Write(dir, "g.xyz", text)});
    ASSERT_TRUE(r.complete);
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[0].number, 10);
    EXPECT_EQ(r.lines[0].rows.size(), 2u);
    EXPECT_EQ(r.lines[1].number, 7);
    EXPECT_EQ(r.lines[2].number, 8);
    EXPECT_EQ(r.lines[3].number, 29);
    EXPECT_FLOAT_EQ(r.lines[3].rows[0][0], 5);
    // Labels 7.5 and 8.5 are both cut to whole numbers, but just the first is reported.
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>{"ASCII->Bin Conversion Warning: Line labels in float format is not supported. "
                                       "Label <7.5> will be trancated to <7>."});
    const double n = DipoleFactor(100, 50);
    EXPECT_NEAR(r.lines[0].rows[1][6], 4 * n * 2, 1e-5);
    // Altitude and z(ASL) are items 4 and 5 here, and the column is still their difference, 301.
    EXPECT_FLOAT_EQ(r.lines[0].rows[1][3], 352 - 51);
}

TEST(Converter, PositionsOutsideTheRecordAreRefusedBeforeAnythingIsRead) {
    struct Case {
        int item;      // index into the standard items; -1: TzRx channel 1
        int position;
        const char* detail;
    } cases[] = {{1, 0, ": FID at position 0"},
                 {2, 0, ": east at position 0"},
                 {3, 10, ": north at position 10"},
                 {0, 0, ": line at position 0"},
                 {5, 12, ": altitude at position 12"},
                 {-1, 10, ": TzRx 1 at position 10"}};
    TempDir dir;
    for (const Case& c : cases) {
        xvt::seam::ClearPosted();
        Format f;
        if (c.item >= 0)
            f.standard[c.item] = c.position;
        else
            f.tzrx[0] = c.position;
        auto desc = Descriptor(f);
        // Cleared again after Descriptor, so that the errors counted below come from Convert
        // alone.
        xvt::seam::ClearPosted();
        Result r = Convert(*desc, dir.path().string(), {Write(dir, "a.asc", kPlain)});
        EXPECT_FALSE(r.complete) << c.detail;
        auto errors = xvt::seam::Texts(Gravity::Error);
        ASSERT_EQ(errors.size(), 1u) << c.detail;
        // 45 is the length of the literal, and the two have to change together. What follows it
        // names the item and its position.
        EXPECT_EQ(errors[0].substr(0, 45), "xASCII2BinFactory is not initialized properly") << c.detail;
        EXPECT_NE(errors[0].find(c.detail), std::string::npos) << errors[0];
    }
}

TEST(Converter, AHundredThousandRecords) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    {
        // The enclosing block ends before Convert is called, so the stream is closed and its
        // buffer written out by then.
        std::ofstream os(dir.file("big.asc"));
        for (int line = 0; line < 100; ++line)
            for (int i = 0; i < 1000; ++i)
                os << 1000 + line << ' ' << i << ' ' << 5000.0 + i * 10 << ' ' << 7000.0 + line * 100 << " 50 350 "
                   << i % 7 << ' ' << i % 11 << ' ' << i % 13 << '\n';
    }
    xCnvChecker checker;
    checker.SetLogPath(dir.file("T.err"));
    checker.SetReportMode(xCnvChecker::kFile);
    checker.SetDefaultLimits(16);
    // East moves by 10 and the FID by 1 within a line, below the limits of 20 and 2. Between lines
    // the FID falls from 999 to 0 and east jumps back by 9990, which must not count as a problem.
    checker.SetLimit(xCnvChecker::kX, 20);
    checker.SetLimit(xCnvChecker::kFID, 2);
    RunOptions o;
    o.checker = &checker;
    Result r = Convert(*desc, dir.path().string(), {dir.file("big.asc")}, o);
    ASSERT_TRUE(r.complete);
    EXPECT_EQ(r.headerLines, 100);
    EXPECT_EQ(r.headerRecords, 100000);
    ASSERT_EQ(r.lines.size(), 100u);
    EXPECT_EQ(r.lines[99].number, 1099);
    // 999 steps of 10 to the east, with north constant along the line.
    EXPECT_FLOAT_EQ(r.lines[99].rows[999][5], 9990.0f);
    EXPECT_FALSE(xCnvChecker::ProblemsFound());
}

TEST(NoiseDetection, TheLevelIsTheMeanOfTheColumnsMeanDifferences) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    Result r = Convert(*desc, dir.path().string(), {Write(dir, "a.asc", kPlain)});
    ASSERT_TRUE(r.complete);
    // By hand: per column the sum of |differences| within each line, over
    // the number of neighbouring pairs (2 + 1), then the mean over columns.
    double total = 0;
    const std::size_t width = r.lines[0].rows[0].size();
    for (std::size_t j = 0; j < width; ++j) {
        double sum = 0;
        for (const auto& line : r.lines)
            for (std::size_t i = 1; i < line.rows.size(); ++i) sum += std::fabs(line.rows[i][j] - line.rows[i - 1][j]);
        total += sum / (3 + 0.0001);
    }
    xMData bin;
    // Opens the file that Convert left in the directory, so the level is computed from stored
    // records.
    ASSERT_TRUE(bin.OpenPath(dir.file("T.BIN").c_str()));
    xNoiseDetection noise;
    noise.SetOutput(&bin);
    noise.Run();
    EXPECT_NEAR(noise.GetNoiseLevel(), total / width, 1e-4);
    bin.Close();
    // A second object reads the header afresh after the first is closed, which shows that the
    // level reached the file and was not just kept in memory.
    xMData back;
    ASSERT_TRUE(back.OpenPath(dir.file("T.BIN").c_str()));
    ASSERT_TRUE(back.ReadHeader());
    EXPECT_NEAR(back.GetNoiseLevel(), total / width, 1e-4);
}

TEST(Converter, FloatLabelsInPlainFilesAreTruncatedWithOneWarning) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    Result r = Convert(*desc, dir.path().string(),
                       {Write(dir, "f.asc", "100.5 1 10 20 50 350 1 2 3\n100.7 2 13 24 51 352 4 5 6\n"
                                            "200.2 3 16 28 49 351 7 8 9\n")});
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].number, 100);
    // 100.5 and 100.7 both become 100 and so share one line. Rounding would send 100.7 to 101 and
    // give three lines.
    EXPECT_EQ(r.lines[0].rows.size(), 2u);
    EXPECT_EQ(r.lines[1].number, 200);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error),
              std::vector<std::string>{"ASCII->Bin Conversion Warning: Line labels in float format is not supported. "
                                       "Label <100.5> will be trancated to <100>."});
}

TEST(Converter, ProgressOfAnyFileSizeFitsA32BitRange) {
    // The shift is the smallest that brings the size down to INT32_MAX or less. For 3 * 2^31 one
    // step leaves 3221225472, still too large, and two leave 1610612736. 2^40 needs ten, since
    // nine leave 2^31, one too many.
    struct Case {
        std::int64_t bytes;
        int shift;
    } cases[] = {{0, 0}, {INT32_MAX, 0}, {std::int64_t(INT32_MAX) + 1, 1}, {std::int64_t(3) << 31, 2},
                 {std::int64_t(1) << 40, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(xASCII2BinFactory::ProgressShift(c.bytes), c.shift) << c.bytes;
        EXPECT_LE(c.bytes >> xASCII2BinFactory::ProgressShift(c.bytes), INT32_MAX);
    }
}

TEST(Converter, AFailedWriteStopsTheRunAndNothingIsPutInPlace) {
    TempDir dir;
    auto desc = Descriptor(Format{});
    kst::test::WriteText(dir.file("T.BIN"), "previous survey");
    xMData bin;
    bin.SetPath(dir.file("T.BIN").c_str());
    // From here on the output goes elsewhere, and the earlier T.BIN has to stay readable until the
    // new file is put in its place.
    ASSERT_TRUE(bin.OpenForReplace());
    xASCII2BinFactory f;
    f.SetOutput(&bin);
    // The factory gets bare pointers to bin and desc, so both must live until ConvertFiles has
    // returned.
    f.SetDescriptor(desc.get());
    f.SetFileList({Write(dir, "a.asc", "100 1 10 20 50 350 1 2 3\n100 2 10 20 50 350 x 2 3\n").c_str(),
                   Write(dir, "b.asc", kPlain).c_str()});
    // The disk fills while the first file is read.
    f.SetAskBadValue([&](const std::string&, short*) {
        // The question about the x in record 2 serves as a hook in the middle of the run. The
        // answer itself would let the run go on, so the stop has to come from the failed stream.
        bin.GetStream()->setstate(std::ios::badbit);
        return int(xASCII2BinFactory::kSkipRecord);
    });
    f.ConvertFiles();
    EXPECT_FALSE(f.IsComplete());
    EXPECT_TRUE(f.IsSet(xPrsFactory::Stop));
    // A single error, although a second file was still waiting.
    EXPECT_EQ(xvt::seam::Texts(Gravity::Error), std::vector<std::string>{"xASCII2BinFactory: Error writing file <T.BIN>"});
    // Giving up the replacement comes before Close, and the old content must then be found
    // unchanged.
    bin.AbandonReplace();
    bin.Close();
    EXPECT_EQ(kst::test::ReadText(dir.file("T.BIN")), "previous survey");
    // The three entries are T.BIN, a.asc and b.asc. A leftover from the abandoned output would
    // make it four.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);   // no temporary file
}
