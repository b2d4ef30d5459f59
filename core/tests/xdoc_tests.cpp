/*
 * Exercises xDoc on real files: naming, opening, loading and storing, stream positions, buffered
 * reads, file dates, dialogs, and the helpers for field formats and text lines. TextDoc supplies
 * the Read and Write that Load and Store call, so a test can set a body, store it and compare the
 * file on disk. Warnings, errors and file dialogs pass through xvt::seam, where tests queue the
 * user's answer beforehand and look up afterwards what was posted. Tests that need files make
 * their own TempDir and so do not disturb each other.
 */
#include "core/xDoc.h"

#include "testsupport.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using kst::test::ReadText;
using kst::test::TempDir;
using kst::test::WriteText;
using xvt::seam::WasPosted;
using G = xvt::Gravity;

namespace {

// A document whose body is one text, written and read whole.
class TextDoc : public xDoc {
public:
    std::string body;
    // Counts calls of Read, which tells a Load that stopped early from one that read an empty
    // file.
    int reads = 0;
    // Makes Write report failure after it has already sent the body, so Store is left with output
    // it must not keep.
    bool failWrite = false;
    // Reads byte by byte with get, which keeps blanks and line ends that formatted input would
    // skip. The loop ends by running into the end of the file, so the stream is left in a failed
    // state.
    bool Read() override {
        ++reads;
        body.clear();
        std::istream& in = *GetInStream();
        for (char c; in.get(c);) body.push_back(c);
        return true;
    }
    // Needs a stream open for writing: the pointer from GetStream is used unchecked, and it is
    // null for a read-only file.
    bool Write() override {
        *GetStream() << body;
        return !failWrite;
    }
};

} // namespace

// The type comes from what follows the last dot: "a.b.dsc" gives "dsc". The four letters of "text"
// are too long and, like a name without a dot, leave the old type; a trailing dot sets it to
// empty.
TEST(xDocNaming, FileNameSetsShortExtensionsAsType) {
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"survey.bin", "bin"}, {"a.b.dsc", "dsc"}, {"notes.text", "old"}, {"ends.", ""}, {"plain", "old"},
    };
    for (const auto& c : cases) {
        xDoc d;
        // A type set beforehand makes "left alone" differ from "set to empty".
        d.SetFileType("old");
        d.SetFileName(c.name);
        EXPECT_EQ(d.GetFileName(), c.name);
        EXPECT_EQ(d.GetFileType(), c.type) << c.name;
    }
}

TEST(xDocNaming, NewDocumentAndPaths) {
    xDoc d;
    FILE_SPEC fs;
    d.GetFileSpec(&fs);
    EXPECT_STREQ(d.GetFileSpecPtr()->creator, "????");
    EXPECT_TRUE(d.GetFileName().isNull());
    EXPECT_TRUE(d.GetFileType().isNull());
    EXPECT_TRUE(d.IsBinary());
    EXPECT_FALSE(d.FileExists());
    EXPECT_FALSE(d.IsOpen());

    // The path is split at its last slash, the directory keeping no slash at its end, and
    // GetFullPath joins the parts again.
    d.SetPath("/data/survey/LINE.PAR");
    EXPECT_EQ(d.GetFileName(), "LINE.PAR");
    EXPECT_EQ(d.GetFileType(), "PAR");
    EXPECT_EQ(d.GetDirectoryText(), "/data/survey");
    EXPECT_EQ(d.GetFullPath(), "/data/survey/LINE.PAR");

    xDoc copy(d);
    EXPECT_EQ(copy.GetFileName(), "LINE.PAR");
    EXPECT_NE(copy.GetDirectoryText(), "/data/survey");   // the copy starts in the default directory
}

TEST(xDocFiles, MissingFileWarnsAndLoadDoesNotRead) {
    TempDir t;
    TextDoc d;
    d.SetPath(t.file("none.txt").c_str());
    EXPECT_FALSE(d.Load());
    EXPECT_EQ(d.reads, 0);
    EXPECT_TRUE(WasPosted(G::Warning, "File " + t.path().string() + "/none.txt does not exist."));
    // Asking about a missing file is no error: size and end position are 0, the date is empty, and
    // the document stays closed.
    EXPECT_EQ(d.GetFileSize(), 0);
    EXPECT_EQ(d.GetFileDate(), "");
    EXPECT_EQ(d.SeekToEnd(), 0);
    EXPECT_FALSE(d.IsOpen());
}

