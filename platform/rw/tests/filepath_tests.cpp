#include "rw/filepath.h"
#include "rw/rwfile.h"

#include "testsupport.h"

#include <filesystem>

using kst::ResolvePath;
using kst::test::TempDir;

namespace {

// A folder "Survey/Line Data" holding "DEMO.PAR".
struct Tree {
    TempDir tmp;
    std::string root = tmp.path().string();
    Tree() {
        std::filesystem::create_directories(tmp.path() / "Survey" / "Line Data");
        kst::test::WriteText(root + "/Survey/Line Data/DEMO.PAR", "x");
    }
};

} // namespace

TEST(ResolvePath, AcceptsBothSeparatorsAndAnyCase) {
    Tree t;
    const std::string want = t.root + "/Survey/Line Data/DEMO.PAR";
    struct Case {
        std::string given;
        std::string expected;
    } cases[] = {
        {t.root + "/Survey/Line Data/DEMO.PAR", want},          // as on disk
        {t.root + "\\Survey\\Line Data\\DEMO.PAR", want},       // Windows separators
        {t.root + "/survey\\LINE DATA/demo.par", want},         // both, other case
        {t.root + "//Survey\\\\Line Data/Demo.Par", want},      // repeated separators
        {t.root + "/SURVEY/line data/", t.root + "/Survey/Line Data/"},
        // The part that does not exist is kept as written, below the
        // folders that do.
        {t.root + "\\survey\\New.BIN", t.root + "/Survey/New.BIN"},
        {t.root + "/Nowhere/Sub\\x.bin", t.root + "/Nowhere/Sub/x.bin"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.given), c.expected) << c.given;
}

TEST(ResolvePath, PrefersTheExactNameAndWorksOnRelativePaths) {
    TempDir tmp;
    kst::test::WriteText(tmp.file("a.txt"), "lower");
    kst::test::WriteText(tmp.file("A.TXT"), "upper");
    EXPECT_EQ(ResolvePath(tmp.file("A.TXT")), tmp.file("A.TXT"));
    EXPECT_EQ(ResolvePath(tmp.file("A.txt")), tmp.file("A.TXT"));   // first in byte order

    auto old = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path());
    std::filesystem::create_directory("Sub");
    kst::test::WriteText("Sub/File.Dat", "x");
    EXPECT_EQ(ResolvePath("sub\\file.dat"), "Sub/File.Dat");
    EXPECT_EQ(ResolvePath(".\\SUB\\..\\sub\\FILE.DAT"), "./Sub/../Sub/File.Dat");
    std::filesystem::current_path(old);
}

TEST(ResolvePath, RWFileOpensAndTestsWindowsNames) {
    Tree t;
    const std::string windowsName = t.root + "\\survey\\line data\\demo.par";
    EXPECT_TRUE(RWFile::Exists(windowsName.c_str()));
    RWFile f(windowsName.c_str(), "rb");
    ASSERT_TRUE(f.isValid());
    char c = 0;
    EXPECT_TRUE(f.Read(c));
    EXPECT_EQ(c, 'x');
    // A new file is created in the resolved folder under the name given.
    RWFile out((t.root + "\\SURVEY\\Out.Bin").c_str());
    ASSERT_TRUE(out.isValid());
    EXPECT_TRUE(std::filesystem::exists(t.root + "/Survey/Out.Bin"));
}
