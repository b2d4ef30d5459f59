/*
 * Drives range markers, a tracking wire frame, a polygon and the sketch pad with simulated mouse
 * events, then checks where things end up and what they report. The marker tests share a port on
 * which a sample index is also a pixel, so positions can be read as either. Markers tell their
 * dependents about moves, and a recorder or a partner marker listens. The sketch tests share a pad
 * whose owner catches the pad's command and copies the region out while that command runs.
 */
#include "graphs/x2DGPort.h"
#include "graphs/xPolygon.h"
#include "graphs/xRangeMarker.h"
#include "graphs/xSketchPad.h"

#include "WindowTest.h"
#include "testsupport.h"

#include <cmath>
#include <memory>

namespace {

// The port is 400 wide, starts at the window's left edge and shows the range 0 to 400, so sample i
// lies at pixel i. The tests' plain numbers, such as 100 or 175, rest on this.
struct MarkerWindow : kst::test::WindowTest {
    x2DGPort* port = nullptr;
    FloatArray xs{0, 399};
    MarkerWindow() {
        port = new x2DGPort(win, CRect(0, 50, 400, 250), 0, 0);
        for (int i = 0; i < 400; ++i) xs[i] = static_cast<float>(i);
        port->SetXArray(&xs, FALSE);
        port->SetXRange(0, 400);
        port->SetAxisInfo(x2DAxisInfo{1000, 1400, "%g", "", FALSE});
    }
    // Drags the marker by dx with the mouse (window events).
    static void Drag(xRangeMarker* m, float dx) {
        // The press is at x = 0 of the marker, so dx is the distance it is asked to move.
        pp::test::MouseDown(m, CPoint(0, 1));
        pp::test::MouseMove(m, CPoint(dx, 1));
        pp::test::MouseUp(m, CPoint(dx, 1));
    }
};

struct Recorder : CNotifier {
    std::vector<std::pair<long, float>> events;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        // An event without a value is recorded as 0.
        events.emplace_back(event, v ? v->ToFloat() : 0.0f);
        return TRUE;
    }
};

TEST_F(MarkerWindow, StartPositionsAndLimits) {
    auto* left = new xRangeMarker(port, kLeftMarker);
    auto* right = new xRangeMarker(port, kRightMarker);
    // The markers start at a quarter and three quarters of the port's width.
    EXPECT_NEAR(left->GetPosition(), 100, 0.5);
    EXPECT_NEAR(right->GetPosition(), 300, 0.5);
    auto* lf = static_cast<xTrackWireFrame*>(left->GetWireFrame());
    auto* rf = static_cast<xTrackWireFrame*>(right->GetWireFrame());
    EXPECT_EQ(lf->GetLimitRect().left, 4);
    // The limits mirror each other: each marker stays 4 from its outer edge and 25 from the middle
    // at 200, which gives 4..175 and 225..396.
    EXPECT_EQ(lf->GetLimitRect().right, 175);
    EXPECT_EQ(rf->GetLimitRect().left, 225);
    EXPECT_EQ(rf->GetLimitRect().right, 396);
    EXPECT_TRUE(lf->IsHorizontalOnly());
}

TEST_F(MarkerWindow, DraggedToTheirLimitsAndNoFurther) {
    auto* left = new xRangeMarker(port, kLeftMarker);
    Recorder rec;
    left->AddDependent(&rec);
    // A drag past the limit is refused as a whole and not cut short: 100 - 300 would lie outside,
    // so the marker stays at 100 and does not stop at 4. The later drag by 500 from 40 ends the
    // same way.
    Drag(left, -300);   // beyond the left limit: stays
    EXPECT_NEAR(left->GetPosition(), 100, 0.5);
    Drag(left, -60);
    EXPECT_NEAR(left->GetPosition(), 40, 0.5);
    Drag(left, 500);
    EXPECT_NEAR(left->GetPosition(), 40, 0.5);
    Drag(left, 134);   // right edge at 175
    EXPECT_NEAR(left->GetPosition(), 174, 0.5);
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.back().first, kLeftMarkerEvent);
    EXPECT_NEAR(rec.events.back().second, 174, 1);
    // The recorder is a local and goes before the marker does, so it must be taken off the
    // marker's list first.
    left->RemoveDependent(&rec);
}

