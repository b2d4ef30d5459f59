// The Anomaly Picker in the program, on the demo after the conversion, the
// wave basis and the deconvolution: started with a caller (the main window
// has no node for it), it shows its survey map with "Pick"; Pick shows the
// resistive-limit profile windows of the lines it picks, and a picked
// anomaly's symbol opens its description, whose profile opens the decays.
#include "apps/kestrane/tests/DemoSteps.h"

#include "anomaly/sign/xAnmSign.h"
#include "anomaly/xAnmDescView.h"
#include "anomaly/xAnmListWin.h"
#include "anomaly/xAnmPicker.h"
#include "anomaly/xRLProfileWin.h"
#include "graphs/xDecayViewer.h"
#include "graphs/xPlot.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;
using kst::test::AppRun;
using kst::test::Later;

namespace {

std::string Png(const std::string& name) { return (kst::test::OutputDir() / name).string(); }

bool Grab(CWindow* w, const std::string& name) {
    xvt::test::RealFontMetrics look;
    w->Invalidate();
    pp::test::Pump(2);
    return pp::test::GrabToPng(w, Png(name));
}

} // namespace

TEST(DemoPicker, StartedWithACallerItsMapOffersPickWhichShowsTheResistiveLimitWindows) {
    kst::test::DemoAtTheAmplitudes demo;
    ASSERT_TRUE(fs::exists(demo.dir.file("DEMO.AMP")));
    AppRun& run = *demo.run;
    const kst::test::TempDir& dir = demo.dir;
    {
        // The picker reads the demo's amplitudes and shows its windows.
        xAPCont c(705);
        ASSERT_TRUE(c.LoadParameters(GetParFileName(), &GetParDirectory()));
        c.GetParams()->inputEntry = RWCollectableString("DEMO.AMP");
        c.GetParams()->showDisplay = 1;
        ASSERT_TRUE(c.SaveParameters());
    }
    xvt::seam::ClearPosted();
    xAnmDescView::ResetPlacement();

    // The user's part, while the program waits for the picker's windows.
    bool acted = false;
    std::vector<std::string> rlTitles;
    std::string viewerTitle;
    auto act = [&] {
        acted = true;
        auto* picker = dynamic_cast<xAnmPicker*>(run.app()->FindDocument(705));
        ASSERT_NE(picker, nullptr);
        xAnmListWin* map = picker->GetMapWindow();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetId(), 601);
        CView* pick = map->FindToolbarControl(606);
        ASSERT_NE(pick, nullptr);
        EXPECT_EQ(pick->GetTitle(), "Pick");
        EXPECT_TRUE(Grab(map, "picker_program_map.png"));

        // Pick on every line.
        picker->SelectAllLines(true);
        pp::test::Click(pick);
        ASSERT_GT(picker->GetAnomalyList().entries(), 0u);
        for (long id : {602L + 107, 602L + 109}) {
            auto* w = dynamic_cast<xRLProfileWin*>(picker->FindWindow(id));
            ASSERT_NE(w, nullptr) << id;
            rlTitles.emplace_back(w->GetTitle().data());
            EXPECT_NE(w->GetUpperPlot(), nullptr);
            EXPECT_NE(w->FindToolbarControl(606), nullptr);   // "Auto"
        }
        EXPECT_TRUE(Grab(picker->FindWindow(602 + 109), "picker_program_rl_tzrz.png"));
        EXPECT_TRUE(Grab(map, "picker_program_map_picked.png"));

        // A picked anomaly's symbol: its description; a click in its profile:
        // the decays of its line.
        xAPAnomaly* a = picker->GetAnomalyList().At(0);
        xAnmSign* sign = nullptr;
        for (CView* v : map->GetMapGraph()->GetSubviews())
            if (PPCanCast<xAnmSign>(v) && static_cast<xAnmSign*>(v)->GetAnomaly() == a)
                sign = static_cast<xAnmSign*>(v);
        ASSERT_NE(sign, nullptr);
        pp::test::MouseDouble(sign, CPoint(4, 4));
        auto* view = dynamic_cast<xAnmDescView*>(a->GetWindow());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->GetPlot(), nullptr);
        EXPECT_TRUE(Grab(view, "picker_program_description.png"));
        view->DoCommand(kProfileClickCmd, view->GetPlot());
        for (CWindow* w : run.app()->GetTaskDocument()->GetWindows())
            if (auto* d = dynamic_cast<xDecayViewer*>(w)) {
                viewerTitle = d->GetTitle().data();
                EXPECT_TRUE(Grab(d, "picker_program_decays.png"));
                d->Close();
            }
        // Done: the picker's windows close, and it ends.
        for (CWindow* w : std::vector<CWindow*>(picker->GetWindows()))
            w->Close();
    };
    xvt::test::SetAdvancePerPass(10);
    new Later(run.app()->GetTaskDocument(), 50, [&] { act(); });
    run.app()->DoCommand(705, static_cast<CBoss*>(run.MainWindow()));
    pp::test::Pump();
    xvt::test::SetAdvancePerPass(0);

    EXPECT_TRUE(acted);
    EXPECT_EQ(run.app()->FindDocument(705), nullptr);
    EXPECT_THAT(rlTitles, testing::ElementsAre(testing::StartsWith("Line "), testing::StartsWith("Line ")));
    if (rlTitles.size() == 2) {
        EXPECT_THAT(rlTitles[0], testing::HasSubstr("(Component TzRx) [F="));
        EXPECT_THAT(rlTitles[1], testing::HasSubstr("(Component TzRz) [F="));
    }
    EXPECT_THAT(viewerTitle, testing::MatchesRegex("Line [0-9]+ <Anomaly [0-9]+>"));
    for (const auto& m : xvt::seam::Texts(xvt::Gravity::Error))
        ADD_FAILURE() << m;
    EXPECT_TRUE(fs::exists(dir.file("DEMO.ANM")));
}
