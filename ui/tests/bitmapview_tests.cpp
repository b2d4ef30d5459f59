/*
 * Tests the picture series and the arc-drawn logo trail on a live window, with small BMP files
 * written to a temporary startup folder. The fixture points the program at that folder; a test
 * then loads a series, sends timer ticks and reads back the current number and what was drawn. An
 * answer must be queued before the load that asks for it.
 */
#include "ui/xBitmapView.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_image.h"

#include "testsupport.h"

#include <algorithm>
#include <filesystem>

using pp::test::AppFixture;
using xvt::Gravity;
using xvt::test::DrawOp;

namespace {

struct BitmapViewTest : testing::Test {
    AppFixture fx;
    kst::test::TempDir startup;
    // Read before the constructor body replaces the folder, so that the destructor can put the old
    // one back.
    std::string oldStartup = xvt::fsys::StartupDir();
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 420, 320), "pictures");

    BitmapViewTest() { xvt::fsys::SetStartupDir(startup.path().string()); }
    ~BitmapViewTest() override {
        // The window closes and its pending events run while the application and the folder still
        // exist; those members go only after this body.
        win->Close();
        pp::test::Pump();
        xvt::fsys::SetStartupDir(oldStartup);
    }
    void Picture(const std::string& name, COLOR c) {
        XVT_IMAGE img = xvt_image_create(XVT_IMAGE_RGB, 4, 3, 0);
        xvt_image_fill_rect(img, c, nullptr);
        ASSERT_TRUE(xvt_image_write_bmp(img, startup.file(name).c_str()));
        xvt_image_destroy(img);
    }
    // The pictures drawn on the view's window by one tick of its timer.
    static std::size_t ImagesOnTick(xBitmapView* v) {
        pp::test::DrawRecord rec(v);
        v->DoTimer(v->GetTimer());
        return rec.OfKind(DrawOp::Image).size();
    }
};

bool TimerRuns(long id) {
    auto timers = xvt::test::Timers();
    return std::any_of(timers.begin(), timers.end(), [id](const auto& t) { return t.id == id; });
}

} // namespace

TEST_F(BitmapViewTest, SeriesOutsideZeroToNineLoadsNothing) {
    auto* v = new xBitmapView(win, CRect(10, 10, 110, 60));
    // In turn the last number is above 9, the series runs backwards and the first number is
    // negative; no timer starts and no missing file is reported.
    v->LoadSeries("logo", 0, 10);
    v->LoadSeries("logo", 3, 2);
    v->LoadSeries("logo", -1, 2);
    EXPECT_EQ(v->GetTimer(), 0);
    EXPECT_EQ(v->GetLast(), -1);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
}

