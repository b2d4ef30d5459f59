/*
 * Exercises the format description by building text sections in memory, streaming them through >>
 * and <<, and checking the resulting fields, positions and stream state. The version set before a
 * read selects the layout: 9 has a table of items closed by a rule line, while 5 and 7 have
 * captioned single lines with an optional tail. Components are addressed by codes up to 109 (TzRz)
 * and channel columns from 1, while user items are indexed from 0. Later tests edit objects
 * directly to pin down equality, resizing, merging and range checks, where component counts and
 * position tables are separate state that has to be kept in step.
 */
#include "sysdesc/xEMFDesc.h"
#include "sysdesc/DscText.h"

#include "testsupport.h"

#include "rw/collstr.h"

#include <sstream>

namespace {

// Ends each line with CR LF, the last one included, so results can be joined to further text and
// compared byte for byte with the writer's output.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The ten headings match the ten numbers after the channel number in a table row. The last number
// is therefore the TzRz position, code 109, and the second is TxRx, code 101.
const std::string kNames = "  ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz";

// A format ready to read a section with n columns.
xEMFDesc Reader(std::int32_t version, std::int32_t n, bool iq = false) {
    // The section text states neither its version, its column count nor whether it holds in-phase
    // and quadrature tables, so all three have to be set before >> is used.
    xEMFDesc f(n);
    f.SetVersion(version);
    f.SetInPhaseQuadrature(iq);
    return f;
}

} // namespace

// Pins the exact text of a fresh format. Titles are padded to 14 characters, then position and
// class are left-aligned in 4 each. The table has one row per column even though every position is
// still 0.
TEST(xEMFDesc, NewFormatSection) {
    xEMFDesc f(2);
    std::ostringstream os;
    os << f;
    std::string zeros = "     0     0     0     0     0     0     0     0     0     0";
    EXPECT_EQ(os.str(),
              Lines({"DATA FORMAT", "Geosoft format (1 yes, 0 no)", "     0",
                     "Sample file name (if available)", "",
                     "Number of comment lines at the beginning of each data file", "     0",
                     "Number of items in each data record", "     0",
                     "POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD", "channel " + kNames,
                     "     1" + zeros, "     2" + zeros, "----------------------",
                     "line          0   1   ", "FID           0   1   ", "east          0   1   ",
                     "north         0   1   ", "z_topo        0   1   ", "altitude      0   1   ",
                     "Rx_pitch      0   0   ", "Rx_roll       0   0   ", "Rx_yaw        0   0   ",
                     "Tx_pitch      0   0   ", "Tx_roll       0   0   ", "Tx_yaw        0   0   ",
                     "z(ASL)        0   2   ", "----------------------"}));
    // A new format already counts one TzRz channel, although it has two columns and no position
    // set.
    EXPECT_EQ(f.GetComponents().Entry(109), 1);
    // The title list leaves out "z(ASL)", which a new format does hold as a user item, so 0 here
    // does not mean that there are no user items.
    EXPECT_EQ(f.GetUserItemTitles().entries(), 0u);
}

