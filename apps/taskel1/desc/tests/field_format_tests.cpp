// The data format's window-free part: the example-file parse into a grid,
// the checks of OK, the next channel name, the mapping into the
// descriptor, and the General page's completeness check.
#include "apps/taskel1/desc/FieldFormat.h"

#include "FakeGrid.h"
#include "mfc/msgbox.h"
#include "mfc/seam.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace taskel1;
using taskel1::test::FakeGrid;

namespace {

// Channel counts in zero-based combination order: index 6 gives TzRx three channels and index 8
// gives TzRz five.
const std::array<int, kCombinations> kTzRxTzRz{0, 0, 0, 0, 0, 0, 3, 0, 5};

struct Parsed {
    bool ok;
    FormatFields fields;
    std::vector<std::string> messages;
};

// Fields are taken by value, so the returned copy holds what ParseExampleFile changed while the
// caller's case stays as written. Answers have to be queued before the call because the parse asks
// its questions while it runs. Each call rewrites the same EX.XYZ, and an empty file name is
// replaced by that path.
Parsed Parse(FakeGrid& grid, const kst::test::TempDir& dir, const std::string& text, FormatFields fields = {},
             std::vector<int> answers = {}) {
    const std::string path = dir.file("EX.XYZ");
    kst::test::WriteText(path, text);
    if (fields.fileName.empty()) fields.fileName = path;
    for (int a : answers) mfc::seam::QueueAnswer(a);
    mfc::seam::ClearMessages();
    const bool ok = ParseExampleFile(fields, grid, FieldList(false, kTzRxTzRz), "");
    return {ok, fields, mfc::seam::Texts()};
}

DescriptorData Record() {
    DescriptorData d;
    NewDescriptor(d);
    // The record's combination and windows arrays are one-based, with slot 0 for the shared
    // setting, while counts and channelPos are zero-based. TzRx is therefore slot 7 here but index
    // 6 in the counts passed to FitPositionTables, and TzRz is slot 9 but index 8.
    d.combination[7] = d.combination[9] = 1;
    d.pTime->windows[7].resize(3);
    d.pTime->windows[9].resize(5);
    FitPositionTables(d, {0, 0, 0, 0, 0, 0, 3, 0, 5});
    return d;
}

} // namespace

