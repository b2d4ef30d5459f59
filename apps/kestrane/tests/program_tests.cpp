// The program as a user meets it: start on a project (from the command
// line, an old project or a new one), the free-space question, quitting and
// the settings written back.
#include "apps/kestrane/tests/AppRun.h"

#include "graphs/xPlot.h"
#include "platform/win32/win32.h"
#include "powerpp/testkit.h"
#include "shell/project/xProjectSelectionWin.h"
#include "shell/project/xStartupView.h"
#include "shell/xParDisplayWin.h"
#include "ui/xFileField.h"

#include <gmock/gmock.h>

#include <filesystem>

using kst::test::AppRun;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Reports a fixed number of free bytes for as long as the object lives. The destructor clears the
// source instead of restoring an earlier one, so two of these must not overlap: the one that ends
// first would also take away the other's figure.
struct FreeSpace {
    explicit FreeSpace(double bytes) {
        kst::win32::SetFreeDiskSpaceSource([bytes] { return std::optional<double>(bytes); });
    }
    ~FreeSpace() { kst::win32::SetFreeDiskSpaceSource(nullptr); }
};

} // namespace

// Follows one whole session: start with a path on the command line, quit through command 665, then
// shut down. The path is full, yet GetParFileName() gives DEMO.PAR and GetProjectName() gives
// DEMO, without directory or extension.
TEST(Program, StartsOnTheParameterFileOfTheCommandLineAndQuitsWritingItsSettings) {
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "DEMO");
    FreeSpace space(1e12);
    AppRun run({par});
    run.StartUp();
    xPrsChainWin* main = run.MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetTitle(), "Main Window - <DEMO>");
    EXPECT_EQ(GetProjectName(), "DEMO");
    EXPECT_EQ(GetParFileName(), "DEMO.PAR");
    ASSERT_NE(GetEMDescriptor(), nullptr);
    EXPECT_EQ(GetEMDescriptorUsers(), 1);
    // The containers' records were loaded; the display shows the project.
    ASSERT_NE(GetParDisplayWin(), nullptr);
    {
        // Real font metrics are confined to this block, since they serve the picture alone. The
        // window is invalidated and two passes are pumped so that it has been redrawn before it is
        // grabbed.
        xvt::test::RealFontMetrics look;
        main->Invalidate();
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(main, (kst::test::OutputDir() / "main_window.png").string()));
    }

    // Answers are queued before the command because the question is asked and answered inside
    // DoCommand. The number picks the button: for this question 0 is Quit, 1 is Start New and 2 is
    // Continue.
    xvt::seam::QueueAnswer(0);   // Quit
    run.app()->DoCommand(665, nullptr);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Ask),
                ElementsAre("What would you like to do:\nquit Kestrane, start a new project or continue the current "
                            "one?"));
    EXPECT_TRUE(xvt::AppDestroyed());
    EXPECT_TRUE(run.app()->IsEnding());
    // The INI text and the released descriptor are checked after ShutDown, when the session is
    // over. The path expected in the INI is the full one with a backslash, although the program
    // itself reported the bare file name.
    run.ShutDown();
    std::string ini = kst::test::ReadText(run.startup().file("Kestrane.INI"));
    EXPECT_THAT(ini, HasSubstr(dir.path().string() + "\\DEMO.PAR"));
    EXPECT_EQ(GetEMDescriptor(), nullptr);
}