TEST_F(MarkerWindow, PartnersNarrowEachOthersLimits) {
    auto* left = new xRangeMarker(port, kLeftMarker);
    auto* right = new xRangeMarker(port, kRightMarker);
    CTdiConnection lr(left, right), rl(right, left);
    // A left marker ignores the left index, a right marker the right one.
    CTdiFloatValue idx(150);
    left->DoUpdateModel(0, kLeftMarkerEvent, &idx);
    EXPECT_EQ(static_cast<xTrackWireFrame*>(left->GetWireFrame())->GetLimitRect().right, 175);
    left->DoUpdateModel(0, kRightMarkerEvent, &idx);
    // The partner's index becomes a limit 50 pixels short of it, which keeps the two markers
    // apart: index 150 lets the left marker reach about 100 and holds the right one at about 200
    // or more. The limit is in window co-ordinates, hence the port's origin in the sum.
    EXPECT_FLOAT_EQ(static_cast<xTrackWireFrame*>(left->GetWireFrame())->GetLimitRect().right,
                    port->GetSamplePixel(150) + port->GetGlobalOrigin().x - 50);
    right->DoUpdateModel(0, kLeftMarkerEvent, &idx);
    EXPECT_FLOAT_EQ(static_cast<xTrackWireFrame*>(right->GetWireFrame())->GetLimitRect().left,
                    port->GetSamplePixel(150) + port->GetGlobalOrigin().x + 50);
}

TEST_F(MarkerWindow, RightMarkerReportsScrollsOnlyWhileShown) {
    auto* right = new xRangeMarker(port, kRightMarker);
    Recorder rec;
    right->AddDependent(&rec);
    port->ScrollViews(CPoint(-5, 0));
    ASSERT_FALSE(rec.events.empty());
    EXPECT_EQ(rec.events.back().first, kRightMarkerScrolledEvent);
    rec.events.clear();
    right->Hide();
    // The new origin differs from the last one, so the port does scroll; the silence is due to the
    // hidden marker.
    port->ScrollViews(CPoint(-9, 0));
    EXPECT_TRUE(rec.events.empty());
    right->RemoveDependent(&rec);
}

TEST_F(MarkerWindow, TrackWireFrameKeepsToItsAxis) {
    auto* line = new CLine(win, CPoint(100, 300), CPoint(100, 310));
    auto* wf = new xTrackWireFrame(line, FALSE);
    wf->IWireFrame(FALSE, TRUE, 16, 16);
    wf->SetHorizontalRange(0, 600);
    line->SetWireFrame(wf);
    line->SetDragging(TRUE);
    pp::test::MouseDown(line, CPoint(0, 5));
    pp::test::MouseMove(line, CPoint(30, 60));
    pp::test::MouseUp(line, CPoint(30, 60));
    // The mouse went 30 across and 55 down from the press, and only the 30 counts: 100 + 30 = 130.
    EXPECT_EQ(line->GetFrame().left, 130);
    EXPECT_EQ(line->GetFrame().top, 300);   // vertical moves are dropped
}

TEST_F(MarkerWindow, PolygonMakesItsWireFrameOnlyInAnEnclosure) {
    std::vector<CPoint> pts = {CPoint(10, 10), CPoint(50, 10), CPoint(30, 40)};
    xPolygon loose(nullptr, pts);
    loose.SetDragging(TRUE);
    EXPECT_EQ(loose.GetWireFrame(), nullptr);
    auto* p = new xPolygon(win, pts);
    // Setting the sizing flag to FALSE makes no wire frame; turning dragging on does.
    p->SetSizing(FALSE);
    EXPECT_EQ(p->GetWireFrame(), nullptr);
    p->SetDragging(TRUE);
    ASSERT_NE(dynamic_cast<xPolygonWF*>(p->GetWireFrame()), nullptr);
    pp::test::MouseDown(p, CPoint(20, 5));
    pp::test::MouseMove(p, CPoint(45, 25));
    pp::test::MouseUp(p, CPoint(45, 25));
    // The mouse moved by (25, 20), and the polygon's own points move with it: (10, 10) becomes
    // (35, 30).
    EXPECT_EQ(p->GetPoints()[0], CPoint(35, 30));
}

