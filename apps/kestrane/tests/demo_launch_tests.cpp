// The processing chain on the demo project, started from the main window as
// the user does: conversion, wave basis, deconvolution and CDI run one after
// another and each leaves a file the next one reads.
#include "apps/kestrane/tests/DemoSteps.h"

#include "deconvolution/xDeconvMonitorWin.h"

#include "deconvolution/FitTau.h"
#include "cdi/xCondaPrs.h"
#include "deconvolution/engine/xAofTau.h"
#include "deconvolution/xFitParams.h"
#include "deconvolution/xWavParams.h"
#include "surveydata/conversion/xCnvParams.h"
#include "platform/win32/win32.h"
#include "graphs/xPrintPreviewGraphWin.h"
#include "shell/project/xProcessIds.h"
#include "shell/xPrsNodeButton.h"
#include "surveydata/conversion/xFileDialog.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "ui/xButton.h"
#include "core/xCommands.h"
#include "shell/project/xProjectSelectionWin.h"
#include "sysdesc/xEMDesc.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using kst::test::AmpleFreeSpace;
using kst::test::AppRun;
using kst::test::CopyDemoProject;
using kst::test::LaunchFromItsNode;
using kst::test::RunToTheAmplitudes;
using kst::test::ShowProgressOnly;

namespace {

// The one file in the folder with that extension.
fs::path Only(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) found.push_back(e.path());
    EXPECT_EQ(found.size(), 1u) << ext;
    return found.empty() ? fs::path() : found.front();
}

// Lines and records of a multi-line file.
std::vector<std::pair<long, int>> Lines(xMFile& f, const fs::path& path) {
    std::vector<std::pair<long, int>> out;
    if (!f.OpenPath(path.string().c_str()) || !f.ReadHeader()) return out;
    f.Rewind();
    xMLine line(&f);
    while (f.ReadNextLine(line)) out.emplace_back(line.GetLineNumber(), line.GetNRecords());
    return out;
}

// The user's part while the chain waits for the Deconvolution: on its
// survey map every line is picked, "Exec" pressed and the map closed.
void PickLinesOnTheDeconvolutionMap(void* app) {
    static int passes = 0;
    auto* fit = dynamic_cast<FitTau*>(static_cast<CApplication*>(app)->FindDocument(703));
    CWindow* map = fit ? fit->FindWindow(kSurveyMapWindowId) : nullptr;
    if (!map || !fit->IsDataReady()) {
        if (++passes < 100000) xvt::Post(PickLinesOnTheDeconvolutionMap, app);
        return;
    }
    fit->SelectAllLines(true);
    map->DoCommand(kExecSelectedCmd, nullptr);
    map->Close();
    // The monitor stays after the run until the user closes it; the chain
    // waits for it.
    CWindow* monitor = fit->FindWindow(xDeconvMonitorWin::kWindowId);
    EXPECT_NE(monitor, nullptr);
    if (monitor) monitor->Close();
}

} // namespace

