// The indicator and drag views, and the cross-section the window draws its
// bodies in: where pictures lie, their colours by free flags, and what a
// press and a drag tell the section's listener.
#include "inversion/xDragView.h"
#include "inversion/xInvSection.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xRLoopPlate.h"
#include "inversion/engine/tests/InvFixture.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

using kst::inv_test::TestProfile;

// Checks the views and the cross-section against a live window: where they lie, how they are
// coloured and what mouse actions report. The fixture gives each test its own document, window and
// plot port, with axes of 0 to 400 and 0 to 200, and closes the window at the end, pumping events
// so that the closing is processed before the next test. The tests send notifier events, commands
// or mouse calls straight to a view and then read its state. The last one runs the full path from
// a model's bodies through their pictures to a listener.
struct Views : testing::Test {
    pp::test::AppFixture fx;
    CDocument* doc = new CDocument(fx.app());
    CWindow* win = new CWindow(doc, CRect(20, 20, 620, 420), "views");
    x2DGPort* port = new x2DGPort(win, CRect(20, 20, 420, 220), 0, 0);
    Views() {
        port->SetXRange(0, 400);
        port->SetYRange(0, 200);
    }
    ~Views() override {
        win->Close();
        pp::test::Pump();
    }
};

TEST_F(Views, IndicatorSitsAtItsPointFollowsLinkedValuesAndHides) {
    auto* ind = new xIndicatorView(port, xWorldPoint(100, 150, 0));
    const CRect f = ind->GetFrame();
    EXPECT_FLOAT_EQ(f.Width(), 8);
    EXPECT_FLOAT_EQ(f.Height(), 8);
    const float lo = port->GetYMinValue(), hi = port->GetYMaxValue();
    // Pixels count downwards while the axis counts upwards, hence hi - 150. On an axis of 0 to 200
    // the point lies a quarter of the height from the top. The limits are read back from the port
    // in case it adjusts the range it was given.
    const float h = port->PixelOfX(100), v = port->GetVirtualFrame().Height() * (hi - 150) / (hi - lo);
    // The 8 by 8 frame is centred on the point, so its corner lies 4 pixels left of and above it.
    EXPECT_FLOAT_EQ(f.left, h - 4);
    EXPECT_FLOAT_EQ(f.top, v - 4);
    EXPECT_EQ(ind->GetColor(), 0x01FF0000u);

    CTdiListValue list(nullptr, kst::inv::kLinkedValueEvent);
    // The position in the list gives the meaning: the first value becomes the new X.
    list.Append(new CTdiFloatValue(200, nullptr, kst::inv::kLinkedValueEvent));
    list.Append(new CTdiFloatValue(50, nullptr, kst::inv::kLinkedValueEvent));
    EXPECT_TRUE(ind->DoUpdateModel(0, kst::inv::kLinkedValueEvent, &list));
    EXPECT_FLOAT_EQ(ind->GetPoint().GetX(), 200);
    EXPECT_FLOAT_EQ(ind->GetFrame().left, port->PixelOfX(200) - 4);

    const std::int16_t style = 3;
    ind->DoCommand(kst::inv::kStyleCmd, const_cast<std::int16_t*>(&style));
    EXPECT_EQ(ind->GetStyle(), 3);

    pp::test::DrawRecord drawn(ind);
    // Shows that the recorder does see a visible indicator, which gives the empty recording in the
    // next test its meaning.
    EXPECT_FALSE(drawn.Redraw().empty());
    ind->DoUpdateModel(0, kst::inv::kRemovedEvent, nullptr);
    EXPECT_FALSE(ind->IsVisible());
}

TEST_F(Views, IndicatorOutsideThePlotDrawsNothing) {
    // 5000 lies far beyond the X axis, which ends at 400, while 100 is within the Y axis, so X
    // alone puts the point outside.
    auto* ind = new xIndicatorView(port, xWorldPoint(5000, 100, 0));
    pp::test::DrawRecord drawn(ind);
    EXPECT_TRUE(drawn.Redraw().empty());
}

TEST_F(Views, DragViewMakesItsFrameOnlyWhenTurnedOnInAnEnclosure) {
    auto* v = new xDragView(port, CPoint(10, 10), CPoint(60, 40));
    // Switching a feature off must not create a frame; the first switch to TRUE does. Sizing later
    // reuses the same frame, and switching dragging off keeps it.
    v->SetSizing(FALSE);
    EXPECT_EQ(v->GetWireFrame(), nullptr);
    v->SetDragging(TRUE);
    xDragFrame* f = v->GetDragFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsDragging());
    v->SetSizing(TRUE);
    EXPECT_EQ(v->GetDragFrame(), f);
    EXPECT_TRUE(f->IsSizing());
    v->SetDragging(FALSE);
    EXPECT_FALSE(f->IsDragging());

    // Without an enclosure there is nothing to put a frame in, so the request leaves the pointer
    // null.
    xDragView loose(nullptr, CPoint(0, 0), CPoint(5, 5));
    loose.SetDragging(TRUE);
    EXPECT_EQ(loose.GetWireFrame(), nullptr);
}