// AppRun gets no path here, so StartUp brings up the selection window. That window is modal and
// runs inside StartUp, which is why its script has to be registered beforehand.
TEST(Program, TakesAnOldProjectFromTheFileDialog) {
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "OLD");
    FreeSpace space(1e12);
    AppRun run;
    // The program's logo in its start-up folder.
    std::filesystem::path logo =
        (std::filesystem::path(KST_TEST_DATA_DIR) / "../../../../apps/kestrane/zozedizaze.bmp").lexically_normal();
    // Copied before StartUp, so that the logo is in place when the selection window is built and
    // GetLogoView() can be checked for a view.
    std::filesystem::copy_file(logo, run.startup().file("zozedizaze.bmp"));
    pp::test::ModalScript script;
    script.WhenTitle("Project Selection", [&](CWindow* w) {
        auto* sel = static_cast<xProjectSelectionWin*>(w);
        EXPECT_NE(sel->GetStartupView()->GetLogoView(), nullptr);
        {
            xvt::test::RealFontMetrics look;
            w->Invalidate();
            pp::test::Pump(2);
            EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "project_selection.png").string()));
        }
        // The path stands ready for the file dialog that the next command opens; in the other
        // order the dialog would find no queued answer.
        xvt::seam::QueueFile(par);
        w->DoCommand(kOldProjectCmd, w);
    });
    run.StartUp();
    // Expectations inside a script count for nothing if the window never appears, so the number of
    // scripts that ran is checked as well.
    EXPECT_EQ(script.Ran(), 1);
    ASSERT_NE(run.MainWindow(), nullptr);
    EXPECT_EQ(run.MainWindow()->GetTitle(), "Main Window - <OLD>");
}

TEST(Program, CreatesANewProjectAndOpensIt) {
    kst::test::TempDir dir;
    kst::test::WriteDescriptor(dir.file("SYS.DSC"));
    FreeSpace space(1e12);
    AppRun run;
    pp::test::ModalScript script;
    script.WhenTitle("Project Selection", [&](CWindow* w) {
        auto* sel = static_cast<xProjectSelectionWin*>(w);
        // This command comes first, and the new-project view is fetched after it. The two fields
        // are then filled as a user would type them, and the OK command creates the project from
        // their text.
        sel->DoCommand(kNewProjectCmd, sel);
        xNewProjectView* v = sel->GetNewProjectView();
        v->GetNewParField()->GetEdit()->SetTitle(dir.file("FRESH.PAR").c_str());
        v->GetDescriptorField()->GetEdit()->SetTitle(dir.file("SYS.DSC").c_str());
        sel->DoCommand(kNewProjectOkCmd, sel);
    });
    run.StartUp();
    ASSERT_NE(run.MainWindow(), nullptr);
    EXPECT_EQ(run.MainWindow()->GetTitle(), "Main Window - <FRESH>");
    // The field was given the full path of SYS.DSC; the program keeps the file name apart from its
    // directory.
    EXPECT_EQ(GetDescriptorFileName(), "SYS.DSC");
    EXPECT_TRUE(std::filesystem::exists(dir.file("FRESH.PAR")));
}

// Goes through two failures and a recovery: the command-line project names a descriptor that was
// not written, the first choice loses its descriptor after being accepted, and the second choice
// opens. Two scripts with the same title serve the two appearances of the window in turn.
TEST(Program, AProjectWhoseDescriptorIsMissingIsRefusedAndTheUserChoosesAgain) {
    kst::test::TempDir dir;
    kst::test::WriteParFile(dir.file("LOST.PAR"), dir.file("LOST.DSC"));
    std::string good = kst::test::WriteProject(dir, "GOOD");
    FreeSpace space(1e12);
    AppRun run({dir.file("LOST.PAR")});
    xvt::seam::QueueAnswer(1);   // not browsing for the missing descriptor
    pp::test::ModalScript script;
    script.WhenTitle("Project Selection", [&](CWindow* w) {
        // A project whose descriptor goes away before it is opened.
        auto* sel = static_cast<xProjectSelectionWin*>(w);
        // ASSERT_TRUE inside the lambda leaves the lambda, not the test. The descriptor must still
        // exist at this point, because the case wanted is a path that is accepted and then fails
        // to open.
        ASSERT_TRUE(sel->AcceptParPath(good.c_str()));
        std::filesystem::rename(dir.file("GOOD.DSC"), dir.file("GOOD.OLD"));
        // An empty optional stands for a file dialog left without a choice, so the search for
        // GOOD.DSC yields nothing and the selection window comes back.
        xvt::seam::QueueFile(std::nullopt);
    });
    script.WhenTitle("Project Selection", [&](CWindow* w) {
        std::filesystem::rename(dir.file("GOOD.OLD"), dir.file("GOOD.DSC"));
        // The rename back precedes this call, so the same path that failed the first time now
        // leads to a complete project.
        static_cast<xProjectSelectionWin*>(w)->AcceptParPath(good.c_str());
    });
    run.StartUp();
    EXPECT_EQ(script.Ran(), 2);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Ask), testing::Contains(HasSubstr("embedded in PAR file LOST.PAR")));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Cannot open descriptor file. Please select another survey."));
    ASSERT_NE(run.MainWindow(), nullptr);
    EXPECT_EQ(run.MainWindow()->GetTitle(), "Main Window - <GOOD>");
}