TEST(DemoLaunch, TheMainWindowRunsConversionWaveBasisDeconvolutionAndCdiOnTheDemo) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    {
        AppRun run({dir.file("DEMO.PAR")});
        run.StartUp();
        xvt::seam::ClearPosted();
        xPrsChainWin* w = run.MainWindow();
        ASSERT_NE(w, nullptr);
        for (long id : {701L, 702L, 703L, 704L}) {
            xPrsNodeButton* n = w->GetNode(id);
            n->MarkParametersSet();
            pp::test::Click(n);
            ASSERT_TRUE(n->IsActive()) << id;
        }
        pp::test::ModalScript script;
        script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
            d->DoCommand(xFileDialog::kAddAllCmd, d);
            pp::test::Key(d, K_ENTER);
        });
        // The demo's CDI also writes each line's image as text.
        for (const char* name : {"L1010.XYZ", "L1020.XYZ", "L1030.XYZ", "L1040.XYZ"}) xvt::seam::QueueFile(dir.file(name));
        xvt::Post(PickLinesOnTheDeconvolutionMap, run.app());
        pp::test::Click(w->GetExecuteButton());
        EXPECT_EQ(script.Ran(), 1);
        EXPECT_EQ(script.Unmatched(), 0);
        for (const auto& m : xvt::seam::PostedMessages())
            if (m.gravity != xvt::Gravity::FileSave) ADD_FAILURE() << m.text;
        EXPECT_TRUE(w->GetExecuteButton()->IsEnabled());
    }

    const std::vector<std::pair<long, int>> lines{{1010, 301}, {1020, 301}, {1030, 301}, {1040, 301}};
    xMData bin;
    EXPECT_EQ(Lines(bin, Only(dir.path(), ".BIN")), lines);
    xAofTau aot("DEMO.DSC", "");
    aot.SetPath(Only(dir.path(), ".AOT").string().c_str());
    ASSERT_TRUE(aot.Load());
    ASSERT_TRUE(aot.HasComponent(107));
    EXPECT_GT(aot.GetTaus().GetLength(), 0);
    xMAmp amp;
    EXPECT_EQ(Lines(amp, Only(dir.path(), ".AMP")), lines);
    EXPECT_GT(amp.GetNumberOfTaus(), 0);
    // Every CDI line holds numbers, some of them conductivities above zero.
    xMCond cnd;
    const fs::path cndPath = Only(dir.path(), ".CND");
    EXPECT_EQ(Lines(cnd, cndPath), lines);
    EXPECT_GT(cnd.GetNumberOfLayers(), 0);
    ASSERT_TRUE(cnd.OpenPath(cndPath.string().c_str()) && cnd.ReadHeader());
    cnd.Rewind();
    xMLine line(&cnd);
    while (cnd.ReadNextLine(line)) {
        EXPECT_TRUE(std::isfinite(line.GetMax()) && std::isfinite(line.GetMin())) << line.GetLineNumber();
        EXPECT_GT(line.GetMax(), 0.0f) << line.GetLineNumber();
    }
    for (const char* name : {"L1010.XYZ", "L1040.XYZ"}) EXPECT_GT(fs::file_size(dir.file(name)), 0u) << name;
}

namespace {

// The process's "Process in Progress" window once it shows.
CWindow* ProgressWindow(CApplication* app, long id) {
    if (CDocument* d = app->FindDocument(id))
        for (CWindow* w : d->GetWindows())
            if (w->GetTitle() == "Process in Progress") return w;
    return nullptr;
}

// Runs the action as soon as the process's progress window shows, as a user
// does in the middle of a run.
void WhenProgressShows(CApplication* app, long id, std::function<void(CWindow*)> action) {
    new kst::test::Later(app->GetTaskDocument(), 10, [app, id, action] {
        if (CWindow* w = ProgressWindow(app, id)) action(w);
        else WhenProgressShows(app, id, action);
    });
}

// Closes the process's progress window with its close box as soon as it
// shows; true once done.
struct CloseProgressWhenShown {
    CApplication* app;
    long id;
    bool closed = false;
    void Arm() {
        WhenProgressShows(app, id, [this](CWindow* w) {
            pp::test::CloseBox(w);
            closed = true;
        });
    }
};

// Up to the CDI's input, the virtual clock advancing with every pass of
// events.
void RunUpToTheCdi(AppRun& run, pp::test::ModalScript& script) {
    xvt::test::SetAdvancePerPass(10);
    RunToTheAmplitudes(run, script);
}

} // namespace

TEST(DemoLaunch, ClosingTheProgressWindowStopsTheRunAndTheProcessGoesAfterIt) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    {
        AppRun run({dir.file("DEMO.PAR")});
        run.StartUp();
        xPrsChainWin* w = run.MainWindow();
        ASSERT_NE(w, nullptr);
        ShowProgressOnly();
        xvt::test::SetAdvancePerPass(10);
        // Launches a step; with close, its progress window is closed as soon
        // as it shows.
        auto launch = [&](long id, bool close) {
            pp::test::ModalScript script;
            script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
                d->DoCommand(xFileDialog::kAddAllCmd, d);
                pp::test::Key(d, K_ENTER);
            });
            CloseProgressWhenShown closer{run.app(), id};
            if (close) closer.Arm();
            xPrsNodeButton* n = w->GetNode(id);
            n->MarkParametersSet();
            run.app()->DoCommand(id, n);
            pp::test::Pump();
            EXPECT_EQ(closer.closed, close) << id;
            EXPECT_EQ(run.app()->FindDocument(id), nullptr) << id;
        };
        launch(701, true);
        EXPECT_FALSE(fs::exists(dir.file("DEMO.BIN")));
        launch(701, false);
        ASSERT_TRUE(fs::exists(dir.file("DEMO.BIN")));
        launch(702, false);
        launch(703, false);
        ASSERT_TRUE(fs::exists(dir.file("DEMO.AMP")));
        launch(704, true);
        for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".CND");
        xvt::test::SetAdvancePerPass(0);
    }
}

