// The Inverter on the demo project: after the conversion, the wave basis
// and the deconvolution, its survey map (the picker's, with its symbols)
// picks and inverts the four lines, leaving one plate per line over the
// demo's conductor.
#include "apps/kestrane/tests/DemoSteps.h"

#include "anomaly/engine/xMParams.h"
#include "anomaly/sign/xAnmSign.h"
#include "anomaly/xAnmListWin.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintPreviewGraphWin.h"
#include "inversion/engine/Model.h"
#include "inversion/engine/xInvAnom.h"
#include "inversion/xInvPrs.h"
#include "surveydata/xMAmp.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;
using kst::test::AmpleFreeSpace;
using kst::test::AppRun;
using kst::test::CopyDemoProject;
using kst::test::LaunchFromItsNode;
using kst::test::RunToTheAmplitudes;

TEST(DemoInverter, PickAndInvertLeaveOnePlatePerLineOverTheConductor) {
    kst::test::TempDir dir;
    CopyDemoProject(dir);
    AmpleFreeSpace space;
    AppRun run({dir.file("DEMO.PAR")});
    run.StartUp();
    ASSERT_NE(run.MainWindow(), nullptr);
    {
        pp::test::ModalScript script;
        RunToTheAmplitudes(run, script);
    }
    ASSERT_TRUE(fs::exists(dir.file("DEMO.AMP")));
    xvt::seam::ClearPosted();

    LaunchFromItsNode(run, 706);
    pp::test::Pump();
    auto* inverter = dynamic_cast<xInvPrs*>(run.app()->FindDocument(706));
    ASSERT_NE(inverter, nullptr);
    auto* map = dynamic_cast<xPrintPreviewGraphWin*>(inverter->FindWindow(601));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->FindToolbarControl(606), nullptr);
    ASSERT_NE(map->FindToolbarControl(607), nullptr);
    auto* list = dynamic_cast<xAnmListWin*>(map);
    ASSERT_NE(list, nullptr);
    inverter->SelectAllLines(true);
    map->DoCommand(xInvPrs::kPickCmd);
    map->DoCommand(xInvPrs::kInvertCmd);
    for (const auto& m : xvt::seam::PostedMessages())
        ADD_FAILURE() << m.text;
    for (std::int32_t line : {1010, 1020, 1030, 1040}) {
        xAPAnomaly* a = inverter->GetEngine().FindLineAnomaly(line);
        ASSERT_NE(a, nullptr) << line;
        const xMParams* m = a->GetFirstModel();
        ASSERT_NE(m, nullptr) << line;
        ASSERT_EQ(m->GetNumberOfBodies(), 1u) << line;
        // X of the plate, over the conductor at east 500,000 m.
        EXPECT_NEAR(m->parameters(m->parameters.GetFirst()), 500000.0f, 60.0f) << line;
        // Its symbol on the picker's map.
        std::size_t symbols = 0;
        for (CView* v : list->GetMapGraph()->GetSubviews())
            if (PPCanCast<xAnmSign>(v) && static_cast<xAnmSign*>(v)->GetAnomaly() == a)
                ++symbols;
        EXPECT_EQ(symbols, 1u) << line;
    }
    map->Invalidate();
    pp::test::Pump(2);
    EXPECT_TRUE(pp::test::GrabToPng(map, (kst::test::OutputDir() / "inverter_demo_map.png").string()));
}
