// The conversion at 1, 2 and 8 threads: the BIN file, the problem log, the
// questions asked, the notices and the messages are the same whatever the
// number of threads, on files full of what the one-thread reading handles
// itself (short rows, values that are not numbers, line headers, comments,
// every kind of line end, a record cut by the end of the file), and a stop
// leaves the same as at one thread.
#include "CnvFixture.h"

#include "testsupport.h"
#include "xvt/xvt_seam.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace cnvtest;
using kst::test::TempDir;

namespace {

// Records the notices and stops the run when the line numbered stopAtLine
// starts, or at the progress step numbered stopAtStep.
class StoppingOwner : public Owner {
public:
    xPrsFactory* factory = nullptr;
    std::string stopAtLine;
    int stopAtStep = 0;
    int stepNotices = 0;
    BOOLEAN DoCommand(long command, void* data) override {
        Owner::DoCommand(command, data);
        if (command == 1206 && factory && !stopAtLine.empty() && items.back() == "LINE  " + stopAtLine)
            factory->SetState(xPrsFactory::Stop);
        if (command == 1205 && factory && ++stepNotices == stopAtStep) factory->SetState(xPrsFactory::Stop);
        return TRUE;
    }
};

struct Outcome {
    std::vector<unsigned char> bin;
    std::string log;
    std::vector<std::string> asked, messages, items, posted;
    std::int64_t steps = 0;
    bool complete = false;
    bool operator==(const Outcome&) const = default;
};

// Converts the files at a number of threads. Questions are answered in
// turn: the first opens the editor, which writes '7' over the bad value;
// the next ones skip the record; the fourth also sets "Skip all".
Outcome ConvertAt(int threads, xEMDesc& desc, const TempDir& dir, const std::vector<std::string>& texts,
            const std::string& stopAtLine = "", int stopAtStep = 0) {
    kst::test::ThreadsSetting setting(threads);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        files.push_back(dir.file("f" + std::to_string(i) + ".asc"));
        kst::test::WriteText(files.back(), texts[i]);
    }
    Outcome run;
    xvt::seam::ClearPosted();
    const std::string path = dir.file("T.BIN");
    StoppingOwner owner;
    owner.stopAtLine = stopAtLine;
    owner.stopAtStep = stopAtStep;
    {
        xCnvChecker checker;
        checker.SetLogPath(dir.file("T.err"));
        checker.SetReportMode(xCnvChecker::kFile);
        checker.SetDefaultLimits(16);
        xMData bin;
        bin.SetPath(path.c_str());
        EXPECT_TRUE(bin.OpenForReplace());
        xASCII2BinFactory f(&owner);
        owner.factory = &f;
        f.SetChecker(&checker);
        f.SetOutput(&bin);
        f.SetDescriptor(&desc);
        std::vector<RWCString> list;
        for (const auto& s : files) list.emplace_back(s.c_str());
        f.SetFileList(list);
        f.SetFileType(0, "ASCII");
        f.SetAskBadValue([&](const std::string& text, short* skipAll) {
            run.asked.push_back(text);
            if (run.asked.size() == 4) *skipAll = 1;
            return int(run.asked.size() == 1 ? xASCII2BinFactory::kTextEditor : xASCII2BinFactory::kSkipRecord);
        });
        f.SetTextEditor([&](const std::string& file, std::int64_t from, std::int64_t to) {
            run.asked.push_back("edit " + std::to_string(from) + " " + std::to_string(to));
            std::string text = kst::test::ReadText(file);
            text[static_cast<std::size_t>(to)] = '7';
            kst::test::WriteText(file, text);
        });
        f.ConvertFiles();
        run.complete = f.IsComplete();
        // The BIN as written, complete or not.
        EXPECT_TRUE(bin.CommitReplace());
        bin.Close();
        run.bin = kst::test::ReadBytes(path);
        checker.CloseLog();
    }
    run.log = kst::test::ReadText(dir.file("T.err"));
    run.log.erase(0, run.log.find('\n'));   // the date of the run
    run.messages = owner.messages;
    run.items = owner.items;
    run.steps = owner.steps;
    for (const auto& m : xvt::seam::PostedMessages()) run.posted.push_back(m.text);
    return run;
}

