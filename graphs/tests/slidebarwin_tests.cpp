// The slide-bar graph window: a plot of a parameter array with "Low" and
// "High" bars bound to two float notifiers and to each other.
#include "graphs/xSlideBarWin.h"

#include "core/xException.h"
#include "graphs/xPlot.h"
#include "graphs/xSketchPad.h"
#include "graphs/xSlidingBar.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xFloatNotifier.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

using pp::test::AppFixture;

namespace {

// A window plotting weights against the parameter array 1 .. 10 (or the
// other way round when reversed).
class RangeWin : public xSlideBarWin {
public:
    RangeWin(CDocument* doc, bool reversed) : xSlideBarWin(doc, CRect(10, 10, 710, 510), "range"), reversed_(reversed) {}
    xPlot* CreatePlotWith(const CEnvironment& env) override {
        CRect r = GetSketchPad()->GetLocalFrame();
        r.Inflate(-80);
        auto* plot = new xPlot(GetSketchPad(), r);
        plot->SetXArray(const_cast<FloatArray*>(GetValues()));
        if (reversed_) plot->SetXRange(10, 1);
        plot->SetDataSet(&weights_, xGraph::Undefined, xGraph::Undefined, xGraph::Undefined, xGraph::Undefined, 1);
        plot->SetYRange(1, 0);
        plot->SetXScaleType(IsHorizontalLog() ? kLogScale : kLinearScale);
        plot->AddXAxis(plot->GetYLow());
        plot->AddYAxis(plot->GetXLow());
        plot->SetEnvironment(env, FALSE);
        plot->ArrangeAll(3);
        ++built;
        return plot;
    }
    int built = 0;

private:
    bool reversed_;
    FloatMatrix weights_{1, 10};
};

struct SlideBars : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    xFloatNotifier low{3.0f};
    xFloatNotifier high{7.0f};
    FloatArray values{1, 10};
    RangeWin* win = nullptr;

    void Open(bool reversed = false) {
        for (int i = 1; i <= 10; ++i) values[i] = static_cast<float>(i);
        win = new RangeWin(doc, reversed);
        win->SetHorLogScale(0, 0);
        win->SetParamArray(&values);
        win->SetLowLimit(&low);
        win->SetHighLimit(&high);
    }
    ~SlideBars() override {
        if (win) win->Close();
        pp::test::Pump();
    }
    // Drags the bar from its marker to the pixel of world x.
    static void Drag(xSlidingBar* bar, float x) {
        auto* plot = static_cast<xGraphFrame*>(bar->GetEnclosure());
        const float y = bar->GetMarkerPoint().y + 20;
        pp::test::MouseDown(bar, CPoint(bar->GetMarkerPoint().x, y));
        pp::test::MouseMove(bar, CPoint(std::trunc(plot->WorldToViewX(x)), y));
        pp::test::MouseUp(bar, CPoint(std::trunc(plot->WorldToViewX(x)), y));
    }
    // The world width of one pixel of the plot.
    float Pixel() const {
        auto* plot = static_cast<xGraphFrame*>(win->GetPlots().front());
        return std::fabs(plot->ViewToWorldX(101) - plot->ViewToWorldX(100));
    }
};

} // namespace