TEST(xEMFDesc, Version9SectionReadsBack) {
    xEMFDesc f(3);
    f.SetGeosoft(true);
    f.SetSampleFileName("  C:\\data\\line one.asc ");
    f.SetCommentLines(2);
    f.SetItemsPerRecord(30);
    // Gives the twelve standard items the distinct positions 1 to 12 in enum order, so a swapped
    // item shows up after the read: Rx_roll must be 8 and Tx_yaw 12.
    for (int i = 0; i < xEMFDesc::kStandardItems; ++i)
        f.SetPosition(static_cast<xEMFDesc::Item>(i), i + 1);
    // Drops the "z(ASL)" that a new format starts with. Without this, the one appended below at 22
    // would be a second item of that name.
    f.ClearUserItems();
    f.AppendUserItem("Mag", 20);
    f.AppendUserItem("A_very_long_user_item_title", 21);
    f.AppendUserItem("z(ASL)", 22);
    xTRClasf comps;
    comps.Fill(0);
    comps.Entry(101) = 3;
    comps.Entry(109) = 2;
    f.SetComponents(comps);
    // TxRx gets 13, 14, 15 and TzRz gets 17, 18. The third TzRz column stays 0, which the item
    // list checked below depends on.
    for (int j = 1; j <= 3; ++j) f.GetChannelPositions()(101, j) = 12 + j;
    for (int j = 1; j <= 2; ++j) f.GetChannelPositions()(109, j) = 16 + j;
    std::ostringstream os;
    // The extra line shows that the reader consumes the section up to and including its closing
    // rule and nothing after it, so further sections can follow in the same stream.
    os << f << "NEXT\r\n";
    // A long title keeps a blank before its position.
    EXPECT_NE(os.str().find("\r\nA_very_long_user_item_title 21  2   \r\n"), std::string::npos);

    xEMFDesc r = Reader(9, 3);
    // Component counts are not part of the section text. The reader is given them here because the
    // item position list below is built from the components that are present.
    r.SetComponents(comps);
    std::istringstream is(os.str());
    is >> r;
    ASSERT_FALSE(is.fail());
    EXPECT_EQ(dsc::ReadLine(is), "NEXT");
    EXPECT_TRUE(r == f);
    EXPECT_TRUE(r.HasSameTitles(f));
    // The file name is taken as the whole line, so its leading, inner and trailing blanks all
    // survive.
    EXPECT_EQ(r.GetSampleFileName(), "  C:\\data\\line one.asc ");
    EXPECT_TRUE(r.IsGeosoft());
    EXPECT_EQ(r.GetPosition(xEMFDesc::kTxYaw), 12);
    EXPECT_EQ(r.GetPosition(xEMFDesc::kRxRoll), 8);
    EXPECT_EQ(r.GetZASLPosition(), 22);
    ASSERT_EQ(r.GetNumberOfUserItems(), 3u);
    EXPECT_EQ(r.GetUserTitle(1), "A_very_long_user_item_title");
    RWOrdered titles = r.GetUserItemTitles();
    EXPECT_EQ(titles.entries(), 2u);
    // The returned list holds pointers to title objects that belong to the caller, so they are
    // deleted here. The item positions below come by reference and stay with the format.
    titles.clearAndDestroy();

    // The item positions: twelve standard, every column of each present
    // component, then the user items.
    const RWOrdered& items = r.GetItemPositions();
    // Indexes 0 to 11 are the standard items, 12 to 14 TxRx (13, 14, 15), 15 to 17 TzRz (17, 18,
    // 0) and 18 to 20 the user items (20, 21, 22).
    ASSERT_EQ(items.entries(), 12u + 3u + 3u + 3u);
    auto at = [&items](std::size_t i) { return static_cast<RWCollectableInt*>(items[i])->value(); };
    EXPECT_EQ(at(12), 13);
    EXPECT_EQ(at(15), 17);
    EXPECT_EQ(at(17), 0); // TzRz has two channels; its third column is listed too
    EXPECT_EQ(at(20), 22);
    EXPECT_FALSE(r.IsRandomPositioning());
}

