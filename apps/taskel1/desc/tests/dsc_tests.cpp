// taskel1's .DSC reader and writer: the layout written, the reader's rules
// and messages, and the cross checks with the descriptor classes (both
// programs write one format and read each other's files to the same
// values).
#include "apps/taskel1/desc/DscFile.h"

#include "mfc/seam.h"
#include "sysdesc/xEMDesc.h"
#include "testsupport.h"
#include "xvt/xvt_seam.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace taskel1;

namespace {

// Builds descriptor records and file texts, sends them through FormatDescriptor, WriteDescriptor
// and ReadDescriptor, and compares the text, the values and the recorded messages. ReadText writes
// the text to a file in a temporary folder and clears the recorded messages before it reads, so a
// result holds that read's messages alone. ThroughTaskel and ThroughEMDesc each read a text and
// write it again, one with taskel1's functions and one with xEMDesc, and the cross checks compare
// the two outputs. The demo descriptor must be present in KST_DEMO_DIR for the tests that start
// from it.
std::string Demo() { return kst::test::ReadText(KST_DEMO_DIR "/DEMO.DSC"); }

// The text without the blanks at the ends of its lines (the descriptor
// classes leave three after each item line).
std::string NoTrailingBlanks(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line, '\n')) {
        // The carriage return comes off first, since blanks in front of it would otherwise not
        // stand at the end of the line, and goes back on below. A last line without a line end
        // gains one.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + (cr ? "\r\n" : "\n");
    }
    return out;
}

DescriptorData Fresh() {
    DescriptorData d;
    NewDescriptor(d);
    return d;
}

// Reads the text through a file named in the folder; the messages shown.
struct ReadResult {
    bool ok;
    std::vector<std::string> messages;
    // The line number the read ended on, counted from 1: a text of seven lines gives 7, even when
    // the last has no line end.
    std::int32_t line;
};
ReadResult ReadText(DescriptorData& d, const kst::test::TempDir& dir, const std::string& text,
                    const std::string& name = "T.DSC") {
    // The default name T.DSC is why the expected messages are built with dir.file("T.DSC"). Each
    // call with the same name writes over the file of the call before.
    const std::string path = dir.file(name);
    kst::test::WriteText(path, text);
    mfc::seam::ClearMessages();
    std::int32_t line = -1;
    const bool ok = ReadDescriptor(d, path, line);
    return {ok, mfc::seam::Texts(), line};
}

std::string At(const std::string& message, int line, const std::string& path) {
    return message + "\nat line " + std::to_string(line) + " of " + path;
}

// The descriptor classes' text of the file's text (read, then written).
std::string ThroughEMDesc(const std::string& text, bool* ok = nullptr) {
    xEMDesc desc;
    std::istringstream in(text);
    // The record is written even when the read failed, so a caller that depends on a complete read
    // must pass ok and check it.
    const bool read = desc.ReadFrom(in);
    if (ok) *ok = read;
    std::ostringstream out;
    desc.WriteTo(out);
    return out.str();
}

// taskel1's text of the file's text (read, then written).
std::string ThroughTaskel(const kst::test::TempDir& dir, const std::string& text, DescriptorData* into = nullptr) {
    // Starts from a new record and expects no message at all, so a text that earns even a warning
    // fails the test here.
    DescriptorData d = Fresh();
    const ReadResult r = ReadText(d, dir, text);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{});
    // The text has to be made before the record is moved out, because a moved-from record no
    // longer has dependable contents.
    const std::string out = FormatDescriptor(d);
    if (into) *into = std::move(d);
    return out;
}

