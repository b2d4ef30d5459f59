/*
 * Checks the file dialog functions against a simulated toolkit: a test queues the user's choice
 * with seam::QueueFile, calls a dialog, then reads the recorded request and the posted messages.
 * The choice must be queued before the call, and so must the answer to a question. A FILE_SPEC
 * goes in as the proposal and takes on the chosen file; cancelling or a refused name leaves it as
 * it was.
 */
#include "ui/FileDialog.h"

#include "core/PathHelpers.h"
#include "xvt/xvt_fsys.h"

#include "testsupport.h"

#include <cstring>
#include <filesystem>

using kst::test::TempDir;
using xvt::Gravity;
namespace seam = xvt::seam;

namespace {

FILE_SPEC SpecIn(const TempDir& tmp, const char* name, const char* type) {
    // Zeroing first gives the bytes behind the strings a known value, which matters where whole
    // specifications are compared with memcmp.
    FILE_SPEC fs{};
    SetFileSpec(&fs, RWCString(tmp.path().string() + "/" + name), type, "????");
    return fs;
}

std::string Cwd() { return std::filesystem::current_path().string(); }

} // namespace

TEST(FileDialog, AsksWithTheTypeFilterInTheSpecificationsFolder) {
    TempDir tmp;
    FILE_SPEC fs = SpecIn(tmp, "proj.par", "par");
    const std::string cwd = Cwd();
    seam::QueueFile(tmp.file("other.par"));
    EXPECT_EQ(FileOpenDialog(&fs, "Select a project", nullptr), kFileDialogChosen);

    // Stops the test here if no request was recorded, as the next line indexes the first one.
    ASSERT_EQ(seam::FileDialogs().size(), 1u);
    const auto& r = seam::FileDialogs()[0];
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.title, "Select a project");
    EXPECT_EQ(r.filterDescription, "Open file <par>");
    EXPECT_EQ(r.pattern, "*.par");
    EXPECT_EQ(r.defaultExtension, "txt");
    EXPECT_EQ(r.directory, tmp.path().string());
    EXPECT_EQ(r.name, "");   // the open dialog proposes no name
    EXPECT_STREQ(fs.name, "other.par");
    EXPECT_STREQ(fs.dir.path, tmp.path().c_str());
    EXPECT_EQ(Cwd(), cwd);   // the current folder is back
    EXPECT_TRUE(seam::Texts(Gravity::Error).empty());
}

TEST(FileDialog, CancelLeavesTheSpecificationByteForByte) {
    TempDir tmp;
    FILE_SPEC fs = SpecIn(tmp, "proj.par", "par");
    std::strcpy(fs.creator, "KST");
    const FILE_SPEC before = fs;
    seam::QueueFile(std::nullopt);
    EXPECT_EQ(FileSaveDialog(&fs, nullptr, nullptr), kFileDialogCancelled);
    EXPECT_EQ(std::memcmp(&fs, &before, sizeof fs), 0);
    // The save dialog proposes the specification's name.
    EXPECT_EQ(seam::FileDialogs().at(0).name, "proj.par");
    EXPECT_FALSE(seam::FileDialogs().at(0).open);
}

TEST(FileDialog, SeveralExtensionsAreCorrectedOnSaveAndRefusedOnOpen) {
    TempDir tmp;
    FILE_SPEC fs = SpecIn(tmp, "proj.par", "par");
    seam::QueueFile(tmp.file("x.y.par"));
    // Passing 0 as the third argument gives the saving behaviour: of "x.y.par" the first part and
    // the last extension remain, so the name becomes "x.par".
    EXPECT_EQ(FileDialog(&fs, "Save", 0, nullptr), kFileDialogChosen);
    EXPECT_STREQ(fs.name, "x.par");
    EXPECT_EQ(seam::Texts(Gravity::Error),
              std::vector<std::string>{"File name cannot contain multiple extensions. Only the last "
                                       "extension is valid.\nCorrected file name is: x.par"});

    // Drops the message of the save, so the list compared below holds the refusal alone.
    seam::ClearPosted();
    FILE_SPEC openSpec = SpecIn(tmp, "proj.par", "par");
    const FILE_SPEC before = openSpec;
    seam::QueueFile(tmp.file("a.b.c"));
    EXPECT_EQ(FileOpenDialog(&openSpec, "Open", nullptr), kFileDialogError);
    EXPECT_EQ(std::memcmp(&openSpec, &before, sizeof openSpec), 0);
    EXPECT_EQ(seam::Texts(Gravity::Error),
              std::vector<std::string>{"File name cannot contain multiple extensions. Only the last "
                                       "extension is valid.\nThe file a.b.c cannot be opened."});
}

TEST(FileDialog, SaveOverAnExistingFileAsksFirst) {
    TempDir tmp;
    kst::test::WriteText(tmp.file("old.par"), "x");
    struct Case {
        const char* chosen;
        int answer;   // -1: no question expected
        int result;
    } cases[] = {
        {"old.par", 1, kFileDialogCancelled},   // "No"
        {"old.par", 0, kFileDialogChosen},      // "Yes"
        {"new.par", -1, kFileDialogChosen},
    };
    for (const auto& c : cases) {
        // Each case starts with empty records, or the question from an earlier case would still be
        // listed for "new.par".
        seam::Reset();
        FILE_SPEC fs = SpecIn(tmp, "proj.par", "par");
        seam::QueueFile(tmp.file(c.chosen));
        if (c.answer >= 0) seam::QueueAnswer(c.answer);
        EXPECT_EQ(FileSaveDialog(&fs, "Save", nullptr), c.result) << c.chosen;
        const auto asked = seam::Texts(Gravity::Ask);
        if (c.answer >= 0)
            EXPECT_EQ(asked, std::vector<std::string>{"Replace existing file old.par"});
        else
            EXPECT_TRUE(asked.empty());
    }
}

// A null specification is caught before a dialog opens: the error is posted and no request is
// recorded.
TEST(FileDialog, NullSpecificationIsAnError) {
    EXPECT_EQ(FileDialog(nullptr, "x", 1, nullptr), kFileDialogError);
    EXPECT_TRUE(seam::WasPosted(Gravity::Error, "FileDialog: Empty file specification."));
    EXPECT_TRUE(seam::FileDialogs().empty());
}
