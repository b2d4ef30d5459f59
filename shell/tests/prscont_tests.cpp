/*
 * Checks how containers keep their parameters in one shared file: a header of 1329 bytes, then a
 * record of 5000 bytes per container id. LoadParameters looks up the record by id and, on an empty
 * file, writes the header; SaveParameters replaces the record in place or appends one. The ParFile
 * fixture points the global directory and file names at a temporary directory; its tests put bytes
 * there, run containers and compare the file and the posted errors. A record starts with its
 * flags, then the offset of its end, and the common part follows at byte 8.
 */
#include "shell/xLatestFile.h"
#include "shell/xPrsCont.h"

#include "powerpp/testkit.h"
#include "testsupport.h"
#include "win32/win32.h"
#include "xvt/xvt_fsys.h"

#include <cmath>
#include <cstring>
#include <filesystem>

using kst::test::ReadBytes;
using kst::test::TempDir;
using kst::test::WriteBytes;
using xvt::seam::Texts;
using G = xvt::Gravity;
using Bytes = std::vector<unsigned char>;

namespace {

// A container with data of its own after the common part.
struct TestParams : xPrsParams {
    std::int32_t count = 7;
    RWCString label = "default";
};

// Its own data must be written and read in the same order, straight after the base's common part,
// since the record carries no field names. The extra bytes are added on writing only, to push a
// record past its size; reading ignores them.
class TestCont : public xPrsCont {
public:
    explicit TestCont(std::int32_t id, std::size_t extra = 0) : xPrsCont(id | 0x10000), extra_(extra) {
        SetRecord(new TestParams);
        SetDefaultSelection(GetRecord());
    }
    TestParams& P() { return *static_cast<TestParams*>(GetRecord()); }
    void WriteRecord() override {
        xPrsCont::WriteRecord();
        WriteRaw(&P().count, 4);
        WriteText(P().label);
        std::vector<char> pad(extra_, 'x');
        WriteRaw(pad.data(), pad.size());
    }
    void ReadRecord() override {
        xPrsCont::ReadRecord();
        ReadRaw(&P().count, 4);
        ReadText(P().label);
    }

private:
    std::size_t extra_;
};

// Copied rather than read through a cast pointer, since records start at odd offsets such as 1329.
std::int32_t intAt(const Bytes& b, std::size_t at) {
    std::int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// Overwrites bytes that are there and never grows the vector, so the caller resizes it first.
void putAt(Bytes& b, std::size_t at, const void* p, std::size_t n) { std::memcpy(&b[at], p, n); }

class ParFile : public ::testing::Test {
protected:
    void SetUp() override {
        DIRECTORY d;
        ASSERT_TRUE(xvt_fsys_convert_str_to_dir(t.path().string().c_str(), &d));
        SetParDirectory(d);
        SetParFileName("Proj.par");
        SetDescriptorDirectory(d);
        SetDescriptorFileName("SYS.DSC");
        latest.SetSuffix("SFX");
        SetLatestFile(&latest);
        path = t.file("Proj.par");
    }
    // The global pointer refers to a member of this fixture and has to go before the fixture does.
    void TearDown() override { SetLatestFile(nullptr); }

    // A file of the old layout: version, 560-byte header with a 256-byte
    // descriptor path, then records for the ids.
    Bytes oldFile(float version, std::initializer_list<std::int32_t> ids) {
        Bytes b(kParOldHeaderSize, ' ');
        putAt(b, 0, &version, 4);
        const char* dsc = "C:\\SURVEY\\OLD.DSC";
        // The path starts at 304 in both layouts; here it runs to 560, in the new header to 304 +
        // 1025 = 1329.
        putAt(b, 304, dsc, std::strlen(dsc));
        for (std::int32_t id : ids) {
            TestCont c(id);
            c.P().count = id;
            std::size_t start = b.size();
            b.resize(start + kParRecordSize, 0);
            // The end is an offset in the file, not a length: the first record starts at 560 and
            // ends at 5560, the second ends at 10560.
            std::int32_t flags = id | 0x3010000, end = static_cast<std::int32_t>(start + kParRecordSize);
            putAt(b, start, &flags, 4);
            putAt(b, start + 4, &end, 4);
            // Common part of version 3 and the test data, hand-written.
            std::int32_t f = flags;
            std::size_t at = start + 8;
            auto put = [&](const void* p, std::size_t n) {
                putAt(b, at, p, n);
                at += n;
            };
            std::int16_t s1 = 1;
            std::int32_t i0 = 0, hs = 50000;
            float one = 1.0f, vs = 10000.0f;
            std::int32_t order = 3;
            std::int16_t rev = 0;
            // These eight fields take 4 + 2 + 4 + 2 + 4 + 4 + 2 + 4 = 26 bytes. The three texts
            // follow, each a 4-byte length and its characters, the first two empty.
            put(&f, 4), put(&s1, 2), put(&hs, 4), put(&s1, 2), put(&i0, 4), put(&one, 4), put(&s1, 2), put(&i0, 4);
            put(&i0, 4), put(&i0, 4);
            std::int32_t three = 3;
            put(&three, 4), put("FID", 3);
            put(&i0, 4), put(&vs, 4), put(&order, 4), put(&rev, 2);
            // The count is set to the id, so a test can tell which record was read back; the 0
            // after it is an empty label.
            put(&id, 4), put(&i0, 4);
        }
        return b;
    }

    TempDir t;
    xLatestFile latest;
    std::string path;
};

} // namespace

TEST_F(ParFile, NewFileGetsHeaderThenRecordsInSaveOrder) {
    WriteBytes(path, {});
    TestCont cdi(704), conv(701);
    EXPECT_FALSE(cdi.LoadParameters("Proj.par", &GetParDirectory()));   // the header is written
    Bytes b = ReadBytes(path);
    ASSERT_EQ(b.size(), 1329u);
    float v;
    std::memcpy(&v, b.data(), 4);
    EXPECT_EQ(v, 3.13f);
    std::string text(b.begin(), b.end());
    EXPECT_EQ(text.substr(4, 100), "SFX" + std::string(97, ' '));
    EXPECT_EQ(text.substr(104, 26), "Project: PROJ.PAR      Dat");
    // The path field fills the rest of the header: the directory, 8 characters for the separator
    // and SYS.DSC, then blanks up to 1025.
    EXPECT_EQ(text.substr(304, 1025), (t.path().string() + "\\SYS.DSC").append(1025 - t.path().string().size() - 8, ' '));
    EXPECT_EQ(GetFirstRecordOffset(), 1329);

    cdi.P().count = 44;
    cdi.P().label = std::string(150, 'L');
    cdi.GetRecord()->verticalScale = 5.0f;
    cdi.GetRecord()->scaleChoice = 1;
    ASSERT_TRUE(cdi.SaveParameters());
    conv.P().count = 11;
    ASSERT_TRUE(conv.SaveParameters());
    ASSERT_TRUE(cdi.SaveParameters());   // in place
    b = ReadBytes(path);
    // Three saves but two records: the second save of 704 finds its id and overwrites it, so the
    // size stays at 1329 + 10000.
    ASSERT_EQ(b.size(), 1329u + 2 * 5000);
    EXPECT_EQ(intAt(b, 1329), 704 | 0x10000);   // the head keeps the flags as they were
    // The end of one record is the start of the next: 1329 + 5000 = 6329, and 6329 + 5000 = 11329.
    EXPECT_EQ(intAt(b, 1333), 6329);
    EXPECT_EQ(intAt(b, 1337), 704 | 0x3010000);   // the common part says version 3
    EXPECT_EQ(intAt(b, 6329) & 0xFFFF, 701);
    EXPECT_EQ(intAt(b, 6333), 11329);

    TestCont cdi2(704), conv2(701), none(705);
    EXPECT_TRUE(cdi2.LoadParameters("Proj.par", &GetParDirectory()));
    EXPECT_EQ(cdi2.P().count, 44);
    EXPECT_EQ(cdi2.P().label, std::string(99, 'L'));   // texts are cut to 99
    EXPECT_EQ(cdi2.GetValueInUse(), 5.0f);
    EXPECT_EQ(cdi2.GetParVersionRead(), 3.13f);
    EXPECT_TRUE(conv2.LoadParameters("Proj.par", &GetParDirectory()));
    EXPECT_EQ(conv2.P().count, 11);
    EXPECT_FALSE(none.LoadParameters("Proj.par", &GetParDirectory()));
    EXPECT_EQ(none.P().count, 7);
    EXPECT_TRUE(Texts(G::Error).empty());
}

TEST_F(ParFile, CommonVersionOneSkipsTheDrawingOrder) {
    WriteBytes(path, {});
    TestCont c(703);
    c.LoadParameters("Proj.par", &GetParDirectory());
    c.GetRecord()->scaleChoice = 1;
    c.GetRecord()->verticalScale = 2.5f;
    c.GetRecord()->lineDrawingOrder = 9;
    ASSERT_TRUE(c.SaveParameters());
    // Turn the record into common version 1: without the last two fields.
    Bytes b = ReadBytes(path);
    std::int32_t flags = 703 | 0x1010000;
    // The version sits in the top byte of the common part's flags, 3 becoming 1; the head's flags
    // at 1329 stay as they are.
    putAt(b, 1337, &flags, 4);
    // Gives 1337 + 26 + 12 + 3 + 8 = 1386, the 3 being the characters of "FID". Version 3 has 6
    // more bytes here for its last two fields, so the test's count is written over them.
    const std::size_t commonEnd = 1337 + 26 + 3 * 4 + 3 + 8;   // fixed fields, three texts, item 12
    std::int32_t count = 55;
    putAt(b, commonEnd, &count, 4);
    std::int32_t zero = 0;
    putAt(b, commonEnd + 4, &zero, 4);
    WriteBytes(path, b);
    TestCont r(703);
    // Differs from the 9 saved above, so it survives only if the reader leaves the field alone.
    r.GetRecord()->lineDrawingOrder = 6;
    ASSERT_TRUE(r.LoadParameters("Proj.par", &GetParDirectory()));
    EXPECT_EQ(r.GetRecord()->verticalScale, 2.5f);
    EXPECT_EQ(r.GetRecord()->lineDrawingOrder, 6);
    EXPECT_EQ(r.P().count, 55);
}

TEST_F(ParFile, OldFilesAreUpgradedOnce) {
    for (float version : {3.05f, 3.0f}) {
        WriteBytes(path, oldFile(version, {702, 706}));
        // The record asked for is the second in the file, so the load must get past that of 702 as
        // well as upgrade the file.
        TestCont c(706);
        ASSERT_TRUE(c.LoadParameters("Proj.par", &GetParDirectory())) << version;
        EXPECT_EQ(c.P().count, 706);
        EXPECT_EQ(c.GetDescriptorPathLength(), 256);
        EXPECT_EQ(GetDescriptorFileName(), "OLD.DSC");
        Bytes b = ReadBytes(path);
        ASSERT_EQ(b.size(), 1329u + 2 * 5000);
        EXPECT_EQ(b[4], '1');
        // The header grows by 1329 - 560 = 769 bytes, so each stored end offset must grow by the
        // same amount; left as they were, they would point into the middle of a record.
        EXPECT_EQ(intAt(b, 1329 + 4), 5560 + 769);
        EXPECT_EQ(intAt(b, 6329 + 4), 10560 + 769);
        TestCont again(702);
        ASSERT_TRUE(again.LoadParameters("Proj.par", &GetParDirectory()));
        EXPECT_EQ(again.P().count, 702);
        EXPECT_EQ(ReadBytes(path), b);   // not moved a second time
        again.P().count = 1;
        ASSERT_TRUE(again.SaveParameters());
        EXPECT_EQ(ReadBytes(path).size(), b.size());
    }
    // An old file without records still gets room for the records' start.
    WriteBytes(path, oldFile(3.1f, {}));
    TestCont c(701);
    EXPECT_FALSE(c.LoadParameters("Proj.par", &GetParDirectory()));
    ASSERT_TRUE(c.SaveParameters());
    Bytes b = ReadBytes(path);
    ASSERT_EQ(b.size(), 1329u + 5000);
    EXPECT_EQ(intAt(b, 1333), 6329);
}

TEST_F(ParFile, RefusedFilesAreLeftUnchanged) {
    WriteBytes(path, {});
    TestCont seed(701);
    seed.LoadParameters("Proj.par", &GetParDirectory());
    ASSERT_TRUE(seed.SaveParameters());
    const Bytes good = ReadBytes(path);

    auto withFloat = [&](float v) {
        Bytes b = good;
        putAt(b, 0, &v, 4);
        return b;
    };
    auto withInt = [&](std::size_t at, std::int32_t v) {
        Bytes b = good;
        putAt(b, at, &v, 4);
        return b;
    };
    // NaN is neither less nor greater than a limit, so a check made only of "too old" and "too
    // new" would let it through.
    const float nan = std::nanf("");
    const std::string header = "cannot be used";
    const std::string records = "records of the parameter file";
    struct Case {
        Bytes bytes;
        std::string message;
    } cases[] = {
        {withFloat(2.5f), header},                                           // older than any known layout
        {withFloat(7.0f), header},                                           // newer than this program
        {withFloat(nan), header},
        {Bytes(good.begin(), good.begin() + 3), header},                    // no version
        {Bytes(good.begin(), good.begin() + 900), header},                  // header cut short
        {withInt(1333, 1), records},                                         // end offset of the record wrong
        {Bytes(good.begin(), good.begin() + 4000), records},                // record cut short
        {Bytes(good.begin(), good.begin() + 1332), records},                // head cut short
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        // Save is tried without a load before it, on a new container, so it must check the file by
        // itself before it writes.
        for (int save = 0; save < 2; ++save) {
            xvt::seam::ClearPosted();
            TestCont k(701);
            bool ok = save ? k.SaveParameters() : k.LoadParameters("Proj.par", &GetParDirectory());
            EXPECT_FALSE(ok);
            ASSERT_EQ(Texts(G::Error).size(), 1u);
            EXPECT_NE(Texts(G::Error)[0].find(c.message), std::string::npos) << Texts(G::Error)[0];
            EXPECT_EQ(ReadBytes(path), c.bytes);
        }
    }
}

TEST_F(ParFile, OversizedRecordIsRefused) {
    WriteBytes(path, {});
    // With 5000 extra bytes on top of the head and the common part, the second container cannot
    // fit a record of 5000.
    TestCont small(701), big(702, 5000);
    small.LoadParameters("Proj.par", &GetParDirectory());
    ASSERT_TRUE(small.SaveParameters());
    const Bytes before = ReadBytes(path);
    EXPECT_FALSE(big.SaveParameters());
    ASSERT_EQ(Texts(G::Error).size(), 1u);
    EXPECT_NE(Texts(G::Error)[0].find("more than a record of the parameter file holds"), std::string::npos);
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(ParFile, DamagedTextLengthStaysInsideTheRecord) {
    WriteBytes(path, {});
    TestCont c(701);
    c.LoadParameters("Proj.par", &GetParDirectory());
    ASSERT_TRUE(c.SaveParameters());
    Bytes b = ReadBytes(path);
    // Just 15 short of the largest signed 32-bit value, so adding it to a read position would
    // overflow; the length has to be compared with the bytes that remain.
    std::int32_t huge = 0x7FFFFFF0;
    putAt(b, 1337 + 26, &huge, 4);   // the input entry's length
    WriteBytes(path, b);
    TestCont r(701);
    r.LoadParameters("Proj.par", &GetParDirectory());
    EXPECT_TRUE(r.GetRecord()->inputEntry.isNull());
    EXPECT_EQ(ReadBytes(path), b);
}

TEST_F(ParFile, MissingFileIsChosenOrCreated) {
    xvt::seam::QueueFile(std::nullopt);   // cancelled: created under the name
    TestCont c(701);
    EXPECT_FALSE(c.LoadParameters("Proj.par", &GetParDirectory()));
    EXPECT_EQ(ReadBytes(path).size(), 1329u);
    EXPECT_EQ(xvt::seam::FileDialogs().at(0).title, "Select Parameter File");

    ASSERT_TRUE(c.SaveParameters());
    xvt::seam::QueueFile(path);   // chosen: the other name is taken
    TestCont d(701);
    EXPECT_TRUE(d.LoadParameters("Missing.par", &GetParDirectory()));
    EXPECT_EQ(GetParFileName(), "Proj.par");
}

TEST(xLatestFile, IsTheApplicationsGlobalUser) {
    pp::test::AppFixture app;
    xLatestFile latest;
    latest.SetSuffix("APP");
    app.app()->IApplication(&latest);
    EXPECT_EQ(GetLatestFile(), &latest);
    std::vector<char> h = MakeParHeader("x.par", "d.dsc");
    EXPECT_EQ(std::string(h.begin() + 4, h.begin() + 8), "APP ");
    EXPECT_EQ(latest.GetNamedString(), "Latest Created File");
    // latest is declared after app and so is destroyed first; the application must not be left
    // pointing at it.
    app.app()->IApplication(nullptr);
}

// A parameter file that is there but cannot be read is refused with its
// name and reason; nothing is offered or made in its place.
TEST_F(ParFile, AParameterFileThatCannotBeReadIsReportedAndLeftAlone) {
    // A directory under the file's name exists but cannot be read as a file, which is a different
    // case from a missing one.
    std::filesystem::create_directory(path);
    TestCont c(701);
    EXPECT_FALSE(c.LoadParameters("Proj.par", &GetParDirectory()));
    EXPECT_EQ(Texts(G::Error), std::vector<std::string>{path + ": Is a directory"});
    EXPECT_TRUE(xvt::seam::FileDialogs().empty());
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove(path);

    xvt::seam::ClearPosted();
    WriteBytes(path, {});
    ASSERT_FALSE(c.LoadParameters("Proj.par", &GetParDirectory()));   // the header
    ASSERT_TRUE(c.SaveParameters());
    const Bytes before = ReadBytes(path);
    {
        kst::test::Unreadable locked(path);
        EXPECT_FALSE(c.LoadParameters("Proj.par", &GetParDirectory()));
        EXPECT_FALSE(c.SaveParameters());
    }
    EXPECT_EQ(Texts(G::Error), (std::vector<std::string>{path + ": Permission denied", path + ": Permission denied"}));
    EXPECT_EQ(ReadBytes(path), before);
}

// A full disk at any point of an appended record leaves the file as it was,
// so the records already there stay readable and a later save succeeds.
TEST_F(ParFile, AnAppendThatFailsIsCutBackToTheOldFile) {
    WriteBytes(path, {});
    TestCont conv(701), basis(702), cdi(704);
    conv.LoadParameters("Proj.par", &GetParDirectory());
    ASSERT_TRUE(conv.SaveParameters());
    ASSERT_TRUE(basis.SaveParameters());
    const Bytes before = ReadBytes(path);
    ASSERT_EQ(before.size(), 11329u);
    // Bytes of free space for a record of 5000: none, part of the flags, the head alone, two
    // points inside the body and one byte short of the whole.
    for (unsigned long room : {0ul, 1ul, 8ul, 959ul, 4095ul, 4999ul}) {
        SCOPED_TRACE(room);
        xvt::seam::ClearPosted();
        {
            kst::test::FileSizeLimit full(before.size() + room);
            EXPECT_FALSE(cdi.SaveParameters());
        }
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(Texts(G::Error), std::vector<std::string>{"xPrsCont: Cannot write the parameter file " +
                                                            t.path().string() + "/Proj.par."});
        // A scrap of a record left at the end would make this search post an error; the count of
        // one further down shows that it did not.
        TestCont other(705);
        EXPECT_FALSE(other.LoadParameters("Proj.par", &GetParDirectory()));   // missing, not damaged
        TestCont again(702);
        EXPECT_TRUE(again.LoadParameters("Proj.par", &GetParDirectory()));
        EXPECT_EQ(Texts(G::Error).size(), 1u);
    }
    EXPECT_TRUE(cdi.SaveParameters());
    EXPECT_EQ(ReadBytes(path).size(), 16329u);
}

// Two programs saving new records into one parameter file at the same
// instant: each waits for the other's lock, and every record is there.
TEST_F(ParFile, TwoProgramsAppendingAtOnceLoseNoRecord) {
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        WriteBytes(path, {});
        TestCont header(701);
        // Writes the header first, so that the two processes compete over records alone.
        header.LoadParameters("Proj.par", &GetParDirectory());
        EXPECT_TRUE(kst::test::AtOnceInChildProcesses(2, [](int k) {
            bool ok = true;
            // Program 0 saves 701, 703 and 705, program 1 saves 702, 704 and 706; with no id in
            // common, each save is an append.
            for (std::int32_t id : {701 + k, 703 + k, 705 + k}) {
                TestCont mine(id);
                mine.P().count = id * 10;
                ok = mine.SaveParameters() && ok;
            }
            return ok;
        }));
        EXPECT_EQ(ReadBytes(path).size(), 1329u + 6 * 5000);
        for (std::int32_t id = 701; id <= 706; ++id) {
            TestCont c(id);
            EXPECT_TRUE(c.LoadParameters("Proj.par", &GetParDirectory())) << id;
            EXPECT_EQ(c.P().count, id * 10);
        }
        if (HasFailure()) break;
    }
    EXPECT_TRUE(Texts(G::Error).empty());
}

// A lock another program keeps beyond the wait: the user is told and
// nothing is written.
TEST_F(ParFile, AFileLockedBeyondTheWaitIsNotWritten) {
    WriteBytes(path, {});
    TestCont c(701);
    c.LoadParameters("Proj.par", &GetParDirectory());
    const Bytes before = ReadBytes(path);
    // The wait is shared by all containers, so it is set again before the last save. With 0 the
    // save gives up at once.
    xPrsCont::SetLockWait(0);
    {
        // Lives for the block only: at its end the lock is let go and the save at the end of the
        // test can succeed.
        kst::win32::FileLock other;
        ASSERT_TRUE(other.Lock(path, 0));
        EXPECT_FALSE(c.SaveParameters());
    }
    xPrsCont::SetLockWait(5000);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(Texts(G::Error), std::vector<std::string>{"xPrsCont: The parameter file " + t.path().string() +
                                                        "/Proj.par is in use by another program; nothing has "
                                                        "been written to it."});
    EXPECT_TRUE(c.SaveParameters());
}
