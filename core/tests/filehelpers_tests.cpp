/*
 * Tests the file status query and the small helpers for time units, text lines, even numbers,
 * log-spaced values and notes. The status tests build a FILE_SPEC with SetFileSpec over a real
 * file in a temporary folder and compare the answers with the host's own stat. The helper tests
 * run tables of inputs and expected results; the line reader's steps share one stream, so their
 * order matters.
 */
#include "core/FileHelpers.h"

#include "rw/collstr.h"
#include "rw/ordcltn.h"
#include "core/PathHelpers.h"
#include "xvt/xvt_fsys.h"

#include "testsupport.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kst::test::TempDir;

TEST(FileSpecStat, AnswersEachSelectorForAFile) {
    TempDir tmp;
    kst::test::WriteText(tmp.file("Data.BIN"), "12345");
    ::chmod(tmp.file("Data.BIN").c_str(), 0444);
    FILE_SPEC spec{};
    // The file on disk is Data.BIN, while the specification says data.bin behind a backslash: the
    // answers below need the name resolved without regard to case.
    SetFileSpec(&spec, RWCString(tmp.path().string() + "\\data.bin"), "BIN", "");

    struct stat st;
    ASSERT_EQ(::stat(tmp.file("Data.BIN").c_str(), &st), 0);
    const bool root = ::geteuid() == 0;   // root may write anything
    EXPECT_EQ(FileSpecStat(&spec, kStatIsFile), 1);
    EXPECT_EQ(FileSpecStat(&spec, kStatReadable), 1);
    EXPECT_EQ(FileSpecStat(&spec, kStatWritable), root ? 1 : 0);
    EXPECT_EQ(FileSpecStat(&spec, kStatExecutable), 0);
    EXPECT_EQ(FileSpecStat(&spec, kStatIsDirectory), 0);
    EXPECT_EQ(FileSpecStat(&spec, kStatLinks), 1);
    EXPECT_EQ(FileSpecStat(&spec, kStatSize), 5);
    EXPECT_EQ(FileSpecStat(&spec, kStatAccessTime), st.st_atime);
    EXPECT_EQ(FileSpecStat(&spec, kStatModifyTime), st.st_mtime);
    EXPECT_EQ(FileSpecStat(&spec, kStatChangeTime), st.st_ctime);
    EXPECT_EQ(FileSpecStat(&spec, kStatZero), 0);
    // The text selectors return a pointer in the integer result, so it is cast back and the
    // characters are compared.
    EXPECT_STREQ(reinterpret_cast<const char*>(FileSpecStat(&spec, kStatDirText)), spec.dir.path);
    EXPECT_STREQ(reinterpret_cast<const char*>(FileSpecStat(&spec, kStatName)), "data.bin");
    EXPECT_STREQ(reinterpret_cast<const char*>(FileSpecStat(&spec, kStatType)), "BIN");
    ::chmod(tmp.file("Data.BIN").c_str(), 0644);
    // The same specification now answers differently, so the permission has to be looked up at the
    // time of the call.
    EXPECT_EQ(FileSpecStat(&spec, kStatWritable), 1);

    FILE_SPEC folder{};
    // The trailing separator leaves the name empty, so the specification stands for the folder
    // itself.
    SetFileSpec(&folder, RWCString(tmp.path().string() + "\\"), "", "");
    EXPECT_EQ(FileSpecStat(&folder, kStatIsDirectory), 1);
    EXPECT_EQ(FileSpecStat(&folder, kStatIsFile), 0);
}

TEST(FileSpecStat, AnswersMinusOneForEveryFailure) {
    TempDir tmp;
    kst::test::WriteText(tmp.file("a.txt"), "");
    FILE_SPEC spec{};
    SetFileSpec(&spec, RWCString(tmp.file("a.txt")), "txt", "");
    EXPECT_EQ(FileSpecStat(nullptr, kStatIsFile), -1);
    EXPECT_EQ(FileSpecStat(&spec, 0), -1);
    EXPECT_EQ(FileSpecStat(&spec, 15), -1);

    FILE_SPEC missing = spec;
    std::strcpy(missing.name, "b.txt");
    EXPECT_EQ(FileSpecStat(&missing, kStatIsFile), -1);

    FILE_SPEC noDir = spec;
    // An empty directory record is a failure here; the current directory does not stand in for it.
    noDir.dir = DIRECTORY{};
    EXPECT_EQ(FileSpecStat(&noDir, kStatIsFile), -1);

    // Directory and name together 1024 characters or more.
    FILE_SPEC longName = spec;
    // Sized so that directory and name together make exactly 1024 characters, the first length
    // that is refused. The name is then cut to its field; if that leaves the sum below 1024, the
    // check is skipped.
    std::string name(1024 - std::strlen(spec.dir.path), 'n');
    name.resize(std::min(name.size(), sizeof longName.name - 1));
    std::strcpy(longName.name, name.c_str());
    if (std::strlen(spec.dir.path) + name.size() >= 1024) {
        EXPECT_EQ(FileSpecStat(&longName, kStatIsFile), -1);
    }
}

