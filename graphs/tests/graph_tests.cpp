#include "graphs/xColorList.h"
#include "graphs/xGraph.h"
#include "graphs/xImage.h"
#include "graphs/xPlot.h"
#include "graphs/xPlotDialog.h"

#include "powerpp/native.h"
#include "powerpp/powerpp.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_seam.h"

#include "WindowTest.h"
#include "testsupport.h"

#include <cmath>
#include <functional>

using pp::test::AppFixture;
using xvt::Gravity;
using xvt::test::DrawOp;

namespace {

constexpr std::int32_t U = xGraph::Undefined;

struct GraphWindow : kst::test::WindowTest {
    static FloatMatrix Ramp(int rows, int cols) {
        FloatMatrix m(rows, cols);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) m(r, c) = static_cast<float>(r * 10 + c);
        return m;
    }
    // Two curves of three points, one rising, one falling.
    static FloatMatrix Crossing() {
        FloatMatrix m(2, 3);
        for (int c = 0; c < 3; ++c) {
            m(0, c) = static_cast<float>(c);
            m(1, c) = static_cast<float>(3 - c);
        }
        return m;
    }
};

// --- binding, positions and ranges -----------------------------------------------------

TEST_F(GraphWindow, BindingByRowsOrColumnsAndBoundsCutToTheMatrix) {
    FloatMatrix m = Ramp(3, 100);
    xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 0, 0, 0));
    g.SetDataSet(&m, U, U, U, U, 1);
    EXPECT_EQ(g.GetNumberOfCurves(), 3);
    EXPECT_EQ(g.GetNumberOfPoints(), 100);
    EXPECT_EQ(g.GetWStartX(), 0);
    EXPECT_EQ(g.GetWEndX(), 99);
    g.SetDataSet(&m, U, U, U, U, 0);
    EXPECT_EQ(g.GetNumberOfCurves(), 100);
    EXPECT_EQ(g.GetNumberOfPoints(), 3);
    // Bounds beyond the matrix are cut; first above last is an empty block.
    g.SetDataSet(&m, -5, 50, 90, 500, 1);
    EXPECT_EQ(g.GetFirstIndex(), 0);
    EXPECT_EQ(g.GetLastIndex(), 2);
    EXPECT_EQ(g.GetLastColumn(), 99);
    g.SetDataSet(&m, 2, 1, U, U, 1);
    EXPECT_EQ(g.GetNumberOfCurves(), 0);
}

TEST_F(GraphWindow, RangesFromIndicesSkipMissingAndKeepWhatTheCallerFixed) {
    FloatMatrix m = Ramp(3, 5);
    m(1, 0) = -32767;
    m(1, 4) = 40;
    {
        xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 0, 0, 0));
        g.SetDataSet(&m, U, U, U, U, 1);
        g.SetAutoRange();
        g.SelectXArray(1);
        g.SetAutoRange();
        EXPECT_EQ(g.GetWStartX(), 11);
        EXPECT_EQ(g.GetWEndX(), 40);
        // Y grows upwards: the start holds the largest Y (rows 0..2).
        EXPECT_EQ(g.GetWStartY(), 2);
        EXPECT_EQ(g.GetWEndY(), 0);
    }
    {
        xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(-1, 9, 7, -9));
        g.SetDataSet(&m, U, U, U, U, 1);
        g.ArrangeAll(3);
        EXPECT_EQ(g.GetWorldFrame(), xWorldRect(-1, 9, 7, -9));
    }
    {
        xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 0, 0, 0));
        g.SetXRange(-3, static_cast<float>(U));
        g.SetDataSet(&m, U, U, U, U, 1);
        EXPECT_EQ(g.GetWStartX(), -3);
        EXPECT_EQ(g.GetWEndX(), 4);
    }
    {
        // A fixed range: neither the data nor a new X column fill in the
        // open end; back to automatic, the ranges follow the data again.
        xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 0, 0, 0));
        g.SetAutoRange(0);
        g.SetXRange(-3, static_cast<float>(U));
        g.SetDataSet(&m, U, U, U, U, 1);
        g.SelectXArray(1);
        g.ArrangeAll(3);
        EXPECT_EQ(g.GetAutoRange(), 0);
        EXPECT_EQ(g.GetWStartX(), -3);
        EXPECT_EQ(g.GetWEndX(), static_cast<float>(U));
        g.SetAutoRange(1);
        EXPECT_EQ(g.GetWStartX(), 11);
        EXPECT_EQ(g.GetWEndX(), 40);
    }
}

