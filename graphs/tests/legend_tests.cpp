/*
 * Checks the legend, the colour axis, the colour bar and the colour table by building each in the
 * fixture's window and reading back its state. Geometry comes from getters such as the entry boxes
 * and frames, painting from a DrawRecord that lists the drawing calls of one redraw, and misuse
 * from the messages the xvt seam has collected. The views are made with new under the window or a
 * graph frame and are not deleted by the tests. The message tests clear the collected messages
 * first, so a match can only come from the call that follows.
 */
#include "graphs/xColorBar.h"
#include "graphs/xGraph.h"
#include "graphs/xGraphLegend.h"

#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_seam.h"

#include "WindowTest.h"
#include "testsupport.h"

using pp::test::AppFixture;
using xvt::Gravity;
using xvt::test::DrawOp;

namespace {

struct LegendWindow : kst::test::WindowTest {
    // Gives "curve 0" to "curve n-1"; with n = 0 the list is empty.
    static std::vector<RWCString> Labels(int n) {
        std::vector<RWCString> v;
        for (int i = 0; i < n; ++i) v.push_back(RWCString("curve ") + RWCString(std::to_string(i).c_str()));
        return v;
    }
};

TEST_F(LegendWindow, ColoursSpreadOverTheList) {
    auto* l = new xGraphLegend(win, CPoint(10, 10));
    l->SetEntries(Labels(3));
    ASSERT_EQ(l->GetEntries().size(), 3u);
    // The colours run from blue through green to red, so the middle one of three is pure green. A
    // single entry has no spread to divide and takes the first colour, as the second legend shows.
    EXPECT_EQ(l->GetEntries()[0].colour, 0x0000FFu);
    EXPECT_EQ(l->GetEntries()[1].colour, 0x00FF00u);
    EXPECT_EQ(l->GetEntries()[2].colour, 0xFF0000u);
    auto* one = new xGraphLegend(win, CPoint(200, 10));
    one->SetEntries(Labels(1));
    EXPECT_EQ(one->GetEntries()[0].colour, 0x0000FFu);
    // Boxes: 11 × 11 at (3, 3), a pitch of 12.
    const CRect b0 = l->GetEntries()[0].box, b1 = l->GetEntries()[1].box;
    CRect g = l->GetGlobalFrame();
    EXPECT_EQ(b0.left - g.left, 3);
    EXPECT_EQ(b0.Height(), 11);
    EXPECT_EQ(b1.top - b0.top, 12);
    // 3 above, three rows of 12 less the gap after the last box, and 3 below: 3 + 36 - 1 + 3 = 41.
    EXPECT_EQ(l->GetFrame().Height(), 3 + 3 * 12 - 1 + 3);
}

TEST_F(LegendWindow, TooManyEntriesScrollWithMarkers) {
    auto* l = new xGraphLegend(win, CRect(10, 10, 200, 110));
    l->SetEntries(Labels(10));
    EXPECT_EQ(l->GetLastVisible(), 6);   // trunc((100 − 5) / 12) = 7 shown
    EXPECT_EQ(l->GetFrame().Height(), 90);
    ASSERT_NE(l->GetDownMarker(), nullptr);
    EXPECT_EQ(l->GetUpMarker(), nullptr);
    // Each press moves the list by one entry, so the visible range goes from 0..6 to 3..9. The
    // marker is asked for anew every time because it does not last: after the third press there is
    // none.
    for (int i = 0; i < 3; ++i) {
        pp::test::MouseDown(l->GetDownMarker(), CPoint(5, 5));
        pp::test::Pump();
    }
    EXPECT_EQ(l->GetFirstVisible(), 3);
    EXPECT_EQ(l->GetLastVisible(), 9);
    EXPECT_EQ(l->GetDownMarker(), nullptr);   // the last entry shows
    ASSERT_NE(l->GetUpMarker(), nullptr);
    pp::test::DrawRecord rec(l);
    rec.Redraw();
    int boxes = 0;
    // Only rectangles 11 wide count, which picks the entry boxes out of whatever else is painted
    // as a rectangle.
    for (const DrawOp& op : rec.OfKind(DrawOp::Rect)) boxes += op.rect.right - op.rect.left == 11;
    EXPECT_EQ(boxes, 7);
    // Exactly as many as fit: no marker.
    auto* fits = new xGraphLegend(win, CRect(300, 10, 400, 10 + 5 + 7 * 12));
    // The frame is 89 high and (89 - 5) / 12 is exactly 7, the largest count that needs no
    // scrolling.
    fits->SetEntries(Labels(7));
    EXPECT_EQ(fits->GetDownMarker(), nullptr);
}

TEST_F(LegendWindow, ValuesAndTitle) {
    auto* l = new xGraphLegend(win, CPoint(10, 10));
    // The bounds are first and last index, both included: three values.
    FloatArray v(0, 2);
    v[0] = 0.5f;
    v[1] = 12;
    v[2] = 1000000;
    l->SetValues(v);
    // Labels are padded on the left to six characters. 1000000 has seven digits, one more than %g
    // prints by default, so it turns to the exponent form.
    EXPECT_EQ(std::string(l->GetEntries()[0].label.data()), "   0.5");
    EXPECT_EQ(std::string(l->GetEntries()[2].label.data()), " 1e+06");
    const float top = l->GetEntries()[0].box.top;
    l->SetTitle("Channels");
    // The title takes its room at the top, so boxes laid out earlier must move down by 11 when it
    // is set.
    EXPECT_EQ(l->GetEntries()[0].box.top - top, 11);
    pp::test::DrawRecord rec(l);
    rec.Redraw();
    auto texts = rec.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Channels"), texts.end());
}

// --- colour axis, bar and table --------------------------------------------------------

TEST_F(LegendWindow, ColourAxisPaintsOneBandPerLevelFromTheBottom) {
    auto* frame = new xGraphFrame(win, CRect(0, 0, 400, 400));
    frame->SetWorldFrame(xWorldRect(0, 400, 400, 0));
    auto* axis = new xColorAxis(frame, CPoint(100, 50), CPoint(100, 250));
    xColorMap map(1, 10);
    map.SetName("Tx+Rz");
    axis->SetColorMap(&map);
    ASSERT_NE(axis->GetImage(), nullptr);
    short w, h;
    xvt_image_get_dimensions(axis->GetImage(), &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_NEAR(h, 200, 1);
    for (int j = 0; j < 10; ++j) {
        PNT p;
        p.h = 20;
        // Samples the middle of band j, counted from the bottom. With h = 200 a band is 20 high
        // and h / 20 is half of it: j = 0 reads row 190, j = 9 row 10. Staying off the band edges
        // keeps a rounding of one pixel from reading the neighbour.
        p.v = static_cast<short>(h - h / 20 - j * h / 10);
        // The mask leaves the 24 colour bits, so a difference in the top byte does not matter.
        EXPECT_EQ(xvt_image_get_pixel(axis->GetImage(), p) & 0xFFFFFF, static_cast<COLOR>(map.RampColour(0, j))) << j;
    }
    // The map's name is split at the plus sign. The first part labels the start, before its value,
    // and the second the end, after its value: "Tx 1" and "100 Rz".
    EXPECT_EQ(std::string(axis->NamePart(0).data()), "Tx");
    EXPECT_EQ(std::string(axis->NamePart(1).data()), "Rz");
    axis->SetStartValue(1);
    axis->SetEndValue(100);
    pp::test::DrawRecord rec(axis);
    rec.Redraw();
    auto texts = rec.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Tx 1"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "100 Rz"), texts.end());
    // Two end points on one row: no picture.
    auto* flat = new xColorAxis(frame, CPoint(10, 50), CPoint(60, 50));
    flat->SetColorMap(&map);
    EXPECT_EQ(flat->GetImage(), nullptr);
}

TEST_F(LegendWindow, ColourBarBoxesAlongTheAxis) {
    auto* frame = new xGraphFrame(win, CRect(0, 0, 400, 400));
    frame->SetWorldFrame(xWorldRect(0, 400, 400, 0));
    auto* bar = new xColorBar(frame, CPoint(50, 300), CPoint(250, 300));
    xColorList list(4);
    // The qualified call writes through the base array's operator. The colours are 0x100000,
    // 0x200000, 0x300000 and 0x400000, so the rectangle at index 2 must be filled with 0x300000.
    for (int i = 0; i < 4; ++i) list.LongArray::operator[](i) = 0x100000 * (i + 1);
    bar->SetColorList(&list);
    bar->SetTickSide(kTicksDown);
    bar->Arrange(3);
    ASSERT_EQ(bar->GetBoxes().size(), 4u);
    EXPECT_EQ(bar->GetBoxes()[1].left, bar->GetBoxes()[0].right);
    EXPECT_EQ(bar->GetBoxes()[0].bottom - bar->GetBoxes()[0].top, 10);
    pp::test::DrawRecord rec(bar);
    rec.Redraw();
    auto rects = rec.OfKind(DrawOp::Rect);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[2].brush.color, 0x300000u);
    xvt::seam::ClearPosted();
    bar->SetColorInherited(1);
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Error, "Programming Error - xColorBar::SetColorInherited(..)"));
}

