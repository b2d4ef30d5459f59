// The process document base and what every process shares: the project's
// descriptor, names and files.
#include "shell/project/tests/ProjectFiles.h"

#include "powerpp/testkit.h"
#include "shell/project/xObject.h"
#include "shell/project/xProject.h"
#include "ui/xAppWin.h"
#include "shell/xLatestFile.h"
#include "core/xPrsFactory.h"
#include "shell/xPrsProgressDlg.h"
#include "shell/xPrsCont.h"
#include "core/PathHelpers.h"
#include "xvt/xvt_fsys.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <thread>

using pp::test::AppFixture;
using testing::ElementsAre;

namespace {

// Gives Execute and EditParameters empty bodies, so the tests see the behaviour of the base class
// alone.
class TestProcess : public xObject {
public:
    // Joins the program's current project, so it changes the count that the free function
    // GetLiveProcessCount returns.
    TestProcess(CApplication* app, long id) : xObject(app, id) {}
    // Joins the given project instead; the program's own count stays as it is.
    TestProcess(CApplication* app, long id, xProject& project) : xObject(app, id, project) {}
    // A container with the common record.
    void UseRecord() {
        // Without a record GetFileParams answers null and CheckInputFiles returns false at once,
        // so tests of the input entry need this container first.
        auto* c = new xPrsCont(static_cast<std::int32_t>(GetId()));
        c->SetRecord(new xPrsParams);
        TakeParameters(c);
    }
    void Execute(int) override {}
    long EditParameters(int, int) override { return 0; }
};

// An application that records the commands that reach it.
class RecordingApp : public CApplication {
public:
    // Records the command and does not hand it to CApplication. A quit or close sent by a process
    // therefore has no further effect, and the test can go on using the process.
    BOOLEAN DoCommand(long command, void* data) override {
        commands.push_back(command);
        data_.push_back(data);
        return TRUE;
    }
    std::vector<long> commands;
    // Filled in step with commands. The tests clear commands alone, so the front of data_ stays
    // the data of the first command recorded since the application was made.
    std::vector<void*> data_;
};

// Called mostly for its effect on the document: after two calls GetNumWindows gives 2. The window
// is made with new and reached again through the document's window list.
xDataWin* Window(CDocument* doc) { return new xDataWin(doc, CRect(10, 10, 200, 120), "W", 0, W_DOC, 9001, NULL_WIN); }

// Splits the path, because the program's project takes the descriptor's name and directory
// separately. The tests still have to call OpenEMDescriptor afterwards.
void UseDescriptor(const std::string& path) {
    DIRECTORY dir{};
    DirectoryOfPath(&dir, path.c_str());
    SetDescriptorFileName(std::filesystem::path(path).filename().string().c_str());
    SetDescriptorDirectory(dir);
}

// The current project outlives a single test, so a descriptor left open would be seen by the next
// one. As a destructor this also runs when an ASSERT leaves the test early.
struct DescriptorReset {
    ~DescriptorReset() { CloseEMDescriptor(); }
};

} // namespace

// Two opens give two users of one object. The releases then answer with the users that remain, 1
// and 0, and the pointer becomes null at 0.
TEST(SharedDescriptor, UsersAreCountedAndTheLastReleaseClosesIt) {
    AppFixture fx;
    DescriptorReset reset;
    kst::test::TempDir dir;
    kst::test::WriteDescriptor(dir.file("A.DSC"));
    UseDescriptor(dir.file("A.DSC"));
    ASSERT_TRUE(OpenEMDescriptor());
    xEMDesc* first = GetEMDescriptor();
    ASSERT_TRUE(OpenEMDescriptor());
    EXPECT_EQ(GetEMDescriptor(), first);
    EXPECT_EQ(ReleaseEMDescriptor(), 1);
    EXPECT_EQ(GetEMDescriptor(), first);
    EXPECT_EQ(ReleaseEMDescriptor(), 0);
    EXPECT_EQ(GetEMDescriptor(), nullptr);
    // A release with nothing open answers -1 and does not take the count below zero, as the next
    // line checks.
    EXPECT_EQ(ReleaseEMDescriptor(), -1);
    EXPECT_EQ(GetEMDescriptorUsers(), 0);
    // The descriptor is not one of the application's documents.
    EXPECT_TRUE(fx.app()->GetDocuments().size() == 1);
}