// "New" from the main menu while the CDI computes (the menu reaches the
// program through the events its run passes on): the run is asked to stop,
// and the next project is chosen only once the run has returned and its
// process has gone, so nothing is deleted under the computation and the
// next project opens its own descriptor, not the one the CDI held.
TEST(DemoLaunch, StartingANewProjectDuringARunStopsTheRunAndChangesProjectAfterIt) {
    kst::test::TempDir dir, other;
    CopyDemoProject(dir);
    const std::string second = kst::test::WriteProject(other, "SECOND");
    {
        xEMDesc named;
        named.GetHeader().SetSystemName("second system");
        named.SetPath(other.file("SECOND.DSC").c_str());
        ASSERT_TRUE(named.Store());
    }
    AmpleFreeSpace space;
    {
        AppRun run({dir.file("DEMO.PAR")});
        run.StartUp();
        xPrsChainWin* w = run.MainWindow();
        ASSERT_NE(w, nullptr);
        pp::test::ModalScript script;
        RunUpToTheCdi(run, script);
        ASSERT_TRUE(fs::exists(dir.file("DEMO.AMP")));

        bool asked = false, cdiGone = false, descriptorReleased = false;
        script.WhenTitle("Project Selection", [&](CWindow* s) {
            cdiGone = run.app()->FindDocument(704) == nullptr;
            descriptorReleased = GetEMDescriptor() == nullptr;
            static_cast<xProjectSelectionWin*>(s)->AcceptParPath(second.c_str());
        });
        WhenProgressShows(run.app(), 704, [&](CWindow*) {
            xvt::seam::QueueAnswer(0);   // Start New
            run.app()->DoMenuCommand(kFileNewTag, FALSE, FALSE);
            asked = true;
            // Until the run has returned the program launches nothing.
            EXPECT_FALSE(run.app()->IsLaunchingEnabled());
            EXPECT_NE(run.app()->FindDocument(704), nullptr);
        });
        LaunchFromItsNode(run, 704);
        EXPECT_TRUE(asked);
        pp::test::Pump();
        EXPECT_EQ(script.Ran(), 2);
        EXPECT_TRUE(cdiGone);
        EXPECT_TRUE(descriptorReleased);
        EXPECT_EQ(run.app()->FindDocument(704), nullptr);
        EXPECT_FALSE(run.app()->IsNewProjectPending());
        EXPECT_EQ(w->GetTitle(), "Main Window - <SECOND>");
        EXPECT_EQ(GetEMDescriptorUsers(), 1);
        ASSERT_NE(GetEMDescriptor(), nullptr);
        EXPECT_EQ(GetEMDescriptor()->GetSystemName(), "second system");
        EXPECT_TRUE(run.app()->IsLaunchingEnabled());
        xvt::test::SetAdvancePerPass(0);
    }
    // The stopped run left no image behind.
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".CND");
}

// "Quit" while the CDI computes: the program ends, and the run, asked to
// stop, returns before its launcher deletes the process (it is not deleted
// on the next pass of events, which its own run passes on).
TEST(DemoLaunch, QuittingDuringARunStopsTheRunBeforeTheProcessGoes) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    {
        AppRun run({dir.file("DEMO.PAR")});
        run.StartUp();
        ASSERT_NE(run.MainWindow(), nullptr);
        pp::test::ModalScript script;
        RunUpToTheCdi(run, script);
        ASSERT_TRUE(fs::exists(dir.file("DEMO.AMP")));
        bool quit = false;
        WhenProgressShows(run.app(), 704, [&](CWindow*) {
            xvt::seam::QueueAnswer(0);   // Quit
            run.app()->DoCommand(kQuitCmd, nullptr);
            quit = true;
            // Still there: its run is below this call.
            EXPECT_NE(run.app()->FindDocument(704), nullptr);
        });
        LaunchFromItsNode(run, 704);
        EXPECT_TRUE(quit);
        EXPECT_TRUE(xvt::AppDestroyed());
        EXPECT_EQ(run.app()->FindDocument(704), nullptr);
        xvt::test::SetAdvancePerPass(0);
    }
    for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".CND");
}