// The first twelve item lines fill the standard items by their place, whatever their titles say:
// "a" is the line and "l" is Tx_yaw, where 4.9 is cut to 4. From the thirteenth line on, titles
// matter and the lines become user items.
TEST(xEMFDesc, Version9ReaderTakesItemsByOrderAndStopsAtTheEnd) {
    std::string body = Lines({"DATA FORMAT", "Geosoft format (1 yes, 0 no)", "0",
                              "Sample file name (if available)", "",
                              "Number of comment lines at the beginning of each data file", "0",
                              "Number of items in each data record", "9",
                              "POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD", "channel " + kNames,
                              "1 0 0 0 0 0 0 0 0 0 8", "----------------------", "a 1 1", "b 2 1",
                              "c 3", "d", "e x", "f 6", "g 0", "h 0", "i 0", "j 0", "k 0",
                              "l\t4.9\t0", "Mag 7 2"});
    xEMFDesc f = Reader(9, 1);
    std::istringstream ok(body + "----------------------\r\n");
    ok >> f;
    ASSERT_FALSE(ok.fail());
    EXPECT_EQ(f.GetPosition(xEMFDesc::kLine), 1);
    EXPECT_EQ(f.GetPosition(xEMFDesc::kZTopo), 0);    // not a number
    EXPECT_EQ(f.GetPosition(xEMFDesc::kAltitude), 6);
    EXPECT_EQ(f.GetPosition(xEMFDesc::kNorth), 0);    // missing position
    EXPECT_EQ(f.GetPosition(xEMFDesc::kTxYaw), 4);
    EXPECT_FLOAT_EQ(f.GetChannelPositions()(109, 1), 8.0f);
    ASSERT_EQ(f.GetNumberOfUserItems(), 1u);         // no "z(ASL)" is added
    // 0 is the answer both when there is no "z(ASL)" item and when the item has no position, so it
    // cannot tell the two apart.
    EXPECT_EQ(f.GetZASLPosition(), 0);

    // Cut before the closing rule: the list ends at the end of the stream,
    // which counts as a failed read.
    xEMFDesc cut = Reader(9, 1);
    std::istringstream truncated(body);
    truncated >> cut;
    EXPECT_TRUE(truncated.fail());
}

// Blanks or tabs separate the fields, and words after the third are ignored. Numbers are cut
// toward zero (12.9 gives 12, -7.9 gives -7) and trailing letters are dropped (12x gives 12). A
// missing or non-numeric field gives 0, as do 3e9, which exceeds 32 bits, and the lowest 32-bit
// value.
TEST(xEMFDesc, ParseItemLine) {
    struct Case {
        const char* line;
        const char* title;
        std::int32_t position, itemClass;
    } cases[] = {
        {"line          1   1   ", "line", 1, 1},
        {"z(ASL)\t12.9\t2", "z(ASL)", 12, 2},
        {"  lead 3 4 extra", "lead", 3, 4},
        {"big 3e9 -2147483648", "big", 0, 0},
        {"neg -7.9 +2", "neg", -7, 2},
        {"word abc 12x", "word", 0, 12},
        {"alone", "alone", 0, 0},
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        RWCString title;
        // Starting from -1 proves that the parser writes 0 itself for missing fields instead of
        // leaving the caller's values alone.
        std::int32_t position = -1, itemClass = -1;
        xEMFDesc::ParseItemLine(c.line, title, position, itemClass);
        EXPECT_EQ(title, c.title) << c.line;
        EXPECT_EQ(position, c.position) << c.line;
        EXPECT_EQ(itemClass, c.itemClass) << c.line;
    }
}