TEST(ExampleParse, CountsCommentsItemsAndTheGeosoftLayout) {
    kst::test::TempDir dir;
    // Items and comments are strings because they are the texts of the dialog's fields, so a count
    // typed too large can stay as typed. Rows include the assignment row above the file's lines:
    // four lines give five rows.
    struct Case {
        const char* name;
        std::string text;
        FormatFields fields;
        std::vector<int> answers;
        std::string items, comments;
        int geosoft;
        int rows, cols;
        std::vector<std::string> messages;
    };
    const std::string records = "1 2 3\n4 5 6\n";
    // The fields are file name, items, comment lines and Geosoft flag. IDNO keeps the typed count
    // and IDYES takes the found one. A typed 99999999999 is quoted in the question as 2147483647;
    // as an item count it is then cut to kMaxColumns, while as a comment count its text stays and
    // no items are counted. The binary case passes the length 8 so that the string keeps its NUL,
    // which separates items like a blank: 1, the two odd bytes, 3 and x make four.
    const std::vector<Case> cases = {
        {"an empty file", "", {"", "", "", 1}, {}, "", "", 0, 1, 1, {"\nNot assuming Geosoft data format"}},
        {"headings in words", "Name Fid X\n# units\n" + records, {}, {}, "3", "2", 0, 5, 3, {}},
        {"a blank line before and after the first record", "\n1 2\n\n3 4\n", {}, {}, "2", "1", 0, 5, 2,
         {"\nUnexpected characters on line 3"}},
        {"line headers", "LINE 10\n1 2 3\nLINE 20\n4 5 6\n", {}, {}, "3", "0", 1, 5, 3, {"\nGeosoft data format assumed"}},
        {"a minus sign", "-1 2\n1 2\n-3 4\n", {}, {}, "2", "1", 0, 4, 2, {"\nUnexpected characters on line 3"}},
        {"fewer comments than expected, kept", "# a\n# b\n1 2\n3 4\n", {"", "", "3", 0}, {mfc::IDNO}, "2", "3", 0, 5, 2,
         {"Only 2 comment lines found,\nrather than expected number of 3.\nUse found number?"}},
        {"more comments than expected", "# a\n# b\n1 2\n", {"", "", "1", 0}, {}, "2", "2", 0, 4, 2, {"2 comment lines found"}},
        {"fewer items than expected, kept", "1 2\n3\n", {"", "12", "", 0}, {mfc::IDNO}, "12", "0", 0, 3, 12,
         {"2 items found, which is not the\nsame as the expected number of 12.\nUse found number?"}},
        {"fewer items than expected, taken", "1 2\n3\n", {"", "12", "", 0}, {mfc::IDYES}, "2", "0", 0, 3, 2,
         {"2 items found, which is not the\nsame as the expected number of 12.\nUse found number?",
          "\nToo few fields (1) on line 2"}},
        {"an item count beyond 32 bits typed", "1 2\n", {"", "99999999999", "", 0}, {mfc::IDNO}, "2048", "0", 0, 2,
         kMaxColumns, {"2 items found, which is not the\nsame as the expected number of 2147483647.\nUse found number?"}},
        {"a comment count beyond 32 bits typed", "1 2\n", {"", "", "99999999999", 0}, {mfc::IDNO}, "", "99999999999", 0,
         2, 1, {"Only 0 comment lines found,\nrather than expected number of 2147483647.\nUse found number?"}},
        {"binary bytes, NULs and no line end", std::string("1 \x01\xFF 3\0x", 8), {}, {}, "4", "0", 0, 2, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrid grid;
        const Parsed p = Parse(grid, dir, c.text, c.fields, c.answers);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(p.messages, c.messages);
        EXPECT_EQ(p.fields.items, c.items);
        EXPECT_EQ(p.fields.commentLines, c.comments);
        EXPECT_EQ(p.fields.geosoft, c.geosoft);
        EXPECT_EQ(grid.RowCount(), c.rows);
        EXPECT_EQ(grid.ColumnCount(), c.cols);
        EXPECT_EQ(grid.suspended, 0);
        // An answer left in the queue would mean that an expected question was not asked, and it
        // would answer the first question of the next case.
        EXPECT_EQ(mfc::seam::PendingAnswers(), 0u);
    }
}

TEST(ExampleParse, CellsColoursAndTheLineLimit) {
    kst::test::TempDir dir;
    FakeGrid grid;
    std::string text = "# head\n";
    // One heading and 150 records exceed kMaxExampleLines, so the rest is cut. Each record has
    // four items against three typed, and IDNO keeps three. Grid cells are addressed as column,
    // then row, with row 0 for the assignment, so the first record is in row 2 and its third item
    // in column 2.
    for (int i = 1; i <= 150; ++i) text += std::to_string(i) + " b c d\n";
    Parse(grid, dir, text, {"", "3", "", 0}, {mfc::IDNO});
    EXPECT_EQ(grid.RowCount(), kMaxExampleLines + 1);
    EXPECT_EQ(grid.Text(0, 1), "# head");
    EXPECT_EQ(grid.cells[std::make_pair(0, 1)].colour, kBlue);
    EXPECT_EQ(grid.Text(2, 2), "c");
    EXPECT_EQ(grid.cells[std::make_pair(0, 2)].colour, kBlack);
    EXPECT_EQ(grid.Text(3, 2), "");   // the surplus item is dropped
    EXPECT_EQ(grid.headings[std::make_pair(-1, 100)], "100");
    EXPECT_EQ(grid.headings[std::make_pair(2, -1)], "3");
    EXPECT_EQ(grid.Text(2, 0), "-");
    EXPECT_TRUE(grid.cells[std::make_pair(2, 0)].assignment);

    // A 10 MB line and 2,000 items on a line stay within the grid's bounds.
    std::string wide;
    for (int i = 0; i < 2000; ++i) wide += "1 ";
    FakeGrid big;
    // The first line is a single item of 10,485,760 characters, which sets the item count to 1 and
    // is cut to 4095 characters in its cell. The 2,000 items of the second line then add no
    // columns.
    const Parsed p = Parse(big, dir, std::string(10 << 20, '7') + "\n" + wide + "\n");
    EXPECT_EQ(p.fields.items, "1");
    EXPECT_EQ(big.Text(0, 1).size(), 4095u);
    EXPECT_EQ(big.ColumnCount(), 1);
}

TEST(ExampleParse, AFileThatIsGoneOrAFolderIsReported) {
    kst::test::TempDir dir;
    FakeGrid grid;
    FormatFields fields{dir.file("GONE.XYZ"), "4", "", 0};
    mfc::seam::ClearMessages();
    EXPECT_FALSE(ParseExampleFile(fields, grid, "-\n", ""));
    fields.fileName = dir.path().string();
    EXPECT_FALSE(ParseExampleFile(fields, grid, "-\n", ""));
    EXPECT_EQ(mfc::seam::Texts(), (std::vector<std::string>{dir.file("GONE.XYZ") + "\ndoes not exist",
                                                            dir.path().string() + "\nis a directory"}));
    // Even a failed parse leaves a usable grid: the assignment row alone, with as many columns as
    // the typed item count.
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.ColumnCount(), 4);
    EXPECT_EQ(fields.items, "4");
}

