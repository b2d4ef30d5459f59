// Launching processes: the exclusion rules, the waits for the interactive
// steps, switching launching off and on, and the chain run from the main
// window.
#include "apps/kestrane/tests/AppRun.h"
#include "deconvolution/engine/tests/DscText.h"

#include "anomaly/xAnmPicker.h"
#include "deconvolution/FitTau.h"
#include "deconvolution/xWavParams.h"
#include "platform/win32/win32.h"
#include "cdi/xCondaPrs.h"
#include "shell/project/xProcessRegistry.h"
#include "shell/project/xProcessStub.h"
#include "shell/xPrsDlg.h"
#include "shell/xLatestFile.h"
#include "shell/xPrsNodeButton.h"
#include "ui/xButton.h"

#include <gmock/gmock.h>

#include <filesystem>

using kst::test::AppRun;
using kst::test::Later;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A Deconvolution whose run leaves its monitor window open, as an
// interactive run does; while it is registered for 703 the launcher meets
// it instead of the real one (whose test project has no survey to fit).
class InteractiveDeconvolution : public FitTau {
public:
    using FitTau::FitTau;
    bool Initialize() override { return true; }
    void SelectInput(const RWCString&) override {}
    void Execute(int) override { new xNotImplementedWin(this, "test", "monitor"); }
};

struct InteractiveDeconvolutionRegistered {
    xProcessEntry saved = *xProcessRegistry::Find(703);
    InteractiveDeconvolutionRegistered() {
        xProcessEntry e = saved;
        e.create = [](CApplication* app, long id) -> xObject* { return new InteractiveDeconvolution(app, id); };
        xProcessRegistry::Register(e);
    }
    ~InteractiveDeconvolutionRegistered() { xProcessRegistry::Register(saved); }
};

struct Started {
    kst::test::TempDir dir;
    std::unique_ptr<AppRun> run;
    Started() {
        kst::win32::SetFreeDiskSpaceSource([] { return std::optional<double>(1e12); });
        std::string par = kst::test::WriteProject(dir, "CHAIN");
        // A system the wave basis can be built for: one component, a
        // trapezoid current and more windows than taus.
        kst::test::DscSystem system;
        kst::test::DscComponent tzrz;
        tzrz.rx = {{0, 0}, {1, 1}, {4, 1}, {4.05f, 0}};
        for (int j = 0; j < 14; ++j) tzrz.windows.push_back({4.1f + 0.4f * j, 4.5f + 0.4f * j});
        system.components.push_back(tzrz);
        kst::test::WriteText(dir.file("CHAIN.DSC"), kst::test::TimeDomainDsc(system));
        run = std::make_unique<AppRun>(std::vector<std::string>{par});
        run->StartUp();
        xvt::seam::ClearPosted();
    }
    ~Started() {
        xvt::test::SetAdvancePerPass(0);
        kst::win32::SetFreeDiskSpaceSource(nullptr);
    }
    xProjectApp* app() const { return run->app(); }
    xPrsChainWin* main() const { return run->MainWindow(); }
    // An open process of that id, with a window, as the user left it.
    template <class P> P* Open(long id) {
        auto* p = new P(app(), id);
        new xNotImplementedWin(p, "test", "open");
        return p;
    }
    void Close(long id) {
        if (CDocument* d = app()->FindDocument(id)) d->GetWindows().front()->Close();
    }
    // The wave basis builds without showing its Decays and SVD windows, so
    // that it ends with its run.
    static void WaveBasisWithoutDisplay() {
        xWavParams c;
        c.LoadParameters(GetParFileName(), &GetParDirectory());   // none stored yet: the defaults
        c.GetWavRecord()->showDisplay = 0;
        ASSERT_TRUE(c.SaveParameters());
    }
};

} // namespace

