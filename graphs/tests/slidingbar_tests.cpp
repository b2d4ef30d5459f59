// The sliding bar over a graph frame.
#include "graphs/xSlidingBar.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "ui/xTdiObjListValue.h"

#include "testsupport.h"

#include <cmath>
#include <string>
#include <vector>

using pp::test::AppFixture;

namespace {

// Records the bar's events as "event value".
struct Listener : CNotifier {
    std::vector<std::string> got;
    // Stores the event number, the value's type and its text, so a move to 100 reads "20208 float
    // 100". The type comes from a cast, because the text alone cannot tell an integer 3 from a
    // float 3.
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        const char* kind = dynamic_cast<CTdiIntegerValue*>(v) ? "int" : "float";
        got.push_back(std::to_string(event) + " " + kind + " " + std::string(v->ToString().data()));
        return TRUE;
    }
};

// The plot rectangle is 400 pixels wide for a world of 0 to 100, so one world unit is about four
// pixels across.
struct BarTest : testing::Test {
    AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 520, 320), "bar");
    xGraphFrame* graph = new xGraphFrame(win, CRect(0, 0, 500, 300));
    xSlidingBar* bar = nullptr;
    Listener listener;
    void SetUp() override {
        graph->SetPlotRect(CRect(50, 40, 450, 260));
        graph->SetXRange(0, 100);
        graph->SetYRange(0, 10);
        bar = new xSlidingBar(graph);
        bar->SetTitle("Low");
        // The binding has to outlast this local object, since the tests read events that arrive
        // after SetUp returns.
        CTdiConnection c(bar, &listener);
    }
    // This body runs before the members are destroyed, so the application and the listener still
    // exist while the window closes and its pending events are handled.
    ~BarTest() override {
        win->Close();
        pp::test::Pump();
    }
};

} // namespace

TEST_F(BarTest, MovesAreClippedToTheRangeAndTellTheBoundObjects) {
    EXPECT_EQ(bar->GetValue(), 0.0f);   // starts at the low end
    bar->SetReportLow(1);
    // The bar keeps the 150 it was given, while its marker and both reported events stop at 100,
    // the end of the x range.
    bar->MoveMarker(150);
    EXPECT_EQ(bar->GetValue(), 150.0f);
    EXPECT_EQ(bar->GetMarkerPoint().x, std::trunc(graph->WorldToViewX(100)));
    EXPECT_EQ(listener.got, (std::vector<std::string>{"20208 float 100", "20210 float 100"}));
    // Setting the high limit below the value brings the marker down to it.
    bar->SetHigh(50);
    EXPECT_EQ(bar->GetMarkerPoint().x, std::trunc(graph->WorldToViewX(50)));
    // Dragging beyond the high limit stops on its pixel.
    listener.got.clear();
    const float x = bar->GetMarkerPoint().x;
    pp::test::MouseDown(bar, CPoint(x, 100));
    EXPECT_TRUE(bar->IsDragging());
    EXPECT_EQ(bar->GetHitTolerance(), 30.0f);
    EXPECT_EQ(bar->GetLineWidth(), 2);
    // 120 pixels are about 30 world units, which would take the marker from 50 to about 80, well
    // past the limit.
    pp::test::MouseMove(bar, CPoint(x + 120, 100));
    EXPECT_EQ(bar->GetMarkerPoint().x, static_cast<float>(bar->GetHighPixel()));
    // After a drag the value is worked back from the marker's pixel, so it may differ slightly
    // from the limit of 50.
    EXPECT_FLOAT_EQ(bar->GetValue(), graph->ViewToWorldX(static_cast<float>(bar->GetHighPixel())));
    pp::test::MouseUp(bar, CPoint(x + 120, 100));
    EXPECT_FALSE(bar->IsDragging());
    EXPECT_EQ(bar->GetHitTolerance(), 2.0f);
    ASSERT_FALSE(listener.got.empty());
    EXPECT_EQ(listener.got.back().substr(0, 7), "1100013");
}

TEST_F(BarTest, ReleaseSendsAWholeValueAsAnInteger) {
    for (float v : {3.0f, 3.5f}) {
        bar->MoveMarker(v);
        // Drops the events of the move, so that the last entry can only come from the release.
        listener.got.clear();
        bar->MouseUp(CPoint(0, 0), 0, FALSE, FALSE);
        EXPECT_EQ(listener.got.back(), v == 3.0f ? "1100013 int 3" : "1100013 float 3.5");
    }
}

TEST_F(BarTest, HitsNearTheLineAndPlacesItsValueInsideTheFrame) {
    bar->MoveMarker(50);
    const float x = bar->GetMarkerPoint().x;
    EXPECT_TRUE(bar->HitTest(CPoint(x + 1, 100)));
    // The tolerance of 2 is exclusive: one pixel away hits, two pixels away misses.
    EXPECT_FALSE(bar->HitTest(CPoint(x + 2, 100)));
    // A value text wider than the room right of a placement-2 bar starts
    // so that it ends inside the frame.
    bar->SetValuePlacement(2);
    bar->MoveMarker(100);
    const float right = bar->GetLocalFrame().right - bar->GetMarkerPoint().x;
    const float w = right + 30;
    // The text is 30 wider than the room, so the offset is -32: the 30 of overflow and two more
    // units.
    EXPECT_EQ(bar->PlacementOffset(w), right - (w + 1 + 1));
    EXPECT_EQ(bar->PlacementOffset(1), 0.0f);
}

TEST_F(BarTest, DrawingTwiceLeavesThePixelsAsTheyWere) {
    bar->MoveMarker(40);
    // Pending painting must finish before pixels are read back.
    pp::test::Pump();
    const int x = static_cast<int>(bar->GetGlobalFrame().left + bar->GetMarkerPoint().x);
    const COLOR with = xvt::test::PixelAt(win->GetOwnXVTWindow(), x, 150);
    bar->MoveMarker(70);   // erased at 40, drawn at 70
    const COLOR without = xvt::test::PixelAt(win->GetOwnXVTWindow(), x, 150);
    EXPECT_NE(with, without);
    bar->MoveMarker(40);
    EXPECT_EQ(xvt::test::PixelAt(win->GetOwnXVTWindow(), x, 150), with);
}

TEST_F(BarTest, AClearRequestHidesTheBarIntoTheList) {
    CNotifier sender;
    CTdiConnection c(&sender, bar);
    xTdiObjListValue list(TRUE, &sender, kBarClearEvent);
    sender.TdiNotify(kBarClearEvent, &list);
    EXPECT_TRUE(bar->IsVisible());   // without the hide flag nothing happens
    bar->SetDetachFlags(1, 1);
    sender.TdiNotify(kBarClearEvent, &list);
    EXPECT_FALSE(bar->IsVisible());
    // 20209 from a bound value moves the marker.
    CTdiFloatValue to(25.0, &sender, NULLcmd);
    // The bar is still hidden from the clear request, yet its value follows.
    sender.TdiNotify(kBarMoveToEvent, &to);
    EXPECT_EQ(bar->GetValue(), 25.0f);
}
