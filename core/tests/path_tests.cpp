/*
 * Checks the helpers that split, change and join path texts, and those that fill XVT's FILE_SPEC
 * and DIRECTORY records from them. The first two tests work on text alone, with backslash and
 * slash both taken as separators. The last one uses a temporary folder on disk, because a folder
 * part is matched against what exists there and the current directory stands in when it names no
 * folder.
 */
#include "core/PathHelpers.h"

#include "xvt/xvt_fsys.h"

#include "testsupport.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using kst::test::TempDir;

TEST(PathHelpers, SplitsPathsIntoFolderNameBaseAndExtension) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* base;
        const char* ext;
    } cases[] = {
        {"C:\\data\\x.bin", "C:\\data", "x.bin", "x", "bin"},
        {"x.bin", "", "x.bin", "x", "bin"},
        {"C:\\d.dir\\file", "C:\\d.dir", "file", "file", ""},   // a dot in the folder
        {"C:\\data\\", "C:\\data", "", "", ""},
        {"survey.line1.bin", "", "survey.line1.bin", "survey", "line1.bin"},   // first dot
        {"/home/ann/DEMO.PAR", "/home/ann", "DEMO.PAR", "DEMO", "PAR"},        // host form
        {"/home/ann\\proj\\a.b", "/home/ann\\proj", "a.b", "a", "b"},          // mixed
        {"C:\\\\x", "C:\\", "x", "x", ""},                      // repeated separator kept
        {"\\x.par", "", "x.par", "x", "par"},
        {".hidden", "", ".hidden", "", "hidden"},
        {"", "", "", "", ""},
    };
    // The name starts after the last separator of either kind, and the base ends at the name's
    // first dot, so "survey.line1.bin" gives "survey" and "line1.bin", and ".hidden" has an empty
    // base.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileDirectory(c.path), c.dir);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetFileBaseName(c.path), c.base);
        EXPECT_EQ(GetFileExtension(c.path), c.ext);
    }
}

TEST(PathHelpers, ReplacesExtensionsAndAddsTrailingSeparators) {
    struct Ext {
        const char* name;
        const char* ext;
        const char* result;
    } exts[] = {
        {"a.b.c", "txt", "a.txt"},
        {"a", "txt", "a.txt"},
        {"C:\\d.dir\\file.bin", "amp", "C:\\d.amp"},   // cuts at the first dot anywhere
        {"proj.", "par", "proj.par"},
    };
    for (const auto& e : exts) EXPECT_EQ(ReplaceExtension(e.name, e.ext), e.result) << e.name;

    struct Trail {
        const char* in;
        const char* out;
    } trails[] = {{"", ""}, {"C:\\data", "C:\\data\\"}, {"C:\\", "C:\\"}, {"/home/ann/", "/home/ann/"},
                  {"/", "/"}};
    for (const auto& t : trails) {
        RWCString s(t.in);
        AddTrailingBackslash(s);
        EXPECT_EQ(s, t.out) << t.in;
        char buf[32];
        std::strcpy(buf, t.in);
        // The character buffer form grows the text in place, so the buffer needs room for one more
        // character than the text and its terminator.
        AddTrailingBackslash(buf);
        EXPECT_STREQ(buf, t.out) << t.in;
    }
}

TEST(PathHelpers, MovesBetweenPathsAndFileSpecifications) {
    TempDir tmp;
    fs::create_directory(tmp.path() / "Survey");
    // Canonical, since the temporary folder's path may run through a link and the results are
    // compared as text.
    const std::string root = fs::canonical(tmp.path()).string();
    DIRECTORY cwd;
    ASSERT_TRUE(xvt_fsys_get_dir(&cwd));

    FILE_SPEC spec;
    // Filled with a nonzero pattern so that the zero bytes found after the path below must come
    // from SetFileSpec.
    std::memset(static_cast<void*>(&spec), 0x55, sizeof spec);
    // The folder is given as "survey" after a backslash, yet the record must hold the name as on
    // disk, "Survey", after a slash.
    SetFileSpec(&spec, RWCString(root + "\\survey\\DEMO.PAR"), "PAR", "????");
    EXPECT_STREQ(spec.name, "DEMO.PAR");
    EXPECT_STREQ(spec.type, "PAR");
    EXPECT_STREQ(spec.creator, "????");
    EXPECT_STREQ(spec.dir.path, (root + "/Survey").c_str());
    for (std::size_t i = std::strlen(spec.dir.path); i < sizeof spec.dir.path; ++i)
        ASSERT_EQ(spec.dir.path[i], 0) << "the directory record is zeroed before it is filled";

    const RWCString full = MakePath(&spec.dir, spec.name);
    EXPECT_EQ(full, root + "/Survey/DEMO.PAR");
    EXPECT_EQ(GetFileName(full), "DEMO.PAR");
    EXPECT_EQ(GetFileDirectory(full), root + "/Survey");

    // No folder part, or one that cannot be a folder: the current directory.
    SetFileSpec(&spec, "x.bin", "BIN", "");
    EXPECT_STREQ(spec.dir.path, cwd.path);
    kst::test::WriteText(tmp.file("plain"), "");
    // The folder part names a plain file here, so it falls back to the current directory too.
    DirectoryOfPath(&spec.dir, RWCString(tmp.file("plain") + "\\x.bin"));
    EXPECT_STREQ(spec.dir.path, cwd.path);
    DirectoryOfPath(&spec.dir, "D:\\Projects\\Survey\\x.bin");
    EXPECT_STREQ(spec.dir.path, cwd.path);
    // The root is a real folder and is kept, although GetFileDirectory gives an empty text for a
    // name directly below it.
    DirectoryOfPath(&spec.dir, "/x.bin");
    EXPECT_STREQ(spec.dir.path, "/");

    // Too-long texts are cut to their fields instead of overrunning them.
    SetFileSpec(&spec, RWCString(std::string(400, 'n')), "LONGTYPE", "CREATOR!");
    // 400 characters are cut to 256, and type and creator to five each.
    EXPECT_EQ(std::strlen(spec.name), 256u);
    EXPECT_STREQ(spec.type, "LONGT");
    EXPECT_STREQ(spec.creator, "CREAT");
    SetFileSpecType(&spec, "AMP");
    EXPECT_STREQ(spec.type, "AMP");

    // Folder and name joined in the host's form: one "/" between them, none
    // added after a folder text ending in a separator; an empty directory
    // record gives the name alone.
    DIRECTORY rootDir;
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir("/", &rootDir));
    EXPECT_EQ(MakePath(&rootDir, "a.txt"), "/a.txt");
    DIRECTORY dataDir;
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir("/tmp", &dataDir));
    EXPECT_EQ(MakePath(&dataDir, "DEMO.AOT"), "/tmp/DEMO.AOT");
    EXPECT_EQ(JoinPath("C:\\demo\\", "DEMO.AOT"), "C:\\demo\\DEMO.AOT");
    EXPECT_EQ(JoinPath("", "DEMO.AOT"), "DEMO.AOT");
    DIRECTORY none;
    EXPECT_EQ(MakePath(&none, "a.txt"), "a.txt");
}
