// The Project Selection window: checking a chosen parameter file and its
// descriptor, creating a new project, the start file and the editor start.
#include "shell/project/tests/ProjectFiles.h"

#include "platform/win32/win32.h"
#include "powerpp/testkit.h"
#include "shell/project/xObject.h"
#include "shell/project/xProjectSelectionWin.h"
#include "shell/project/xStartupView.h"
#include "core/xIniSettings.h"
#include "core/FileHelpers.h"
#include "core/PathHelpers.h"
#include "ui/xFileField.h"
#include "xvt/xvt_fsys.h"

#include <gmock/gmock.h>

#include <filesystem>

using pp::test::AppFixture;
using testing::ElementsAre;

namespace {

// Holds the window together with the variables it writes its results to. The window keeps pointers
// into this object, so it must not be copied or moved while the window is in use.
struct Selection {
    AppFixture fx;
    RWCString parName, descName;
    DIRECTORY parDir{}, descDir{};
    // Tests that expect an accepted choice set this to 1 first, so that a 0 afterwards must have
    // been written by the window.
    std::int16_t cancel = 0;
    xProjectSelectionWin* win = nullptr;

    Selection() {
        win = new xProjectSelectionWin(fx.app()->GetTaskDocument(), CRect(10, 10, 460, 270));
        win->SetProjectNameOut(&parName);
        win->SetDescriptorNameOut(&descName);
        win->SetParSpecOut(&parDir);
        win->SetDescriptorSpecOut(&descDir);
        win->SetCancelFlag(&cancel);
    }
    // An accepted selection can leave the descriptor open in the program's project, which the next
    // test would share.
    ~Selection() { CloseEMDescriptor(); }
    FILE_SPEC Spec(const std::string& path) {
        FILE_SPEC fs{};
        SetFileSpec(&fs, path.c_str(), "PAR", "");
        return fs;
    }
    // Switches the window to the new-project panel by command and returns that panel, whose fields
    // the tests then fill.
    xNewProjectView* NewProject() {
        win->DoCommand(kNewProjectCmd, win);
        return win->GetNewProjectView();
    }
};

// Gives an empty text when the directory cannot be converted, so a comparison with a real path
// then fails.
std::string DirText(const DIRECTORY& d) {
    char text[1026];
    return xvt_fsys_convert_dir_to_str(&d, text, sizeof text) ? text : "";
}

} // namespace

TEST(ProjectSelection, TheParameterFileMustBeAParFileThatExists) {
    Selection s;
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "PROJ");
    // The mixed case shows that the extension is compared without regard to case.
    std::filesystem::rename(par, dir.file("PROJ.Par"));
    EXPECT_TRUE(s.win->CheckParFile(s.Spec(dir.file("PROJ.Par"))));
    EXPECT_EQ(s.descName, "PROJ.DSC");
    EXPECT_EQ(DirText(s.descDir), dir.path().string());

    // This file does not exist either, yet the message is about its kind: the extension is checked
    // before the existence.
    EXPECT_FALSE(s.win->CheckParFile(s.Spec(dir.file("PROJ.PRX"))));
    EXPECT_TRUE(xvt::seam::WasPosted(
        xvt::Gravity::Error, "Wrong file selection <PROJ.PRX>! <***.PAR> file has to be selected. Please try again."));
    EXPECT_FALSE(s.win->CheckParFile(s.Spec(dir.file("NONE.PAR"))));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Selected parameter file does not exist."));
}

TEST(ProjectSelection, AnInvalidDescriptorPathIsShortenedInTheQuestionAndBrowsingRewritesIt) {
    Selection s;
    kst::test::TempDir dir;
    const std::string bad = "C:/data/surveys/2024/flight7/SYSTEM9.DSC";   // 40 characters
    // The shortened text expected below depends on this length, so a changed path fails here
    // first.
    ASSERT_EQ(bad.size(), 40u);
    kst::test::WriteParFile(dir.file("P.PAR"), bad);
    xvt::seam::QueueAnswer(1);   // No
    EXPECT_FALSE(s.win->CheckParFile(s.Spec(dir.file("P.PAR"))));
    // The question keeps the first 4 and the last 16 characters around three dots, so the 40
    // characters of the path become 23.
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Ask),
                ElementsAre("Descriptor path C:/d...ght7/SYSTEM9.DSC embedded in PAR file P.PAR is invalid. "
                            "Browse for it?"));

    kst::test::WriteDescriptor(dir.file("NEW.DSC"));
    xvt::seam::QueueAnswer(0);   // Yes
    xvt::seam::QueueFile(dir.file("NEW.DSC"));
    EXPECT_TRUE(s.win->CheckParFile(s.Spec(dir.file("P.PAR"))));
    // The chosen path has been written back into the parameter file, with a backslash before the
    // name.
    EXPECT_EQ(kst::test::StoredDescriptorPath(dir.file("P.PAR")), dir.path().string() + "\\NEW.DSC");
    // The next selection takes it without asking.
    xvt::seam::ClearPosted();
    EXPECT_TRUE(s.win->CheckParFile(s.Spec(dir.file("P.PAR"))));
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Ask).empty());
    EXPECT_EQ(s.descName, "NEW.DSC");

    // A chosen file of another kind is refused.
    kst::test::WriteParFile(dir.file("Q.PAR"), bad);
    xvt::seam::QueueAnswer(0);
    // The file exists, so the refusal can come from its extension alone.
    xvt::seam::QueueFile(dir.file("P.PAR"));
    EXPECT_FALSE(s.win->CheckParFile(s.Spec(dir.file("Q.PAR"))));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error,
                                     "Wrong file selection! <***.DSC> file has to be selected. Please try again."));
}