// --- the sketch pad -----------------------------------------------------------------------

struct SketchWindow : kst::test::WindowTest {
    xSketchPad* pad = nullptr;
    CRect region;
    bool called = false;
    // Encloses the pad and so receives its command. The region has to be read inside DoCommand,
    // because GetSketchedRegion ends the program at any other time; the copy in the fixture is
    // what the tests look at afterwards.
    struct Owner : CSubview {
        SketchWindow* t;
        Owner(CSubview* e, const CRect& f, SketchWindow* test) : CSubview(e, f), t(test) {}
        BOOLEAN DoCommand(long id, void* data) override {
            if (id == 655) {
                t->called = true;
                t->region = t->pad->GetSketchedRegion();
                return TRUE;
            }
            return CSubview::DoCommand(id, data);
        }
    };
    SketchWindow() {
        auto* owner = new Owner(win, CRect(0, 0, 600, 400), this);
        // The pad is 500 x 300. The points given to Sketch are in the pad's own co-ordinates, not
        // the owner's.
        pad = new xSketchPad(owner, CRect(50, 50, 550, 350));
        pad->SetCommand(655);
    }
    void Sketch(CPoint from, CPoint to, short button = 0, bool shift = false) {
        // Only the flag is reset. The region keeps the value of the last successful sketch, so a
        // test should check the flag before it trusts the region.
        called = false;
        pp::test::MouseDown(pad, from, button, shift);
        pp::test::MouseMove(pad, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        pp::test::MouseMove(pad, to);
        pp::test::MouseUp(pad, to, button, shift);
    }
};

TEST_F(SketchWindow, RectangleEitherWayGivesOneRegion) {
    Sketch(CPoint(100, 80), CPoint(200, 150));
    ASSERT_TRUE(called);
    CRect a = region;
    // The same corners in reverse order: the region must come out with left below right and top
    // below bottom, whichever way the mouse went.
    Sketch(CPoint(200, 150), CPoint(100, 80));
    ASSERT_TRUE(called);
    EXPECT_NEAR(region.left, a.left, 1);
    EXPECT_NEAR(region.right, a.right, 1);
    EXPECT_NEAR(region.top, a.top, 1);
    EXPECT_NEAR(region.Width(), 100, 2);
    EXPECT_NEAR(region.Height(), 70, 2);
}

TEST_F(SketchWindow, BandsSpanThePadLessForty) {
    pad->SetBandMode(kXBand);
    Sketch(CPoint(100, 80), CPoint(250, 90));
    ASSERT_TRUE(called);
    // In an X band the mouse sets only the width, 250 - 100 = 150. The height runs from 40 to 260
    // whatever the mouse's rows; a Y band does the same across the width, from 40 to 460.
    EXPECT_EQ(region.top, 40);
    EXPECT_EQ(region.bottom, 300 - 40);
    EXPECT_NEAR(region.Width(), 150, 2);
    pad->SetBandMode(kYBand);
    Sketch(CPoint(100, 80), CPoint(120, 200));
    ASSERT_TRUE(called);
    EXPECT_EQ(region.left, 40);
    EXPECT_EQ(region.right, 500 - 40);
}

// Sketching everywhere, the pad takes the mouse over its subviews too;
// otherwise the subview under the mouse gets it.
TEST_F(SketchWindow, SketchEverywhereTakesTheMouseOverSubviews) {
    // Counts the presses that reach it. It covers the point (60, 60) where both sketches start, so
    // each press goes either to the pad or to this view.
    struct Clicks : CView {
        using CView::CView;
        int downs = 0;
        void MouseDown(const CPoint&, short, BOOLEAN, BOOLEAN) override { ++downs; }
    };
    auto* under = new Clicks(pad, CRect(20, 20, 300, 200));
    Sketch(CPoint(60, 60), CPoint(150, 120));
    EXPECT_TRUE(called);
    EXPECT_EQ(under->downs, 0);
    pad->SetSketchEverywhere(0);
    Sketch(CPoint(60, 60), CPoint(150, 120));
    EXPECT_FALSE(called);
    EXPECT_EQ(under->downs, 1);
}

TEST_F(SketchWindow, RightButtonOrShiftDoNotSketch) {
    Sketch(CPoint(100, 80), CPoint(200, 150), 1);
    EXPECT_FALSE(called);
    Sketch(CPoint(100, 80), CPoint(200, 150), 0, true);
    EXPECT_FALSE(called);
}

// A mouse down makes the pad's units the global ones; the pad never takes
// another window's units for its own (they go with that window).
TEST_F(SketchWindow, AMouseDownMakesThePadsUnitsGlobal) {
    {
        CUnits elsewhere(2, 2);
        elsewhere.Apply();
        Sketch(CPoint(100, 80), CPoint(200, 150));
        EXPECT_TRUE(called);
        // Neither the pad nor its window has units of its own here, so the press replaces the
        // applied 2 x 2 units with none.
        EXPECT_EQ(pad->GetUnits(), nullptr);
        EXPECT_EQ(GetGlobalUnits(), nullptr);
        auto own = std::make_unique<CUnits>();
        // The window takes ownership on the next line; the plain pointer is kept only to compare
        // with.
        CUnits* u = own.get();
        win->AdoptUnits(std::move(own));
        Sketch(CPoint(100, 80), CPoint(200, 150));
        EXPECT_EQ(GetGlobalUnits(), u);
        EXPECT_NEAR(region.Width(), 100, 2);
        // The window lets go of its units, and the global pointer must not go on naming them; the
        // check after the block expects null.
        win->SetUnits(nullptr);
    }
    EXPECT_EQ(GetGlobalUnits(), nullptr);
}

TEST_F(SketchWindow, BandLabelInMetres) {
    pad->SetBandMode(kXBand);
    pad->SetXScale(-2.0f);
    // The sign of the scale is dropped when it is set.
    EXPECT_EQ(pad->GetXScale(), 2.0f);
    pp::test::MouseDown(pad, CPoint(100, 80));
    pp::test::MouseMove(pad, CPoint(400, 80));
    // The label belongs to the sketch in progress, so it is read before the button goes up. The
    // mouse has moved 300 pixels at 2 pixels to the metre, hence 150m.
    const auto& labels = pad->GetSketchFrame()->GetLabels();
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(std::string(labels[0].data()), "W:  150m");
    pp::test::MouseUp(pad, CPoint(400, 80));
}

TEST_F(SketchWindow, RegionOutsideTheCommandEndsTheProgram) {
    // Under the test seam a fatal error throws FatalExit instead of ending the process, so
    // reaching the line after the call is the failure.
    try {
        pad->GetSketchedRegion();
        ADD_FAILURE() << "expected a fatal exit";
    } catch (const xvt::seam::FatalExit& e) {
        // rfind with position 0 matches only at the start of the text, so the source line number
        // that follows the prefix may change freely.
        EXPECT_EQ(std::string(e.what()).rfind("XVT-Power++ Error: #1900, File:xsketchpad, Line:", 0), 0u);
    }
    // Outside a line sketch the line's points end it too.
    pad->SetSketchType(1);
    try {
        pad->GetStartPoint();
        ADD_FAILURE() << "expected a fatal exit";
    } catch (const xvt::seam::FatalExit& e) {
        EXPECT_EQ(std::string(e.what()).rfind("XVT-Power++ Error: #1901", 0), 0u);
    }
}

} // namespace
