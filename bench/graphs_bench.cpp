// Graphs, drawn into an offscreen pixmap through the toolkit, each beside
// the same picture painted straight with the window system.
//   Plot/1, Plot/10: 1 and 10 curves of 10^5 samples in a 1000 × 400 plot,
//   arranged (points computed, about one per pixel column) and drawn,
//   beside the same decimation (one sample in step, its point computed)
//   drawn as a polyline per curve on an image of that size.
//   Curve: a port curve of 10^5 points (no decimation), BuildPoints and
//   draw, beside the polyline of the same points.
//   CurveScroll: scrolling the port one step (the points move, nothing is
//   recomputed), beside BuildPoints of the curve.
//   Print: 40 sections cut into about 20 printer pages and printed onto
//   image pages at the screen's resolution, beside drawing the same views
//   into a pixmap once per page, on a page-sized white sheet each time.
//   Image: 300 curves × 5000 samples into a 1000 × 300 plot, bound,
//   rendered and drawn, beside filling the image pixel by pixel from the
//   same matrix and colours.
#include "bench/BesideBaseline.h"
#include "bench/Headless.h"
#include "graphs/x2DGPort.h"
#include "graphs/xImage.h"
#include "graphs/xPlot.h"
#include "graphs/xPrintWin.h"
#include "powerpp/shapes.h"
#include "powerpp/testkit.h"
#include "xvt/xvt_print.h"
#include "powerpp/window.h"
#include "xvt/xvt_baseline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t U = xGraph::Undefined;

// A window over an offscreen pixmap.
struct Surface {
    WINDOW pixmap;
    CWindow* window;
    Surface(int w, int h) : pixmap(xvt_pmap_create(NULL_WIN, static_cast<short>(w), static_cast<short>(h))) {
        window = new CWindow(nullptr, pixmap, 0);
    }
    ~Surface() {
        delete window;
        xvt_vobj_destroy(pixmap);
    }
};

FloatMatrix Waves(int curves, int samples) {
    FloatMatrix m(curves, samples);
    for (int r = 0; r < curves; ++r)
        for (int c = 0; c < samples; ++c) m(r, c) = std::sin(c * 0.001f + r) * (1 + r) + 0.01f * ((c * 7919) % 13);
    return m;
}

void Plot(benchmark::State& state) {
    const int curves = static_cast<int>(state.range(0)), samples = 100000;
    Surface s(1000, 400);
    xGraph::HMargin = xGraph::VMargin = 0;
    FloatMatrix m = Waves(curves, samples);
    auto* plot = new xPlot(s.window, CRect(0, 0, 1000, 400));
    plot->SetGridMask(0);
    plot->SetWaitCursor(0);
    plot->SetDataSet(&m, U, U, U, U, 1);
    xvt::baseline::Canvas canvas(1000, 400);
    // The plot keeps one sample in step (about one per pixel column); so
    // does the baseline, computing the same points each time.
    const int step = std::max(1, samples / 1000);
    std::vector<PNT> points(static_cast<size_t>(samples / step + 1));
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            plot->ArrangeAll(3);
            plot->DoDraw(MaxRect());
        },
        [&] {
            for (int r = 0; r < curves; ++r) {
                int n = 0;
                for (int c = 0; c < samples; c += step)
                    points[static_cast<size_t>(n++)] =
                        CPoint(plot->WorldToViewX(static_cast<float>(c)), plot->WorldToViewY(m(r, c))).ToPNT();
                canvas.Polyline(points.data(), n, 0x0000FF);
            }
        });
    state.SetItemsProcessed(calls * curves * samples);
    xGraph::HMargin = xGraph::VMargin = 80;
}
BENCHMARK(Plot)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

struct PortCurve {
    Surface s{1000, 400};
    x2DGPort* port;
    x2DCurve* curve;
    FloatArray x{0, 99999}, y{0, 99999};
    PortCurve() {
        port = new x2DGPort(s.window, CRect(0, 0, 1000, 400), 0, 0);
        for (int i = 0; i < 100000; ++i) {
            x[i] = static_cast<float>(i);
            y[i] = std::sin(i * 0.001f);
        }
        curve = new x2DCurve(port);
        curve->SetXArray(&x, FALSE);
        curve->SetYArray(&y, FALSE);
        port->Refresh(FALSE);
    }
};

void Curve(benchmark::State& state) {
    PortCurve pc;
    xvt::baseline::Canvas canvas(1000, 400);
    std::vector<PNT> points = pc.curve->GetPoints();
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            pc.curve->BuildPoints();
            pc.curve->DoDraw(MaxRect());
        },
        [&] { canvas.Polyline(points.data(), static_cast<int>(points.size()), 0); });
    state.SetItemsProcessed(calls * 100000);
}
BENCHMARK(Curve)->UseManualTime()->Unit(benchmark::kMillisecond);

