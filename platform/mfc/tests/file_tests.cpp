// Files: the causes of failures, the replacement of files written whole,
// text lines and the status read after a refusal.
#include "mfc/afx.h"
#include "testsupport.h"
#include "win32/win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace mfc;
using kst::test::TempDir;

namespace {

// The cause of the failure to open, or -1 when it opened.
int openCause(const std::string& path, UINT flags) {
    // Open fills in this local exception object, so a refusal comes back as a return value instead
    // of a throw and there is nothing to delete.
    CFile f;
    CFileException e;
    if (f.Open(path.c_str(), flags, &e)) return -1;
    return e.m_cause;
}

// A directory iterator promises no order, so the names are sorted before they are compared with a
// fixed list.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each row opens one name, compares the cause, then asks for the status of the same name, so a
// refusal is checked together with what can still be learnt about the file.
TEST(CFile, EachCauseIsProducedAndItsStatusRecognised) {
    TempDir dir;
    kst::test::WriteText(dir.file("plain.dsc"), "x");
    kst::test::WriteText(dir.file("ro.dsc"), "old");
    ::chmod(dir.file("ro.dsc").c_str(), 0444);
    std::filesystem::create_directory(dir.path() / "folder");
    // Opening a pipe for reading normally waits for a writer, so this row also shows that Open
    // refuses a pipe rather than hanging.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    kst::test::WriteText(dir.file("locked.dsc"), "x");
    // The lock has to outlive the loop below, since the two "locked.dsc" rows are refused only
    // while it is held.
    kst::win32::FileLock held;
    ASSERT_TRUE(held.Lock(dir.file("locked.dsc"), 0));

    struct Case {
        const char* name;
        UINT flags;
        int cause;
        BYTE attributes;   // of the status after the refusal; 0xFF: no status
    } cases[] = {
        {"missing.dsc", CFile::modeRead, CFileException::fileNotFound, 0xFF},
        {"plain.dsc/below", CFile::modeRead, CFileException::badPath, 0xFF},
        {"folder", CFile::modeRead, CFileException::accessDenied, CFile::directory},
        {"pipe", CFile::modeRead, CFileException::accessDenied, CFile::system},
        {"ro.dsc", CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied, CFile::readOnly},
        {"ro.dsc", CFile::modeReadWrite, CFileException::accessDenied, CFile::readOnly},
        {"locked.dsc", CFile::modeRead | CFile::shareDenyWrite, CFileException::sharingViolation, 0},
        {"locked.dsc", CFile::modeRead | CFile::shareExclusive, CFileException::sharingViolation, 0},
        {"PLAIN.DSC", CFile::modeRead | CFile::shareDenyWrite, -1, 0},
    };
    // "plain.dsc/below" uses a file as a folder and is a bad path, while "missing.dsc" sits in a
    // good folder and is just not found. "PLAIN.DSC" opens plain.dsc, because the lookup ignores
    // case.
    for (const Case& c : cases) {
        EXPECT_EQ(openCause(dir.file(c.name), c.flags), c.cause) << c.name;
        CFileStatus st;
        const bool has = CFile::GetStatus(dir.file(c.name).c_str(), st);
        // 0xFF is a marker in the table, not a set of attributes, so it is never compared with st.
        if (c.attributes == 0xFF) EXPECT_FALSE(has) << c.name;
        else EXPECT_EQ(st.m_attribute, c.attributes) << c.name;
    }
    // The first "ro.dsc" row asks for modeCreate, so this text would be gone if the refusal came
    // after truncating or replacing the file.
    EXPECT_EQ(kst::test::ReadText(dir.file("ro.dsc")), "old") << "a refused target stays as it was";

    // Names written on Windows: "\" and another case find the file.
    const std::string windowsName = dir.path().string() + "\\Plain.DSC";
    EXPECT_EQ(openCause(windowsName, CFile::modeRead), -1);

    // errno values beyond those a test can produce.
    struct Os {
        int err, cause;
    } os[] = {{EMFILE, CFileException::tooManyOpenFiles}, {ENFILE, CFileException::tooManyOpenFiles},
              {EIO, CFileException::hardIO},              {ENAMETOOLONG, CFileException::badPath},
              {EROFS, CFileException::accessDenied},      {EPERM, CFileException::accessDenied},
              {ENOSPC, CFileException::directoryFull},    {EDQUOT, CFileException::directoryFull}};
    // The mapping is called directly with each number, so no full disk or exhausted file table is
    // needed.
    for (const Os& o : os) EXPECT_EQ(CFileException::OsErrorToException(o.err), o.cause) << o.err;
}

TEST(CFile, AFileWrittenWholeReplacesItsTargetOnlyWhenClosedCleanly) {
    TempDir dir;
    const std::string path = dir.file("out.dsc");
    kst::test::WriteText(path, "old contents");

    {
        // modeCreate without modeNoTruncate writes the file as a whole: the target keeps its old
        // text until the file is closed.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("new", 3);
        EXPECT_EQ(kst::test::ReadText(path), "old contents") << "not before the close";
        f.Close();
    }
    EXPECT_EQ(kst::test::ReadText(path), "new");

    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("abandoned", 9);
        // After Abort the destructor must not put the nine bytes in place either.
        f.Abort();
    }
    EXPECT_EQ(kst::test::ReadText(path), "new");