// The current directory is not set here, so the bare name can be found only by way of the
// parameter file's folder.
TEST(ProjectSelection, ARelativeDescriptorPathIsTakenFromTheProjectFolder) {
    Selection s;
    kst::test::TempDir dir;
    kst::test::WriteDescriptor(dir.file("REL.DSC"));
    kst::test::WriteParFile(dir.file("REL.PAR"), "REL.DSC");
    EXPECT_TRUE(s.win->CheckParFile(s.Spec(dir.file("REL.PAR"))));
    EXPECT_EQ(s.descName, "REL.DSC");
    EXPECT_EQ(DirText(s.descDir), dir.path().string());
}

TEST(ProjectSelection, AFixedTransmitterIsRefused) {
    Selection s;
    kst::test::TempDir dir;
    // The flag fixes the transmitter of component 109. The file itself is valid, so the refusal
    // comes from the geometry.
    kst::test::WriteDescriptor(dir.file("FIX.DSC"), true);
    kst::test::WriteParFile(dir.file("FIX.PAR"), dir.file("FIX.DSC"));
    EXPECT_FALSE(s.win->SelectParFile(s.Spec(dir.file("FIX.PAR"))));
    EXPECT_TRUE(xvt::seam::WasPosted(
        xvt::Gravity::Error, "System detected fixed transmitter geometry which is not supported by Kestrane V3.03."));
    // The check has to open the descriptor to see its geometry; a refusal must give that user
    // back.
    EXPECT_EQ(GetEMDescriptor(), nullptr);   // released again
}

TEST(ProjectSelection, ARefusedStartFileLeavesTheChoiceToTheUser) {
    Selection s;
    kst::test::TempDir dir;
    s.win->SetStartFile(dir.file("NOWHERE.PAR").c_str());
    pp::test::ModalScript script;
    bool asked = false;
    // Runs when the modal window of this title appears. Reaching it proves that the refused start
    // file did not end the selection, and the quit command ends the loop.
    script.WhenTitle("Project Selection", [&](CWindow* w) {
        asked = true;
        w->DoCommand(kQuitSelectionCmd, w);
    });
    s.win->Run(&s.cancel);
    EXPECT_TRUE(asked);
    EXPECT_EQ(s.cancel, 1);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Selected parameter file does not exist."));
}

TEST(ProjectSelection, AnAcceptedStartFileChoosesAtOnce) {
    Selection s;
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "START");
    // Starts as cancelled, so the 0 below shows that Run itself accepted the file.
    s.cancel = 1;
    s.win->SetStartFile(par.c_str());
    s.win->Run(&s.cancel);   // no modal loop: nothing is scripted
    EXPECT_EQ(s.cancel, 0);
    EXPECT_EQ(s.parName, "START.PAR");
    EXPECT_EQ(DirText(s.parDir), dir.path().string());
}

TEST(ProjectSelection, ANewProjectGetsAFreshParameterFileThatNamesItsDescriptor) {
    Selection s;
    kst::test::TempDir dir;
    kst::test::WriteDescriptor(dir.file("NEWPROJ.DSC"));
    xNewProjectView* v = s.NewProject();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(s.win->GetMode(), 1);
    // Without a descriptor: the file is made, the window stays.
    v->GetNewParField()->GetEdit()->SetTitle(dir.file("NEWPROJ.PAR").c_str());
    // Must still be 1 after a refused OK and become 0 after the accepted one.
    s.cancel = 1;
    s.win->DoCommand(kNewProjectOkCmd, s.win);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Descriptor file file name has not been defined."));
    // The parameter file is made before the descriptor is checked. That is why the second OK meets
    // an existing file and has to ask.
    EXPECT_TRUE(std::filesystem::exists(dir.file("NEWPROJ.PAR")));
    EXPECT_EQ(s.cancel, 1);
    EXPECT_FALSE(s.win->IsClosed());

    v->GetDescriptorField()->GetEdit()->SetTitle(dir.file("NEWPROJ.DSC").c_str());
    xvt::seam::QueueAnswer(0);   // "Replace existing file NEWPROJ.PAR": Yes
    s.win->DoCommand(kNewProjectOkCmd, s.win);
    EXPECT_EQ(s.cancel, 0);
    EXPECT_EQ(s.parName, "NEWPROJ.PAR");
    EXPECT_EQ(s.descName, "NEWPROJ.DSC");
    EXPECT_EQ(GetProjectName(), "NEWPROJ");
    EXPECT_EQ(kst::test::StoredDescriptorPath(dir.file("NEWPROJ.PAR")), dir.path().string() + "\\NEWPROJ.DSC");
    // Header only: the descriptor field starts at 304 and is 1025 bytes long, and 304 + 1025 =
    // 1329.
    EXPECT_EQ(std::filesystem::file_size(dir.file("NEWPROJ.PAR")), 1329u);
}