TEST_F(BitmapViewTest, AMissingPictureIsAskedAboutAndSkipped) {
    Picture("logo0.BMP", COLOR_RED);
    Picture("LOGO1.bmp", COLOR_GREEN);   // names are found whatever their case
    Picture("logo3.BMP", COLOR_BLUE);
    auto* v = new xBitmapView(win, CRect(10, 10, 110, 60));
    xvt::seam::QueueAnswer(0);   // "Don't care"
    v->LoadSeries("logo", 0, 3);
    EXPECT_EQ(xvt::seam::Texts(Gravity::Ask),
              std::vector<std::string>{"Cannot read file logo2.BMP from startup directory"});
    ASSERT_NE(v->GetTimer(), 0);
    EXPECT_EQ(win->GetSelectedView(), v);
    EXPECT_NE(v->GetImage(3), nullptr);
    EXPECT_EQ(v->GetImage(2), nullptr);

    // Ticks step 1, 2 (nothing drawn), 3, then back to 0.
    std::vector<std::size_t> drawn;
    std::vector<int> shown;
    // The first tick already moves on to 1. Number 2 has no picture but keeps its turn, which
    // gives the 0 among the drawn counts.
    for (int i = 0; i < 4; ++i) {
        drawn.push_back(ImagesOnTick(v));
        shown.push_back(v->GetCurrent());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(drawn, (std::vector<std::size_t>{1, 0, 1, 1}));

    // The timer itself steps the series too.
    pp::test::Advance(50);
    EXPECT_EQ(v->GetCurrent(), 1);

    auto* cancelled = new xBitmapView(win, CRect(120, 10, 220, 60));
    xvt::seam::QueueAnswer(1);   // "Cancel": 3 is not read
    cancelled->LoadSeries("logo", 0, 3);
    EXPECT_NE(cancelled->GetImage(1), nullptr);
    EXPECT_EQ(cancelled->GetImage(3), nullptr);
}

TEST_F(BitmapViewTest, PicturesAppearOnlyOnTicksOfAVisibleView) {
    Picture("one5.BMP", COLOR_RED);
    auto* v = new xBitmapView(win, CRect(10, 10, 110, 60));
    v->LoadSeries("one", 5, 5);
    EXPECT_EQ(ImagesOnTick(v), 1u);   // first = last: the same picture on every tick
    EXPECT_EQ(ImagesOnTick(v), 1u);
    EXPECT_EQ(v->GetCurrent(), 5);

    pp::test::DrawRecord rec(v);
    EXPECT_TRUE(rec.Redraw().empty());   // a repaint draws nothing

    v->Hide();
    // With first and last both 5 a step would not show; with a last of 6, the unchanged 5 proves
    // that the view stood still.
    v->SetLast(6);
    EXPECT_EQ(ImagesOnTick(v), 0u);
    EXPECT_EQ(v->GetCurrent(), 5);   // a hidden view does not step
    v->DoTimer(v->GetTimer() + 1000);   // not its timer
    EXPECT_EQ(v->GetCurrent(), 5);
}

TEST_F(BitmapViewTest, ADestroyedViewTakesItsTimerAndTheOthersStillTick) {
    Picture("a0.BMP", COLOR_RED);
    auto* gone = new xBitmapView(win, CRect(10, 10, 110, 60));
    auto* stays = new xBitmapView(win, CRect(120, 10, 220, 60));
    gone->LoadSeries("a", 0, 0);
    stays->StartTimer(100);
    stays->SetFirst(0);
    stays->SetLast(2);
    // Kept here because the view that knows the number is deleted before the check.
    const long goneTimer = gone->GetTimer();
    ASSERT_TRUE(TimerRuns(goneTimer));
    win->RemoveSubview(gone);
    delete gone;
    EXPECT_FALSE(TimerRuns(goneTimer));
    EXPECT_EQ(xBitmapView::Views(), std::vector<xBitmapView*>{stays});
    // The remaining view has loaded no pictures, yet it goes from 0 to 1: stepping needs only the
    // range and the timer.
    xBitmapView::BroadcastTimer(stays->GetTimer());
    EXPECT_EQ(stays->GetCurrent(), 1);
}

TEST_F(BitmapViewTest, LogoTrailWipesTheFrameOnScreenAndDrawsTheNext) {
    auto* logo = new xLogoView(win, CRect(10, 10, 210, 160));
    logo->SetFirst(1);
    logo->SetLast(10);
    logo->SetStartPoint(CPoint(180, 15));
    logo->SetMiddlePoint(CPoint(170, 130));
    logo->SetEndPoint(CPoint(50, 25));

    pp::test::DrawRecord rec(logo);
    logo->ShowImage(2);   // two arcs on each segment
    auto arcs = rec.OfKind(DrawOp::Arc);
    ASSERT_EQ(arcs.size(), 4u);
    for (const auto& a : arcs) {
        EXPECT_EQ(a.mode, M_XOR);
        EXPECT_EQ(a.pen.color, COLOR_RED);
    }
    // Frame 2 on the first segment: radius 2 about the start point moved by
    // ((dx - 2d)/d, (dy - 2d)/d) = (-28/9, 97/9), in window co-ordinates.
    const RCT& r = arcs[0].rect;
    // d is 9, last 10 less first 1. With dx = 170 - 180 = -10 and dy = 130 - 15 = 115 the shifts
    // are (-10 - 18)/9 and (115 - 18)/9; the leading 10 is the view's corner in the window.
    EXPECT_NEAR((r.left + r.right) / 2.0, 10 + 180 - 28.0 / 9, 1.0);
    EXPECT_NEAR((r.top + r.bottom) / 2.0, 10 + 15 + 97.0 / 9, 1.0);
    EXPECT_NEAR(r.right - r.left, 4, 1);

    rec.Clear();
    // In XOR mode a second drawing of frame 2 restores the pixels under it, hence 4 arcs to wipe
    // and 6 to draw.
    logo->ShowImage(3);   // frame 2 again (wiped), then frame 3 (three arcs each)
    EXPECT_EQ(rec.OfKind(DrawOp::Arc).size(), 4u + 6u);
    EXPECT_EQ(logo->GetShown(), 3);
}