// A process on a project of its own must leave the program's project untouched, both in its
// process count and in its descriptor.
TEST(Project, AProcessCountsInItsOwnProjectAndSharesItsDescriptor) {
    AppFixture fx;
    kst::test::TempDir dir;
    kst::test::WriteDescriptor(dir.file("A.DSC"));
    UseDescriptor(dir.file("A.DSC"));
    xProject project;
    // Taken as a baseline rather than assumed to be 0, since processes of the program's project
    // may have been counted before this test.
    const std::int32_t programs = GetLiveProcessCount();
    {
        // With a null application the constructor skips the search for an older document of the
        // same id.
        TestProcess p(nullptr, 703, project);
        EXPECT_EQ(&p.GetProject(), &project);
        EXPECT_EQ(project.GetLiveProcessCount(), 1);
        EXPECT_EQ(GetLiveProcessCount(), programs);
        // One open goes through the process and one through the project. Both reach the same
        // object, so the users add up to 2.
        ASSERT_TRUE(p.GetProject().OpenDescriptor());
        ASSERT_TRUE(project.OpenDescriptor());
        EXPECT_EQ(project.GetDescriptorUsers(), 2);
        EXPECT_EQ(GetEMDescriptor(), nullptr);   // the program's project has none
    }
    // The end of the process lowers the process count but gives back no descriptor user: the two
    // releases below still answer 1 and 0.
    EXPECT_EQ(project.GetLiveProcessCount(), 0);
    EXPECT_EQ(project.ReleaseDescriptor(), 1);
    EXPECT_EQ(project.ReleaseDescriptor(), 0);
    EXPECT_EQ(project.GetDescriptor(), nullptr);
}

TEST(SharedDescriptor, AMissingFileCancelledIsReportedAndALaterOpenStartsAfresh) {
    AppFixture fx;
    DescriptorReset reset;
    kst::test::TempDir dir;
    UseDescriptor(dir.file("GONE.DSC"));
    // An empty entry in the queue stands for a cancelled file dialog, which opening a missing
    // descriptor brings up.
    xvt::seam::QueueFile(std::nullopt);
    EXPECT_FALSE(OpenEMDescriptor());
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "xObject: Cannot open DSC file."));
    EXPECT_EQ(GetEMDescriptor(), nullptr);
    EXPECT_EQ(GetEMDescriptorUsers(), 0);
    // The same name is used again, so the second open shows that the failed one left neither an
    // object nor a user behind.
    kst::test::WriteDescriptor(dir.file("GONE.DSC"));
    EXPECT_TRUE(OpenEMDescriptor());
    EXPECT_EQ(GetEMDescriptorUsers(), 1);
}

TEST(SharedDescriptor, ReloadingReadsTheFileIntoTheSameObject) {
    AppFixture fx;
    DescriptorReset reset;
    kst::test::TempDir dir;
    kst::test::WriteDescriptor(dir.file("A.DSC"));
    UseDescriptor(dir.file("A.DSC"));
    ASSERT_TRUE(OpenEMDescriptor());
    ASSERT_TRUE(OpenEMDescriptor());   // a second user holds it too
    xEMDesc* desc = GetEMDescriptor();
    {
        // A separate object writes the change to disk and is gone before the reload, so the new
        // name can reach desc through the file alone.
        xEMDesc edited;
        edited.GetHeader().SetSystemName("edited outside");
        edited.SetPath(dir.file("A.DSC").c_str());
        ASSERT_TRUE(edited.Store());
    }
    ASSERT_TRUE(ReloadEMDescriptor());
    // Users keep the plain pointer, so a reload has to fill the existing object; a new one would
    // leave the other holder with a dead pointer.
    EXPECT_EQ(GetEMDescriptor(), desc);
    EXPECT_EQ(GetEMDescriptorUsers(), 2);
    EXPECT_EQ(desc->GetSystemName(), "edited outside");
}

TEST(ProcessDocument, ANewProcessReplacesTheOpenOneOfItsId) {
    AppFixture fx;
    // Sets a known start, so that the counts below can be checked as plain numbers.
    SetLiveProcessCount(0);
    auto* older = new TestProcess(fx.app(), 703);
    Window(older);
    EXPECT_EQ(fx.app()->FindDocument(703), older);
    // The constructor finds the older process under id 703 and deletes it, so older must not be
    // used after this line. The count goes from 1 to 0 and back to 1.
    auto* newer = new TestProcess(fx.app(), 703);
    EXPECT_EQ(fx.app()->FindDocument(703), newer);
    // Two constructions, one destruction.
    EXPECT_EQ(GetLiveProcessCount(), 1);
    delete newer;
    EXPECT_EQ(GetLiveProcessCount(), 0);
}