// A time-domain record with separate slots for TxRx and TzRz.
DescriptorData TimeRecord() {
    DescriptorData d = Fresh();
    d.systemName = "Test system";
    d.systemVersion = "2";
    d.definedBy = "Tests";
    d.dateDefined = "01 Jan 2026";
    d.halfPeriodReal = 10;
    d.halfPeriodNominal = 10;
    d.timeUnits = "msec";
    d.pTime->halfPeriod = 10;
    d.pTime->primaryField = "nominal";
    // Slot 1 is TxRx and slot 9 is TzRz. Each gets as many windows as its slot number, and its own
    // amplitude and receiver offset, so a mix-up of slots shows in the text and the two cannot be
    // taken for one shared setting.
    for (int k : {1, 9}) {
        d.combination[k] = 1;
        d.pTime->waveformName[k] = "Current";
        d.pTime->nominalAmplitude[k] = k;
        d.pTime->amplitudeUnits[k] = "nV/amp";
        d.pTime->waveform[k] = {{0, -1, 0}, {0.5, 0, 0}, {10, 1, 0.25}};
        for (int w = 0; w < k; ++w) d.pTime->windows[k].push_back({0.1 * w, 0.1 * w + 0.1, 1});
        d.txZ[k] = 30;
        d.rxDX[k] = -100 + k;
        d.rxDZ[k] = -40;
        // Positions are kept per component without a shared slot, so component k stands at index k
        // - 1.
        d.pTime->channelPos[k - 1].assign(static_cast<std::size_t>(k), 0);
        // TxRx's one channel gets item 6 and TzRz's nine get items 7 to 15, so none collides with
        // the fixed items 1 to 5 or the user items 17 and 18.
        for (int w = 0; w < k; ++w) d.pTime->channelPos[k - 1][static_cast<std::size_t>(w)] = 6 + w + (k == 9 ? 1 : 0);
    }
    d.itemsPerRecord = 40;
    d.posLine = 1;
    d.posFid = 2;
    d.posX = 3;
    d.posY = 4;
    d.posAltitude = 5;
    // With "z(ASL)" in the list the writer does not add its default item, so the record has the
    // same items before and after a round trip.
    d.userItems = {{"z(ASL)", 0}, {"Magnetometer_total", 17}, {"BARO", 18}};
    return d;
}

DescriptorData FreqRecord() {
    DescriptorData d = Fresh();
    d.systemName = "Frequency system";
    d.dateDefined = "02 Feb 2026";
    d.waveformType = 2;
    // Slot 0 is in use, so the frequencies, waveform and geometry are set there alone, while the
    // ticked components 3 and 7 (TxRz and TzRx) keep only their channel positions.
    d.combination[0] = 1;
    d.combination[3] = d.combination[7] = 1;
    d.pFreq->frequencies[0] = {{900, 1}, {7200, 1}, {56000, 0.5}};
    d.pFreq->waveformName[0] = "Current";
    d.pFreq->nominalAmplitude[0] = 1e6;
    d.pFreq->realAmplitude[0] = 2;
    d.txZ[0] = 30;
    d.rxDX[0] = 8;
    for (int k : {3, 7}) {
        // In-phase items are 13 to 15 for component 3 and 17 to 19 for component 7; quadrature
        // items are 23 to 25 and 27 to 29. All differ and stay within the 40 items of a record.
        d.pFreq->inPhasePos[k - 1] = {10 + k, 11 + k, 12 + k};
        d.pFreq->quadraturePos[k - 1] = {20 + k, 21 + k, 22 + k};
    }
    d.itemsPerRecord = 40;
    d.posFid = 1;
    d.posX = 2;
    d.posY = 3;
    return d;
}

} // namespace

// ------------------------------------------------------------------ writing

TEST(DscWrite, ANewDescriptorHasNoBoxAndTheDefaultItems) {
    DescriptorData d = Fresh();
    // A fixed date, so the expected text does not depend on what NewDescriptor enters.
    d.dateDefined = "17 Dec 2026";
    const std::string text = FormatDescriptor(d);
    const std::string rule(57, '_');
    // No component is ticked, so the count row is all zeros and DATA FORMAT follows the second
    // rule at once. The fixed items are still listed, each at position 0, and the table of
    // channels has no rows between its heading and the dashes.
    const std::string expected =
        "FILE FORMAT VERSION\r\n9\r\nSYSTEM NAME\r\n\r\nVERSION\r\n\r\nDEFINED BY\r\n\r\nDATE DEFINED\r\n17 Dec 2026\r\n"
        "TIME SCALING\r\n1  1   [sec]\r\nWAVEFORM TYPE\r\nhalfperiod\r\n1   [sec]\r\nWAVEFORM NORMALIZED BY\r\n"
        "total field\r\n" + rule + "\r\n  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\r\n"
        "     0     0     0     0     0     0     0     0     0\r\n" + rule + "\r\nDATA FORMAT\r\n"
        "Geosoft format (1 yes, 0 no)\r\n     0\r\nSample file name (if available)\r\n\r\n"
        "Number of comment lines at the beginning of each data file\r\n     0\r\n"
        "Number of items in each data record\r\n    20\r\n"
        "POSITION (INDEX) OF CHANNELS IN EACH DATA RECORD\r\n"
        "channel   ????  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\r\n"
        "----------------------\r\nline          0   1\r\nFID           0   1\r\neast          0   1\r\n"
        "north         0   1\r\nz_topo        0   1\r\naltitude      0   1\r\nRx_pitch      0   0\r\n"
        "Rx_roll       0   0\r\nRx_yaw        0   0\r\nTx_pitch      0   0\r\nTx_roll       0   0\r\n"
        "Tx_yaw        0   0\r\nz(ASL)        0   2\r\n----------------------\r\n";
    EXPECT_EQ(text, expected);
}