// An index outside the matrix is reported and kept, but positions never
// read through it; an array one short reads only inside itself.
TEST_F(GraphWindow, BadIndicesAndShortArraysAreNotReadThrough) {
    FloatMatrix m = Ramp(4, 4);   // columns 0..3
    xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 0, 0, 0));
    g.SetDataSet(&m, U, U, U, U, 1);
    xvt::seam::ClearPosted();
    g.SelectYArray(5);
    EXPECT_TRUE(xvt::seam::WasPosted(Gravity::Error, "xGraph: xArray number is out of scope"));
    std::int32_t index = 0;
    g.GetYArray(index);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(g.GetCurveYByRows(2), 2);   // as with no index
    g.SetAutoRange();
    EXPECT_EQ(g.GetWStartY(), 3);

    FloatArray shortX(0, 2);
    shortX[0] = 10;
    shortX[1] = 20;
    shortX[2] = 30;
    xvt::seam::ClearPosted();
    g.SetXArray(&shortX);
    EXPECT_TRUE(xvt::seam::PostedMessages().empty());
    EXPECT_EQ(g.GetSampleXByRows(2), 30);
    EXPECT_TRUE(std::isnan(g.GetSampleXByRows(3)));
}

TEST_F(GraphWindow, ColourListsDefaultAndOwn) {
    xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 0, 0, 0));
    EXPECT_EQ(g.GetColorList(1), xGraph::GetDefaultColorList(1, xGraph::GetDefaultColorType()));
    xColorList own(10);
    for (int i = 0; i < 10; ++i) own.LongArray::operator[](i) = i;
    g.SetColorList(&own);
    xColorList* log = g.GetColorList(1);
    EXPECT_NE(log, xGraph::GetDefaultColorList(1, xGraph::GetDefaultColorType()));
    EXPECT_EQ(log->LongArray::operator[](1), 2);
    EXPECT_EQ(g.GetPaletteType(), 0);
}

TEST_F(GraphWindow, GluedGraphIgnoresTooSmallFrames) {
    xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 10, 10, 0));
    g.SetGlue(ALLSTICKY);
    CRect before = g.GetFrame();
    g.Size(CRect(0, 0, 2 * xGraph::HMargin + 29, 400));
    EXPECT_EQ(g.GetFrame(), before);
    g.Size(CRect(0, 0, 2 * xGraph::HMargin + 100, 400));
    EXPECT_EQ(g.GetFrame().Width(), 2 * xGraph::HMargin + 100);
}

// Painters and mappers derived outside the graphs are deleted through
// their bases: their own destructors run.
TEST_F(GraphWindow, PaintersAndMappersGoThroughTheirOwnDestructors) {
    static int gone = 0;
    struct Mapper : xGraphMapper {
        using xGraphMapper::xGraphMapper;
        ~Mapper() override { ++gone; }
    };
    struct Painter : xGraphPainter {
        using xGraphPainter::xGraphPainter;
        ~Painter() override { ++gone; }
        void Draw(const CRect&) override {}
    };
    {
        xGraph g(win, CRect(100, 100, 300, 200), xWorldRect(0, 1, 1, 0));
        g.SetMapper(new Mapper(&g));
        g.SetPainter(new Painter(&g));
        g.SetMapper(new Mapper(&g));   // the first goes now
        EXPECT_EQ(gone, 1);
    }
    EXPECT_EQ(gone, 3);
}

// --- mouse protocol -----------------------------------------------------------------------

struct Tracker : CSubview {
    using CSubview::CSubview;
    std::vector<xGraph*> graphs;
    bool passing = false;
    // Passes the cursor to every graph once (the graphs pass it back up).
    BOOLEAN DoCommand(long id, void* data) override {
        if (id == 1100014) {
            if (passing) return TRUE;
            passing = true;
            for (xGraph* g : graphs) g->DoCommand(id, data);
            passing = false;
            return TRUE;
        }
        return CSubview::DoCommand(id, data);
    }
};