TEST(ProcessDocument, TheProjectNameIsTheParNameUpToItsFirstDot) {
    AppFixture fx;
    kst::test::TempDir dir;
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
    // SetParameters reads the directory and file name from these settings, so both have to be in
    // place before it is called.
    SetParDirectory(d);
    // In the first name the first dot is at index 3, which leaves "A12"; the second has no dot and
    // is taken whole.
    for (auto [par, project] : {std::pair{"A12.SURVEY.PAR", "A12"}, std::pair{"NODOT", "NODOT"}}) {
        SetParFileName(par);
        kst::test::WriteParFile(dir.file(par), "");
        TestProcess p(fx.app(), 701);
        // Null makes the process create its own container, which is why OwnsParameters is true
        // below.
        p.SetParameters(nullptr);
        EXPECT_EQ(GetProjectName(), project);
        EXPECT_TRUE(p.OwnsParameters());
    }
}

// The window count runs 2, 2 after the refused sender, 3 with a new window, 2 after the process as
// sender, and 1 after b. The last window is not closed here: the command goes to the application
// with the process as data.
TEST(ProcessDocument, CloseCommandsCloseTheSenderOrGoToTheApplication) {
    auto* app = new RecordingApp;
    AppFixture fx(app);
    auto* p = new TestProcess(app, 704);
    xDataWin* a = Window(p);
    xDataWin* b = Window(p);
    // Anything but a window of the process or the process itself is refused.
    RWCString notAWindow("x");
    p->DoCommand(kQuitCmd, &notAWindow);
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Debug: Wrong CWindow pointer casting"));
    EXPECT_EQ(p->GetNumWindows(), 2);
    // The process itself: its front window goes.
    Window(p);
    p->DoCommand(kQuitCmd, p);
    EXPECT_EQ(p->GetNumWindows(), 2);
    p->DoCommand(kQuitCmd, b);
    EXPECT_EQ(p->GetNumWindows(), 1);
    EXPECT_EQ(p->GetWindows().front(), a);
    app->commands.clear();
    p->DoCommand(kQuitCmd, a);
    EXPECT_THAT(app->commands, ElementsAre(kQuitCmd));
    EXPECT_EQ(app->data_.front(), p);
    // A stop request sets the status bit.
    p->DoCommand(kStopRequestCmd, nullptr);
    EXPECT_TRUE(p->IsStopRequested());
}

// The progress window closing when a computation ends leaves the process
// to its launcher; the user closing its last window ends it.
TEST(ProcessDocument, TheProgressWindowGoingDoesNotEndTheProcess) {
    auto* app = new RecordingApp;
    AppFixture fx(app);
    auto* p = new TestProcess(app, 704);
    p->ShowProgress("Working");
    ASSERT_EQ(p->GetNumWindows(), 1);
    app->commands.clear();
    p->CloseProgress();
    // Lets pending events run first, so that a close command sent late would be caught too.
    pp::test::Pump();
    EXPECT_TRUE(app->commands.empty());
    // An ordinary window, closed when no progress window is left, takes the last branch of
    // LastWindowClosed and reports kCloseCmd.
    Window(p)->Close();
    EXPECT_THAT(app->commands, ElementsAre(kCloseCmd));
    // The application merely recorded the close, so the process still exists and the test has to
    // delete it.
    delete p;
}