TEST_F(Views, DragFrameOffsetIsThePointLessThePressPoint) {
    auto* v = new xDragView(port, CPoint(10, 10), CPoint(60, 40));
    v->SetDragging(TRUE);
    xDragFrame* f = v->GetDragFrame();
    f->MouseDown(CPoint(50, 40), 0, FALSE, FALSE);
    f->MouseMove(CPoint(57, 43), 0, FALSE, FALSE);
    // The second move separates a total from a step: from the press at (50, 40) the offset is (20,
    // -5), whereas from the previous move it would be (13, -8).
    f->MouseMove(CPoint(70, 35), 0, FALSE, FALSE);
    EXPECT_FLOAT_EQ(f->GetOffset().x, 20);
    EXPECT_FLOAT_EQ(f->GetOffset().y, -5);
    EXPECT_FLOAT_EQ(f->GetOffsets().left, 20);
    EXPECT_FLOAT_EQ(f->GetOffsets().top, -5);
    f->MouseUp(CPoint(70, 35), 0, FALSE, FALSE);
    // On release the view itself takes the offset: 10 + 20 = 30 for the start and 40 - 5 = 35 for
    // the end.
    EXPECT_FLOAT_EQ(v->GetBegin().x, 30);
    EXPECT_FLOAT_EQ(v->GetEnd().y, 35);
}

// Records the calls in order, so a test can check their number as well as their arguments. The
// picture pointers are just compared and must not be used once the pictures are deleted.
struct Listener : xInvSectionListener {
    std::vector<xBodyPicture*> pressed;
    std::vector<std::pair<float, float>> dragged;
    void PicturePressed(xBodyPicture* p) override { pressed.push_back(p); }
    void PictureDragged(xBodyPicture*, float dx, float dy) override { dragged.emplace_back(dx, dy); }
};

TEST_F(Views, SectionDrawsAPlateAsALineAndAPrismAsAnOutline) {
    TestProfile profile(41, 10, 0, 0, 1, 0, {109});
    Model m(&profile, nullptr);
    auto plate = Model::NewBody(&m, 101);
    plate->SetParamValue(1, 200);
    plate->Init();
    // Taken before the move: the model owns the body from then on, and the raw pointer stays
    // usable while the model keeps it.
    xBody* p = plate.get();
    m.AddBody(std::move(plate));
    auto prism = Model::NewBody(&m, 102);
    prism->SetParamValue(1, 60);
    prism->SetParamValue(4, 90);
    prism->Init();
    xBody* q = prism.get();
    m.AddBody(std::move(prism));

    Listener listener;
    xInvSection section(port, &listener);
    m.ShowPictures(section);
    auto* line = dynamic_cast<xSectionPicture*>(p->GetPicture());
    auto* outline = dynamic_cast<xSectionPicture*>(q->GetPicture());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(line->GetPoints().size(), 2u);
    EXPECT_EQ(outline->GetPoints().size(), 5u);
    // The plate's top at its distance along the line, its depth scaled alike.
    const float s = section.GetWidth() / 400.0f;
    EXPECT_NEAR(line->GetPoints()[0].x, p->DistanceAlongLine() * s, 0.01);
    EXPECT_NEAR(line->GetPoints()[0].y, p->GetParamValue(3) * s, 0.01);
    EXPECT_NE(dynamic_cast<xDragView*>(line->GetView()), nullptr);
    EXPECT_NE(dynamic_cast<xPolygon*>(outline->GetView()), nullptr);
    EXPECT_TRUE(line->GetView()->IsDragging());
    // Free bodies are grey; a body without a free parameter is light red.
    EXPECT_EQ(line->GetColor(), 0x09808080u);
    // Copying the existing flags gives an array with the right bounds; filling it with 0 then
    // fixes the whole body.
    LongArray none = q->GetFreeFlags();
    none.Fill(0);
    q->SetFreeFlags(none, none.GetFirst());
    // The mask drops the top byte and compares the colour alone. The picture was made before the
    // flags changed, so this also shows that it follows them.
    EXPECT_EQ(outline->GetColor() & 0xFFFFFFu, 0xFF7F7Fu);
    pp::test::Pump(2);
    EXPECT_TRUE(pp::test::GrabToPng(win, (kst::test::OutputDir() / "inversion_section.png").string()));

    // A press tells the listener; a drag tells it the offsets.
    CShape* view = line->GetView();
    // The middle of the line is sure to hit the plate. The points are in the section's coordinates
    // and the mouse calls take the view's own, hence the subtraction of the frame's corner.
    const CPoint a = line->GetPoints()[0], b = line->GetPoints()[1];
    const CPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2);
    const CPoint local(mid.x - view->GetFrame().left, mid.y - view->GetFrame().top);
    pp::test::MouseDown(view, local);
    pp::test::MouseMove(view, CPoint(local.x + 30, local.y + 10));
    pp::test::MouseUp(view, CPoint(local.x + 30, local.y + 10));
    ASSERT_EQ(listener.pressed.size(), 1u);
    EXPECT_EQ(listener.pressed[0], line);
    // The move and the release both end at the same place, yet the listener must hear of one drag,
    // with the offset from the press.
    ASSERT_EQ(listener.dragged.size(), 1u);
    EXPECT_FLOAT_EQ(listener.dragged[0].first, 30);
    EXPECT_FLOAT_EQ(listener.dragged[0].second, 10);

    // Done while the section and the listener still exist. The body outlives its picture, so p can
    // still be asked and must no longer hold one.
    m.DeletePictures();
    EXPECT_EQ(p->GetPicture(), nullptr);
}

} // namespace