// A plain file of `lines` survey lines of `records` records, with the odd
// rows one thread reads itself.
std::string PlainFile(int lines, int records, const char* lineEnd, unsigned seed) {
    std::string s;
    unsigned x = seed;
    auto next = [&] { return x = x * 1664525u + 1013904223u, x >> 8; };
    for (int l = 0; l < lines; ++l)
        for (int i = 0; i < records; ++i) {
            const int fid = l == 1 ? records - i : l == 3 ? i ^ 1 : i;   // falling, then disordered FIDs
            std::string row = std::to_string(100 + 10 * l) + (l == 2 ? ".5 " : " ") + std::to_string(fid) + " " +
                              std::to_string(5000 + 10 * i) + ".25 " + std::to_string(7000 + 100 * l) + " 50 350 " +
                              std::to_string(int(next() % 1000) - 500) + "e-3 " + std::to_string(next() % 97) +
                              " " + std::to_string(next() % 13) + " unused";
            switch (next() % 53) {
            case 0: row = row.substr(0, row.size() / 2); break;                   // a short row
            case 1: row.replace(row.find(" 350 "), 5, " 3x0 "); break;            // not a number
            case 2: row += " 99 98"; break;                                       // more items than used
            case 3: s += "   \t" + std::string(lineEnd); break;                   // a blank line
            case 4: row = "\t " + row + " "; break;
            case 5: row.replace(row.rfind(" unused"), 7, " 1e99"); break;         // unused: read as 0
            default: break;
            }
            s += row + lineEnd;
        }
    return s;
}

std::string HeaderFile() {
    std::string s = "/ survey export\n/ second comment\n";
    unsigned x = 7;
    auto next = [&] { return x = x * 1664525u + 1013904223u, x >> 8; };
    for (int l = 0; l < 12; ++l) {
        if (l == 7)   // ten headers in a row end the line, though the number stays
            for (int k = 0; k < 10; ++k) s += "line 16\n";
        else
            s += l == 5 ? "LINE thirty\n" : "LINE " + std::to_string(10 + l) + (l == 3 ? " trailing words\n" : "\n");
        for (int i = 0; i < 150; ++i) {
            s += std::to_string(i) + " " + std::to_string(100 + i) + " 20 50 350 " + std::to_string(next() % 50) +
                 " 2 3\n";
            if (next() % 40 == 0) s += "/ a comment between records\n";
            if (l == 9 && i == 70) s += "1 2 3\n";   // a short row, then data lines only
            if (l == 9 && i == 71) s += "LINE 99\n";
        }
    }
    s += "5 1 1 1 1";   // cut by the end of the file
    return s;
}

} // namespace

TEST(CnvThreads, EveryThreadCountWritesTheSameBytesLogAndQuestions) {
    TempDir dir;
    Format plain;
    plain.items = 10;   // item 10 is not used
    auto desc = Descriptor(plain);
    const std::vector<std::string> texts = {PlainFile(5, 700, "\n", 1), PlainFile(3, 300, "\r\n", 2),
                                            PlainFile(2, 200, "\r", 3) + "100 9 1 2 3"};
    const Outcome one = ConvertAt(1, *desc, dir, texts);
    ASSERT_TRUE(one.complete);
    EXPECT_EQ(one.asked.size(), 4u);   // the editor's after the first question
    EXPECT_NE(one.log.find("line skiped"), std::string::npos);
    EXPECT_NE(one.log.find("fiducials do not increase"), std::string::npos);
    EXPECT_EQ(one.items.size(), 10u);
    for (int threads : {2, 8}) {
        const Outcome many = ConvertAt(threads, *desc, dir, texts);
        EXPECT_TRUE(many.bin == one.bin) << threads;
        EXPECT_EQ(many.log, one.log) << threads;
        EXPECT_EQ(many.asked, one.asked) << threads;
        EXPECT_EQ(many.messages, one.messages) << threads;
        EXPECT_EQ(many.items, one.items) << threads;
        EXPECT_EQ(many.posted, one.posted) << threads;
        EXPECT_EQ(many.steps, one.steps) << threads;
    }

    Format header;
    header.geosoft = true;
    header.items = 8;
    header.standard[0] = 0;
    header.standard[1] = 1;
    header.standard[2] = 2;
    header.standard[3] = 3;
    header.standard[5] = 4;
    header.zasl = 5;
    header.tzrx[0] = 6;
    header.tzrx[1] = 7;
    header.tzrz[0] = 8;
    auto headerDesc = Descriptor(header);
    const Outcome h1 = ConvertAt(1, *headerDesc, dir, {HeaderFile()});
    ASSERT_TRUE(h1.complete);
    EXPECT_GE(h1.items.size(), 10u);
    for (int threads : {2, 8}) EXPECT_TRUE(ConvertAt(threads, *headerDesc, dir, {HeaderFile()}) == h1) << threads;
}

TEST(CnvThreads, AHundredThousandRecordsAreTheSameBytesAtEveryThreadCount) {
    TempDir dir;
    Format plain;
    plain.items = 10;
    auto desc = Descriptor(plain);
    const std::vector<std::string> texts = {PlainFile(50, 2000, "\n", 6)};
    const Outcome one = ConvertAt(1, *desc, dir, texts);
    ASSERT_TRUE(one.complete);
    EXPECT_GT(one.bin.size(), 100000u * 17 * 4 * 9 / 10);
    for (int threads : {2, 8}) EXPECT_TRUE(ConvertAt(threads, *desc, dir, texts) == one) << threads;
}