void CurveScroll(benchmark::State& state) {
    PortCurve pc;
    pc.port->SetVirtualFrame(4000, 400);
    float step = -1;
    kst::bench::BesideBaseline(
        state,
        [&] {
            float h = pc.port->GetScrollingOrigin().x + step;
            if (h < -100 || h > 0) step = -step;
            pc.port->CScroller::ScrollViews(CPoint(pc.port->GetScrollingOrigin().x + step, 0));
        },
        [&] { pc.curve->BuildPoints(); });
}
BENCHMARK(CurveScroll)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct Cells {
    const FloatMatrix* m;
    const xImage* image;
    int n;
};

int CellIndex(int x, int y, const void* data) {
    const auto* c = static_cast<const Cells*>(data);
    const int rows = c->m->GetNRows(), cols = c->m->GetNCols();
    const int r = rows - 1 - y * rows / 300, col = x * cols / 1000;
    const float z = c->image->WorldToOutputZ((*c->m)(r, col)) - 1;
    return static_cast<int>(z);
}

void Image(benchmark::State& state) {
    Surface s(1000, 300);
    xGraph::HMargin = xGraph::VMargin = 0;
    FloatMatrix m = Waves(300, 5000);
    auto* image = new xImage(s.window, CRect(0, 0, 1000, 300), xWorldRect(0, 0, 0, 0));
    image->SetDataSet(&m, U, U, U, U, 1);
    xColorList* list = image->GetColorList(image->GetZScaleType());
    std::vector<COLOR> colours;
    for (int i = 0; i < list->GetLength(); ++i) colours.push_back(static_cast<COLOR>(list->LongArray::operator[](i)));
    xvt::baseline::Canvas canvas(1000, 300);
    Cells cells{&m, image, list->GetLength()};
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            image->SetDataSet(&m, U, U, U, U, 1);
            image->ArrangeAll(3);
            image->DoDraw(MaxRect());
        },
        [&] {
            canvas.FillByIndex(colours.data(), static_cast<int>(colours.size()), COLOR_WHITE, CellIndex, &cells);
        });
    state.SetItemsProcessed(calls * 300 * 5000);
    xGraph::HMargin = xGraph::VMargin = 80;
}
BENCHMARK(Image)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Print: a page of 40 sections (framed views with a title each) cut into
// about 20 printer pages and printed onto image pages of A4 at 96 dots per
// inch, beside drawing the same views into a pixmap once per page. Every
// printed page starts as a white sheet, so the baseline whitens the page's
// area of its pixmap before drawing each page: without that, each page's
// picture would be drawn over the one before it.
static void Print(benchmark::State& state) {
    pp::test::AppFixture fx;
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 794, 1123, 96);
    fx.app()->SetPrintRecord(rcd);
    Surface s(1300, 1200);
    constexpr int kSections = 40;
    constexpr float kHeight = 240;
    s.window->AdoptUnits(xPrintWin::PrinterUnits(rcd));
    auto* area = new xPrintWin(s.window, CRect(0, 0, 1300, 1200), 1200, kSections * kHeight);
    for (int i = 0; i < kSections; ++i) {
        auto* r = new CRectangle(area, CRect(10, i * kHeight + 10, 1190, (i + 1) * kHeight - 10));
        new CText(r, CPoint(5, 5), "Section");
    }
    long ph = 0, pw = 0, vres = 0, hres = 0;
    xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres);
    const float sx = 96.f / static_cast<float>(hres), sy = 96.f / static_cast<float>(vres);
    const long pages = area->ScanForPrintPages(sx, sy, CRect(0, 0, static_cast<float>(pw), static_cast<float>(ph)));
    std::vector<CRect> rects;
    for (const auto& p : area->GetPageSelection()) rects.push_back(*p);
    area->ClearPrintSelection();
    const CRect v = area->GetVirtualFrame();
    RCT sheet;
    xvt_rect_set(&sheet, 0, 0, static_cast<short>(pw * sx), static_cast<short>(ph * sy));
    CPEN hollow;
    hollow.pat = PAT_HOLLOW;
    const CBRUSH white;
    kst::bench::BesideBaseline(
        state, [&] { area->DoPrint(area->GetFrame()); },
        [&] {
            for (std::size_t i = 0; i < rects.size(); ++i) {
                xvt_dwin_set_clip(s.pixmap, nullptr);
                xvt_dwin_set_cpen(s.pixmap, &hollow);
                xvt_dwin_set_cbrush(s.pixmap, &white);
                xvt_dwin_draw_rect(s.pixmap, &sheet);
                const CRect& p = rects[i];
                const CPoint shift(v.left - p.left, v.top - p.top + xPrintWin::TopReserve(static_cast<long>(i)));
                area->ShiftSubviews(shift);
                area->DrawSubviews(area, CRect(0, 0, p.Width(), p.Height()));
                area->ShiftSubviews(CPoint(-shift.x, -shift.y));
            }
        });
    state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(Print)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