TEST(Program, QuittingTheSelectionEndsTheProgram) {
    FreeSpace space(1e12);
    AppRun run;
    pp::test::ModalScript script;
    script.WhenTitle("Project Selection", [](CWindow* w) { w->DoCommand(kQuitSelectionCmd, w); });
    run.StartUp();
    EXPECT_EQ(run.MainWindow(), nullptr);
    EXPECT_TRUE(xvt::AppDestroyed());
}

// Pins the limit on both sides: with 5000000 bytes free there is no question, with 4999999 there
// is. CheckDiskSpace returns true to go on and false to stop.
TEST(Program, TheFreeSpaceQuestionComesBelowFiveMillionBytes) {
    AppRun run;
    {
        FreeSpace space(5000000);
        EXPECT_TRUE(run.app()->CheckDiskSpace(5));
        EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Ask).empty());
    }
    // The first source had to end with its block; had it lived on, its destructor would have
    // cleared this one's figure later.
    FreeSpace space(4999999);
    xvt::seam::QueueAnswer(1);   // Break
    EXPECT_FALSE(run.app()->CheckDiskSpace(5));
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Ask), ElementsAre("Your current drive is nearly full, mate!"));
    // The free space is unchanged, so the different result comes from the answer alone.
    xvt::seam::QueueAnswer(0);   // Continue
    EXPECT_TRUE(run.app()->CheckDiskSpace(5));
}

TEST(Program, BreakAtTheFreeSpaceQuestionEndsTheProgram) {
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "FULL");
    FreeSpace space(1000);
    AppRun run({par});
    // Queued before StartUp, since the question comes up during the start and Break must already
    // be waiting. The project itself is complete, which leaves the 1000 free bytes as the reason
    // for having no main window.
    xvt::seam::QueueAnswer(1);
    run.StartUp();
    EXPECT_EQ(run.MainWindow(), nullptr);
    EXPECT_TRUE(xvt::AppDestroyed());
}

// Needs no StartUp, because the guards look at the process name and the live count, both set
// directly here. A running process refuses outright with an error; live processes lead to a
// question that can still be answered.
TEST(Program, QuitAndNewAreRefusedWhileAProcessRunsAndWarnOfLiveOnes) {
    AppRun run;
    // The trailing slash belongs to the name and the message puts another in front, which gives
    // "/Deconvolution/" in the text.
    SetRunningProcessName("Deconvolution/");
    run.app()->DoCommand(665, nullptr);
    run.app()->NewProjectPrompt();
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error),
                ElementsAre("The process /Deconvolution/ are running. Terminate it first.",
                            "The process /Deconvolution/ are running. Terminate it first."));
    // With the name still set, the next two commands would be refused before they reached their
    // questions.
    SetRunningProcessName("");
    SetLiveProcessCount(2);
    // Continue has a different number in each question: 2 among the three choices of the quit
    // question, 1 among the two of the new-project question.
    xvt::seam::QueueAnswer(2);   // Continue
    run.app()->DoCommand(665, nullptr);
    xvt::seam::QueueAnswer(1);   // Continue
    run.app()->DoMenuCommand(32001, FALSE, FALSE);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Ask),
                ElementsAre("You are still running processes..What would you like to do:\nquit Kestrane, start a new "
                            "project or continue the current one?",
                            "You are still running processes..Please confirm what you'd like to do:\nstart a new "
                            "project or continue the current one?"));
    EXPECT_FALSE(xvt::AppDestroyed());
    // The count is set through a free function and not through run, so it is put back by hand to
    // keep it out of later tests.
    SetLiveProcessCount(0);
}

