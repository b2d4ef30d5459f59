/*
 * Exercises the free-space query, command-line splitting, program start and heap policy against
 * the real system: statvfs on the current directory, /bin/true, and a shell script written into a
 * temporary folder. The replaceable source and starter are state of the whole process, so a test
 * that installs one puts the empty function back before it ends; otherwise later tests would run
 * against the replacement.
 */
#include "win32/win32.h"

#include "testsupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/statvfs.h>
#include <thread>

namespace fs = std::filesystem;
using namespace kst::win32;
using kst::test::TempDir;

TEST(Win32, FreeDiskSpaceOfTheCurrentDrive) {
    struct statvfs st;
    ASSERT_EQ(statvfs(".", &st), 0);
    auto bytes = FreeDiskSpace();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GT(*bytes, 0.0);
    // Whole bytes, not blocks: within a few blocks of what statvfs reports.
    const double expected = double(st.f_bavail) * double(st.f_frsize);
    EXPECT_NEAR(*bytes, expected, 1e6 * double(st.f_frsize));

    SetFreeDiskSpaceSource([] { return std::optional<double>(4999999.0); });
    EXPECT_EQ(FreeDiskSpace(), 4999999.0);
    SetFreeDiskSpaceSource({});
    EXPECT_GT(*FreeDiskSpace(), 0.0);
}

TEST(Win32, SplitsCommandLinesWithoutAShell) {
    using V = std::vector<std::string>;
    struct Case {
        const char* cmd;
        V words;
    } cases[] = {
        {"taskel400.exe \"C:\\Survey Data\\sys.DSC\"", {"taskel400.exe", "C:\\Survey Data\\sys.DSC"}},
        {"  a\tb  ", {"a", "b"}},
        {"prog \"\"", {"prog", ""}},
        {"C:\\EDIT\\DESC.EXE \"x\"", {"C:\\EDIT\\DESC.EXE", "x"}},
        {"ed \"a b\"c d", {"ed", "a bc", "d"}},
        {"rm -rf ~; echo $HOME | cat", {"rm", "-rf", "~;", "echo", "$HOME", "|", "cat"}},
        {"", {}},
    };
    // The fifth case shows that a closing quote does not end a word: after "a b" the c is appended
    // to the same word, giving "a bc", and only the next blank ends it.
    for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.cmd), c.words) << c.cmd;
}

TEST(Win32, StartReportsMissingProgramsAndFolders) {
    TempDir tmp;
    struct Case {
        std::string cmd;
        unsigned code;
    } cases[] = {
        {"/bin/true", kStarted},
        {"true", kStarted},                                  // on the search path
        {"true.exe --ignored", kStarted},                    // a Windows name of it
        {"\\bin\\TRUE", kStarted},                           // "\" and case
        {"kst-no-such-program-xyz", kFileNotFound},
        {tmp.file("missing-editor"), kFileNotFound},         // folder exists
        {tmp.file("no-folder/editor.exe") + " \"x.DSC\"", kPathNotFound},
        {"C:\\EDIT\\DESC.EXE", kPathNotFound},
        {"", kFileNotFound},
    };
    for (const auto& c : cases) EXPECT_EQ(WinExec(c.cmd.c_str(), SW_SHOW), c.code) << c.cmd;

    kst::test::WriteText(tmp.file("not-executable"), "data");
    // A name with a folder is accepted by locate without a check of its execute permission, so the
    // refusal comes from posix_spawn as EACCES and codeOf turns it into kAccessDenied.
    EXPECT_EQ(StartProgram({tmp.file("not-executable")}), kAccessDenied);
}

TEST(Win32, StartedProgramGetsItsArgumentsUntouchedAndIsNotWaitedFor) {
    TempDir tmp;
    const std::string script = tmp.file("Record.sh");
    const std::string out = tmp.file("args.txt");
    // The script writes to a ".part" file and renames it at the end, so the loop below, which only
    // tests whether the file exists, cannot read half-written output.
    kst::test::WriteText(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + out +
                                     ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
    fs::permissions(script, fs::perms::owner_all);

    // Found through "\" and another case; shell characters stay plain text.
    const std::string dir = tmp.path().string();
    const std::string cmd = dir + "\\RECORD.SH \"C:\\Survey Data\\sys.DSC\" $HOME;x";
    ASSERT_EQ(WinExec(cmd.c_str(), SW_SHOW), kStarted);

    // WinExec returns before the script has finished, so the test polls: 500 rounds of 20 ms,
    // about 10 seconds at most.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(kst::test::ReadText(out), "[C:\\Survey Data\\sys.DSC]\n[$HOME;x]\n");
}

TEST(Win32, ProgramStarterCanBeReplaced) {
    std::vector<std::vector<std::string>> started;
    // The lambda holds a reference to the local vector, so it must be uninstalled before this test
    // returns.
    SetProgramStarter([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return kFileNotFound;
    });
    EXPECT_EQ(WinExec("C:\\TOOLS\\ED.EXE \"a.DSC\"", SW_SHOW), kFileNotFound);
    SetProgramStarter({});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"C:\\TOOLS\\ED.EXE", "a.DSC"}));
}

#ifdef __GLIBC__
// 20 MB of small blocks freed again stay with the program for its next
// ones (the default gives them back to the system at once).
TEST(Win32, TheProgramHeapKeepsWhatItFrees) {
    UseProgramHeap();
    std::vector<void*> blocks(100000);
    // 100000 blocks of 200 bytes are 20,000,000 bytes before malloc's own overhead, which is why
    // the heap must exceed that figure below.
    for (void*& b : blocks) b = std::malloc(200);
    const std::size_t held = mallinfo2().arena;
    for (void* b : blocks) std::free(b);
    // After the frees the heap may be at most 1,000,000 bytes smaller than at its peak; a heap
    // trimmed back to the system would fall far below that.
    EXPECT_GT(mallinfo2().arena + 1000000, held);
    EXPECT_GT(held, std::size_t{20000000});
}
#endif