TEST(DscWrite, SharedSlotBoxesGeometryAndNumbers) {
    DescriptorData d = Fresh();
    d.combination[0] = 1;
    d.combination[1] = d.combination[9] = 1;
    d.pTime->windows[0] = {{1, 2, 1}, {2, 3, 1}};
    d.pTime->windows[1] = {{5, 6, 1}}; // stale: slot 0 is used
    d.txX[0] = 123.4567;
    d.txZ[0] = 30;
    d.rxDX[0] = 10;
    d.userItems = {{"Z(ASL)", 7}};
    const std::string text = FormatDescriptor(d);
    // TxRx and TzRz both show the two windows of slot 0. Had TxRx been counted from its own slot,
    // the first number would be 1.
    EXPECT_NE(text.find("     2     0     0     0     0     0     0     0     2\r\n"), std::string::npos);
    // 123.4567 is written with six significant digits, as 123.457. The receiver's x below is
    // 123.4567 + 10, written as 133.457.
    EXPECT_NE(text.find("TRANSMITTER GEOMETRY\r\nmoving dipole\r\nx\r\n      1       0       0\r\n"
                        "XYZ POSITION:\r\n123.457       0      30\r\n"),
              std::string::npos);
    // The receiver's absolute position; TzRz's orientations are z.
    EXPECT_NE(text.find("XYZ POSITION:\r\n133.457       0      30\r\n"), std::string::npos);
    EXPECT_NE(text.find("TRANSMITTER GEOMETRY\r\nmoving dipole\r\nz\r\n      0       0       1\r\n"), std::string::npos);
    EXPECT_NE(text.find("     2     0     0     0     0     0     0     0     0     0     0\r\n---"), std::string::npos);
    // A name differing from "z(ASL)" in case keeps the default item.
    EXPECT_NE(text.find("Z(ASL)        7   2\r\nz(ASL)        0   2\r\n"), std::string::npos);
    // The exact spelling takes the place of the default item, so no second line with position 0
    // may appear.
    d.userItems = {{"z(ASL)", 7}};
    EXPECT_EQ(FormatDescriptor(d).find("z(ASL)        0   2"), std::string::npos);
}

TEST(DscWrite, AReadOnlyTargetIsRefusedAndKeptWhole) {
    kst::test::TempDir dir;
    const std::string path = dir.file("RO.DSC");
    kst::test::WriteText(path, "old");
    ::chmod(path.c_str(), 0444);
    mfc::seam::ClearMessages();
    EXPECT_FALSE(WriteDescriptor(Fresh(), path));
    EXPECT_EQ(mfc::seam::Texts(), std::vector<std::string>{"File \"" + path + "\"\nis a read only file"});
    // Mode 0444 still allows reading, and the old content shows that the refusal came before
    // anything was truncated.
    EXPECT_EQ(kst::test::ReadText(path), "old");
    ::chmod(path.c_str(), 0644);
}

TEST(DscWrite, AFailurePartWayLeavesTheOldFileWholeAndIsReported) {
    kst::test::TempDir dir;
    const std::string path = dir.file("FULL.DSC");
    kst::test::WriteText(path, "old");
    // This record's text is longer than the 1000 bytes allowed below, so the write starts and then
    // breaks off.
    DescriptorData d = TimeRecord();
    mfc::seam::ClearMessages();
    {
        // The inner block ends the limit before the checks and the second write, which must fail
        // for its own reason and not for the size.
        kst::test::FileSizeLimit limit(1000);
        EXPECT_FALSE(WriteDescriptor(d, path));
    }
    EXPECT_EQ(mfc::seam::Texts(), std::vector<std::string>{"File \"" + path + "\"\n- directory is full"});
    EXPECT_EQ(kst::test::ReadText(path), "old");
    // The folder must hold nothing but the old file, so a failed write may not leave a partial or
    // temporary file behind.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"FULL.DSC"});
    // A folder cannot be created over.
    mfc::seam::ClearMessages();
    EXPECT_FALSE(WriteDescriptor(d, dir.path().string()));
    EXPECT_EQ(mfc::seam::Texts(), std::vector<std::string>{"File \"" + dir.path().string() + "\"\nis a directory"});
}