TEST(Launching, ARunningProcessExcludesItselfAndDeconvolutionExcludesTheLaterSteps) {
    Started s;
    s.Open<FitTau>(703);
    s.app()->LaunchProcess(703, nullptr);
    s.app()->LaunchProcess(704, nullptr);
    s.app()->LaunchProcess(705, nullptr);
    s.app()->LaunchProcess(706, nullptr);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error),
                ElementsAre("/Deconvolution/ process is already running.",
                            "System detected running <Deconvolution>. Before invoking CDI close Deconvolution, please..",
                            "System detected running <Deconvolution>. Before invoking <Anomaly Picker> close "
                            "Deconvolution, please..",
                            "System detected running <Deconvolution>. Before invoking <Inverter> close Deconvolution, "
                            "please.."));
    for (long id : {704L, 705L, 706L}) EXPECT_EQ(s.app()->FindDocument(id), nullptr) << id;
    s.Close(703);
    xvt::seam::ClearPosted();
    s.Open<xAnmPicker>(705);
    s.app()->LaunchProcess(706, nullptr);
    s.app()->LaunchProcess(711, nullptr);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error),
                ElementsAre("System detected running <Anomaly Picker>. Before invoking Inverter close the Picker, please..",
                            "Not implemented. (will display bodies on top of CDIs."));
    EXPECT_EQ(s.app()->FindDocument(706), nullptr);
}

TEST(Launching, AProcessWithoutAWindowIsGoneAtOnceSoItCanBeLaunchedAgain) {
    Started s;
    Started::WaveBasisWithoutDisplay();
    auto* node = s.main()->GetNode(702);
    s.app()->DoCommand(702, node);
    s.app()->DoCommand(702, node);
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Note).empty());
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Error).empty());
    EXPECT_TRUE(std::filesystem::exists(s.dir.file("CHAIN.AOT")));
    EXPECT_EQ(s.app()->FindDocument(702), nullptr);
    EXPECT_EQ(GetLiveProcessCount(), 0);
}

TEST(Launching, SwitchedOffEveryRequestIsIgnoredUntilSwitchedOn) {
    Started s;
    s.app()->DoCommand(1219, nullptr);
    s.app()->DoCommand(702, s.main()->GetNode(702));
    s.app()->DoCommand(711, nullptr);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    s.app()->DoCommand(1220, nullptr);
    s.app()->DoCommand(711, nullptr);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error), ElementsAre("Not implemented. (will display bodies on top of CDIs."));
}

TEST(Launching, TheLauncherWaitsForDeconvolutionAndRefusesCdiMeanwhile) {
    Started s;
    InteractiveDeconvolutionRegistered interactive;
    xPrsNodeButton* node = s.main()->GetNode(703);
    node->MarkParametersSet();
    node->SetActive(true);
    s.main()->AddToExecutingList(node);
    xvt::test::SetAdvancePerPass(10);
    bool closedDuringWait = false;
    new Later(s.app()->GetTaskDocument(), 100, [&] {
        // While the chain waits the user starts CDI, then closes Deconvolution.
        s.app()->DoCommand(704, nullptr);
        closedDuringWait = s.app()->FindDocument(703) != nullptr;
        s.Close(703);
    });
    s.app()->DoCommand(703, node);
    EXPECT_TRUE(closedDuringWait);
    EXPECT_EQ(s.app()->FindDocument(703), nullptr);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error),
                ElementsAre("System detected running <Deconvolution>. Before invoking CDI close Deconvolution, please.."));
    // The node heard of the end of its process.
    pp::test::Pump();
    EXPECT_FALSE(node->IsActive());
    EXPECT_EQ(s.main()->GetExecutingList()->GetText(), "");
}

TEST(Launching, CdiWaitsForAnOpenAnomalyPicker) {
    Started s;
    s.Open<xAnmPicker>(705);
    xvt::test::SetAdvancePerPass(10);
    bool pickerOpenWhileWaiting = false;
    new Later(s.app()->GetTaskDocument(), 100, [&] {
        pickerOpenWhileWaiting = s.app()->FindDocument(705) != nullptr;
        s.Close(705);
    });
    s.app()->DoCommand(704, s.main()->GetNode(704));
    EXPECT_TRUE(pickerOpenWhileWaiting);
    // CDI started once the picker closed, and found no amplitude file: it
    // says so once, with no warning about a file of no name before it.
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Message), ElementsAre("There are no input file(s) for CDI.  Please run the previous process to create one."));
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Warning), IsEmpty());
    EXPECT_EQ(s.app()->FindDocument(705), nullptr);
}

