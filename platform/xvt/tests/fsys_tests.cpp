/*
 * Tests directory conversion, the current directory and its saved stack, file listing, wildcard
 * matching and removal on real temporary folders. The current and the start-up directory belong to
 * the whole process, so tests that change them put them back, the first through KeepCwd and the
 * second by hand. Expected current directories go through fs::canonical because the system reports
 * them with links resolved, while the temporary path may contain some.
 */
#include "xvt/xvt_fsys.h"

#include "testsupport.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using kst::test::TempDir;

namespace {

// Restores the current directory when the test ends.
struct KeepCwd {
    // Taken at construction, so the object has to be declared before the first change of
    // directory. Its destructor also runs when a failed ASSERT leaves the test early.
    fs::path old = fs::current_path();
    ~KeepCwd() { fs::current_path(old); }
};

std::string dirText(const DIRECTORY& d) {
    char buf[1025];
    EXPECT_TRUE(xvt_fsys_convert_dir_to_str(&d, buf, sizeof buf));
    return buf;
}

} // namespace

TEST(Fsys, CurrentDirectoryFollowsSetDirAndTheSavedStack) {
    KeepCwd keep;
    TempDir a, b;
    DIRECTORY da, db;
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(a.path().c_str(), &da));
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(b.path().c_str(), &db));

    ASSERT_TRUE(xvt_fsys_set_dir(&da));
    DIRECTORY cur;
    ASSERT_TRUE(xvt_fsys_get_dir(&cur));
    EXPECT_EQ(dirText(cur), fs::canonical(a.path()).string());

    // The saves nest: the stack holds a, then b. The first restore therefore returns to b, the
    // second to a, and the third finds nothing left and answers FALSE.
    xvt_fsys_save_dir();           // a
    xvt_fsys_set_dir(&db);
    xvt_fsys_save_dir();           // b
    ASSERT_TRUE(xvt_fsys_set_dir_startup());
    EXPECT_EQ(fs::current_path(), fs::path(xvt::fsys::StartupDir()));
    EXPECT_TRUE(xvt_fsys_restore_dir());
    EXPECT_EQ(fs::current_path(), fs::canonical(b.path()));
    EXPECT_TRUE(xvt_fsys_restore_dir());
    EXPECT_EQ(fs::current_path(), fs::canonical(a.path()));
    EXPECT_FALSE(xvt_fsys_restore_dir());

    DIRECTORY gone;
    // A folder that does not exist still converts, so a path can be named before it is made;
    // entering it is what fails.
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir((a.path() / "not-yet").c_str(), &gone));
    EXPECT_FALSE(xvt_fsys_set_dir(&gone));
    DIRECTORY empty;
    EXPECT_FALSE(xvt_fsys_set_dir(&empty));
}

TEST(Fsys, StartupAndDefaultDirectories) {
    KeepCwd keep;
    // The start-up directory is the program's folder; the default one the
    // directory current at start (the test's working folder).
    EXPECT_EQ(fs::path(xvt::fsys::StartupDir()),
              fs::read_symlink("/proc/self/exe").parent_path());
    DIRECTORY def;
    ASSERT_TRUE(xvt_fsys_get_default_dir(&def));
    EXPECT_FALSE(dirText(def).empty());

    TempDir tmp;
    // Kept so that the real start-up directory can be set again below; the other tests compare
    // against it.
    std::string saved = xvt::fsys::StartupDir();
    xvt::fsys::SetStartupDir(tmp.path().string());
    EXPECT_TRUE(xvt_fsys_set_dir_startup());
    EXPECT_EQ(fs::current_path(), fs::canonical(tmp.path()));
    xvt::fsys::SetStartupDir(saved);
}