// --------------------------------------------------------- both programs

TEST(DscCrossCheck, TheDemoReadsAndWritesByteForByte) {
    kst::test::TempDir dir;
    // The sample file is found beside the descriptor.
    fs::copy_file(KST_DEMO_DIR "/L1010.asc", dir.file("L1010.asc"));
    DescriptorData d;
    // Without the copied sample file the read would warn that it does not exist, and ThroughTaskel
    // accepts no message.
    const std::string text = ThroughTaskel(dir, Demo(), &d);
    EXPECT_EQ(text, NoTrailingBlanks(Demo()));
    // Equal settings come back as one shared slot.
    EXPECT_EQ(d.combination[0], 1);
    EXPECT_EQ(d.combination[7], 1);
    EXPECT_EQ(d.combination[9], 1);
    EXPECT_EQ(d.pTime->waveformName[0], "Current");
    // The offset of the receiver from the transmitter, not the absolute position that the file
    // carries.
    EXPECT_DOUBLE_EQ(d.rxDX[0], -100);
    EXPECT_DOUBLE_EQ(d.rxDZ[0], -50);
    // Index 8 is component 9, TzRz; its twentieth and last channel is item 46 of the record.
    ASSERT_EQ(d.pTime->channelPos[8].size(), 20u);
    EXPECT_EQ(d.pTime->channelPos[8][19], 46);
    ASSERT_EQ(d.userItems.size(), 3u);
    EXPECT_EQ(d.userItems[2].name, "BARO_ALT");
    EXPECT_EQ(d.userItems[2].position, 48);
    // And the descriptor classes read taskel1's file to the same values.
    EXPECT_EQ(ThroughEMDesc(text), ThroughEMDesc(Demo()));
}

TEST(DscCrossCheck, EveryFixtureOfEitherWriterIsTheOthersBytes) {
    kst::test::TempDir dir;
    DescriptorData undefinedField = TimeRecord();
    undefinedField.pTime->primaryField = "undefined";
    DescriptorData shared = TimeRecord();
    shared.combination[0] = 1;
    // Slot 0 gets TzRz's nine windows, while TxRx still has a single channel position stored. The
    // case therefore also covers a position list shorter than the number of channels.
    shared.pTime->windows[0] = shared.pTime->windows[9];
    shared.pTime->waveform[0] = shared.pTime->waveform[9];
    shared.pTime->waveformName[0] = "Current";
    struct Case {
        const char* name;
        DescriptorData record;
    };
    std::vector<Case> cases;
    cases.push_back({"time domain, separate slots, a 20-character item", TimeRecord()});
    cases.push_back({"undefined receiver primary field", std::move(undefinedField)});
    cases.push_back({"time domain, shared slot", std::move(shared)});
    cases.push_back({"frequency domain, shared slot", FreqRecord()});
    DescriptorData separateFreq = FreqRecord();
    // Without the shared slot components 3 and 7 need frequencies of their own: one and two, so
    // their counts differ. Slot 0 keeps its three frequencies, which must now be ignored.
    separateFreq.combination[0] = 0;
    separateFreq.pFreq->frequencies[3] = {{1000, 1}};
    // Index 2 is component 3, cut down to one in-phase and one quadrature position to match its
    // single frequency.
    separateFreq.pFreq->inPhasePos[2] = {13};
    separateFreq.pFreq->quadraturePos[2] = {23};
    separateFreq.pFreq->frequencies[7] = {{2000, 1}, {4000, 2}};
    separateFreq.rxDX[7] = 5;
    cases.push_back({"frequency domain, separate slots", std::move(separateFreq)});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mine = FormatDescriptor(c.record);
        bool ok = false;
        // The descriptor classes' text of taskel1's file is taskel1's text
        // but for the blanks after the item lines.
        const std::string theirs = ThroughEMDesc(mine, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(xvt::seam::PostedMessages().empty());
        // Only their text is stripped, so taskel1's own text must already be free of blanks at its
        // line ends.
        EXPECT_EQ(NoTrailingBlanks(theirs), mine);
        // taskel1 reads their file and writes the same bytes again.
        EXPECT_EQ(ThroughTaskel(dir, theirs), mine);
    }
}

