#include "graphs/x2DGPort.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"

#include "WindowTest.h"
#include "testsupport.h"

#include <cmath>

using pp::test::AppFixture;
using xvt::test::DrawOp;

namespace {

struct PortWindow : kst::test::WindowTest {};

// Records the notifications a view sends.
struct Listener : CNotifier {
    std::vector<std::pair<long, float>> events;
    BOOLEAN DoUpdateModel(long, long event, CTdiValue* v) override {
        float value = 0;
        if (auto* list = dynamic_cast<CTdiListValue*>(v)) {
            list->Reset();
            if (CTdiValue* a = list->Next()) value = a->ToFloat();
        } else if (v) {
            value = v->ToFloat();
        }
        events.emplace_back(event, value);
        return TRUE;
    }
};

// --- the drag view --------------------------------------------------------------------

TEST_F(PortWindow, HScrollStepsAndLimits) {
    xDragScroller v(win, CRect(0, 0, 100, 50), 400, 50);
    struct Case {
        float from;
        int event;
        int position;
        float want;
    };
    // Without a scroll bar a line is 3 and a page 30; line up truncates
    // toward zero and stops at 0; line down stops at inner − virtual width.
    for (Case c : {Case{-2, SC_LINE_UP, 0, 0}, Case{-10.5f, SC_LINE_UP, 0, -7}, Case{-299, SC_LINE_DOWN, 0, -300},
                   Case{-100, SC_PAGE_DOWN, 0, -130}, Case{-20, SC_PAGE_UP, 0, 0}, Case{0, SC_THUMB, 40, -39},
                   Case{0, SC_THUMB, 1, 0}, Case{0, SC_THUMB, 1000, -300}}) {
        v.ScrollViews(CPoint(c.from, 0));
        v.HScroll(c.event, c.position);
        EXPECT_FLOAT_EQ(v.GetScrollingOrigin().x, c.want) << c.from << " event " << c.event;
    }
    // Thumb tracking on a view that does not track changes nothing.
    Listener l;
    v.ScrollViews(CPoint(-50, 0));
    v.AddDependent(&l);
    v.HScroll(SC_THUMBTRACK, 200);
    EXPECT_FLOAT_EQ(v.GetScrollingOrigin().x, -50);
    EXPECT_TRUE(l.events.empty());
    v.RemoveDependent(&l);
}

TEST_F(PortWindow, ShiftDragScrollsByLinesAndNotifies) {
    auto* v = new xDragScroller(win, CRect(10, 10, 110, 60), 400, 50);
    Listener l;
    v->AddDependent(&l);
    v->ScrollViews(CPoint(-60, 0));
    l.events.clear();
    // A view that shows its whole virtual frame does not start a drag.
    auto* whole = new xDragScroller(win, CRect(200, 10, 300, 60), 100, 50);
    pp::test::MouseDown(whole, CPoint(50, 20), 0, true);
    EXPECT_FALSE(whole->IsDragging());

    pp::test::MouseDown(v, CPoint(50, 20), 0, true);
    ASSERT_TRUE(v->IsDragging());
    pp::test::MouseMove(v, CPoint(52, 20), true);   // exactly 2: nothing
    EXPECT_FLOAT_EQ(v->GetScrollingOrigin().x, -60);
    v->MouseMove(CPoint(52.5f, 20), 0, TRUE, FALSE);   // 2.5: one line toward the start
    EXPECT_FLOAT_EQ(v->GetScrollingOrigin().x, -57);
    pp::test::MouseMove(v, CPoint(40, 20), true);   // left: one line toward the end
    EXPECT_FLOAT_EQ(v->GetScrollingOrigin().x, -60);
    pp::test::MouseUp(v, CPoint(40, 20), 0, true);
    EXPECT_FALSE(v->IsDragging());
    ASSERT_EQ(l.events.size(), 4u);
    EXPECT_EQ(l.events[0], std::make_pair(kScrolledEvent, -57.0f));
    EXPECT_EQ(l.events[1], std::make_pair(kDragRightEvent, 2.5f));
    EXPECT_EQ(l.events[3].first, kDragLeftEvent);
    v->RemoveDependent(&l);
}

// Two views bound both ways scroll together; the echo of a scroll does not
// come back (the stack would overflow if it did).
TEST_F(PortWindow, MirroredViewsScrollWithoutEcho) {
    auto* a = new xDragScroller(win, CRect(0, 0, 100, 50), 400, 50);
    auto* b = new xDragScroller(win, CRect(0, 100, 100, 150), 400, 50);
    CTdiConnection ab(a, b), ba(b, a);
    Listener l;
    a->AddDependent(&l);
    pp::test::MouseDown(a, CPoint(50, 20), 0, true);
    pp::test::MouseMove(a, CPoint(30, 20), true);
    pp::test::MouseUp(a, CPoint(30, 20), 0, true);
    // b follows both the origin (30002) and the drag step (30001); a
    // follows b's new origin back, once, and the exchange ends there.
    EXPECT_FLOAT_EQ(a->GetScrollingOrigin().x, b->GetScrollingOrigin().x);
    EXPECT_LT(a->GetScrollingOrigin().x, 0);
    int scrolled = 0;
    for (auto& e : l.events) scrolled += e.first == kScrolledEvent;
    EXPECT_LE(scrolled, 2);
    // DoUpdateModel of an origin scrolls there and tells the others.
    CTdiListValue list(nullptr, kScrolledEvent);
    list.Append(new CTdiFloatValue(12.0));
    list.Append(new CTdiFloatValue(0.0));
    b->DoUpdateModel(0, kScrolledEvent, &list);
    EXPECT_FLOAT_EQ(b->GetScrollingOrigin().x, 12);
    EXPECT_FLOAT_EQ(a->GetScrollingOrigin().x, 12);
    a->RemoveDependent(&l);
}

// --- the port and its curves ---------------------------------------------------------------

FloatArray Array(std::initializer_list<float> v, int first = 0) {
    FloatArray a(first, first + static_cast<int>(v.size()) - 1);
    int i = first;
    for (float x : v) a[i++] = x;
    return a;
}

TEST_F(PortWindow, RangesComeFromTheFirstCurveOnce) {
    auto* port = new x2DGPort(win, CRect(50, 50, 450, 250), 0, 0);
    auto* c1 = new x2DCurve(port);
    FloatArray x = Array({0, 50, 100}), y = Array({0, 5, 10});
    c1->SetXArray(&x, TRUE);
    c1->SetYArray(&y, TRUE);
    auto* c2 = new x2DCurve(port);
    FloatArray x2 = Array({-500, 500}), y2 = Array({-1, 99});
    c2->SetXArray(&x2, FALSE);
    c2->SetYArray(&y2, FALSE);
    float lo, hi;
    ASSERT_TRUE(port->GetXRange(lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(port->GetCurrentCurve(), c1);
    port->SetXRange(5, 5);   // ignored
    port->GetXRange(lo, hi);
    EXPECT_EQ(hi, 100);
    port->SetYRange(0, 10);
    EXPECT_FLOAT_EQ(port->GetYMinValue(), -2);
    EXPECT_FLOAT_EQ(port->GetYMaxValue(), 12);
    // Points: X from the port's left edge, Y up from its bottom.
    port->Refresh(FALSE);
    const auto& pts = c1->GetPoints();
    ASSERT_EQ(pts.size(), 3u);
    CRect g = port->GetGlobalFrame();
    EXPECT_EQ(pts[0].h, static_cast<short>(g.left));
    EXPECT_EQ(pts[2].h, static_cast<short>(g.left + 400));
    EXPECT_EQ(pts[1].v, static_cast<short>(g.bottom - 7.0f / (14.0f / 200)));
    // A curve whose range is flat keeps its points (no division by zero).
    auto* empty = new x2DGPort(win, CRect(50, 300, 450, 400), 0, 0);
    auto* flat = new x2DCurve(empty);
    FloatArray fx = Array({3, 3}), fy = Array({1, 1});
    flat->SetXArray(&fx, TRUE);
    flat->SetYArray(&fy, TRUE);
    flat->BuildPoints();
    ASSERT_EQ(flat->GetPoints().size(), 2u);
    EXPECT_EQ(flat->GetPoints()[0].h, 0);
    EXPECT_EQ(empty->GetXUnitsPerPixel(), 0);
}

TEST_F(PortWindow, ArraySlotsOwnOnlyTheirCopies) {
    auto* port = new x2DGPort(win, CRect(50, 50, 450, 250), 0, 0);
    auto* c = new x2DCurve(port);
    FloatArray mine = Array({1, 2, 3});
    c->SetXArray(&mine, TRUE);
    EXPECT_NE(c->GetXArray(), &mine);
    c->SetXArray(&mine, FALSE);   // the copy goes, the caller's array stays
    EXPECT_EQ(c->GetXArray(), &mine);
    c->Clear();
    EXPECT_EQ(mine[2], 3);
    float buffer[3] = {4, 5, 6};
    c->SetYValues(buffer, 3);
    EXPECT_EQ(c->GetYArray()->GetFirst(), 1);
    EXPECT_EQ(c->GetYArray()->GetLast(), 3);
    EXPECT_EQ((*c->GetYArray())[3], 6);
}

TEST_F(PortWindow, ZoomScrollAndVisibility) {
    auto* port = new x2DGPort(win, CRect(0, 0, 400, 100), 0, 0);
    port->SetXRange(0, 10);
    port->SetAxisInfo(x2DAxisInfo{1000, 2000, "%g", "FID = ", FALSE});
    port->ZoomX(0.5f);   // as 1: 10 · 2832.65 pixels
    EXPECT_NEAR(port->GetVirtualFrame().Width(), 28326.5f, 0.5f);
    EXPECT_NEAR(port->LabelAtPixel(200), 1500, 1);   // the centre stays
    port->ZoomX(1e6f);   // narrower than the view: the view's width
    EXPECT_FLOAT_EQ(port->GetVirtualFrame().Width(), 400);

    port->ZoomX(10);
    port->ScrollToPosition(1001);
    EXPECT_FLOAT_EQ(port->GetScrollingOrigin().x, 0);
    port->ScrollToPosition(1999);
    EXPECT_FLOAT_EQ(port->GetScrollingOrigin().x, 400 - port->GetVirtualFrame().Width());
    const float left = port->LabelAtPixel(0);
    EXPECT_TRUE(port->IsPositionHidden(left));
    EXPECT_FALSE(port->IsPositionHidden(left + 1));
    ASSERT_NE(port->GetStartLabel(), nullptr);
    EXPECT_EQ(std::string(port->GetStartLabel()->GetText().data()).rfind("FID = ", 0), 0u);
}

TEST_F(PortWindow, MarkersDrawOnlyInsideTheRegion) {
    auto* port = new x2DGPort(win, CRect(50, 50, 450, 250), 0, 0);
    auto* c = new x2DCurve(port);
    FloatArray x = Array({0, 10, 20, 30}), y = Array({1, 2, 3, 4});
    c->SetXArray(&x, TRUE);
    c->SetYArray(&y, TRUE);
    c->SetMarkers(1);
    port->Refresh(FALSE);
    pp::test::DrawRecord rec(c);
    c->Draw(CRect(0, 0, 40, 600));   // every point lies right of this region
    EXPECT_TRUE(rec.OfKind(DrawOp::Oval).empty());
    rec.Clear();
    c->Draw(CRect(0, 0, 700, 600));
    EXPECT_EQ(rec.OfKind(DrawOp::Oval).size(), 4u);
    c->SetMarkers(0);
    rec.Clear();
    c->Draw(CRect(0, 0, 700, 600));
    EXPECT_EQ(rec.OfKind(DrawOp::Polyline).size(), 1u);
}

TEST_F(PortWindow, ReadOutOnlyWithTheCrossCursor) {
    auto* port = new x2DGPort(win, CRect(50, 50, 450, 250), 0, 0);
    auto* c = new x2DCurve(port);
    FloatArray x = Array({0, 100}), y = Array({0, 10});
    c->SetXArray(&x, TRUE);
    c->SetYArray(&y, TRUE);
    port->SetAxisInfo(x2DAxisInfo{0, 100, "%g", "", FALSE});
    pp::test::DrawRecord rec(c);
    pp::test::MouseDown(c, CPoint(100, 100));
    EXPECT_EQ(c->GetReadOutRect(), nullptr);
    pp::test::MouseUp(c, CPoint(100, 100));
    port->EnableCrossCursor();
    rec.Clear();
    pp::test::MouseDown(c, CPoint(100, 100));
    ASSERT_NE(c->GetReadOutRect(), nullptr);
    auto texts = rec.Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind(" FID : ", 0), 0u);
    EXPECT_EQ(texts[1].rfind(" AMP : ", 0), 0u);
    pp::test::MouseUp(c, CPoint(100, 100));
    EXPECT_EQ(c->GetReadOutRect(), nullptr);
}

TEST_F(PortWindow, SketchedPointsNeedAPad) {
    auto* port = new x2DGPort(win, CRect(50, 50, 450, 250), 0, 0);
    EXPECT_FATAL(port->GetWStartPoint(), "x2DGPort::GetWStartPoint()  - itsSketchPad undefined.");
    EXPECT_FATAL(port->GetWEndPoint(), "x2DGPort::GetWEndPoint()  - itsSketchPad undefined.");
}

} // namespace
