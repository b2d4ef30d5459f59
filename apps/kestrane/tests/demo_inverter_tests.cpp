// The Inverter on the demo project: after the conversion, the wave basis
// and the deconvolution, its survey map (the picker's, with its symbols)
// picks one plate per line over the demo's conductor and inverts the four
// lines, each keeping one plate.
#include "apps/kestrane/tests/DemoSteps.h"

#include "anomaly/engine/xAnmList.h"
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
#include <map>

namespace fs = std::filesystem;
using kst::test::AppRun;
using kst::test::LaunchFromItsNode;

namespace {

// Starts the Inverter from its node with no message posted before it and
// answers its process document (null when none opened).
xInvPrs* StartInverter(AppRun& run) {
    xvt::seam::ClearPosted();
    LaunchFromItsNode(run, 706);
    pp::test::Pump();
    return dynamic_cast<xInvPrs*>(run.app()->FindDocument(706));
}

}  // namespace

TEST(DemoInverter, PickLeavesOnePlatePerLineOverTheConductorAndInvertKeepsIt) {
    kst::test::DemoAtTheAmplitudes demo;
    ASSERT_TRUE(fs::exists(demo.dir.file("DEMO.AMP")));
    AppRun& run = *demo.run;
    auto* inverter = StartInverter(run);
    ASSERT_NE(inverter, nullptr);
    auto* map = dynamic_cast<xPrintPreviewGraphWin*>(inverter->FindWindow(601));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->FindToolbarControl(606), nullptr);
    ASSERT_NE(map->FindToolbarControl(607), nullptr);
    auto* list = dynamic_cast<xAnmListWin*>(map);
    ASSERT_NE(list, nullptr);
    inverter->SelectAllLines(true);
    map->DoCommand(xInvPrs::kPickCmd);
    // Pick: one plate per line, over the conductor at east 500,000 m.
    std::map<std::int32_t, float> picked;
    for (std::int32_t line : {1010, 1020, 1030, 1040}) {
        xAPAnomaly* a = inverter->GetEngine().FindLineAnomaly(line);
        ASSERT_NE(a, nullptr) << line;
        const xMParams* m = a->GetFirstModel();
        ASSERT_NE(m, nullptr) << line;
        ASSERT_EQ(m->GetNumberOfBodies(), 1u) << line;
        EXPECT_NEAR(m->parameters(m->parameters.GetFirst()), 500000.0f, 60.0f) << line;
        picked[line] = m->errorOfFit;
    }
    map->DoCommand(xInvPrs::kInvertCmd);
    for (const auto& m : xvt::seam::PostedMessages())
        ADD_FAILURE() << m.text;
    for (std::int32_t line : {1010, 1020, 1030, 1040}) {
        xAPAnomaly* a = inverter->GetEngine().FindLineAnomaly(line);
        ASSERT_NE(a, nullptr) << line;
        const xMParams* m = a->GetFirstModel();
        ASSERT_NE(m, nullptr) << line;
        // Invert keeps one plate per line and never a worse fit.
        ASSERT_EQ(m->GetNumberOfBodies(), 1u) << line;
        EXPECT_LE(m->errorOfFit, picked[line]) << line;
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

// Invert leaves each line's plate over the conductor (a thin vertical plate
// at east 500,000 m, its top 45 m deep) and fits the line's profile.
TEST(DemoInverter, InvertLeavesEachLinesPlateOverTheConductor) {
    kst::test::DemoAtTheAmplitudes demo;
    AppRun& run = *demo.run;
    auto* inverter = StartInverter(run);
    ASSERT_NE(inverter, nullptr);
    inverter->SelectAllLines(true);
    inverter->DoCommand(xInvPrs::kPickCmd);
    inverter->DoCommand(xInvPrs::kInvertCmd);
    for (std::int32_t line : {1010, 1020, 1030, 1040}) {
        const xMParams* m = inverter->GetEngine().FindLineAnomaly(line)->GetFirstModel();
        ASSERT_NE(m, nullptr) << line;
        ASSERT_EQ(m->GetNumberOfBodies(), 1u) << line;
        const int p = m->parameters.GetFirst();
        EXPECT_LT(m->errorOfFit, 10.0f) << line;
        EXPECT_NEAR(m->parameters(p), 500000.0f, 20.0f) << line;
        EXPECT_NEAR(m->parameters(p + 2), 45.0f, 15.0f) << line;
        EXPECT_NEAR(m->parameters(p + 3), 90.0f, 10.0f) << line;
    }
    for (const auto& m : xvt::seam::PostedMessages())
        ADD_FAILURE() << m.text;
}

namespace {
// The symbols of the anomaly among the view's subviews, at any depth.
void FindSigns(CView* v, const xAnomaly* a, std::vector<xAnmSign*>& out) {
    if (auto* s = dynamic_cast<xAnmSign*>(v); s && s->GetAnomaly() == a)
        out.push_back(s);
    if (auto* sub = dynamic_cast<CSubview*>(v))
        for (CView* c : sub->GetSubviews())
            FindSigns(c, a, out);
}
} // namespace

// After Pick, a double click on a line's anomaly on the map opens the
// inversion window with its plate; INVERT converges; closing asks to save
// the changed model, and the anomaly list file keeps it.
TEST(DemoInverter, ALinesAnomalyIsInvertedInItsWindowAndKept) {
    kst::test::DemoAtTheAmplitudes demo;
    AppRun& run = *demo.run;
    auto* inverter = StartInverter(run);
    ASSERT_NE(inverter, nullptr);
    auto* map = dynamic_cast<xPrintPreviewGraphWin*>(inverter->FindWindow(601));
    ASSERT_NE(map, nullptr);
    inverter->FindSurveyLine(1010)->SetState(true);
    map->DoCommand(xInvPrs::kPickCmd);
    pp::test::Pump(2);
    xAPAnomaly* a = inverter->GetEngine().FindLineAnomaly(1010);
    ASSERT_NE(a, nullptr);
    const xMParams picked(*a->GetFirstModel());

    std::vector<xAnmSign*> signs;
    FindSigns(map, a, signs);
    ASSERT_FALSE(signs.empty());
    const CRect f = signs.front()->GetLocalFrame();
    pp::test::MouseDouble(signs.front(), CPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2));
    pp::test::Pump(2);
    xInvWin* w = inverter->FindInversionWindow(nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->GetCurrentModel()->FindBodyByType(101), nullptr);
    EXPECT_TRUE(w->IsWholeLineMode());
    EXPECT_FALSE(w->GetRawPort()->GetCurves().empty());
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "inverter_demo_window.png").string()));

    // The picked plate needs more than the 25 iterations of the demo's
    // parameters; a second INVERT goes on from there and converges.
    Model* m = w->GetCurrentModel();
    const float start = m->GetErrorOfFit();
    auto* invert = static_cast<NButton*>(w->FindSubview(xInvWin::kInvertId));
    invert->Click();
    pp::test::Pump(2);
    const float first = m->GetErrorOfFit();
    EXPECT_LE(first, start);
    EXPECT_TRUE(m->GetStatus() == 2 || m->GetStatus() == 4) << m->GetStatusName().data();
    if (m->GetStatus() != 2) {
        invert->Click();
        pp::test::Pump(2);
    }
    EXPECT_EQ(m->GetStatusName(), RWCString("Converged"));
    EXPECT_LE(m->GetErrorOfFit(), first);
    EXPECT_TRUE(pp::test::GrabToPng(w, (kst::test::OutputDir() / "inverter_demo_inverted.png").string()));
    for (const auto& m : xvt::seam::PostedMessages())
        ADD_FAILURE() << m.text;

    // Close: "Save changes to model << ... >> before closing?" - Save.
    xvt::seam::QueueAnswer(0);
    EXPECT_TRUE(w->Close());
    ASSERT_EQ(xvt::seam::Texts(xvt::Gravity::Ask).size(), 1u);
    EXPECT_EQ(xvt::seam::Texts(xvt::Gravity::Ask)[0].rfind("Save changes to model << ", 0), 0u);
    const xMParams inverted(*a->GetFirstModel());
    EXPECT_FALSE(inverted.IsSameParameters(picked));
    inverter->SaveAnomalyList();
    xAnmList list;
    xAnmFile file;
    file.Restore(inverter->GetAnomalyFilePath().data(), list);
    const xMParams* kept = nullptr;
    for (std::size_t i = 0; i < list.entries(); ++i)
        if (list.At(i)->GetLineId() == 1010 && list.At(i)->GetFirstModel())
            kept = list.At(i)->GetFirstModel();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->IsSameParameters(inverted));
    list.clearAndDestroy();
}