TEST(DscCrossCheck, TheDescriptorClassesKeepAnUndefinedPrimaryFieldsBlock) {
    DescriptorData d = TimeRecord();
    d.pTime->primaryField = "undefined";
    xEMDesc desc;
    std::istringstream in(FormatDescriptor(d));
    ASSERT_TRUE(desc.ReadFrom(in));
    ASSERT_TRUE(desc.SelectComponent(109));
    // Starts as a single cell, so the nine columns checked below can only come from GetWindows.
    FloatMatrix windows(1, 1);
    ASSERT_TRUE(desc.GetWindows(windows, 109));
    // Nine is the number of windows in TzRz's slot; TxRx's has one. The count shows that the block
    // after "undefined" was read and that it is the right component's.
    EXPECT_EQ(windows.GetNCols(), 9);
    // Without the block the classes write none.
    const std::string noBlock = ThroughEMDesc(
        "FILE FORMAT VERSION\r\n9\r\nSYSTEM NAME\r\n\r\nVERSION\r\n\r\nDEFINED BY\r\n\r\nDATE DEFINED\r\n\r\n"
        "TIME SCALING\r\n1  1   [sec]\r\nWAVEFORM TYPE\r\nhalfperiod\r\n1   [sec]\r\nWAVEFORM NORMALIZED BY\r\n"
        "total field\r\n");
    EXPECT_EQ(noBlock.find("undefined\r\nAMPLITUDE SCALING"), std::string::npos);
}

TEST(DscCrossCheck, TheDescriptorClassesTakeTheUnitsAsTaskelStoresThem) {
    // DEMO.DSC saved by taskel1 unchanged carries "[msec]".
    struct Case {
        const char* unit;
        double factor;
    };
    // The factor is the number of units in a second: 1000 for msec, 1 / 3600 for an hour, 1 /
    // 604800 for a week of 7 * 24 * 3600 seconds. Upper and lower case count the same, and an
    // unknown unit falls back to 1.
    for (const Case& c : {Case{"msec", 1000.0}, Case{"mSec", 1000.0}, Case{"\xB5sec", 1e6}, Case{"MICROSEC", 1e6},
                          Case{"NSEC", 1e9}, Case{"Hour", 1.0 / 3600}, Case{"week", 1.0 / 604800},
                          Case{"fortnight", 1.0}}) {
        SCOPED_TRACE(c.unit);
        DescriptorData d = TimeRecord();
        d.timeUnits = c.unit;
        xEMDesc desc;
        std::istringstream in(FormatDescriptor(d));
        ASSERT_TRUE(desc.ReadFrom(in));
        // The tolerance scales with the factor. A fixed 1e-6 would be nearly as large as the
        // week's factor of about 1.65e-6 and would let wrong values pass.
        EXPECT_NEAR(desc.GetHeader().TimeFactor(), c.factor, c.factor * 1e-6);
        // The file keeps its spelling.
        std::ostringstream out;
        desc.WriteTo(out);
        EXPECT_NE(out.str().find(std::string("[") + c.unit + "]"), std::string::npos);
    }
}

// ------------------------------------------------------------------ reading

TEST(DscRead, AMissingFileIsANewDescriptorAndAnEmptyFileIsShared) {
    kst::test::TempDir dir;
    DescriptorData d = Fresh();
    std::int32_t line = 0;
    mfc::seam::ClearMessages();
    // A file that does not exist is no error: the call succeeds without a message.
    EXPECT_TRUE(ReadDescriptor(d, dir.file("NONE.DSC"), line));
    EXPECT_TRUE(mfc::seam::Texts().empty());
    // The mark of the shared slot stays 0 when there is no file, whereas the empty file below is
    // really read and ends with the mark at 1.
    EXPECT_EQ(d.combination[0], 0);
    const ReadResult r = ReadText(d, dir, "");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(d.combination[0], 1);
}