namespace {

// A window of the task document that asks its action on every tick of the
// virtual clock until the action answers true.
class Poll : public CWindow {
public:
    Poll(CDocument* doc, std::function<bool()> action)
        : CWindow(doc, CRect(0, 0, 10, 10), "Poll", 0, W_DOC, 9001, NULL_WIN), action_(std::move(action)) {
        timer_ = xvt_timer_create(GetOwnXVTWindow(), 10);
    }
    void DoTimer(long id) override {
        if (id != timer_ || !action_ || !action_()) return;
        xvt_timer_destroy(timer_);
        action_ = nullptr;
    }

private:
    long timer_ = 0;
    std::function<bool()> action_;
};

} // namespace

// The CDI's result windows closed with their close boxes while the run still
// draws the sections in them: the process leaves at once, asked to stop (the
// drawing ends, a stopped pass exports nothing), and its launcher deletes it
// when the run has returned, not the next pass of events under the drawing.
TEST(DemoLaunch, ClosingTheResultWindowsWhileTheyDrawEndsTheRunBeforeTheProcessGoes) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    {
        AppRun run({dir.file("DEMO.PAR")});
        run.StartUp();
        ASSERT_NE(run.MainWindow(), nullptr);
        pp::test::ModalScript script;
        RunUpToTheCdi(run, script);
        ASSERT_TRUE(fs::exists(dir.file("DEMO.AMP")));
        {
            xCondaParams c;
            c.LoadParameters(GetParFileName(), &GetParDirectory());
            c.GetRecord()->showDisplay = 1;
            c.GetCondaRecord()->graphSelection = 0x3;
            ASSERT_TRUE(c.SaveParameters());
        }
        xvt::seam::ClearPosted();
        bool closed = false;
        new Poll(run.app()->GetTaskDocument(), [&] {
            CDocument* cdi = run.app()->FindDocument(704);
            if (!cdi || !cdi->FindWindow(2)) return false;
            for (long id : {2L, 1L})
                if (CWindow* w = cdi->FindWindow(id)) pp::test::CloseBox(w);
            closed = true;
            return true;
        });
        LaunchFromItsNode(run, 704);
        EXPECT_TRUE(closed);
        EXPECT_EQ(run.app()->FindDocument(704), nullptr);
        pp::test::Pump();
        for (const auto& m : xvt::seam::PostedMessages()) ADD_FAILURE() << m.text;
        for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".XYZ");
        xvt::test::SetAdvancePerPass(0);
    }
}

// The conversion shows its display; the user closes its windows with their
// "Close" buttons. The process ends with its last window and its node's mark
// goes with it, so nothing is left running that a later Execute would meet.
TEST(DemoLaunch, ClosingTheConversionsWindowsEndsTheProcessAndUnmarksItsNode) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    AppRun run({dir.file("DEMO.PAR")});
    run.StartUp();
    xPrsChainWin* w = run.MainWindow();
    ASSERT_NE(w, nullptr);
    {
        xCnvParams c;
        c.LoadParameters(GetParFileName(), &GetParDirectory());
        c.GetRecord()->showDisplay = 1;
        ASSERT_TRUE(c.SaveParameters());
    }
    xPrsNodeButton* node = w->GetNode(kConversionProcessId);
    node->MarkParametersSet();
    pp::test::Click(node);
    ASSERT_TRUE(node->IsActive());
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
        d->DoCommand(xFileDialog::kAddAllCmd, d);
        pp::test::Key(d, K_ENTER);
    });
    xvt::seam::ClearPosted();
    pp::test::Click(w->GetExecuteButton());
    pp::test::Pump();
    EXPECT_EQ(script.Ran(), 1);
    CDocument* conversion = run.app()->FindDocument(kConversionProcessId);
    ASSERT_NE(conversion, nullptr);
    std::vector<CWindow*> shown;
    for (CWindow* win : conversion->GetWindows())
        if (xvt_vobj_is_visible(win->GetXVTWindow())) shown.push_back(win);
    ASSERT_EQ(shown.size(), 2u);
    for (CWindow* win : shown) {
        auto* graph = dynamic_cast<xPrintPreviewGraphWin*>(win);
        ASSERT_NE(graph, nullptr);
        pp::test::Click(graph->FindToolbarControl(kGraphCloseCmd));
        pp::test::Pump();
    }
    EXPECT_EQ(run.app()->FindDocument(kConversionProcessId), nullptr);
    EXPECT_FALSE(node->IsActive());
    pp::test::Click(w->GetExecuteButton());
    pp::test::Pump();
    EXPECT_EQ(script.Ran(), 1);
    for (const auto& m : xvt::seam::PostedMessages()) ADD_FAILURE() << m.text;
}