TEST(ChainWindow, ExecuteRunsTheActiveNodesInChainOrder) {
    Started s;
    Started::WaveBasisWithoutDisplay();
    xPrsChainWin* w = s.main();
    for (long id : {704L, 701L, 706L, 702L}) {
        xPrsNodeButton* n = w->GetNode(id);
        n->MarkParametersSet();
        pp::test::Click(n);
        EXPECT_TRUE(n->IsActive()) << id;
    }
    EXPECT_EQ(w->GetExecutingList()->GetText(), "CDI\nASCII->Bin\nInverter\nBasis Func\n");
    ASSERT_TRUE(w->GetExecuteButton()->IsEnabled());
    s.app()->DoCommand(1219, nullptr);   // Execute switches launching on first
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [](CWindow* d) { d->DoCommand(77, d); });   // Cancel
    pp::test::Click(w->GetExecuteButton());
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Note).empty());
    // The conversion ran without files: it found no BIN to show.
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error),
                testing::Contains("PROCESS: ASCII->Binary Conversion\nWARNING: File \"CHAIN.BIN\" does not exist. "));
    // CDI found no amplitude file.
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Message), ElementsAre("There are no input file(s) for CDI.  Please run the previous process to create one."));
    // The Inverter keeps its window; the others are done.
    ASSERT_NE(s.app()->FindDocument(706), nullptr);
    EXPECT_EQ(s.app()->FindDocument(701), nullptr);
    EXPECT_TRUE(w->GetExecuteButton()->IsEnabled());
    // The finished processes took their nodes' marks with them.
    pp::test::Pump();
    EXPECT_EQ(w->GetExecutingList()->GetText(), "Inverter\n");
}

TEST(ChainWindow, FileModesMarkEveryProcessNodeButNotTheEditor) {
    Started s;
    xPrsChainWin* w = s.main();
    pp::test::Click(w->GetAutoFilesButton());
    EXPECT_EQ(w->GetExecutingList()->GetText(), "Basis Func\nASCII->Bin\nDeconv.\nCDI\nInverter\n");
    EXPECT_EQ(GetLatestFile()->GetCode(), 1);
    EXPECT_FALSE(w->GetNode(kEditorNodeId)->IsActive());
    EXPECT_TRUE(w->GetExecuteButton()->IsEnabled());
    // Marking an active node again does not list it twice.
    w->AddToExecutingList(w->GetNode(703));
    EXPECT_EQ(w->GetExecutingList()->GetText(), "Basis Func\nASCII->Bin\nDeconv.\nCDI\nInverter\n");
    {
        xvt::test::RealFontMetrics look;
        w->Invalidate();
        pp::test::Pump(2);
        EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "main_window_auto_files.png").string()));
    }
    pp::test::Click(w->GetUserFilesButton());
    EXPECT_EQ(w->GetExecutingList()->GetText(), "");
    EXPECT_FALSE(w->GetExecuteButton()->IsEnabled());
    EXPECT_FALSE(w->GetUserFilesButton()->IsEnabled());
    EXPECT_EQ(GetLatestFile()->GetCode(), 0);
    for (long id : {701L, 702L, 703L, 704L, 706L}) EXPECT_FALSE(w->GetNode(id)->HasParameters()) << id;
    // Return does nothing while Execute is disabled.
    pp::test::Key(w, K_ENTER);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST(ChainWindow, TheEditorNodeAsksForNothingAndStartsTheEditorOnTheDescriptor) {
    Started s;
    xPrsChainWin* w = s.main();
    xPrsNodeButton* editor = w->GetNode(kEditorNodeId);
    pp::test::Click(editor);
    EXPECT_FALSE(editor->IsActive());
    EXPECT_THAT(w->GetDescriptionPane()->GetText().data(), testing::HasSubstr("You have to initialize parameters first."));

    // A descriptor in a folder whose name has blanks and a quote.
    std::filesystem::path folder = s.dir.path() / "my \"survey\" data";
    std::filesystem::create_directory(folder);
    kst::test::WriteDescriptor((folder / "CHAIN.DSC").string());
    DIRECTORY d{};
    xvt_fsys_convert_str_to_dir(folder.string().c_str(), &d);
    SetDescriptorDirectory(d);
    xEMDesc* before = GetEMDescriptor();
    std::vector<std::string> argv;
    kst::win32::SetProgramStarter([&](const std::vector<std::string>& a) {
        argv = a;
        return kst::win32::kStarted;
    });
    EditorCommand() = "taskel400.exe ";
    pp::test::MouseDouble(editor, CPoint(10, 10));
    kst::win32::SetProgramStarter(nullptr);
    ASSERT_EQ(argv.size(), 2u);
    EXPECT_EQ(argv[1], (folder / "CHAIN.DSC").string());
    EXPECT_FALSE(editor->IsActive());
    // The shared descriptor was read again in place: its users keep it.
    EXPECT_EQ(GetEMDescriptor(), before);
    EXPECT_EQ(GetEMDescriptorUsers(), 1);
}