TEST_F(SlideBars, TheBarsSetTheirNotifiersAndStopAtEachOther) {
    Open();
    win->BuildSlideBars();
    xSlidingBar* lo = win->GetLowBar();
    xSlidingBar* hi = win->GetHighBar();
    ASSERT_TRUE(lo && hi);
    EXPECT_EQ(lo->GetTitle(), "Low");
    EXPECT_EQ(hi->GetTitle(), "High");
    EXPECT_EQ(lo->GetValue(), 3.0f);
    EXPECT_EQ(hi->GetValue(), 7.0f);
    EXPECT_EQ(low.GetValue(), 3.0f);
    EXPECT_EQ(high.GetValue(), 7.0f);

    // Dragging a bar moves its own limit only.
    Drag(lo, 5);
    EXPECT_NEAR(low.GetValue(), 5.0f, Pixel());
    EXPECT_EQ(lo->GetValue(), low.GetValue());
    EXPECT_EQ(high.GetValue(), 7.0f);
    // Past the other bar it stops where that one stands.
    Drag(lo, 9);
    EXPECT_NEAR(low.GetValue(), 7.0f, Pixel());
    EXPECT_NEAR(lo->GetMarkerPoint().x, hi->GetMarkerPoint().x, 1.0f);
    Drag(hi, 9.5f);
    EXPECT_NEAR(high.GetValue(), 9.5f, Pixel());
    Drag(hi, 2);
    EXPECT_NEAR(high.GetValue(), low.GetValue(), Pixel());
    // Beyond the plot the limit clamps at its end. (Where the bars stand on
    // one pixel the press takes the high bar, the one on top.)
    Drag(hi, 9);
    Drag(lo, -50);
    EXPECT_NEAR(low.GetValue(), 1.0f, Pixel());
    win->Invalidate();
    pp::test::Pump();
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "graphs_slide_bar_window.png").string()));
}

TEST_F(SlideBars, NotifierValuesOutsideThePlotClampAndAReversedPlotKeepsLowBelow) {
    low.SetValue(0.0f);
    high.SetValue(50.0f);
    Open(true);
    win->BuildSlideBars();
    EXPECT_EQ(low.GetValue(), 1.0f);
    EXPECT_EQ(high.GetValue(), 10.0f);
    // The plot runs from 10 down to 1: the bars' range still runs 1 .. 10.
    xSlidingBar* lo = win->GetLowBar();
    Drag(lo, 4);
    EXPECT_NEAR(low.GetValue(), 4.0f, Pixel());
    EXPECT_EQ(high.GetValue(), 10.0f);
}

TEST_F(SlideBars, DisabledBarsAreShownAndStayPut) {
    Open();
    win->SetBarsEnabled(0);
    win->BuildSlideBars();
    xSlidingBar* lo = win->GetLowBar();
    EXPECT_TRUE(lo->IsShown());
    EXPECT_TRUE(win->GetHighBar()->IsShown());
    Drag(lo, 5);
    EXPECT_EQ(low.GetValue(), 3.0f);
    EXPECT_EQ(lo->GetValue(), 3.0f);
}

TEST_F(SlideBars, BuildingNeedsTheArrayAndBothNotifiers) {
    Open();
    win->SetLowLimit(nullptr);
    try {
        win->BuildSlideBars();
        FAIL() << "built without a low notifier";
    } catch (const xException& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot build Slide Bars.");
    }
    // The plot was made all the same.
    EXPECT_EQ(win->built, 1);
    win->SetParamArray(nullptr);
    ASSERT_TRUE(win->HasParamArray());
    EXPECT_EQ((*win->GetValues())[10], 10.0f);

    auto* bare = new RangeWin(doc, false);
    bare->SetLowLimit(&low);
    bare->SetHighLimit(&high);
    EXPECT_THROW(bare->BuildSlideBars(), xException);
    EXPECT_EQ(bare->built, 0);
    bare->Close();
}

TEST_F(SlideBars, AScaleChangeBuildsThePlotAndBarsAgainAndZoomingIsRefused) {
    Open();
    EXPECT_EQ(win->GetId(), xSlideBarWin::kWindowId);
    EXPECT_EQ(win->GetUnits(), "Units");
    win->BuildSlideBars();
    Drag(win->GetLowBar(), 5);
    const float chosen = low.GetValue();
    win->DoCommand(kHorLogCmd);
    EXPECT_EQ(win->built, 2);
    ASSERT_EQ(win->GetPlots().size(), 1u);
    EXPECT_EQ(win->GetPlots().front()->GetXScaleType(), kLogScale);
    ASSERT_NE(win->GetLowBar(), nullptr);
    EXPECT_EQ(win->GetLowBar()->GetValue(), chosen);

    xvt::seam::ClearPosted();
    win->Zoom(CRect(100, 100, 200, 200));
    EXPECT_TRUE(xvt::seam::WasPosted(xvt::Gravity::Error, "Finished"));
    EXPECT_EQ(win->GetZoomRecordCount(), 0);
}