TEST(CnvThreads, AStopLeavesWhatItLeavesAtOneThread) {
    TempDir dir;
    Format plain;
    plain.items = 10;
    auto desc = Descriptor(plain);
    const std::vector<std::string> texts = {PlainFile(6, 1500, "\n", 4), PlainFile(2, 50, "\n", 5)};
    for (const char* line : {"100", "110", "140", "150"}) {
        const Outcome one = ConvertAt(1, *desc, dir, texts, line);
        EXPECT_FALSE(one.complete) << line;
        const Outcome many = ConvertAt(8, *desc, dir, texts, line);
        EXPECT_TRUE(many == one) << line;
    }
}

// The workers take the file in units of whole lines, small at first and
// larger as the run goes on: lines longer than a unit (one longer than the
// reader's buffer, too, which this thread reads), a value that is not a
// number and a short row units after the first, and a format without an
// altitude (its warning once, before the first line) give at every thread
// count what one thread gives.
TEST(CnvThreads, LinesLongerThanAUnitAndLateQuestionsAreTheSameAtEveryThreadCount) {
    TempDir dir;
    Format plain;
    plain.items = 10;
    plain.standard[5] = 0;   // no altitude
    auto desc = Descriptor(plain);
    std::string text;
    for (int i = 0; i < 6000; ++i) {
        const int line = 100 + 10 * (i / 1500);
        std::string row = std::to_string(line) + " " + std::to_string(i) + " " + std::to_string(5000 + 10 * i) +
                          ".25 7000 50 350 " + std::to_string(i % 89) + "e-2 " + std::to_string(i % 97) + " " +
                          std::to_string(i % 13) + " 0";
        if (i == 60 || i == 700 || i == 3100) {
            // Items beyond the record's: 30 KB, 300 KB and 1.5 MB of them.
            const int extra = i == 60 ? 3000 : i == 700 ? 30000 : 150000;
            for (int k = 0; k < extra; ++k) row += " 1.5e3";
        }
        if (i == 2600 || i == 4900) row.replace(row.find(" 350 "), 5, " 3y0 ");   // asked
        if (i == 2700 || i == 5200) row = row.substr(0, 12);                        // a short row
        text += row + "\n";
    }
    const Outcome one = ConvertAt(1, *desc, dir, {text});
    ASSERT_TRUE(one.complete);
    EXPECT_EQ(one.asked.size(), 4u);   // the editor's after the first question
    EXPECT_EQ(std::count(one.posted.begin(), one.posted.end(),
                         std::string("Flight altitude has not been defined in the system descriptor.")),
              1);
    EXPECT_EQ(one.items.size(), 4u);
    for (int threads : {2, 8}) EXPECT_TRUE(ConvertAt(threads, *desc, dir, {text}) == one) << threads;
}

// Off this thread the records are folded into their line's statistics after
// they are taken; the line headers hold the same minima, maxima and means
// as one thread folds them: lines of one, two and three records and lines
// of many units, missing values (-32767) first in a line and later, and
// values the channel weights make infinite.
TEST(CnvThreads, LineStatisticsAreTheSameAtEveryThreadCount) {
    TempDir dir;
    Format plain;
    plain.items = 10;
    auto desc = Descriptor(plain);
    std::string text;
    int fid = 0;
    const int lengths[] = {1, 2, 3, 900, 1, 4000, 2, 1, 2500};
    for (int l = 0; l < 9; ++l)
        for (int i = 0; i < lengths[l]; ++i, ++fid) {
            auto value = [&](int column, const std::string& usual) {
                const int k = (fid * 7 + column * 13) % 101;
                if (k == 0 || (i == 0 && column == 7 && l % 2 == 0)) return std::string("-32767");
                if (k == 1) return std::string(column == 7 ? "3.0e38" : "-32767");
                if (k == 2 && column == 7) return std::string("-3.0e38");
                return usual;
            };
            text += std::to_string(100 + 10 * l) + " " + std::to_string(fid) + " " +
                    value(3, std::to_string(5000 + 10 * i) + ".25") + " 7000 " + value(5, "50") + " " +
                    value(6, "350") + " " + value(7, std::to_string(fid % 89) + "e-2") + " " +
                    value(8, std::to_string(fid % 97)) + " " + value(9, std::to_string(fid % 13)) + " 0\n";
        }
    const Outcome one = ConvertAt(1, *desc, dir, {text});
    ASSERT_TRUE(one.complete);
    EXPECT_EQ(one.items.size(), 9u);
    for (int threads : {2, 8}) EXPECT_TRUE(ConvertAt(threads, *desc, dir, {text}) == one) << threads;
}