TEST(ChainWindow, ExecuteWaitsForDeconvolutionAndStaysDisabledMeanwhile) {
    Started s;
    InteractiveDeconvolutionRegistered interactive;
    xPrsChainWin* w = s.main();
    for (long id : {701L, 703L, 704L}) {
        w->GetNode(id)->MarkParametersSet();
        pp::test::Click(w->GetNode(id));
    }
    xvt::test::SetAdvancePerPass(10);
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [](CWindow* d) { d->DoCommand(77, d); });   // Cancel
    bool executeEnabledDuringWait = true;
    std::size_t notesDuringWait = 0;
    new Later(s.app()->GetTaskDocument(), 100, [&] {
        executeEnabledDuringWait = w->GetExecuteButton()->IsEnabled() || w->GetUserFilesButton()->IsEnabled();
        notesDuringWait = xvt::seam::Texts(xvt::Gravity::Note).size();
        // Return does not start a second run meanwhile.
        pp::test::Key(w, K_ENTER);
        s.Close(703);
    });
    pp::test::Key(w, K_ENTER);
    EXPECT_FALSE(executeEnabledDuringWait);
    // ASCII->Bin ran before the wait (and found no BIN), CDI only after
    // Deconvolution closed (and found no amplitude file).
    EXPECT_EQ(notesDuringWait, 0u);
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Error),
                testing::Contains("PROCESS: ASCII->Binary Conversion\nWARNING: File \"CHAIN.BIN\" does not exist. "));
    EXPECT_TRUE(xvt::seam::Texts(xvt::Gravity::Note).empty());
    EXPECT_THAT(xvt::seam::Texts(xvt::Gravity::Message), ElementsAre("There are no input file(s) for CDI.  Please run the previous process to create one."));
    EXPECT_TRUE(w->GetExecuteButton()->IsEnabled());
}

TEST(ChainWindow, ADoubleClickedNodeEditsAndSavesItsRecordThenRunsWhenActive) {
    Started s;
    xPrsChainWin* w = s.main();
    xPrsNodeButton* node = w->GetNode(704);
    pp::test::ModalScript script;
    script.Next([](CWindow* win) {
        auto* d = dynamic_cast<xPrsDlg*>(win);
        ASSERT_NE(d, nullptr);
        d->GetControls().horizontalInterval->TypeText("750");
        d->DoCommand(kPrsOkCmd, d);
    });
    pp::test::MouseDouble(node, CPoint(20, 20));
    EXPECT_EQ(script.Ran(), 1);
    EXPECT_TRUE(node->HasParameters());
    EXPECT_TRUE(node->IsActive());
    EXPECT_EQ(w->GetExecutingList()->GetText(), "CDI\n");
    // The record is in the project's parameter file.
    xCondaParams saved;
    ASSERT_TRUE(saved.LoadParameters(GetParFileName(), &GetParDirectory()));
    EXPECT_EQ(saved.GetRecord()->horizontalAnnotation, 750);

    // Cancelled, the node's parameters are unset and a click only hints.
    script.Next([](CWindow* win) { win->DoCommand(kPrsCancelCmd, win); });
    pp::test::MouseDouble(w->GetNode(701), CPoint(20, 20));
    EXPECT_FALSE(w->GetNode(701)->HasParameters());
    EXPECT_FALSE(w->GetNode(701)->IsActive());
}