TEST_F(GraphWindow, ControlClickSetsTheCursorPointThatTrackingGraphsFollow) {
    auto* holder = new Tracker(win, win->GetLocalFrame());
    auto* a = new xGraph(holder, CRect(100, 100, 300, 200), xWorldRect(0, 100, 100, 0));
    auto* b = new xGraph(holder, CRect(100, 300, 300, 400), xWorldRect(0, 100, 100, 0));
    holder->graphs = {a, b};
    // With the default command 20003 nothing happens.
    pp::test::MouseUp(a, CPoint(181, 131), 0, false, true);
    EXPECT_EQ(a->GetCursorPoint().GetX(), 0);
    a->SetMouseCommand(1100014);
    b->EnableTracking(1);
    pp::test::MouseUp(a, CPoint(181, 131), 0, false, true);
    EXPECT_NEAR(a->GetCursorPoint().GetX(), 50.5, 0.6);
    EXPECT_NEAR(b->GetCursorPoint().GetX(), a->GetCursorPoint().GetX(), 1e-6);
}

TEST_F(GraphWindow, DoubleClickOpensThePlotDialogAndOkWithoutEditsChangesNothing) {
    FloatMatrix m = Ramp(2, 50);
    auto* p = new xPlot(win, CRect(100, 100, 500, 300));
    p->SetTitle("Decays");
    p->SetDataSet(&m, U, U, U, U, 1);
    p->AddXAxis(p->GetYLow());
    p->AddYAxis(p->GetXLow());
    p->GetXAxis()->SetInterval(0.3333333f);
    p->ArrangeAll(3);
    const float interval = p->GetXAxis()->GetInterval();
    const int ticks = p->GetXAxis()->GetMinorTicks();
    pp::test::ModalScript script;
    bool opened = false;
    script.WhenTitle("Decays plot dialog", [&](CWindow* w) {
        opened = true;
        static_cast<xPlotDialog*>(w)->DoKey(K_ENTER, FALSE, FALSE);
    });
    pp::test::MouseDouble(p, CPoint(200, 150));
    EXPECT_TRUE(opened);
    EXPECT_EQ(p->GetXAxis()->GetInterval(), interval);
    EXPECT_EQ(p->GetXAxis()->GetMinorTicks(), ticks);
    EXPECT_EQ(std::string(p->CView::GetTitle().data()), "Decays");

    // An edited field is taken.
    script.WhenTitle("Decays plot dialog", [&](CWindow* w) {
        auto* d = static_cast<xPlotDialog*>(w);
        d->GetField(0, 2)->SetTitle("3");
        d->DoCommand(18, nullptr);
    });
    pp::test::MouseDouble(p, CPoint(200, 150));
    EXPECT_EQ(p->GetXAxis()->GetMinorTicks(), 3);

    // With the dialog flag clear nothing opens.
    p->SetDialogFlag(0);
    opened = false;
    script.WhenTitle("Decays plot dialog", [&](CWindow*) { opened = true; });
    pp::test::MouseDouble(p, CPoint(200, 150));
    EXPECT_FALSE(opened);
}

// A click on a selectable axis title switches that axis between linear
// and logarithmic.
TEST_F(GraphWindow, ClickOnASelectableAxisTitleTogglesItsScale) {
    FloatMatrix m = Ramp(2, 50);
    auto* p = new xPlot(win, CRect(100, 100, 500, 300));
    p->SetDataSet(&m, U, U, 1, U, 1);
    p->AddXAxis(p->GetYLow());
    p->AddYAxis(p->GetXLow());
    p->GetXAxis()->GetTitleText()->SetText("Time");
    p->GetXAxis()->SetTitleStyle(1);
    p->ArrangeAll(3);
    xGraphText* t = p->GetXAxis()->GetTitleText();
    pp::test::Click(t);
    EXPECT_EQ(p->GetXScaleType(), kLogScale);
    EXPECT_EQ(p->GetYScaleType(), kLinearScale);
    pp::test::Click(t);
    EXPECT_EQ(p->GetXScaleType(), 0);   // linear again
}

// --- plots ------------------------------------------------------------------------------

TEST_F(GraphWindow, StyleMakesTheLowestBitsPainter) {
    xPlot p(win, CRect(100, 100, 300, 200));
    p.SetStyle(6);
    EXPECT_EQ(p.GetStyle(), 2u);
    EXPECT_NE(dynamic_cast<xGraphAreaPainter*>(p.GetPainter()), nullptr);
    xGraphPainter* painter = p.GetPainter();
    p.SetStyle(2);
    EXPECT_EQ(p.GetPainter(), painter);
    p.SetStyle(16);
    EXPECT_EQ(p.GetPainter(), nullptr);
}