// A file that is there but cannot be read is refused with its name and the
// reason, not taken for a missing one.
TEST(xDocFiles, AFileThatCannotBeOpenedIsReportedByNameAndReason) {
    TempDir t;
    // A directory under a data file's name exists but cannot be read as a file, so it must give an
    // error and not the "does not exist" warning.
    const std::string folder = t.file("DATA.BIN");
    std::filesystem::create_directory(folder);
    TextDoc d;
    d.SetPath(folder.c_str());
    EXPECT_FALSE(d.Load());
    EXPECT_EQ(xvt::seam::Texts(G::Error), std::vector<std::string>{folder + ": Is a directory"});

    // Drops the directory's error so that the exact list compared below holds only what the locked
    // file causes.
    xvt::seam::ClearPosted();
    const std::string locked = t.file("PROJ.DSC");
    WriteText(locked, "body");
    d.SetPath(locked.c_str());
    {
        // Lives only for this block, and both refused attempts fall inside it.
        kst::test::Unreadable noRights(locked);
        EXPECT_FALSE(d.OpenForInput());
        EXPECT_FALSE(d.Load());
    }
    EXPECT_EQ(d.reads, 0);
    // One message from OpenForInput and one from Load: each attempt reports for itself.
    EXPECT_EQ(xvt::seam::Texts(G::Error),
              (std::vector<std::string>{locked + ": Permission denied", locked + ": Permission denied"}));
    EXPECT_TRUE(xvt::seam::Texts(G::Warning).empty());
}

TEST(xDocFiles, ReadOnlyFileRefusesWrites) {
    TempDir t;
    std::string p = t.file("ro.dat");
    WriteText(p, "abc");
    chmod(p.c_str(), 0444);
    TextDoc d;
    // Opening succeeds without write permission; the document then marks itself read only and
    // offers no output stream.
    ASSERT_TRUE(d.OpenPath(p.c_str()));
    EXPECT_TRUE(d.IsReadOnly());
    EXPECT_EQ(d.GetStream(), nullptr);
    EXPECT_FALSE(d.CanWrite());
    EXPECT_EQ(d.WriteBytes("xyz", 3), nullptr);
    d.body = "changed";
    // Store has to refuse before it reaches TextDoc's Write, which would use the null stream.
    EXPECT_FALSE(d.Store());
    EXPECT_TRUE(WasPosted(G::Warning, "Attempt to write to read only file."));
    d.Close();
    EXPECT_EQ(ReadText(p), "abc");
}

TEST(xDocFiles, OutputEmptiesAndStoreReplacesWholeFile) {
    TempDir t;
    std::string p = t.file("doc.txt");
    // Longer than the next body on purpose: without the cut, the file would read "shortg old body
    // ..." after the store.
    WriteText(p, "a long old body that is longer than the new one");

    TextDoc d;
    ASSERT_TRUE(d.OpenPath(p.c_str()));
    d.body = "short";
    EXPECT_TRUE(d.Store());   // an open document: rewritten from 0 and cut
    EXPECT_EQ(ReadText(p), "short");

    d.body = "x";
    EXPECT_TRUE(d.Store());   // a closed document: replaced through a new file
    EXPECT_EQ(ReadText(p), "x");
    EXPECT_TRUE(d.Load());
    EXPECT_EQ(d.body, "x");

    d.body = "never";
    // "never" is written before the failure is reported. The old "x" survives because the output
    // went to a new file that had not yet taken the place of doc.txt.
    d.failWrite = true;
    EXPECT_FALSE(d.Store());
    EXPECT_EQ(ReadText(p), "x");
    // Counts the directory's entries; doc.txt alone gives 1.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.path()), {}), 1);   // no leftover

    xDoc out;
    out.SetPath(p.c_str());
    // Opening for output is enough to empty the file; nothing is written before the close.
    ASSERT_TRUE(out.OpenForOutput());
    out.Close();
    EXPECT_EQ(ReadText(p), "");
}

TEST(xDocFiles, PositionsSizeAndRewind) {
    TempDir t;
    std::string p = t.file("pos.bin");
    WriteText(p, "0123456789");
    xDoc d;
    ASSERT_TRUE(d.OpenPath(p.c_str()));
    char buf[4] = {};
    // From 6, four bytes end exactly at the file's length of 10, which is still a good read. Only
    // the further byte fails.
    d.SeekG(6);
    EXPECT_TRUE(*d.ReadBytes(buf, 4));
    EXPECT_EQ(std::string(buf, 4), "6789");
    d.ReadBytes(buf, 1);   // past the end: the stream fails
    EXPECT_FALSE(d.IsGood());
    d.Rewind();            // clears the failure and starts again
    EXPECT_TRUE(d.IsGood());
    EXPECT_EQ(d.TellG(), 0);

    // Overwrites bytes 2 and 3, so the size stays 10.
    d.SeekP(2);
    d.WriteBytes("ab", 2);
    EXPECT_EQ(d.GetFileSize(), 10);   // closes, queries and reopens at 0
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(d.TellG(), 0);
    // Also moves the position to the end, so the next write appends and the file grows to 12
    // bytes.
    EXPECT_EQ(d.SeekToEnd(), 10);
    d.WriteBytes("XY", 2);
    d.Close();
    EXPECT_EQ(ReadText(p), "01ab456789XY");
}