TEST(ExampleParse, TheAssignmentSurvivesUpToItsFirstEmptyCell) {
    kst::test::TempDir dir;
    FakeGrid grid;
    Parse(grid, dir, "1 2\n", {"", "2", "", 0});
    grid.SetAssignmentText(0, "line");
    // The same grid is parsed again with a wider file. IDYES raises the columns from two to four;
    // the name set in column 0 stays and the new last column starts as "-".
    Parse(grid, dir, "1 2 3 4\n", {"", "2", "", 0}, {mfc::IDYES});
    EXPECT_EQ(grid.Text(0, 0), "line");
    EXPECT_EQ(grid.Text(3, 0), "-");
}

TEST(FieldChecks, ListMissingNamesTwoAndAnEllipsis) {
    const std::vector<std::string> names{"TxRx[1]", "TxRx[3]", "east"};
    // With five channels, 2, 4 and 5 are missing; two are named and the third becomes the
    // ellipsis. With three channels only 2 is missing. A combination with no name at all, such as
    // TzRz here, gives an empty result, so leaving a whole combination unassigned is no error.
    EXPECT_EQ(ListMissing("TxRx", names, 5), "\rERROR: TxRx[2] TxRx[4] ...  missing");
    EXPECT_EQ(ListMissing("TxRx", names, 3), "\rERROR: TxRx[2]  missing");
    EXPECT_EQ(ListMissing("TzRz", names, 5), "");
    EXPECT_EQ(ListMissing("TxRx", {"TxRx[1]", "TxRx[2]"}, 2), "");
}