TEST_F(GraphWindow, DecimationFollowsPlotWidth) {
    FloatMatrix m(1, 10000);
    for (int c = 0; c < 10000; ++c) m(0, c) = std::sin(c * 0.01f);
    xPlot p(win, CRect(50, 50, 550, 250));
    p.SetDataSet(&m, U, U, U, U, 1);
    p.ArrangeAll(3);
    EXPECT_EQ(p.GetStep(), 20);
    EXPECT_EQ(p.GetPointCount(0), 500);
}

TEST_F(GraphWindow, MissingValuesAndPointsOutsideTheFrameAreClamped) {
    FloatMatrix m(1, 4);
    m(0, 0) = -32767;
    m(0, 1) = 5;
    m(0, 2) = -32767;
    m(0, 3) = std::nanf("");
    xPlot p(win, CRect(100, 100, 300, 200), xWorldRect(0, 10, 3, 0));
    p.SetDataSet(&m, U, U, U, U, 1);
    p.ArrangeAll(3);
    ASSERT_EQ(p.GetPointCount(0), 4);
    const auto& pts = p.GetPoints(0);
    CRect d = p.GetFrameRect();
    d.Translate(win->GetGlobalOrigin());
    EXPECT_EQ(pts[0].v, static_cast<short>(d.bottom));   // −32767 stays, clamped to the bottom
    EXPECT_EQ(pts[2].v, pts[1].v);                       // a later missing value takes the one before
    EXPECT_GE(pts[3].v, static_cast<short>(d.top));
    EXPECT_LE(pts[3].v, static_cast<short>(d.bottom));
}

// Curves in columns give the points of the same curves in rows: each
// curve its own values (a missing one takes the sample before), all on
// the same sample positions.
TEST_F(GraphWindow, CurvesInColumnsMatchCurvesInRows) {
    constexpr int kSamples = 7, kCurves = 3;
    FloatMatrix byColumns(kSamples, kCurves), byRows(kCurves, kSamples);
    for (int k = 0; k < kSamples; ++k)
        for (int c = 0; c < kCurves; ++c) {
            const float v = k == 4 && c == 1 ? -32767.0f : static_cast<float>(c * 10 + (k * 7) % 5);
            byColumns(k, c) = byRows(c, k) = v;
        }
    xPlot a(win, CRect(100, 100, 300, 200), xWorldRect(0, 30, 6, 0));
    xPlot b(win, CRect(100, 100, 300, 200), xWorldRect(0, 30, 6, 0));
    a.SetDataSet(&byColumns, 0, kSamples - 1, 0, kCurves - 1, 0);
    b.SetDataSet(&byRows, 0, kCurves - 1, 0, kSamples - 1, 1);
    a.ArrangeAll(3);
    b.ArrangeAll(3);
    for (int c = 0; c < kCurves; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(a.GetPointCount(c), kSamples);
        ASSERT_EQ(b.GetPointCount(c), kSamples);
        for (int k = 0; k < kSamples; ++k) {
            EXPECT_EQ(a.GetPoints(c)[static_cast<size_t>(k)].h, b.GetPoints(c)[static_cast<size_t>(k)].h) << k;
            EXPECT_EQ(a.GetPoints(c)[static_cast<size_t>(k)].v, b.GetPoints(c)[static_cast<size_t>(k)].v) << k;
        }
    }
    EXPECT_EQ(a.GetPoints(1)[4].v, a.GetPoints(1)[3].v);
    EXPECT_NE(a.GetPoints(0)[4].v, a.GetPoints(1)[4].v);
}