namespace {
// A binary file whose every byte tells its position apart from its
// neighbours'; its bytes are returned.
std::string WritePattern(const std::string& path, std::size_t n) {
    std::string bytes(n, '\0');
    // Steps of 7 alone would repeat every 256 bytes. The i / 251 part shifts the pattern: byte 0
    // is 0, but byte 256 is (1792 + 1) & 0xFF = 1, so a read from the wrong block shows up.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // the caller opens it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(n));
    return bytes;
}
} // namespace

TEST(xDocFiles, MovesAmongAndPastTheBufferedBytesReadWhatTheFileHolds) {
    TempDir t;
    const std::string p = t.file("walk.bin");
    const std::string bytes = WritePattern(p, 40000);
    xDoc d;
    ASSERT_TRUE(d.OpenPath(p.c_str()));
    std::istream& in = *d.GetInStream();
    // Each step moves (by SeekG, or by the stream relative to where it
    // stands) and reads: back and forth within what one fill buffered, to
    // its last byte and just past it, a large read that goes past the
    // buffer directly, and moves back into what that read left behind.
    struct Step {
        // An offset from the start of the file, or from the current position when relative is set.
        long to;
        bool relative;
        std::size_t n;
    };
    // The order matters, since a relative step starts where the one before ended: 20 + 9000 gives
    // 9020, and -9000 leads back to 20. The read at 39990 ends exactly at 40000, the last byte, so
    // no step fails the stream.
    const Step steps[] = {{0, false, 16},     {100, false, 8},      {3, false, 5},       {8190, false, 1},
                          {8191, false, 4},   {20, false, 9000},    {-9000, true, 30},   {4000, false, 25000},
                          {-20, true, 10},    {5000, false, 2},     {39990, false, 10},  {39000, false, 4},
                          {-8, true, 8},      {0, true, 4}};
    // The position the test expects, kept apart from the document's own so that the two can be
    // compared.
    long at = 0;
    for (const Step& s : steps) {
        const long to = s.relative ? at + s.to : s.to;
        if (s.relative)
            in.seekg(s.to, std::ios_base::cur);
        else
            d.SeekG(s.to);
        // Checked before the read as well as after it, so a wrong move is told apart from a wrong
        // read.
        EXPECT_EQ(d.TellG(), to);
        std::string got(s.n, '\0');
        ASSERT_TRUE(*d.ReadBytes(got.data(), s.n)) << "at " << to;
        EXPECT_EQ(got, bytes.substr(static_cast<std::size_t>(to), s.n)) << "at " << to;
        at = to + static_cast<long>(s.n);
        EXPECT_EQ(d.TellG(), at);
        EXPECT_EQ(static_cast<long>(in.tellg()), at);
    }
}

TEST(xDocFiles, ReadsAfterWritesAndRewindsSeeTheFileAsItIsNow) {
    TempDir t;
    const std::string p = t.file("changed.bin");
    std::string bytes = WritePattern(p, 20000);
    xDoc d;
    ASSERT_TRUE(d.OpenPath(p.c_str()));
    char b[16];
    // Its own writes, placed or straight after a read, inside what a read
    // buffered.
    ASSERT_TRUE(*d.ReadBytes(b, 16));
    d.SeekP(100);
    d.WriteBytes("ABCD", 4);
    // The expected bytes get the same edits as the file.
    bytes.replace(100, 4, "ABCD");
    d.SeekG(200);
    ASSERT_TRUE(*d.ReadBytes(b, 10));
    // No seek in between: ten bytes read from 200 leave the position at 210, and the write must
    // land there, not where the buffer's fill ended.
    d.WriteBytes("xy", 2);
    bytes.replace(210, 2, "xy");
    EXPECT_EQ(d.TellG(), 212);
    // 96 and 98 take in the bytes written at 100, 205 those at 210, and 0 an untouched stretch; 98
    // comes last to go back to the first edit.
    for (const long from : {96L, 205L, 0L, 98L}) {
        d.SeekG(from);
        std::string got(16, '\0');
        ASSERT_TRUE(*d.ReadBytes(got.data(), 16));
        EXPECT_EQ(got, bytes.substr(static_cast<std::size_t>(from), 16)) << "at " << from;
    }
    // Another writer changes bytes the document has buffered: a rewind
    // reads them again.
    d.SeekG(0);
    // Buffers bytes 4 to 7, the ones about to be changed from outside.
    ASSERT_TRUE(*d.ReadBytes(b, 16));
    {
        // Closed at the end of the block, which puts the change in the file before the rewind.
        std::fstream other(p, std::ios::in | std::ios::out | std::ios::binary);
        other.seekp(4);
        other.write("ZZZZ", 4);
    }
    d.Rewind();
    std::string got(16, '\0');
    ASSERT_TRUE(*d.ReadBytes(got.data(), 16));
    EXPECT_EQ(got.substr(4, 4), "ZZZZ");
}