TEST(ProcessDocument, ACancelledFileDialogAnswersFalseAndClosesTheProcess) {
    auto* app = new RecordingApp;
    AppFixture fx(app);
    kst::test::TempDir dir;
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
    SetParDirectory(d);
    SetParFileName("T.PAR");
    kst::test::WriteParFile(dir.file("T.PAR"), "");
    auto* p = new TestProcess(app, 703);
    // Also sets the project's directory to the temporary folder, where the files below are looked
    // for.
    p->SetParameters(nullptr);
    // One window is needed: without windows the process ignores a quit command, and with two it
    // would close one instead of telling the application.
    Window(p);
    app->commands.clear();
    xDoc input;
    input.SetFileType("AMP");
    xvt::seam::QueueFile(std::nullopt);
    EXPECT_FALSE(p->OpenInputFile(&input, "MISSING.AMP", "Select input", true));
    EXPECT_FALSE(input.IsOpen());
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error,
                                     "xObject: Cannot open MISSING.AMP file. The application will quit!"));
    EXPECT_THAT(app->commands, ElementsAre(kQuitCmd));
    // Not asked: false without a dialog.
    EXPECT_FALSE(p->OpenInputFile(&input, "MISSING.AMP", "Select input", false));

    xDoc output;
    output.SetFileType("CND");
    app->commands.clear();
    xvt::seam::QueueFile(std::nullopt);
    // NEW.CND does not exist, so the save dialog is asked, and its cancel leads to the same quit
    // command as for an input.
    EXPECT_FALSE(p->OpenOutputFile(&output, "NEW.CND", "Save as", true));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Cannot open NEW.CND file. The application will quit!"));
    EXPECT_THAT(app->commands, ElementsAre(kQuitCmd));
    // A found input opens without a question.
    kst::test::WriteText(dir.file("HERE.AMP"), "x");
    EXPECT_TRUE(p->OpenInputFile(&input, "HERE.AMP", "Select input", true));
    input.Close();
}

TEST(ProcessDocument, TheNewestInputIsLookedForWhenTheEntryAsksForIt) {
    AppFixture fx;
    xLatestFile latest;
    fx.app()->IApplication(&latest);
    kst::test::TempDir dir;
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
    // The search for the newest file lists the current directory, not the project's, so it has to
    // be set as well.
    xvt_fsys_set_dir(&d);
    SetParDirectory(d);
    SetParFileName("T.PAR");
    kst::test::WriteParFile(dir.file("T.PAR"), "");
    TestProcess p(fx.app(), 704);
    p.UseRecord();
    // An input entry equal to the named string is the request to search for the newest file;
    // another entry would be kept.
    p.GetFileParams()->inputEntry = latest.GetNamedString();
    EXPECT_FALSE(p.CheckInputFiles("*.AMP", "CDI"));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Message,
                                     "There are no input file(s) for CDI.  Please run the previous process to create one."));
    // Two files of the same time: the one listed first is taken.
    kst::test::WriteText(dir.file("B.AMP"), "b");
    kst::test::WriteText(dir.file("A.AMP"), "a");
    // The difference in time is now 0. A later file wins only when it is strictly newer, so the
    // first in the list stays.
    std::filesystem::last_write_time(dir.file("B.AMP"), std::filesystem::last_write_time(dir.file("A.AMP")));
    // The failed check above left the entry as it was, so this call searches again.
    EXPECT_TRUE(p.CheckInputFiles("*.AMP", "CDI"));
    EXPECT_EQ(p.GetFileParams()->inputEntry, "A.AMP");
    // latest is destroyed before the application fixture, so the application must let go of the
    // pointer first.
    fx.app()->IApplication(nullptr);
}

TEST(ProcessDocument, FactoryNoticesMoveTheProgressWindow) {
    AppFixture fx;
    auto* p = new TestProcess(fx.app(), 703);
    p->ShowProgress("Deconvolution");
    xPrsProgressDlg* dlg = p->GetProgressDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetProcessNameView()->GetText(), "Deconvolution");
    // Centred on the screen.
    CRect f = dlg->GetFrame();
    // The tolerance of 1 covers the halves lost when the screen width is divided as an integer.
    EXPECT_NEAR((f.left + f.right) / 2, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) / 2, 1);
    // The factory's notices reach the process as commands. It passes step, range and message on to
    // its windows and sets the item text itself.
    xPrsFactory factory(p);
    std::int32_t lines = 4;
    factory.NotifyRange(&lines);
    factory.NotifyItem("1020");
    factory.NotifyStep();
    factory.NotifyStep();
    EXPECT_EQ(dlg->GetUpper(), 4);
    EXPECT_EQ(dlg->GetPosition(), 2);
    EXPECT_EQ(dlg->GetItemView()->GetText(), "1020");
    factory.NotifyMessage("half done");
    ASSERT_NE(dlg->GetMessageView(), nullptr);
    EXPECT_EQ(dlg->GetMessageView()->GetText(), "half done");
    p->CloseProgress();
    EXPECT_EQ(p->GetProgressDlg(), nullptr);
    EXPECT_EQ(p->GetNumWindows(), 0);
    delete p;
}