TEST_F(GraphWindow, PaintersDrawTheirPrimitives) {
    FloatMatrix m = Crossing();
    auto* p = new xPlot(win, CRect(100, 100, 400, 300));
    p->SetDataSet(&m, U, U, U, U, 1);
    p->ArrangeAll(3);
    pp::test::DrawRecord rec(p);
    auto polylinesOf = [&](std::uint32_t colour) {
        int n = 0;
        for (const DrawOp& op : rec.OfKind(DrawOp::Polyline)) n += op.pen.color == colour && op.pts.size() == 3;
        return n;
    };
    rec.Redraw();
    // Two curves spread over the rainbow: its first and last colours.
    EXPECT_EQ(polylinesOf(0x0000FF), 1);
    EXPECT_EQ(polylinesOf(0xFF0000), 1);
    EXPECT_EQ(rec.OfKind(DrawOp::Rect).size(), 1u);   // the grid frame

    p->SetStyle(kStyleArea);
    p->ArrangeAll(3);
    rec.Clear();
    rec.Redraw();
    auto polys = rec.OfKind(DrawOp::Polygon);
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0].pts.size(), 6u);
    EXPECT_EQ(polys[0].brush.color, 0x0000FFu);

    p->SetStyle(kStyleSticks);
    rec.Clear();
    rec.Redraw();
    EXPECT_EQ(rec.OfKind(DrawOp::Line).size(), 6u);

    p->SetGridMask(0);
    p->SetStyle(kStyleBars);
    rec.Clear();
    rec.Redraw();
    EXPECT_EQ(rec.OfKind(DrawOp::Rect).size(), 8u);   // one per point and one closing, per curve

    p->SetPainter(new xGraphSlashPainter(p, 0));
    rec.Clear();
    rec.Redraw();
    auto lines = rec.OfKind(DrawOp::Line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].pts[1].h - lines[0].pts[0].h, 5);
}

// Under printer units every painter puts its points, bases, marks and wide
// pens where the screen drawing scaled by the printer ratio puts them, once.
TEST_F(GraphWindow, PaintersMapTheirDrawingThroughThePrinterUnitsOnce) {
    FloatMatrix m = Crossing();
    auto* p = new xPlot(win, CRect(100, 100, 400, 300));
    p->SetGridMask(0);
    p->SetDataSet(&m, U, U, U, U, 1);
    p->ArrangeAll(3);
    CUnits units(1, 1, 2, 2);
    units.SetOutput(CUnits::kPrinter);
    const auto draw = [&](bool printer) {
        win->SetUnits(printer ? &units : nullptr);
        pp::test::DrawRecord rec(p);
        std::vector<DrawOp> ops;
        for (const DrawOp& op : rec.Redraw())
            if (op.kind == DrawOp::Line || op.kind == DrawOp::Rect || op.kind == DrawOp::Oval) ops.push_back(op);
        return ops;
    };
    struct Case {
        const char* name;
        std::function<void()> style;
    };
    const Case cases[] = {
        {"sticks", [&] { p->SetStyle(kStyleSticks); }},
        {"bars", [&] { p->SetStyle(kStyleBars); }},
        {"markers", [&] { p->SetPainter(new xGraphMarkerLinePainter(p)); }},
        {"slashes", [&] { p->SetPainter(new xGraphSlashPainter(p, 0)); }},
    };
    for (const Case& c : cases) {
        c.style();
        const std::vector<DrawOp> screen = draw(false), paper = draw(true);
        ASSERT_FALSE(screen.empty()) << c.name;
        ASSERT_EQ(screen.size(), paper.size()) << c.name;
        for (std::size_t i = 0; i < screen.size(); ++i) {
            const DrawOp &s = screen[i], &q = paper[i];
            for (std::size_t k = 0; k < s.pts.size(); ++k) {
                EXPECT_NEAR(q.pts[k].h, 2 * s.pts[k].h, 1) << c.name;
                EXPECT_NEAR(q.pts[k].v, 2 * s.pts[k].v, 1) << c.name;
            }
            if (s.kind != DrawOp::Line) {
                EXPECT_NEAR(q.rect.left, 2 * s.rect.left, 1) << c.name;
                EXPECT_NEAR(q.rect.bottom, 2 * s.rect.bottom, 1) << c.name;
            }
            EXPECT_EQ(q.pen.width, s.pen.width > 1 ? 2 * s.pen.width : s.pen.width) << c.name;
        }
    }
    win->SetUnits(nullptr);
}