// With the flag set, the section carries an in-phase and a quadrature table in place of the
// channel table, and their rows are headed "freq".
TEST(xEMFDesc, InPhaseQuadratureSections) {
    xEMFDesc f(2);
    f.SetInPhaseQuadrature(true);
    // The pairs are interleaved as in a data record: 10 and 11 for the first column, 12 and 13 for
    // the second. This order does not count as random.
    f.GetInPhasePositions()(109, 1) = 10;
    f.GetQuadraturePositions()(109, 1) = 11;
    f.GetInPhasePositions()(109, 2) = 12;
    f.GetQuadraturePositions()(109, 2) = 13;
    EXPECT_FALSE(f.IsRandomPositioning());
    std::ostringstream os;
    os << f;
    EXPECT_NE(os.str().find("POSITION (INDEX) OF IN PHASE IN EACH DATA RECORD\r\nfreq   ????"),
              std::string::npos);
    xEMFDesc r = Reader(9, 2, true);
    r.GetChannelPositions().Fill(5); // cleared by the read
    std::istringstream is(os.str());
    is >> r;
    ASSERT_FALSE(is.fail());
    EXPECT_FLOAT_EQ(r.GetInPhasePositions()(109, 2), 12.0f);
    EXPECT_FLOAT_EQ(r.GetQuadraturePositions()(109, 2), 13.0f);
    // Covers all ten table columns in both rows, so a 5 left over from the Fill above would be
    // caught anywhere.
    for (int c = 100; c <= 109; ++c)
        for (int j = 1; j <= 2; ++j) EXPECT_EQ(r.GetChannelPositions()(c, j), 0.0f);
    EXPECT_TRUE(r == f);
    // Brings the component set in line with the positions just read. Just the TzRz row has any, so
    // one component remains.
    r.UpdateComponents();
    EXPECT_EQ(r.GetComponents().GetNumberOfComponents(), 1);
    EXPECT_TRUE(r.GetComponents().IsSet(109));
}

TEST(xEMFDesc, LegacyLayouts) {
    // Builds the part that the old layouts share. Version 7 has the two angle lines and version 5
    // does not; the tail is whatever follows the position table.
    auto legacy = [](bool angles, const std::string& tail) {
        std::string s = Lines({"DATA FORMAT", "Sample file name (if available)", "old.asc",
                               "Number of comment lines at the beginning of each data file", "1",
                               "Number of items in each data record", "12",
                               "Position (index) of line label in each data record (starting from 1)",
                               "1", "Position (index) of station (FID) label in each data record",
                               "2", "Position (index) of xyz coordinates in each data record",
                               "3 4 5", "Position (index) of flight altitude in each data record",
                               "6"});
        if (angles)
            s += Lines({"Position (index) of RECEIVER orientation angles (pitch, roll, yaw)  in each data record",
                        "    7    8    9",
                        "Position (index) of TRANSMITTER orientation angles (pitch, roll, yaw)  in each data record",
                        "   10   11   12"});
        s += Lines({"POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD", "channel " + kNames,
                    "1 0 0 0 0 0 0 0 0 0 11", "2 0 0 0 0 0 0 0 0 0 12"});
        return s + tail;
    };
    // Version 5: no angle lines; they keep their values.
    xEMFDesc v5 = Reader(5, 2);
    // Because version 5 text has no angles, a value set earlier survives the read. An object that
    // is reused keeps its old angles.
    v5.SetPosition(xEMFDesc::kRxPitch, 33);
    std::istringstream s5(legacy(false, ""));
    s5 >> v5;
    // An old layout has no closing rule, so reaching the end of the stream after the table is a
    // normal finish, unlike in version 9.
    EXPECT_FALSE(s5.fail());
    EXPECT_EQ(v5.GetPosition(xEMFDesc::kRxPitch), 33);
    EXPECT_EQ(v5.GetPosition(xEMFDesc::kZTopo), 5);
    EXPECT_EQ(v5.GetSampleFileName(), "old.asc");
    EXPECT_FLOAT_EQ(v5.GetChannelPositions()(109, 2), 12.0f);

    // Version 7 ending after the position table: Geosoft 0, only "z(ASL)".
    xEMFDesc v7 = Reader(7, 2);
    // Set to true first, so that the false found after the read shows that a missing tail resets
    // the flag.
    v7.SetGeosoft(true);
    std::istringstream s7(legacy(true, ""));
    s7 >> v7;
    EXPECT_FALSE(s7.fail());
    EXPECT_FALSE(v7.IsGeosoft());
    EXPECT_EQ(v7.GetPosition(xEMFDesc::kTxYaw), 12);
    EXPECT_EQ(v7.GetPosition(xEMFDesc::kRxRoll), 8);
    ASSERT_EQ(v7.GetNumberOfUserItems(), 1u);
    EXPECT_EQ(v7.GetUserTitle(0), "z(ASL)");

    // With the tail: Geosoft flag and user items; "z(ASL)" appended when missing.
    xEMFDesc tailed = Reader(7, 2);
    // The tail gives the number of user items and then a title and position for each, without a
    // class. Two are listed; "z(ASL)" becomes the third, at position 0.
    std::istringstream st(legacy(true, Lines({"Geosoft format (1 yes, 0 no)", "1",
                                              "User Defined Items", "2", "Mag                 3",
                                              "Other               4"})));
    st >> tailed;
    EXPECT_FALSE(st.fail());
    EXPECT_TRUE(tailed.IsGeosoft());
    ASSERT_EQ(tailed.GetNumberOfUserItems(), 3u);
    EXPECT_EQ(tailed.GetUserTitle(1), "Other");
    EXPECT_EQ(tailed.GetUserPosition(1), 4);
    EXPECT_EQ(tailed.GetUserTitle(2), "z(ASL)");
    EXPECT_EQ(tailed.GetZASLPosition(), 0);

    // The legacy writer's text reads back the same.
    std::ostringstream os;
    tailed.WriteLegacy(os);
    xEMFDesc again = Reader(7, 2);
    std::istringstream sa(os.str());
    sa >> again;
    EXPECT_FALSE(sa.fail());
    // Equality ignores titles, so the title check that follows is needed as well to show that
    // nothing was lost.
    EXPECT_TRUE(again == tailed);
    EXPECT_TRUE(again.HasSameTitles(tailed));

    // A user-item count larger than the lines that follow fails the read.
    xEMFDesc cut = Reader(7, 2);
    std::istringstream sc(legacy(true, Lines({"Geosoft format (1 yes, 0 no)", "0",
                                              "User Defined Items", "1000000000", "Mag 3"})));
    sc >> cut;
    EXPECT_TRUE(sc.fail());

    // A damaged required part is not cleared by the optional tail.
    std::string damaged = legacy(true, "");
    // Swaps seven characters for seven, turning the TxRx number of the first table row into "x".
    // The row is in the required part, so the failure must still be set after the reader has
    // looked for a tail.
    damaged.replace(damaged.find("\r\n1 0 0"), 7, "\r\n1 0 x");
    xEMFDesc bad = Reader(7, 2);
    std::istringstream sb(damaged);
    sb >> bad;
    EXPECT_TRUE(sb.fail());
}

