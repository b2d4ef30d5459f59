// The processing chain on the demo project, started from the main window as
// the user does: conversion, wave basis, deconvolution and CDI run one after
// another and each leaves a file the next one reads.
#include "apps/kestrane/tests/AppRun.h"

#include "deconvolution/FitTau.h"
#include "cdi/xCondaPrs.h"
#include "deconvolution/engine/xAofTau.h"
#include "deconvolution/xFitParams.h"
#include "deconvolution/xWavParams.h"
#include "surveydata/conversion/xCnvParams.h"
#include "platform/win32/win32.h"
#include "shell/xPrsNodeButton.h"
#include "surveydata/conversion/xFileDialog.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMCond.h"
#include "surveydata/xMData.h"
#include "surveydata/xMLine.h"
#include "ui/xButton.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using kst::test::AppRun;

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
}

} // namespace

TEST(DemoLaunch, TheMainWindowRunsConversionWaveBasisDeconvolutionAndCdiOnTheDemo) {
    kst::test::TempDir dir;
    for (const auto& e : fs::directory_iterator(fs::path(KST_DEMO_DIR))) fs::copy_file(e.path(), dir.path() / e.path().filename());
    kst::win32::SetFreeDiskSpaceSource([] { return std::optional<double>(1e12); });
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
    kst::win32::SetFreeDiskSpaceSource(nullptr);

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

// Closes the process's "Process in Progress" window with its close box as
// soon as it shows, as a user does in the middle of a run; true once done.
struct CloseProgressWhenShown {
    CApplication* app;
    long id;
    bool closed = false;
    void Arm() {
        new kst::test::Later(app->GetTaskDocument(), 10, [this] {
            if (CDocument* d = app->FindDocument(id))
                for (CWindow* w : d->GetWindows())
                    if (w->GetTitle() == "Process in Progress") {
                        pp::test::CloseBox(w);
                        closed = true;
                        return;
                    }
            Arm();
        });
    }
};

} // namespace

TEST(DemoLaunch, ClosingTheProgressWindowStopsTheRunAndTheProcessGoesAfterIt) {
    kst::test::TempDir dir;
    for (const auto& e : fs::directory_iterator(fs::path(KST_DEMO_DIR))) fs::copy_file(e.path(), dir.path() / e.path().filename());
    kst::win32::SetFreeDiskSpaceSource([] { return std::optional<double>(1e12); });
    {
        AppRun run({dir.file("DEMO.PAR")});
        run.StartUp();
        xPrsChainWin* w = run.MainWindow();
        ASSERT_NE(w, nullptr);
        // The steps show their progress window, not their displays or maps.
        auto noDisplay = [](xPrsCont&& c) {
            c.LoadParameters(GetParFileName(), &GetParDirectory());
            c.GetRecord()->showDisplay = 0;
            if (auto* fit = dynamic_cast<xFitParams*>(&c)) fit->GetFitRecord()->selectLines = 0;
            EXPECT_TRUE(c.SaveParameters());
        };
        noDisplay(xCnvParams());
        noDisplay(xWavParams());
        noDisplay(xFitParams());
        noDisplay(xCondaParams());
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
    kst::win32::SetFreeDiskSpaceSource(nullptr);
}