    // Going out of scope while an exception unwinds abandons the file too.
    try {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("half", 4);
        // The throw leaves the scope without Close or Abort, so the destructor alone has to tell
        // unwinding from a normal end.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(kst::test::ReadText(path), "new");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.dsc"}) << "no temporary file left";

    // A write that fails part-way (the disk full) leaves the old file whole.
    std::string big(64 * 1024, 'z');
    bool threw = false;
    {
        // The limit lies far below the 65536 bytes written. It ends with this block, before the
        // old contents are read back.
        kst::test::FileSizeLimit limit(1000);
        try {
            CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            // The failure may surface in Write or only in Close, depending on buffering, so both
            // stand inside the try.
            f.Write(big.data(), static_cast<UINT>(big.size()));
            f.Close();
        } catch (CFileException* e) {
            threw = true;
            EXPECT_EQ(e->m_cause, CFileException::directoryFull);
            // Framework exceptions are thrown as pointers, and the handler that ends them has to
            // release them with Delete.
            e->Delete();
        }
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(kst::test::ReadText(path), "new");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"out.dsc"});

    // Without truncation the file is changed in place.
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        // The old text "new" is kept and the position moves to 3, so "er" gives "newer"; written
        // at the start it would give "erw".
        f.SeekToEnd();
        f.Write("er", 2);
    }
    EXPECT_EQ(kst::test::ReadText(path), "newer");
}

TEST(CStdioFile, TextLinesEndInCrLfAndReadBackEveryByte) {
    TempDir dir;
    const std::string path = dir.file("t.txt");
    {
        // There is no Close here: leaving the scope normally still puts the file in place, unlike
        // leaving it by an exception.
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("one\ntwo \xB5\n");
        f.WriteString("three");
    }
    EXPECT_EQ(kst::test::ReadText(path), "one\r\ntwo \xB5\r\nthree");
    // A line ends at LF and loses the CR just before it, even without typeText. A lone CR and the
    // byte 0x1A, which ends a text on Windows, stay in the line. Two LFs in a row give an empty
    // line, and the last line needs no ending.
    kst::test::WriteText(path, "a\r\nb\x1A\rc\n\nlast");
    CStdioFile f(path.c_str(), CFile::modeRead);
    std::vector<std::string> lines;
    CString line;
    while (f.ReadString(line)) lines.push_back(line.str());
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b\x1A\rc", "", "last"}));
}

TEST(CFile, ArchivesGoThroughFilesAndTheirNames) {
    TempDir dir;
    const std::string path = dir.file("a.bin");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        for (int i = 0; i < 5000; ++i) ar << static_cast<double>(i);
        ar << CString("end");
        // The archive is closed first so that its buffered bytes reach the file, and only then
        // does closing the file put it in place.
        ar.Close();
        f.Close();
    }
    // The doubles take 40000 bytes, and the text a 4-byte length and 3 characters: 40007 in all.
    EXPECT_EQ(std::filesystem::file_size(path), 5000u * 8 + 4 + 3);
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    double x = 0;
    for (int i = 0; i < 5000; ++i) ar >> x;
    EXPECT_EQ(x, 4999.0);
    // What is left is the stored text: 4 bytes of length and 3 characters.
    EXPECT_EQ(ar.GetBytesLeft(), 7u);
    CString end;
    ar >> end;
    EXPECT_EQ(end, "end");
    try {
        // Everything has been read by now, so one more double must throw, and the message must
        // name the file behind the archive.
        ar >> x;
        ADD_FAILURE();
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        EXPECT_NE(e->ErrorText().Find("a.bin"), -1);
        e->Delete();
    }
}