// Channel positions that advance by one or repeat are in order, while 10, 12, 14 is random. With
// in-phase and quadrature the same step of two is in order as long as each quadrature position
// directly follows its in-phase one (10 11, 12 13, 14 15). Moving one value, such as 13 to 14,
// makes it random.
TEST(xEMFDesc, RandomPositioning) {
    struct Case {
        bool iq;
        std::vector<float> a, b; // channels, or in-phase and quadrature
        bool random;
    } cases[] = {
        {false, {10, 11, 12}, {}, false},
        {false, {10, 10, 11}, {}, false},
        {false, {10, 12, 14}, {}, true},
        {true, {10, 12, 14}, {11, 13, 15}, false},
        {true, {10, 12, 15}, {11, 13, 15}, true},
        {true, {10, 12, 14}, {11, 14, 15}, true},
    };
    for (const Case& c : cases) {
        xEMFDesc f(3);
        f.SetInPhaseQuadrature(c.iq);
        // A new format counts just one TzRz channel, so the count is raised to 3 to match the
        // three positions being set.
        f.GetComponents().Entry(109) = 3;
        for (int j = 1; j <= 3; ++j) {
            if (c.iq) {
                f.GetInPhasePositions()(109, j) = c.a[j - 1];
                f.GetQuadraturePositions()(109, j) = c.b[j - 1];
            } else {
                f.GetChannelPositions()(109, j) = c.a[j - 1];
            }
        }
        EXPECT_EQ(f.IsRandomPositioning(), c.random) << c.iq << " " << c.a[2];
    }
    // A count beyond the columns reads no cell beyond them.
    xEMFDesc wide(2);
    wide.GetComponents().Entry(109) = 50;
    wide.GetChannelPositions()(109, 1) = 1;
    wide.GetChannelPositions()(109, 2) = 2;
    EXPECT_FALSE(wide.IsRandomPositioning());
}