TEST_F(GraphWindow, LineNeedsTwoPointsAndOneBarDrawsTwoRectangles) {
    FloatMatrix m(1, 1);
    m(0, 0) = 1;
    auto* p = new xPlot(win, CRect(100, 100, 400, 300), xWorldRect(0, 2, 1, 0));
    p->SetGridMask(0);
    p->SetDataSet(&m, U, U, U, U, 1);
    p->ArrangeAll(3);
    pp::test::DrawRecord rec(p);
    rec.Redraw();
    EXPECT_TRUE(rec.OfKind(DrawOp::Polyline).empty());
    p->SetStyle(kStyleBars);
    rec.Clear();
    rec.Redraw();
    auto rects = rec.OfKind(DrawOp::Rect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect.left, rects[0].rect.right);
}

TEST_F(GraphWindow, OneCurveTakesTheFirstColour) {
    FloatMatrix m = Ramp(1, 5);
    xPlot p(win, CRect(100, 100, 300, 200));
    p.SetDataSet(&m, U, U, U, U, 1);
    EXPECT_EQ(p.GetCurveColor(1), 0x0000FF);
    EXPECT_EQ(p.GetCurveColor(0), 0);
}

// A plot wider than 16 bits clamps its points instead of wrapping them;
// an image of that width is not made at all.
TEST_F(GraphWindow, PlotsBeyondSixteenBitsClampAndImagesAreNotMade) {
    FloatMatrix m = Ramp(1, 50);
    xPlot p(win, CRect(0, 0, 40000, 200));
    p.SetDataSet(&m, U, U, U, U, 1);
    p.ArrangeAll(3);
    ASSERT_EQ(p.GetPointCount(0), 50);
    for (int k = 1; k < 50; ++k) EXPECT_GE(p.GetPoints(0)[static_cast<size_t>(k)].h, p.GetPoints(0)[static_cast<size_t>(k - 1)].h);
    EXPECT_EQ(p.GetPoints(0)[49].h, 32767);
    xImage img(win, CRect(0, 0, 40000, 100), xWorldRect(0, 0, 0, 0));
    img.SetDataSet(&m, U, U, U, U, 1);
    EXPECT_EQ(img.GetNativeImage(), nullptr);
    img.ArrangeAll(3);
}

// --- images -------------------------------------------------------------------------------

TEST_F(GraphWindow, ImageFormatsAndPaletteSizes) {
    FloatMatrix m = Ramp(10, 10);
    for (int n : {253, 254}) {
        xImage img(win, CRect(100, 100, 200, 150), xWorldRect(0, 0, 0, 0));
        xColorList list(n);
        for (int i = 0; i < n; ++i) list.LongArray::operator[](i) = i;
        img.SetColorList(&list);
        img.SetDataSet(&m, U, U, U, U, 1);
        ASSERT_NE(img.GetNativeImage(), nullptr);
        if (n == 253) {
            EXPECT_EQ(xvt_image_get_format(img.GetNativeImage()), XVT_IMAGE_CL8);
            EXPECT_EQ(xvt_image_get_ncolors(img.GetNativeImage()), 256);
        } else {
            EXPECT_EQ(xvt_image_get_format(img.GetNativeImage()), XVT_IMAGE_RGB);
        }
    }
}

TEST_F(GraphWindow, SampleStepFactorAndZeroSizedPlots) {
    FloatMatrix m(2, 1000);
    xImage img(win, CRect(0, 0, 300, 100), xWorldRect(0, 0, 0, 0));
    img.SetDataSet(&m, U, U, U, U, 1);
    EXPECT_EQ(img.GetSampleStepFactor(), 2);
    xImage flat(win, CRect(0, 0, 0, 100), xWorldRect(0, 0, 0, 0));
    flat.SetDataSet(&m, U, U, U, U, 1);
    EXPECT_EQ(flat.GetNativeImage(), nullptr);
    flat.ArrangeAll(3);   // nothing to render, nothing breaks
}

// Curves in columns: the top of the range takes the last colour, a value
// above it and a missing one the unresolved colour (white by default).
TEST_F(GraphWindow, ImageCellsByColumnsAndMissingOnes) {
    FloatMatrix m(4, 3);
    for (int r = 0; r < 4; ++r) {
        m(r, 0) = 0;
        m(r, 1) = 10;
        m(r, 2) = 10;
    }
    m(1, 1) = -32767;
    m(2, 1) = 99;
    auto* img = new xImage(win, CRect(100, 100, 300, 300), xWorldRect(0, 0, 0, 0));
    img->SetZRange(0, 10);
    img->SetDataSet(&m, U, U, U, U, 0);
    img->ArrangeAll(3);
    xColorList* list = img->GetColorList(img->GetZScaleType());
    EXPECT_EQ(img->ColourOf(10, list), static_cast<COLOR>(0xFF0000));
    EXPECT_EQ(img->ColourOf(99, list), COLOR_WHITE);
    EXPECT_EQ(img->ColourOf(-32767, list), COLOR_WHITE);
    EXPECT_EQ(img->ColourOf(0, list), static_cast<COLOR>(0x0000FF));
}