TEST(Program, TheLastDocumentGoingEndsTheProgram) {
    kst::test::TempDir dir;
    std::string par = kst::test::WriteProject(dir, "END");
    FreeSpace space(1e12);
    AppRun run({par});
    run.StartUp();
    // A null second argument gives the command no document to act on, and the program must survive
    // that. Closing the main window afterwards removes the main document and with it the last
    // reason to keep running.
    run.app()->DoCommand(18, nullptr);   // nothing to delete
    EXPECT_FALSE(xvt::AppDestroyed());
    ASSERT_NE(run.MainWindow(), nullptr);
    run.MainWindow()->Close();
    EXPECT_EQ(run.app()->FindDocument(kMainDocumentId), nullptr);
    EXPECT_TRUE(xvt::AppDestroyed());
}

// After "Use Color Palette" a plot draws its curve in the grey list's first
// colour instead of the rainbow's.
TEST(Program, UseColorPaletteSwitchesPlotsToTheGreyList) {
    AppRun run;
    auto* doc = new CDocument(run.app());
    auto* win = new CWindow(doc, CRect(10, 10, 510, 410), "plot");
    FloatMatrix m(1, 3);
    m(0, 1) = 1;
    auto* plot = new xPlot(win, CRect(90, 90, 410, 310));
    plot->SetDataSet(&m, xGraph::Undefined, xGraph::Undefined, xGraph::Undefined, xGraph::Undefined, 1);
    plot->ArrangeAll(3);
    // Redraws the plot into a record and returns the pen colour of the last polyline. Without a
    // polyline it returns 0, which matches neither expected colour, so a curve that was not drawn
    // fails the test.
    auto colour = [&] {
        pp::test::DrawRecord rec(plot);
        rec.Redraw();
        auto lines = rec.OfKind(xvt::test::DrawOp::Polyline);
        return lines.empty() ? 0u : lines.back().pen.color;
    };
    EXPECT_EQ(colour(), 0x0000FFu);
    // Command 107 is a toggle, so the second call further down must bring the first colour back.
    run.app()->DoMenuCommand(107, FALSE, FALSE);
    EXPECT_EQ(colour(), 0xE3E3E3u);
    run.app()->DoMenuCommand(107, FALSE, FALSE);
    EXPECT_EQ(colour(), 0x0000FFu);
    win->Close();
}

TEST(Program, MenuCommandsSwitchColoursAndGoToTheApplication) {
    AppRun run;
    // The getter is static, so the value is not tied to this run's object. Toggling 2 to 3 and
    // back leaves the type as it was found.
    EXPECT_EQ(xProjectApp::GetGraphColorType(), 2);
    run.app()->DoMenuCommand(107, FALSE, FALSE);
    EXPECT_EQ(xProjectApp::GetGraphColorType(), 3);
    run.app()->DoMenuCommand(107, FALSE, FALSE);
    EXPECT_EQ(xProjectApp::GetGraphColorType(), 2);
    // Without a help file the help command warns.
    run.app()->DoCommand(37, nullptr);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Warning), ElementsAre(HasSubstr("Cannot find \"Kestrane.hlp\" file")));
}