TEST(xEMFDesc, EqualityIgnoresTitles) {
    xEMFDesc a(1), b(1);
    a.AppendUserItem("Mag", 4);
    b.AppendUserItem("Magnetics", 4);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.HasSameTitles(b));
    // Index 1 is the appended item, because "z(ASL)" from the constructor sits at index 0.
    b.SetUserPosition(1, 5);
    EXPECT_FALSE(a == b);
    // An empty user item list matches any other list, in equality and in the title check alike.
    // Equal formats may therefore hold different numbers of user items.
    b.ClearUserItems();
    EXPECT_TRUE(a == b); // either without user items
    EXPECT_TRUE(a.HasSameTitles(b));
    b.SetTitle("OTHER");
    b.SetVersion(5);
    EXPECT_TRUE(a == b);
    b.SetGeosoft(true);
    EXPECT_FALSE(a == b);
}

TEST(xEMFDesc, ColumnsPositionsAndOffsets) {
    xEMFDesc f(2);
    f.GetChannelPositions()(101, 1) = 7;
    f.GetChannelPositions()(101, 2) = 8;
    f.GetChannelPositions()(109, 1) = 9;
    f.GetChannelPositions()(109, 2) = 10;
    // Growing keeps the existing cells and fills the new columns with 0.
    f.ResizePositions(4);
    EXPECT_EQ(f.GetNumberOfColumns(), 4);
    EXPECT_FLOAT_EQ(f.GetChannelPositions()(101, 2), 8.0f);
    EXPECT_FLOAT_EQ(f.GetChannelPositions()(101, 4), 0.0f);
    f.UpdateComponents();
    EXPECT_EQ(f.GetComponents().GetNumberOfComponents(), 2);
    f.SetChannelCount(2, 101);
    f.SetChannelCount(2, 109);
    // Offsets are running totals of the channel counts in code order: TxRx starts at 0 and TzRz at
    // 2, after the two TxRx channels. An absent component also gives 0, so check that it is
    // present before using its offset.
    LongArray offsets = f.GetComponentOffsets();
    EXPECT_EQ(offsets(101), 0);
    EXPECT_EQ(offsets(109), 2);
    EXPECT_EQ(offsets(105), 0);

    // Shrinks the table to the largest channel count, here from 4 columns to 2. With no components
    // it goes down to 0 columns, whereas ResizePositions(0) still leaves one.
    f.FitPositionsToComponents();
    EXPECT_EQ(f.GetNumberOfColumns(), 2);
    EXPECT_FLOAT_EQ(f.GetChannelPositions()(109, 2), 10.0f);
    f.ResizePositions(0);
    EXPECT_EQ(f.GetNumberOfColumns(), 1);
    xTRClasf none;
    none.Fill(0);
    f.SetComponents(none);
    f.FitPositionsToComponents();
    EXPECT_EQ(f.GetNumberOfColumns(), 0);

    xEMFDesc g(2);
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464.
    g.ResetComponent(109, 70000); // kept as a 16-bit value
    EXPECT_EQ(g.GetChannelCount(109), static_cast<std::int16_t>(70000));
    g.GetChannelPositions()(105, 1) = 3;
    g.ClearPositions(105);
    EXPECT_FLOAT_EQ(g.GetChannelPositions()(105, 1), 0.0f);

    // Merging a later part: this one's rows keep theirs, the other's are added.
    xEMFDesc a(1), b(3);
    a.GetChannelPositions()(109, 1) = 5;
    b.GetChannelPositions()(107, 3) = 9;
    // The table with one column grows to the three of the other format, so that position 9 in its
    // third column has a place.
    a.AddPositions(b);
    EXPECT_EQ(a.GetNumberOfColumns(), 3);
    EXPECT_FLOAT_EQ(a.GetChannelPositions()(109, 1), 5.0f);
    EXPECT_FLOAT_EQ(a.GetChannelPositions()(107, 3), 9.0f);

    // Transmitter axes missing here are copied from the other format.
    xEMFDesc x(1), z(2);
    x.GetChannelPositions()(101, 1) = 4;
    x.UpdateComponents();
    z.GetChannelPositions()(109, 2) = 6;
    z.GetChannelPositions()(109, 1) = 5;
    z.UpdateComponents();
    // x has just an x transmitter and z just a z transmitter, so the whole TzRz row is copied and
    // x grows to two columns. UpdateComponents runs on both first, so their component sets reflect
    // the positions.
    x.CopyMissingTransmitters(z);
    EXPECT_FLOAT_EQ(x.GetChannelPositions()(109, 2), 6.0f);
    EXPECT_TRUE(x.GetComponents().IsSet(101));
    EXPECT_TRUE(x.GetComponents().IsSet(109));
}

