// The demo project that a run of the program works in is a copy: the run
// script makes it from the project's own files and never writes into
// examples/demo, and the tests take only those files from there, whatever
// a run left beside them.
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kOwn = {"DEMO.DSC", "DEMO.PAR", "DEMO.SDB", "L1010.asc", "L1020.asc", "L1030.asc",
                                    "L1040.asc"};

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

int DemoScript(const fs::path& folder, const char* option = "") {
    const fs::path script = fs::path(KST_DEMO_DIR).parent_path().parent_path() / "scripts" / "demo.sh";
    const std::string command = "bash '" + script.string() + "' '" + folder.string() + "' " + option + " >/dev/null";
    return std::system(command.c_str());
}

} // namespace

TEST(DemoCopy, TheRunScriptsCopyIsMadeWhenMissingKeptAndMadeAgainOnRequest) {
    kst::test::TempDir dir;
    const fs::path copy = dir.path() / "build" / "demo";
    std::set<std::string> tracked;
    for (const auto& e : fs::directory_iterator(KST_DEMO_DIR))
        if (kOwn.count(e.path().filename().string())) tracked.insert(e.path().filename().string());
    ASSERT_EQ(tracked, kOwn);

    ASSERT_EQ(DemoScript(copy), 0);
    EXPECT_EQ(Names(copy), kOwn);
    EXPECT_EQ(kst::test::ReadBytes((copy / "DEMO.PAR").string()), kst::test::ReadBytes(KST_DEMO_DIR "/DEMO.PAR"));

    // What a run leaves stays for the next run.
    kst::test::WriteText((copy / "DEMO.BIN").string(), "run");
    kst::test::WriteText((copy / "DEMO.PAR").string(), "changed");
    ASSERT_EQ(DemoScript(copy), 0);
    EXPECT_TRUE(fs::exists(copy / "DEMO.BIN"));
    EXPECT_EQ(kst::test::ReadText((copy / "DEMO.PAR").string()), "changed");

    // --fresh starts again from the project's own files.
    ASSERT_EQ(DemoScript(copy, "--fresh"), 0);
    EXPECT_EQ(Names(copy), kOwn);
    EXPECT_EQ(kst::test::ReadBytes((copy / "DEMO.PAR").string()), kst::test::ReadBytes(KST_DEMO_DIR "/DEMO.PAR"));

    // The tracked folder is never the copy.
    EXPECT_NE(DemoScript(KST_DEMO_DIR), 0);
}

TEST(DemoCopy, TestsTakeOnlyTheProjectsOwnFiles) {
    kst::test::TempDir from, to;
    for (const std::string& name : kOwn) kst::test::WriteText(from.file(name), name);
    for (const char* stray : {"DEMO.BIN", "DEMO.AMP", "FIT_AVERAGE.TXT", "DEMO-1010.DOC", "L1010.asc.bak"})
        kst::test::WriteText(from.file(stray), "left by a run");
    fs::create_directory(from.path() / "CDI");
    kst::test::CopyDemoProjectFiles(from.path(), to.path());
    EXPECT_EQ(Names(to.path()), kOwn);
}
