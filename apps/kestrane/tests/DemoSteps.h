// The demo's processing chain started from the main window as the user does,
// for the tests that need its files before they reach their own step.
#pragma once

#include "apps/kestrane/tests/AppRun.h"

#include "cdi/xCondaPrs.h"
#include "deconvolution/xFitParams.h"
#include "deconvolution/xWavParams.h"
#include "shell/xPrsNodeButton.h"
#include "surveydata/conversion/xCnvParams.h"
#include "surveydata/conversion/xFileDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kst::test {

// A step started from its node of the main window, its parameters taken as set.
inline void LaunchFromItsNode(AppRun& run, long id) {
    xPrsNodeButton* n = run.MainWindow()->GetNode(id);
    n->MarkParametersSet();
    run.app()->DoCommand(id, n);
}

// The steps show their progress window, not their displays or maps.
inline void ShowProgressOnly() {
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
}

// Conversion (taking every ASCII file), wave basis and deconvolution run
// with their progress windows only, leaving the amplitude file.
inline void RunToTheAmplitudes(AppRun& run, pp::test::ModalScript& script) {
    ShowProgressOnly();
    script.WhenTitle("ASCII File Conversion", [](CWindow* d) {
        d->DoCommand(xFileDialog::kAddAllCmd, d);
        pp::test::Key(d, K_ENTER);
    });
    for (long id : {701L, 702L, 703L}) {
        LaunchFromItsNode(run, id);
        pp::test::Pump();
    }
}

// The demo copied into a folder of the test, the program started on it and
// the chain run up to the amplitude file.
struct DemoAtTheAmplitudes {
    TempDir dir;
    AmpleFreeSpace space;
    std::unique_ptr<AppRun> run;
    DemoAtTheAmplitudes() {
        CopyDemoProject(dir);
        run = std::make_unique<AppRun>(std::vector<std::string>{dir.file("DEMO.PAR")});
        run->StartUp();
        if (!run->MainWindow()) {
            ADD_FAILURE() << "no main window";
            return;
        }
        pp::test::ModalScript script;
        RunToTheAmplitudes(*run, script);
    }
};

} // namespace kst::test