// With 10 items per record, positions 0 to 10 are accepted, 0 meaning not set. Negative or larger
// ones are reported by item title, or by component name and column as in "TzRz 2". Rows of
// components with a zero count are skipped, which is why the 99 goes unnoticed.
TEST(xEMFDesc, PositionsOutsideTheRecordAreFound) {
    xEMFDesc f(2);
    f.SetItemsPerRecord(10);
    f.GetComponents().Entry(109) = 2;
    f.GetChannelPositions()(109, 1) = 9;
    f.GetChannelPositions()(109, 2) = 10;
    f.GetChannelPositions()(105, 1) = 99; // not a present component
    RWCString label;
    std::int32_t position = 0;
    EXPECT_FALSE(f.FindPositionOutOfRange(label, position));

    f.SetPosition(xEMFDesc::kFID, 11);
    EXPECT_TRUE(f.FindPositionOutOfRange(label, position));
    EXPECT_EQ(label, "FID");
    EXPECT_EQ(position, 11);
    // Each bad position is put right before the next is made, so one fault exists at a time and
    // the label does not depend on the search order.
    f.SetPosition(xEMFDesc::kFID, 2);
    f.SetUserPosition(0, -1);
    EXPECT_TRUE(f.FindPositionOutOfRange(label, position));
    EXPECT_EQ(label, "z(ASL)");
    f.SetUserPosition(0, 0);
    f.GetChannelPositions()(109, 2) = 12;
    EXPECT_TRUE(f.FindPositionOutOfRange(label, position));
    EXPECT_EQ(label, "TzRz 2");
    EXPECT_EQ(position, 12);
}

TEST(xEMFDesc, SequentialLayout) {
    xEMFDesc f(3);
    // After the leading 0 come the 20 items per record, the positions 1 to 5 from line to z_topo,
    // and 11 and 13 for the channels, with 13 landing in the third column. With argument 1 they go
    // to TzRx, code 107.
    std::istringstream is("0 20 1 2 3 4 5 11 13");
    ASSERT_TRUE(f.ReadSequential(is, 1));
    EXPECT_EQ(f.GetItemsPerRecord(), 20);
    EXPECT_EQ(f.GetPosition(xEMFDesc::kZTopo), 5);
    EXPECT_FLOAT_EQ(f.GetChannelPositions()(107, 3), 13.0f);
    EXPECT_TRUE(f.GetComponents().IsSet(107));
    // Ends after two of the five item positions, which the return value reports as a failure.
    std::istringstream bad("0 20 1 2");
    EXPECT_FALSE(f.ReadSequential(bad, 2));
}