// A new project over an existing parameter file asks first, whether it is
// made fresh or copied; "No" keeps the file byte for byte and the panel open.
TEST(ProjectSelection, ANewProjectOverAnExistingParameterFileAsksBeforeReplacingIt) {
    kst::test::TempDir dir;
    const std::string source = kst::test::WriteProject(dir, "SRC");
    const std::string target = kst::test::WriteProject(dir, "OLD");
    std::vector<unsigned char> records = kst::test::ReadBytes(target);
    // The extra bytes after the header make a rewrite visible: a fresh or copied file would lack
    // them and fail the comparison.
    records.resize(records.size() + 5000, 0x5a);   // a stored process record
    kst::test::WriteBytes(target, records);
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copied" : "fresh");
        // A new window for each round, so no field or mode is carried over from the fresh case to
        // the copied one.
        Selection s;
        xNewProjectView* v = s.NewProject();
        v->GetNewParField()->GetEdit()->SetTitle(target.c_str());
        v->GetDescriptorField()->GetEdit()->SetTitle(dir.file("OLD.DSC").c_str());
        if (copy) v->GetCopyParField()->GetEdit()->SetTitle(source.c_str());
        xvt::seam::ClearPosted();
        xvt::seam::QueueAnswer(1);   // No
        s.cancel = 1;
        s.win->DoCommand(kNewProjectOkCmd, s.win);
        EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Ask, "Replace existing file OLD.PAR"));
        // Answering No is a choice, not a failure, so no error may follow it.
        EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
        EXPECT_EQ(kst::test::ReadBytes(target), records);
        EXPECT_EQ(s.cancel, 1);
        EXPECT_FALSE(s.win->IsClosed());
        EXPECT_EQ(s.win->GetMode(), 1);
    }
}

TEST(ProjectSelection, ANewProjectWhoseCopyFailsStaysInTheDialog) {
    Selection s;
    kst::test::TempDir dir;
    std::string source = kst::test::WriteProject(dir, "SRC");
    xNewProjectView* v = s.NewProject();
    // The folder does not exist, so the copy must fail. The target does not exist either, so no
    // answer to a replace question is queued.
    v->GetNewParField()->GetEdit()->SetTitle(dir.file("no-such-folder/NEW.PAR").c_str());
    v->GetCopyParField()->GetEdit()->SetTitle(source.c_str());
    s.cancel = 1;
    s.win->DoCommand(kNewProjectOkCmd, s.win);
    EXPECT_EQ(s.cancel, 1);
    EXPECT_FALSE(s.win->IsClosed());
    // Only the beginning is compared, since the rest of the message varies with the temporary
    // folder.
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error), testing::Contains(testing::StartsWith("Cannot copy <")));
    // Cancel returns to the start-up panel, the new-project panel is kept.
    s.win->DoCommand(kNewProjectCancelCmd, s.win);
    EXPECT_EQ(s.win->GetMode(), 0);
    EXPECT_EQ(s.win->GetNewProjectView(), v);
}

TEST(ProjectSelection, TheEditorStartsOnTheFirstFreeDescriptorNameAsOneArgument) {
    Selection s;
    kst::test::TempDir dir;
    // The blanks would split the path into several arguments if the command were passed on as one
    // unquoted line.
    std::filesystem::create_directory(dir.file("with blanks"));
    std::string folder = dir.file("with blanks");
    // Both NEWPROJ.dsc and NEWPROJ1.dsc are taken, so the first free name is NEWPROJ2.dsc.
    for (const char* f : {"NEWPROJ.dsc", "NEWPROJ1.dsc"}) kst::test::WriteText(folder + "/" + f, "x");
    xNewProjectView* v = s.NewProject();
    v->GetNewParField()->GetEdit()->SetTitle((folder + "/NEWPROJ.par").c_str());
    std::vector<std::string> started;
    // Stands in for the program start: it keeps the arguments and reports success, and no editor
    // is run.
    kst::win32::SetProgramStarter([&](const std::vector<std::string>& argv) {
        started = argv;
        return kst::win32::kStarted;
    });
    // The blank at the end must not reach the program name, as the check of the first argument
    // shows.
    EditorCommand() = "taskel400.exe ";
    s.win->DoCommand(kCreateDescriptorCmd, s.win);
    // The starter refers to the local variable started, so it is removed before the checks, which
    // may leave the test early.
    kst::win32::SetProgramStarter(nullptr);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], "taskel400.exe");
    EXPECT_EQ(started[1], folder + "/NEWPROJ2.dsc");
}