TEST(Fsys, ConvertsTextsToDirectoriesAndBack) {
    KeepCwd keep;
    TempDir tmp;
    fs::create_directories(tmp.path() / "Proj" / "CDI");
    kst::test::WriteText(tmp.file("Proj/file.bin"), "x");
    const std::string root = fs::canonical(tmp.path()).string();

    struct Case {
        std::string text;
        bool ok;
        std::string dir;
    } cases[] = {
        {root + "/Proj", true, root + "/Proj"},
        {root + "\\proj\\cdi\\", true, root + "/Proj/CDI"},   // "\" and case
        {root + "/Proj/./CDI/..", true, root + "/Proj"},
        {"proj\\CDI", true, root + "/Proj/CDI"},              // relative to current
        {root + "/Proj/New Folder", true, root + "/Proj/New Folder"},   // not made yet
        {root + "/Proj/file.bin", false, ""},                 // a file
        {"", false, ""},
        {"C:\\Survey\\Proj", false, ""},                    // a drive of another system
        {"c:", false, ""},
        {"/" + std::string(300, 'a'), false, ""},             // longer than the record
    };
    // Needed before the loop: the case "proj\\CDI" is resolved against the current directory.
    fs::current_path(tmp.path());
    for (const auto& c : cases) {
        DIRECTORY d;
        ASSERT_EQ(xvt_fsys_convert_str_to_dir(c.text.c_str(), &d), c.ok ? TRUE : FALSE) << c.text;
        if (c.ok) {
            EXPECT_EQ(dirText(d), c.dir) << c.text;
        }
    }

    DIRECTORY d;
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(root.c_str(), &d));
    // The path does not fit into 8 bytes. The junk text shows that a failed conversion empties the
    // buffer instead of leaving the old content or a cut-off path.
    char small[8] = "junk";
    EXPECT_FALSE(xvt_fsys_convert_dir_to_str(&d, small, sizeof small));
    EXPECT_STREQ(small, "");
    DIRECTORY empty;
    char buf[64];
    EXPECT_FALSE(xvt_fsys_convert_dir_to_str(&empty, buf, sizeof buf));
}

TEST(Fsys, ListsFilesByPatternTypeOrDirectories) {
    KeepCwd keep;
    TempDir tmp;
    for (const char* n : {"b.par", "A.PAR", "c.Par.bak", "notes.txt", "x.par.PAR"})
        kst::test::WriteText(tmp.file(n), "");
    // A folder whose name matches "*.par", to show that folders stay out of the file lists.
    fs::create_directory(tmp.path() / "Sub.par");
    fs::create_directory(tmp.path() / "deconv");
    fs::current_path(tmp.path());

    using V = std::vector<std::string>;
    // Matching ignores case, and "c.Par.bak" is left out because the pattern has to reach the end
    // of the name.
    EXPECT_EQ(xvt_fsys_list_files(nullptr, "*.par", FALSE), (V{"A.PAR", "b.par", "x.par.PAR"}));
    // "?" takes exactly one character before a dot, so "notes.txt" drops out, while "*" runs
    // across further dots and lets "x.par.PAR" in.
    EXPECT_EQ(xvt_fsys_list_files("", "?.*", FALSE), (V{"A.PAR", "b.par", "c.Par.bak", "x.par.PAR"}));
    EXPECT_EQ(xvt_fsys_list_files("PAR", nullptr, FALSE), (V{"A.PAR", "b.par", "x.par.PAR"}));
    EXPECT_EQ(xvt_fsys_list_files("txt", "*", FALSE), (V{"notes.txt"}));
    EXPECT_EQ(xvt_fsys_list_files(nullptr, "*.dsc", FALSE), V{});
    // With TRUE only folders are listed and the pattern does not filter them: "deconv" is there
    // too. It comes before "Sub.par", so the order ignores case; by byte value the capital S would
    // be first.
    EXPECT_EQ(xvt_fsys_list_files(nullptr, "*.par", TRUE), (V{"deconv", "Sub.par"}));
}

TEST(Fsys, MatchesWildcardPatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"line1.bin", "*.BIN", true}, {"line1.bin", "line?.bin", true},
        {"line12.bin", "line?.bin", false}, {"a.b.c", "*.c", true},
        {"abc", "a*b*c*", true},      {"abc", "*x*", false},
        {"", "*", true},              {"abc", "", true},
        {"abcabd", "*abd", true},     {"ab", "abc", false},
    };
    // For "abcabd" and "*abd" the first "ab" leads to a mismatch at "c", so the star has to take
    // more characters and try again at the second "ab". An empty pattern matches any name, as the
    // case with "abc" shows.
    for (const auto& c : cases)
        EXPECT_EQ(xvt::fsys::MatchesPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(Fsys, RemovesTheFileASpecificationNames) {
    TempDir tmp;
    fs::create_directory(tmp.path() / "Out");
    kst::test::WriteText(tmp.file("Out/RESULT.AMP"), "x");
    // The variable hides the namespace alias of the same name only in plain use. Before "::" the
    // compiler looks up just namespaces and types, so fs::exists below still means
    // std::filesystem.
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(tmp.file("Out").c_str(), &fs.dir));
    std::strcpy(fs.name, "result.amp");   // a Windows-era name in another case
    EXPECT_TRUE(xvt_fsys_rem_file(&fs));
    EXPECT_FALSE(fs::exists(tmp.file("Out/RESULT.AMP")));
    // The same specification fails the second time because the file is gone.
    EXPECT_FALSE(xvt_fsys_rem_file(&fs));

    std::strcpy(fs.name, "");
    EXPECT_FALSE(xvt_fsys_rem_file(&fs));   // never the folder itself
    EXPECT_TRUE(fs::exists(tmp.file("Out")));
}