TEST_F(LegendWindow, ColourTableRampAndLogDecades) {
    auto* table = new xColorTbale_i(win, CRect(100, 100, 140, 400));
    xvt::seam::ClearPosted();
    table->SetColors(nullptr);
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Error,
                                     "xColorTbale_i Error: Unable to initialize color bar with NULL pointer."));
    xColorList* rainbow = MakeRainbowList();
    table->SetColors(rainbow);
    table->SetValueRange(1, 1000);
    EXPECT_EQ(table->GetValues().GetNRows(), 129);
    // Rows are counted from 0, so 128 is the last of the 129, and its column 2 holds the top of
    // the range.
    EXPECT_FLOAT_EQ(table->GetValues()(128, 2), 1000);
    ASSERT_NE(table->GetYAxis(), nullptr);
    table->SetZScaleType(kLogScale);
    const FloatArray& v = table->GetYAxis()->GetAnnotationValues();
    // From 1 to 1000 there are four powers of ten, at indices 0 to 3. The array still has ten
    // places, and the last one repeats the top value.
    ASSERT_EQ(v.GetLength(), 10);
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[1], 10);
    EXPECT_FLOAT_EQ(v[3], 1000);
    EXPECT_FLOAT_EQ(v[9], 1000);
    // A lowest value of 0 has no logarithm: the axis annotates itself.
    table->SetValueRange(0, 50);
    table->SetZScaleType(kLogScale);
    SUCCEED();
    delete rainbow;
}

} // namespace