// With a colour map the values are packed class codes (8 bits per ramp,
// levels from 1): each gets the additive mix of its ramps' colours, whatever
// the value range, painted into an RGB image; a ramp without a class adds
// no colour; codes outside the map, and missing values, are unresolved.
TEST_F(GraphWindow, ColourMapImageColoursClassCodes) {
    FloatMatrix m(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = 3 + (2 << 8);
    auto* img = new xImage(win, CRect(100, 100, 300, 300), xWorldRect(0, 0, 0, 0));
    img->AdoptColorList(new xColorMap(2, 3));   // cyan ramp 0, magenta ramp 1
    img->SetZRange(1, 9);
    img->SetDataSet(&m, U, U, U, U, 0);
    img->ArrangeAll(3);
    xColorList* list = img->GetColorList(img->GetZScaleType());
    const struct {
        float code;
        COLOR colour;
    } cases[] = {
        {1 + (1 << 8), 0x000000},            // lowest class of both
        {3 + (3 << 8), 0xFFFFFF},            // highest of both, blue limited
        {3 + (2 << 8), 0x7FFFFF},            // cyan 00FFFF + magenta 7F007F
        {2 + (1 << 8), 0x007F7F},
        {2, 0x007F7F},                       // ramp 1 without a class
        {3 << 8, 0xFF00FF},                  // ramp 0 without a class
        {0, COLOR_WHITE},                    // no class at all
        {4 + (1 << 8), COLOR_WHITE},         // beyond the levels
        {1 + (4 << 8), COLOR_WHITE},
        {1 + (1 << 16), COLOR_WHITE},        // a third ramp the map lacks
        {-32767, COLOR_WHITE},
    };
    for (const auto& c : cases) EXPECT_EQ(img->ColourOf(c.code, list), c.colour) << c.code;
    // Every cell drawn in its class colour, not looked up by position.
    ASSERT_NE(img->GetNativeImage(), nullptr);
    EXPECT_EQ(xvt_image_get_format(img->GetNativeImage()), XVT_IMAGE_RGB);
    EXPECT_EQ(xvt_image_get_pixel(img->GetNativeImage(), PNT{100, 100}) & 0xFFFFFF, 0x7FFFFFu);
}

// By rows a missing value is painted unresolved and the running average
// starts again after it, so the next cell keeps its own colour.
TEST_F(GraphWindow, MissingValueByRowsDoesNotSmear) {
    FloatMatrix m(2, 5);
    for (int c = 0; c < 5; ++c) m(0, c) = m(1, c) = 0;
    m(1, 2) = -32767;
    m(1, 3) = 128;
    m(1, 4) = 128;
    auto* img = new xImage(win, CRect(100, 100, 300, 200), xWorldRect(0, 0, 0, 0));
    img->SetZRange(0, 128);
    img->SetDataSet(&m, U, U, U, U, 1);
    img->ArrangeAll(3);
    XVT_IMAGE x = img->GetNativeImage();
    ASSERT_NE(x, nullptr);
    short iw, ih;
    xvt_image_get_dimensions(x, &iw, &ih);
    auto at = [&](float worldX) {
        PNT p;
        p.h = static_cast<short>(img->WorldToPlotX(worldX));
        p.v = static_cast<short>(ih / 2);
        return xvt_image_get_pixel(x, p) & 0xFFFFFF;
    };
    // The cell of column c spans X(c − 1)..X(c).
    EXPECT_EQ(at(0.5f), 0x0000FFu);   // colour 0
    EXPECT_EQ(at(1.5f), 0xFFFFFFu);   // missing: unresolved (white)
    EXPECT_EQ(at(2.5f), 0xFF0000u);   // not averaged with the missing one
    EXPECT_EQ(at(3.5f), 0xFF0000u);
}

} // namespace