TEST(Program, StartNewKeepsTheMainWindowAndClosesTheProcesses) {
    kst::test::TempDir dir;
    std::string first = kst::test::WriteProject(dir, "FIRST");
    std::string second = kst::test::WriteProject(dir, "SECOND");
    {
        // Gives SECOND.DSC a system name of its own before the program starts. The two projects'
        // descriptors can then be told apart by content after the switch.
        xEMDesc named;
        named.GetHeader().SetSystemName("second system");
        named.SetPath(dir.file("SECOND.DSC").c_str());
        ASSERT_TRUE(named.Store());
    }
    FreeSpace space(1e12);
    AppRun run({first});
    run.StartUp();
    xPrsChainWin* main = run.MainWindow();
    ASSERT_NE(main, nullptr);
    run.app()->LaunchProcess(706, main->GetNode(706));   // the Inverter keeps a window
    ASSERT_NE(run.app()->FindDocument(706), nullptr);
    pp::test::ModalScript script;
    script.WhenTitle("Project Selection",
                     [&](CWindow* w) { static_cast<xProjectSelectionWin*>(w)->AcceptParPath(second.c_str()); });
    xvt::seam::QueueAnswer(1);   // Start New
    // Asked for by the application and not from within a process, the change is finished when this
    // call returns: the script has run and document 706 is gone without a pump.
    run.app()->DoCommand(665, nullptr);
    EXPECT_EQ(script.Ran(), 1);
    EXPECT_EQ(run.app()->FindDocument(706), nullptr);
    // Compares the pointer: the same window object stays and takes the new title.
    EXPECT_EQ(run.MainWindow(), main);
    EXPECT_EQ(main->GetTitle(), "Main Window - <SECOND>");
    EXPECT_EQ(GetProjectName(), "SECOND");
    // The new project's own descriptor, not the one the Inverter held.
    EXPECT_EQ(GetEMDescriptorUsers(), 1);
    EXPECT_EQ(GetEMDescriptor()->GetSystemName(), "second system");
    EXPECT_TRUE(run.app()->IsLaunchingEnabled());
}

// "Start New" answered to the quit question a process asked for from its
// own Exit menu: the process is still inside that command, so it is not
// deleted under it; the project changes on the next pass, once the command
// has returned, and the process has gone before the next one is chosen.
TEST(Program, StartNewFromAProcessMenuChangesProjectOnceTheProcessCommandReturned) {
    kst::test::TempDir dir;
    std::string first = kst::test::WriteProject(dir, "FIRST");
    std::string second = kst::test::WriteProject(dir, "SECOND");
    FreeSpace space(1e12);
    AppRun run({first});
    run.StartUp();
    xPrsChainWin* main = run.MainWindow();
    ASSERT_NE(main, nullptr);
    run.app()->LaunchProcess(706, main->GetNode(706));   // the Inverter keeps a window
    CDocument* inverter = run.app()->FindDocument(706);
    ASSERT_NE(inverter, nullptr);
    // Starts false and is set inside the script, so it also fails the test if the selection window
    // does not appear.
    bool goneBeforeSelection = false;
    pp::test::ModalScript script;
    script.WhenTitle("Project Selection", [&](CWindow* w) {
        // Must be read before AcceptParPath, while no new project has been chosen that could bring
        // in a descriptor of its own.
        goneBeforeSelection = run.app()->FindDocument(706) == nullptr && GetEMDescriptor() == nullptr;
        static_cast<xProjectSelectionWin*>(w)->AcceptParPath(second.c_str());
    });
    xvt::seam::QueueAnswer(1);   // Start New
    inverter->DoMenuCommand(32009, FALSE, FALSE);
    // The command has returned but the selection has not run; the change is merely pending.
    // Launching is disabled meanwhile, so no process can start on the project that is being left.
    EXPECT_EQ(script.Ran(), 0);
    EXPECT_TRUE(run.app()->IsNewProjectPending());
    EXPECT_FALSE(run.app()->IsLaunchingEnabled());
    pp::test::Pump();
    EXPECT_EQ(script.Ran(), 1);
    EXPECT_TRUE(goneBeforeSelection);
    // Looked up again by number, because the inverter pointer must not be used once its document
    // has been deleted.
    EXPECT_EQ(run.app()->FindDocument(706), nullptr);
    EXPECT_EQ(main->GetTitle(), "Main Window - <SECOND>");
    EXPECT_EQ(GetEMDescriptorUsers(), 1);
    EXPECT_TRUE(run.app()->IsLaunchingEnabled());
}