// Rewind needs a file it can attach to; where Load only warns and returns false, a missing file
// here is fatal.
TEST(xDocFiles, RewindWithoutFileIsFatal) {
    xDoc d;
    d.SetFileName("no-such-file.bin");
    EXPECT_FATAL(d.Rewind(), "xDoc::Attempt to reset unattached stream for output.");
}

TEST(xDocFiles, FileDateFollowsModificationTimeToTheNanosecond) {
    TempDir t;
    std::string p = t.file("d.dsc");
    WriteText(p, "x");
    xDoc d;
    d.SetPath(p.c_str());
    // utimensat takes the access time first and the modification time second.
    timespec ts[2] = {{1000, 0}, {1700000000, 100}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
    RWCString first = d.GetFileDate();
    ts[0] = {2000000000, 0};   // reading the file (access time) changes nothing
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
    EXPECT_EQ(d.GetFileDate(), first);
    ts[1].tv_nsec = 200;       // a change within the same second is seen
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
    EXPECT_NE(d.GetFileDate(), first);
    EXPECT_EQ(first.length(), 29u);
}

// A new document counts as binary, so the refusal needs no file.
TEST(xDocFiles, PrintIsRefusedForBinaryDocuments) {
    xDoc d;
    EXPECT_FALSE(d.DoPrint());
    EXPECT_TRUE(WasPosted(G::Warning, "xDoc::DoPrint() - currently supports printing of ASCII files only."));
}

// A spec is width, letter, digits: "12f3" gives three decimals, right-aligned in 12 columns.
// "10e4" fills its 10 columns exactly and gets no padding.
TEST(xDocFormat, FieldFormats) {
    struct Case {
        const char* spec;
        double value;
        const char* text;
    } cases[] = {
        {"12f3", 3.14159, "       3.142"},
        {"10e4", 1234.5, "1.2345e+03"},
        {"12L", 42, "          42"},
        {"6i", 7, "     7"},
    };
    for (const auto& c : cases) {
        // A new stream for each case, since width is used up by one output but precision and
        // notation would carry over.
        std::ostringstream os;
        EXPECT_TRUE(ParseFormatSpec(c.spec, os));
        os << c.value;
        EXPECT_EQ(os.str(), c.text) << c.spec;
    }
    std::ostringstream os;
    ParseFormatSpec("8s", os);
    os << "FID";
    EXPECT_EQ(os.str(), "     FID");

    std::ostringstream plain;
    // A spec that names no format still returns true and leaves the stream's settings alone: four
    // significant digits turn 3.14159 into 3.142.
    plain.precision(4);
    EXPECT_TRUE(ParseFormatSpec("abc", plain));
    plain << 3.14159;
    EXPECT_EQ(plain.str(), "3.142");
}

TEST(xDocFormat, TextLinesEndAtEveryConvention) {
    // The first \r ends "A", the \r\n after it counts as one end and gives an empty line, \n ends
    // "B", and the end of input ends "C".
    std::istringstream in("A\r\r\nB\nC");
    EXPECT_EQ(GetTextLine(in), "A");
    EXPECT_EQ(GetTextLine(in), "");
    EXPECT_EQ(GetTextLine(in), "B");
    EXPECT_EQ(GetTextLine(in), "C");
    EXPECT_TRUE(in.eof());
    // Past the end the result is empty too, just like a blank line, so a caller has to look at eof
    // to tell them apart.
    EXPECT_EQ(GetTextLine(in), "");
}

TEST(xDocFiles, DialogsOpenTheChosenFile) {
    TempDir t;
    TextDoc d;
    // An empty answer stands for a cancelled dialog: nothing is opened.
    xvt::seam::QueueFile(std::nullopt);
    EXPECT_FALSE(d.OpenDialog());
    EXPECT_FALSE(d.IsOpen());

    xvt::seam::QueueFile(t.file("new.txt"));
    d.body = "saved";
    EXPECT_TRUE(d.DoSave());   // no file yet: save as
    EXPECT_EQ(d.GetFileName(), "new.txt");
    EXPECT_EQ(d.GetFileType(), "txt");
    EXPECT_EQ(ReadText(t.file("new.txt")), "saved");
    // One dialog for each of the two calls, in that order; DoSave asked only because the document
    // had no file.
    ASSERT_EQ(xvt::seam::FileDialogs().size(), 2u);
    EXPECT_EQ(xvt::seam::FileDialogs()[0].title, "Select file :");
    EXPECT_EQ(xvt::seam::FileDialogs()[1].title, "Save As :");
}