TEST(DscRead, FoldersAndSpecialFilesAreRefusedWithTheirReason) {
    kst::test::TempDir dir;
    DescriptorData d = Fresh();
    std::int32_t line = 0;
    mfc::seam::ClearMessages();
    EXPECT_FALSE(ReadDescriptor(d, dir.path().string(), line));
    const std::string fifo = dir.file("PIPE.DSC");
    // Opening a pipe for reading waits until someone writes to it, so a reader that opened it
    // before looking at its type would hang this test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadDescriptor(d, fifo, line));
    // The messages are not cleared between the two reads, so both reasons are expected, in the
    // order of the calls.
    EXPECT_EQ(mfc::seam::Texts(),
              (std::vector<std::string>{dir.path().string() + "\nis a directory", fifo + "\nis a special file"}));
}

TEST(DscRead, LineEndsAndCommentsCountPhysicalLines) {
    kst::test::TempDir dir;
    // The last entry, two carriage returns and a line feed, must count as one line end; taken as
    // two, it would shift the line numbers checked below.
    for (const char* eol : {"\n", "\r\n", "\r", "\r\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        DescriptorData d = Fresh();
        const std::string e = eol;
        const ReadResult r = ReadText(d, dir, "; note" + e + "SYSTEM NAME" + e + "  Name" + e + "# x" + e + e +
                                                   "VERSION" + e + "3");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(d.systemName, "Name");
        EXPECT_EQ(d.systemVersion, "3");
        EXPECT_EQ(r.messages, std::vector<std::string>{At("Warning: unrecognised line ignored", 5, dir.file("T.DSC"))});
        EXPECT_EQ(r.line, 7);
    }
}

TEST(DscRead, VersionsAndTheirRules) {
    kst::test::TempDir dir;
    const std::string path = dir.file("T.DSC");
    // Version 5: one set of data, combinations from the orientation lines.
    {
        DescriptorData d = Fresh();
        const ReadResult r = ReadText(
            d, dir,
            "FILE FORMAT VERSION\n5\nNumber of items in each data record\n20\nPosition (index) of line\n1\n"
            "Position (index) of station (FID)\n2\nPosition (index) of xyz coord\n3 4 25\n"
            "TRANSMITTER GEOMETRY\nmoving dipole\nx\n1 0 0\nz\n0 0 1\nXYZ POSITION:\n0 0 30\n"
            "RECEIVER GEOMETRY\nmoving dipole\ny\n0 1 0\nXYZ POSITION:\n10 0 30\n");
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.messages, std::vector<std::string>{At("Warning: Z coord. channel too big", 10, path)});
        // Transmitter orientations x and z with receiver orientation y give TxRy (slot 2) and TzRy
        // (slot 8). Slot 0 is marked as well, because both share one set of data.
        EXPECT_EQ(d.combination, (PerSlot<std::int32_t>{1, 0, 1, 0, 0, 0, 0, 0, 1, 0}));
        // The file gives absolute positions and the record keeps offsets: 10 - 0 in x and 30 - 30
        // in z. The values are checked in slots 2 and 8, so they must reach the components' own
        // slots too.
        EXPECT_DOUBLE_EQ(d.rxDX[2], 10);
        EXPECT_DOUBLE_EQ(d.rxDZ[8], 0);
        EXPECT_EQ(d.posLine, 1);
        EXPECT_EQ(d.posFid, 2);
        EXPECT_EQ(d.posX, 3);
        EXPECT_EQ(d.posZTopo, 0);
    }
    struct Case {
        const char* version;
        std::vector<std::string> warnings;
    };
    for (const Case& c : {Case{"8.5", {"Warning: unknown DSC file version\nmay not be handled correctly"}},
                          Case{"12", {"Warning: DSC file version greater than 9\nand may not be handled correctly"}},
                          Case{"abc", {"Warning: this early version DSC file may be incompatible"}}}) {
        SCOPED_TRACE(c.version);
        DescriptorData d = Fresh();
        const ReadResult r = ReadText(d, dir, std::string("FILE FORMAT VERSION\n") + c.version + "\n");
        EXPECT_TRUE(r.ok);
        std::vector<std::string> expected;
        for (const std::string& w : c.warnings) expected.push_back(At(w, 2, path));
        EXPECT_EQ(r.messages, expected);
    }
    // A window section before any box in version 9 goes to slot 0.
    DescriptorData d = Fresh();
    const ReadResult r = ReadText(d, dir, "RECEIVER SAMPLING\n2\nSTART END\n1 2\n2 3 0.5\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{At("Warning: VERSION 8 transmitter/receiver comb. not yet seen", 2, path)});
    ASSERT_EQ(d.pTime->windows[0].size(), 2u);
    // The line "1 2" has no third number, so its weight defaults to 1; the line "2 3 0.5" brings
    // its own.
    EXPECT_DOUBLE_EQ(d.pTime->windows[0][0].weight, 1.0);
    EXPECT_DOUBLE_EQ(d.pTime->windows[0][1].weight, 0.5);
}

TEST(DscRead, ErrorsAndWarningsWithTheirLines) {
    kst::test::TempDir dir;
    const std::string path = dir.file("T.DSC");
    // Twelve lines that declare three TxRx windows and 20 items per record. A case that begins
    // with them has its own first line at 13, which is where expected numbers such as 16 come
    // from, and its item 25 lies beyond the record.
    const std::string head = "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n3 0 0 0 0 0 0 0 0\n+ TxRx +\n++++++++\n"
                             "RECEIVER SAMPLING\n3\nSTART\n1 2\n2 3\n3 4\nNumber of items\n20\n";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<std::pair<std::string, int>> messages;
    };
    const std::vector<Case> cases = {
        {"cut in a table", "RECEIVER SAMPLING\n3\nSTART\n1 2\n", false,
         {{"Warning: VERSION 8 transmitter/receiver comb. not yet seen", 2}, {"Unexpected EOF", 4}}},
        {"text where a number stands", head + "TRANSMITTER GEOMETRY\nmoving dipole\nXYZ POSITION:\n0 zero 0\n", false,
         {{"Tx Y coord. not found", 16}}},
        {"another geometry", head + "RECEIVER GEOMETRY\nloop\n", false, {{"Only moving dipole Rx supported", 14}}},
        {"a defined transmitter waveform", "TRANSMITTER CURRENT WAVEFORM\nnominal\n", false,
         {{"Transmitter current waveform not supported", 2}}},
        {"a waveform type", "WAVEFORM TYPE\ntransient\n", false, {{"Invalid waveform type", 2}}},
        {"row jump", head + "Position (index) of CHANNEL\nchannel\n1 0 5 0 0 0 0 0 0 0 0\n3 0 7 0 0 0 0 0 0 0 0\n", true,
         {{"Incorrect channel number found", 16}}},
        {"row stop", head + "Position (index) of CHANNEL\nchannel\n1 0 5 0 0 0 0 0 0 0 0\n1 0 7 0 0 0 0 0 0 0 0\n", false,
         {{"Incorrect channel number found", 16}}},
        {"a position beyond the record", head + "Position (index) of CHANNEL\nchannel\n1 0 25 0 0 0 0 0 0 0 0\n"
                                                "2 0 6 0 0 0 0 0 0 0 0\n3 0 7 0 0 0 0 0 0 0 x\n----------\nline          25  1\n----------\n",
         true, {{"txrx channel position invalid", 15}, {"Error in tzrz channel position", 17}, {"Warning: line index too big", 19}}},
        {"a negative count", "+ TxRx +\n++++++++\nRECEIVER SAMPLING\n-5\nSTART\n", true,
         {{"Warning: too few receiver windows", 4}}},
        {"a huge count", "AMPLITUDE SCALING\n1 1 [x]\n2147483647\nTIME\n1 2\n", false,
         {{"Warning: VERSION 8 transmitter/receiver comb. not yet seen", 2}, {"Unexpected EOF", 5}}},
        {"a summary cut short", "  TxRx  TxRy  TxRz  TyRx  TyRy  TyRz  TzRx  TzRy  TzRz\n1 2 3\n", false,
         {{"T/R window/freq count not found", 2}}},
        {"no line ends", std::string(100, 'x'), true, {{"Warning: unrecognised line ignored", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that nothing read by an earlier case can satisfy a later
        // check.
        DescriptorData d = Fresh();
        const ReadResult r = ReadText(d, dir, c.text);
        EXPECT_EQ(r.ok, c.ok);
        std::vector<std::string> expected;
        for (const auto& [m, l] : c.messages) expected.push_back(At(m, l, path));
        EXPECT_EQ(r.messages, expected);
        if (std::string(c.name) == "row jump") {
            // The skipped channel 2 keeps its place with position 0, and channel 3 is stored under
            // its own number rather than next to channel 1.
            EXPECT_EQ(d.pTime->channelPos[0], (std::vector<std::int32_t>{5, 0, 7}));
        }
        if (std::string(c.name) == "a negative count") {
            // The "+ TxRx +" box directs the section to slot 1, and a count of -5 leaves its
            // window list empty.
            EXPECT_TRUE(d.pTime->windows[1].empty());
        }
    }
}

TEST(DscRead, LongItemNamesAndSampleNamesComeBack) {
    kst::test::TempDir dir;
    DescriptorData d = TimeRecord();
    // Names of 14, 13 and 20 characters. The item table puts the position after a name field of
    // 14, so the first fills the field, the second leaves one blank and the third runs over it.
    // Items 5 to 7 are also used by the altitude and the channels, which the reader accepts
    // without a message.
    d.userItems = {{"Rx_temperature", 5}, {"Rx_temperatur", 6}, {"ABCDEFGHIJKLMNOPQRST", 7}};
    d.sampleFileName = "C:\\survey\\elsewhere\\L1.XYZ";
    DescriptorData back = Fresh();
    const ReadResult r = ReadText(back, dir, FormatDescriptor(d));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.messages, std::vector<std::string>{At("Warning: data format sample file does not exist", 106, dir.file("T.DSC"))});
    // The default "z(ASL)" item written after them comes back as a fourth.
    ASSERT_EQ(back.userItems.size(), 4u);
    EXPECT_EQ(back.userItems[3].name, "z(ASL)");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.userItems[i].name, d.userItems[i].name);
        EXPECT_EQ(back.userItems[i].position, d.userItems[i].position);
    }
    // The name is kept, so a save writes it again.
    EXPECT_EQ(back.sampleFileName, d.sampleFileName);
    // The record read back lists "z(ASL)" itself, while the first one relied on the writer's
    // default, yet both must give the same text.
    EXPECT_EQ(FormatDescriptor(back), FormatDescriptor(d));
}