// While workers read, a line's header and full pages are written by a
// writer thread as one thread writes them: lines of a page less one row, a
// page, a page and a row (the page fills at the last record), one longer
// than two pages stored reversed, and stops inside lines before and after
// a full page was written leave the same bytes at every thread count.
TEST(CnvThreads, LinesAroundAPageAndStopsInsideThemAreTheSameAtEveryThreadCount) {
    TempDir dir;
    Format plain;
    plain.items = 10;
    auto desc = Descriptor(plain);
    const Outcome probe = ConvertAt(1, *desc, dir, {"100 1 5000 7000 50 350 1e-2 3 4 0\n"});
    ASSERT_TRUE(probe.complete);
    Result written;
    ReadBack(dir.file("T.BIN"), written);
    ASSERT_EQ(written.lines.size(), 1u);
    const int page = FloatFMatrix::PageRowsFor(static_cast<int>(written.lines[0].rows[0].size()));
    const int lengths[] = {page - 1, page, page + 1, 2 * page + 3, 2 * page - 1};
    std::string text;
    for (int l = 0; l < 5; ++l)
        for (int i = 0; i < lengths[l]; ++i) {
            const int fid = l == 3 ? lengths[l] - i : i;   // falling: stored reversed
            text += std::to_string(100 + 10 * l) + " " + std::to_string(fid) + " " + std::to_string(5000 + 10 * i) +
                    ".25 7000 50 350 " + std::to_string(i % 89) + "e-2 " + std::to_string(i % 97) + " " +
                    std::to_string((i + l) % 13) + " 0\n";
        }
    const Outcome one = ConvertAt(1, *desc, dir, {text});
    ASSERT_TRUE(one.complete);
    EXPECT_EQ(one.items.size(), 5u);
    for (int threads : {2, 8}) EXPECT_TRUE(ConvertAt(threads, *desc, dir, {text}) == one) << threads;
    // Progress steps come every 2,048 records: stops inside the first line,
    // inside the reversed line before and after its page filled, after the
    // last line's page filled, and near its end.
    const int records = 7 * page + 2;
    const int stepBefore = 3 * page / 2048 + 2, stepAfter = (4 * page + 2) / 2048 + 1;
    for (int step : {2, stepBefore, stepAfter, 6 * page / 2048 + 2, records / 2048}) {
        const Outcome stopped = ConvertAt(1, *desc, dir, {text}, "", step);
        EXPECT_FALSE(stopped.complete) << step;
        EXPECT_TRUE(ConvertAt(8, *desc, dir, {text}, "", step) == stopped) << step;
    }
}

// Hundreds of short lines (one to forty records, some falling and stored
// reversed) between longer ones: lines end faster than the writer thread
// writes them, so this thread takes further line objects and more lines
// wait for their statistics. Their bytes, and what stops at a line's start
// and at progress steps leave, are the same at every thread count.
TEST(CnvThreads, ManyShortLinesAndStopsAmongThemAreTheSameAtEveryThreadCount) {
    TempDir dir;
    Format plain;
    plain.items = 10;
    auto desc = Descriptor(plain);
    std::string text;
    int records = 0;
    for (int l = 0; l < 700; ++l) {
        const int length = l % 97 == 50 ? 6000 : 1 + (l * 37) % 40;
        for (int i = 0; i < length; ++i, ++records) {
            const int fid = l % 5 == 2 ? length - i : i;
            text += std::to_string(100 + l) + " " + std::to_string(fid) + " " + std::to_string(5000 + 10 * i) +
                    ".25 7000 50 350 " + std::to_string((i + l) % 89) + "e-2 " + std::to_string(i % 97) + " " +
                    std::to_string((i * l) % 13) + " 0\n";
        }
    }
    const Outcome one = ConvertAt(1, *desc, dir, {text});
    ASSERT_TRUE(one.complete);
    EXPECT_EQ(one.items.size(), 700u);
    for (int threads : {2, 8}) EXPECT_TRUE(ConvertAt(threads, *desc, dir, {text}) == one) << threads;
    for (const char* line : {"103", "450", "747"}) {
        const Outcome stopped = ConvertAt(1, *desc, dir, {text}, line);
        EXPECT_FALSE(stopped.complete) << line;
        EXPECT_TRUE(ConvertAt(8, *desc, dir, {text}, line) == stopped) << line;
    }
    for (int step : {3, records / 4096, records / 2048 - 1}) {
        const Outcome stopped = ConvertAt(1, *desc, dir, {text}, "", step);
        EXPECT_FALSE(stopped.complete) << step;
        EXPECT_TRUE(ConvertAt(8, *desc, dir, {text}, "", step) == stopped) << step;
    }
}