TEST(SmallHelpers, TimeUnitsConvert) {
    RWOrdered list;
    FillTimeUnitList(list);
    const char* names[] = {"nSec", "microsec", "mSec", "sec", "min", "hour", "day", "week", "month"};
    ASSERT_EQ(list.entries(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(*static_cast<RWCollectableString*>(list.at(i)), names[i]);
    RWOrdered again;
    FillTimeUnitList(again);
    EXPECT_EQ(again.at(3), list.at(3)) << "the names are shared, not copied";

    struct Case {
        const char* from;
        const char* to;
        float factor;
    } cases[] = {
        {"min", "sec", 60.0f},      {"sec", "mSec", 1000.0f},    {"month", "day", 210.0f},
        {"hour", "fortnight", 3600.0f}, {"furlong", "min", 1.0f / 60.0f}, {"Sec", "sec", 1.0f},
        {"mSec", "microsec", 1000.0f},  {"week", "hour", 168.0f},
    };
    // A unit not in the list counts as one second: hour to fortnight gives 3600, furlong to min
    // gives 1/60.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TimeUnitFactor(c.from, c.to), c.factor) << c.from << " -> " << c.to;
    EXPECT_NEAR(TimeUnitFactor("nSec", "sec"), 1e-9f, 1e-15f);
}

TEST(SmallHelpers, ReadTextLineAcceptsEveryLineEnd) {
    // The literal is split after \xff because the E would otherwise be read as a further hex
    // digit.
    std::istringstream in(std::string("A\r\r\nB\nC\rD\r\n\xff" "E", 13));
    struct Step {
        int result;
        const char* text;
    } steps[] = {{3, "A"}, {1, ""}, {2, "B"}, {3, "C"}, {1, "D"}, {0, ""}, {0, "E"}, {0, ""}};
    // The result names the line end: 1 for CR LF, 2 for LF, 3 for a lone CR, 0 for none. In
    // "A\r\r\n" the first CR is followed by another CR, so it ends A with 3 and the CR LF left
    // over is an empty line with 1. The byte 0xff ends a reading with 0 as the end of the input
    // does, but it is consumed, so the next call still finds E.
    for (const auto& s : steps) {
        RWCString line;
        EXPECT_EQ(ReadTextLine(in, &line), s.result);
        EXPECT_EQ(line, s.text);
    }
    EXPECT_TRUE(in.eof());

    std::istringstream skip("abc\ndef");
    EXPECT_EQ(ReadTextLine(skip, nullptr), 2);
    RWCString kept("x");
    EXPECT_EQ(ReadTextLine(skip, &kept), 0);
    EXPECT_EQ(kept, "xdef") << "the string is not cleared first";

    std::istringstream endsInCr("Z\r");
    RWCString z;
    EXPECT_EQ(ReadTextLine(endsInCr, &z), 3);
    EXPECT_EQ(ReadTextLine(endsInCr, &z), 0);
}

TEST(SmallHelpers, MakeEvenAndLogSpacedFill) {
    struct Even {
        std::int32_t in, out;
    } evens[] = {{7, 8}, {-3, -2}, {4, 4}, {0, 0}, {-1, 0}};
    for (const auto& e : evens) {
        std::int32_t v = e.in;
        // The old value is returned and the variable goes up to the next even number, for negative
        // values too: -3 becomes -2.
        EXPECT_EQ(MakeEven(&v), e.in);
        EXPECT_EQ(v, e.out);
    }

    float three[3];
    FillLogSpaced(three, 3, 1.0f, 100.0f);
    EXPECT_FLOAT_EQ(three[0], 1.0f);
    EXPECT_FLOAT_EQ(three[1], 10.0f);
    EXPECT_FLOAT_EQ(three[2], 100.0f);

    float taus[5];
    FillLogSpaced(taus, 5, 0.01f, 100.0f);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(taus[i], std::pow(10.0f, i - 2.0f), 1e-5 * taus[i]);

    float one[1] = {-1.0f};
    FillLogSpaced(one, 1, 5.0f, 50.0f);
    EXPECT_EQ(one[0], 5.0f) << "a single element is the first value, not a division by zero";

    // The array form takes any array with GetData and GetLength.
    struct Arr {
        float v[4];
        float* GetData() { return v; }
        std::int32_t GetLength() const { return 4; }
    } arr{};
    // The range may fall: 1000 to 1 over four elements divides by ten at each step.
    FillLogSpaced(arr, 1000.0f, 1.0f);
    EXPECT_FLOAT_EQ(arr.v[0], 1000.0f);
    EXPECT_FLOAT_EQ(arr.v[3], 1.0f);
}

TEST(SmallHelpers, ShowNoteOKPostsANote) {
    // The percent sign has to arrive unchanged, so the text cannot be used as a format.
    EXPECT_EQ(ShowNoteOK("100% done"), 0);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Note, "100% done"));
}
