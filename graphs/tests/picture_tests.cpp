// One window with a plot and its axes, a legend, an image graph with its
// colour table and a colour axis, and a port with range markers, grabbed to
// a PNG in the test output folder and checked by a few pixels.
#include "graphs/x2DGPort.h"
#include "graphs/xColorBar.h"
#include "graphs/xGraphLegend.h"
#include "graphs/xImage.h"
#include "graphs/xPlot.h"
#include "graphs/xRangeMarker.h"

#include "WindowTest.h"
#include "testsupport.h"

#include <cmath>

namespace {

struct PictureWindow : kst::test::WindowTest {};

TEST_F(PictureWindow, EveryKindOfGraphInOneWindow) {
    const std::int32_t U = xGraph::Undefined;
    xGraph::HMargin = 30;
    xGraph::VMargin = 30;
    FloatMatrix curves(3, 200);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 200; ++c) curves(r, c) = std::sin(c * 0.05f + r) * (r + 1);
    auto* plot = new xPlot(win, CRect(40, 40, 300, 200));
    plot->SetDataSet(&curves, U, U, U, U, 1);
    plot->AddXAxis(plot->GetYLow());
    plot->AddYAxis(plot->GetXLow());
    plot->ArrangeAll(3);
    auto* legend = new xGraphLegend(win, CPoint(320, 40));
    legend->SetEntries({"one", "two", "three"});

    FloatMatrix cells(20, 30);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 30; ++c) cells(r, c) = static_cast<float>(r + c);
    cells(10, 15) = -32767;
    auto* image = new xImage(win, CRect(40, 260, 300, 420), xWorldRect(0, 0, 0, 0));
    image->SetDataSet(&cells, U, U, U, U, 0);
    image->ArrangeAll(3);
    auto* table = new xColorTbale_i(win, CRect(330, 260, 350, 420));
    xColorList* rainbow = MakeRainbowList();
    table->SetColors(rainbow);
    table->SetValueRange(0, 48);
    auto* frame = new xGraphFrame(win, CRect(420, 250, 680, 460));
    frame->SetWorldFrame(xWorldRect(0, 210, 260, 0));
    auto* colourAxis = new xColorAxis(frame, CPoint(80, 30), CPoint(80, 180));   // the frame's own co-ordinates
    xColorMap map(1, 8);
    map.SetName("Tx+Rz");
    colourAxis->SetColorMap(&map);
    xGraph::HMargin = 80;
    xGraph::VMargin = 80;

    auto* port = new x2DGPort(win, CRect(420, 60, 680, 200), 0, 0);
    auto* curve = new x2DCurve(port);
    FloatArray x(0, 99), y(0, 99);
    for (int i = 0; i < 100; ++i) {
        x[i] = static_cast<float>(i);
        y[i] = std::cos(i * 0.1f);
    }
    curve->SetXArray(&x, TRUE);
    curve->SetYArray(&y, TRUE);
    curve->SetColor(COLOR_RED);
    port->SetXArray(&x, TRUE);
    port->SetAxisInfo(x2DAxisInfo{1000, 1099, "%g", "FID = ", FALSE});
    port->Refresh(FALSE);
    new xRangeMarker(port, kLeftMarker);
    new xRangeMarker(port, kRightMarker);

    pp::test::Pump(3);
    const auto path = kst::test::OutputDir() / "graphs_window.png";
    EXPECT_TRUE(pp::test::GrabToPng(win, path.string()));

    WINDOW w = win->GetOwnXVTWindow();
    // A legend box in the rainbow's first colour.
    const CRect box = legend->GetEntries()[0].box;
    EXPECT_EQ(xvt::test::PixelAt(w, static_cast<int>(box.left + 5), static_cast<int>(box.top + 5)) & 0xFFFFFF, 0x0000FFu);
    // The colour axis: the lowest band at the bottom, the highest at the top.
    const CRect cb = colourAxis->GetBox();
    EXPECT_EQ(xvt::test::PixelAt(w, static_cast<int>(cb.left + 20), static_cast<int>(cb.bottom - 3)) & 0xFFFFFF,
              static_cast<COLOR>(map.RampColour(0, 0)));
    EXPECT_EQ(xvt::test::PixelAt(w, static_cast<int>(cb.left + 20), static_cast<int>(cb.top + 3)) & 0xFFFFFF,
              static_cast<COLOR>(map.RampColour(0, 7)));
    // The image: the lowest value (first row and column, bottom left) blue,
    // the missing cell unresolved (white).
    CRect ir = image->GetImageRect();
    ir.Translate(win->GetGlobalOrigin());
    EXPECT_EQ(xvt::test::PixelAt(w, static_cast<int>(ir.left + 2), static_cast<int>(ir.bottom - 3)) & 0xFFFFFF, 0x0000FFu);
    const float cx = image->WorldToViewX(10.25f), cy = image->WorldToViewY(15);
    EXPECT_EQ(xvt::test::PixelAt(w, static_cast<int>(cx), static_cast<int>(cy)) & 0xFFFFFF, 0xFFFFFFu);
    // The port's curve is red somewhere along its middle column.
    bool red = false;
    const CRect g = port->GetGlobalFrame();
    for (int v = static_cast<int>(g.top); v < static_cast<int>(g.bottom) && !red; ++v)
        red = (xvt::test::PixelAt(w, static_cast<int>(g.left + 130), v) & 0xFFFFFF) == 0xFF0000u;
    EXPECT_TRUE(red);
    delete rainbow;
}

} // namespace