TEST(FieldChecks, TheQuestionListsEveryProblemInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        bool geosoft;
        std::string problems;   // empty: no question
    };
    // The problems come in a fixed order: repeated names, required fields, the altitude warning,
    // channels out of range, then gaps. In the second case TzRx has three channels, so TzRx[9] is
    // reported and does not fill a gap, leaving 2 and 3 missing. TzRz has five with only 2 given,
    // so 1 and 3 are named and 4 and 5 fall under the ellipsis. With Geosoft the line field is not
    // required.
    const std::vector<Case> cases = {
        {"complete", {"line", "FID", "east", "north", "altitude", "TzRx[1]", "TzRx[2]", "TzRx[3]"}, false, ""},
        {"twice, missing and a channel out of range",
         {"line", "line", "north", "TzRx[1]", "TzRx[9]", "TzRz[2]"}, false,
         "\nERROR: Field name \"line\" used 2 times\nERROR: The required field \"FID\" was not specified"
         "\nERROR: The required field \"east\" was not specified\nWarning: The field \"Altitude\" was not specified"
         "\nERROR: Field name \"TzRx[9]\" names no channel of this descriptor"
         "\nERROR: TzRx[2] TzRx[3]  missing\nERROR: TzRz[1] TzRz[3] ...  missing"},
        {"Geosoft needs no line", {"FID", "east", "north"}, true, "\nWarning: The field \"Altitude\" was not specified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mfc::seam::ClearMessages();
        if (!c.problems.empty()) mfc::seam::QueueAnswer(mfc::IDNO);
        EXPECT_TRUE(CheckFields(c.names, c.geosoft, false, kTzRxTzRz));
        if (c.problems.empty())
            EXPECT_TRUE(mfc::seam::Texts().empty());
        else
            EXPECT_EQ(mfc::seam::Texts(), std::vector<std::string>{"The following problems were found:" + c.problems +
                                                                   "\n\nDo you wish to fix these problems?"});
    }
    // IDYES means that the user wants to fix the fields, so the check returns false and OK must
    // not go on. IDNO above accepts the problems and returns true.
    mfc::seam::QueueAnswer(mfc::IDYES);
    EXPECT_FALSE(CheckFields({"east"}, false, false, kTzRxTzRz));
}