TEST(DscRead, NumbersReadAsInTheCLocaleAndBytesAsTheyStand) {
    kst::test::TempDir dir;
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the string the pointer
    // refers to.
    const std::string saved = old ? old : "C";
    // Both locales write a decimal comma, under which a locale-dependent conversion would stop at
    // the point in "2.5". Where neither is installed the calls fail, the locale stays as it was,
    // and the test still runs.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    DescriptorData d = Fresh();
    std::string text = "SYSTEM NAME\n\xFF\x01 name\nTIME SCALING\n2.5  12.5   [\xB5sec]\n";
    // The zero byte is added as a string of length 1, because in a literal it would end the text.
    // It comes back as a blank, so the version reads "A B".
    text += std::string("VERSION\nA") + std::string(1, '\0') + "B\n";
    const ReadResult r = ReadText(d, dir, text);
    // Put back before the checks, so that they and the tests that follow run in the locale they
    // expect.
    std::setlocale(LC_ALL, saved.c_str());
    (void)comma;
    EXPECT_TRUE(r.ok);
    EXPECT_DOUBLE_EQ(d.halfPeriodReal, 2.5);
    EXPECT_DOUBLE_EQ(d.halfPeriodNominal, 12.5);
    EXPECT_EQ(d.timeUnits, "\xB5sec");
    EXPECT_EQ(d.systemName, "\xFF\x01 name");
    EXPECT_EQ(d.systemVersion, "A B");
    // A line of 10 MB is cut and counts as one.
    std::string big = "SYSTEM NAME\n" + std::string(10 << 20, 'n') + "\nVERSION\nv\n";
    const ReadResult b = ReadText(d, dir, big);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(d.systemName.size(), kMaxLineLength);
    EXPECT_EQ(d.systemVersion, "v");
    EXPECT_EQ(b.line, 4);
}

TEST(DscRead, EveryCutOfTheDemoEndsWithoutHarm) {
    kst::test::TempDir dir;
    const std::string demo = Demo();
    // Steps of 37 bytes let the cuts fall at varying places: within headings, numbers, tables and
    // line ends. The first, at 0, is an empty file.
    for (std::size_t n = 0; n < demo.size(); n += 37) {
        DescriptorData d = Fresh();
        mfc::seam::ClearMessages();
        const ReadResult r = ReadText(d, dir, demo.substr(0, n));
        // A cut text may be accepted or refused, depending on where it ends. What is required is
        // that the read returns and that a refusal brings at least one message; n then tells which
        // cut failed.
        if (!r.ok) {
            ASSERT_FALSE(r.messages.empty()) << n;
        }
    }
}