TEST(FieldChecks, ASharedDescriptorChecksAndClearsTheSharedList) {
    DescriptorData d = Record();
    d.combination[0] = 1;
    d.pTime->windows[0].resize(2);
    d.pTime->windows[7].clear();   // the own lists are stale
    d.pTime->windows[9].clear();
    d.pTime->channelPos[6] = {11, 12};
    d.pTime->channelPos[8] = {13, 14};
    // Slot 0 holds two windows for all combinations, so both TzRx and TzRz count two channels
    // although their own window lists are empty. TzRz goes unreported below because none of its
    // channels is named.
    const std::array<int, kCombinations> counts{0, 0, 0, 0, 0, 0, 2, 0, 2};
    mfc::seam::ClearMessages();
    mfc::seam::QueueAnswer(mfc::IDNO);
    EXPECT_TRUE(CheckFields({"line", "FID", "east", "north", "altitude", "TzRx[1]"}, false, false, counts));
    EXPECT_EQ(mfc::seam::Texts(), std::vector<std::string>{"The following problems were found:\nERROR: TzRx[2]  missing"
                                                           "\n\nDo you wish to fix these problems?"});
    // OK rewrites every shared position from the row: unassigned ones are 0.
    FakeGrid grid;
    grid.SetColumnCount(3);
    grid.SetRowCount(1);
    // Stored positions are one-based columns and 0 means unassigned. TzRx[1] in column 0 becomes
    // position 1 and TzRz[2] in column 1 becomes 2. TzRz[7] lies beyond the two channels and is
    // dropped, and the old 11 to 14 are gone.
    grid.SetAssignmentCell(0, "", "TzRx[1]");
    grid.SetAssignmentCell(1, "", "TzRz[2]");
    grid.SetAssignmentCell(2, "", "TzRz[7]");
    StoreFormat({"", "3", "", 0}, grid, false, d);
    EXPECT_EQ(d.pTime->channelPos[6], (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(d.pTime->channelPos[8], (std::vector<std::int32_t>{0, 2}));
}

TEST(FieldChecks, NextChannelNames) {
    const std::array<int, kCombinations> counts{3, 0, 0, 0, 0, 0, 0, 0, 2};
    struct Case {
        const char* old;
        bool freq;
        const char* next;
    };
    for (const Case& c : {Case{"TxRx[1]", false, "TxRx[2]"}, Case{"TxRx[3]", false, ""}, Case{"TzRz[1]", false, "TzRz[2]"},
                          Case{"TaRx[1]", false, ""}, Case{"east", false, ""}, Case{"I TxRx[3]", true, "Q TxRx[3]"},
                          Case{"Q TxRx[2]", true, "I TxRx[3]"}, Case{"Q TxRx[3]", true, ""},
                          Case{"I TxRx 3]", true, ""}}) {
        SCOPED_TRACE(c.old);
        EXPECT_EQ(NextChannelName(c.old, c.freq, counts), c.next);
    }
}

TEST(FieldChecks, OkMapsTheRowIntoTheDescriptor) {
    DescriptorData d = Record();
    d.userItems = {{"old", 3}};
    d.posAltitude = 9;
    FakeGrid grid;
    grid.SetColumnCount(6);
    grid.SetRowCount(1);
    // Column 1 becomes a user item at position 2 with its blank removed, and the name in column 2
    // is trimmed before its inner blank turns into an underscore. The altitude and the old user
    // item are absent from the row, so both are cleared. An empty item count stores 10 items per
    // record, not the grid's six columns.
    const char* row[] = {"line", "z (ASL)", " two words ", "-", "TzRz[5]", "z (topo)"};
    for (int c = 0; c < 6; ++c) grid.SetAssignmentCell(c, "", row[c]);
    EXPECT_TRUE(StoreFormat({"ex.xyz", "", "", 1}, grid, false, d));
    EXPECT_EQ(d.itemsPerRecord, 10);
    EXPECT_EQ(d.posLine, 1);
    EXPECT_EQ(d.posAltitude, 0);
    EXPECT_EQ(d.posZTopo, 6);
    EXPECT_EQ(d.geosoft, 1);
    EXPECT_EQ(d.sampleFileName, "ex.xyz");
    ASSERT_EQ(d.userItems.size(), 2u);
    EXPECT_EQ(d.userItems[0].name, "z(ASL)");
    EXPECT_EQ(d.userItems[0].position, 2);
    EXPECT_EQ(d.userItems[1].name, "two_words");
    EXPECT_EQ(d.pTime->channelPos[8], (std::vector<std::int32_t>{0, 0, 0, 0, 5}));
    // Shown again: z(ASL) as "z (ASL)", positions beyond the columns not.
    FakeGrid shown;
    shown.SetColumnCount(5);
    shown.SetRowCount(1);
    for (int c = 0; c < 5; ++c) shown.SetAssignmentCell(c, "", "-");
    ShowStoredAssignment(d, false, false, 5, shown);
    EXPECT_EQ(shown.Text(1, 0), "z (ASL)");
    EXPECT_EQ(shown.Text(4, 0), "TzRz[5]");
    EXPECT_EQ(shown.Text(3, 0), "-");
}

TEST(Completeness, ProblemsInTheirOrder) {
    DescriptorData d;
    NewDescriptor(d);
    CompletenessInput in;
    // The steps below build on one input, each removing earlier problems. Checked is zero-based
    // like the counts, so index 0 is TxRx and index 8 is TzRz.
    in.checked[0] = 1;
    EXPECT_EQ(CompletenessProblems(d, in),
              "\rTxRx waveform is not complete\rno windows for TxRx\rThere is no data format defined"
              "\rThe receiver location has not been specified (Geometry page)");
    in.shared = true;
    in.hasDataFormat = true;
    // One nonzero geometry value is enough for the receiver location to count as specified.
    in.geometry[5] = -30;
    EXPECT_EQ(CompletenessProblems(d, in), "\rThere is no time domain waveform defined");
    d.pTime->waveformName[0] = "Current";
    d.pTime->waveform[0].resize(1);   // a named slot-0 waveform of one point passes
    EXPECT_EQ(CompletenessProblems(d, in), "");
    in.freqDomain = true;
    in.shared = false;
    in.checked = {};
    EXPECT_EQ(CompletenessProblems(d, in), "\rThere are no transmitter/receiver combinations selected");
    in.checked[8] = 1;
    EXPECT_EQ(CompletenessProblems(d, in), "\rno frequencies for TzRz");
}
