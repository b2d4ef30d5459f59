// The Anomaly Picker's survey map, offscreen, beside the same figures drawn
// straight into a pixmap.
//   MapLegendToggle/N: N picked anomalies (Bodies, one symbol each with its
//   two connections: the anomaly and the graph) on a map of 10 lines. One
//   call is a legend click on the Bodies row and its redraw, then the click
//   that shows them again and its redraw (611000 → the document's mask →
//   677 to the windows → every symbol shown or hidden → the map's graph
//   drawn). The baseline draws the N figures (the two strokes of each
//   symbol, its pen set for each) into a pixmap of the map's size, and
//   nothing for the hidden half.
//   Counters: place_us_per_anomaly (the process's Execute, which places the
//   symbols, over N), hidden_us and shown_us (a toggle and redraw with the
//   symbols hidden, and with them shown).
// Messages go to the dialog seam: any message posted fails the benchmark.
#include "bench/BesideBaseline.h"
#include "bench/Headless.h"

#include "anomaly/engine/tests/AnmFixture.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/sign/xAnmSign.h"
#include "anomaly/xAnmListWin.h"
#include "anomaly/xAnmPicker.h"
#include "graphs/xPlot.h"
#include "powerpp/testkit.h"
#include "powerpp/window.h"
#include "shell/project/xProject.h"
#include "shell/xPrsCont.h"
#include "xvt/xvt_fsys.h"
#include "xvt/xvt_seam.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kst::bench::FirstMessage;
using namespace kst::anm_test;

constexpr int kLines = 10, kRecords = 1000;
constexpr long kBodiesRow = kLegendCmd + 2;

// A project with an AMP of 10 lines and an ANM of n Bodies anomalies spread
// over them.
struct Project {
    std::filesystem::path dir;
    Project(int n) {
        dir = std::filesystem::temp_directory_path() / ("kst-anomaly-windows-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        DIRECTORY d;
        xvt_fsys_convert_str_to_dir(dir.string().c_str(), &d);
        SetParDirectory(d);
        SetParFileName("T.PAR");
        const std::vector<char> header = MakeParHeader("T.PAR", (dir / "T.DSC").string().c_str());
        std::ofstream(dir / "T.PAR", std::ios::binary).write(header.data(), static_cast<std::streamsize>(header.size()));
        xProject::Current().SetDirectory(d);
        xProject::Current().SetName("T");
        Amp amp(4, {109});
        std::vector<kst::fixture::LineSpec> lines;
        for (int l = 1; l <= kLines; ++l) lines.push_back(BumpLine(amp, l, kRecords, {kRecords / 2}, l));
        amp.Write((dir / "T.AMP").string(), lines);
        xAnmList list;
        list.SetName("T.AMP");
        for (int i = 0; i < n; ++i) {
            const int l = 1 + i % kLines, k = (i / kLines) % kRecords;
            auto* a = new xAPAnomaly(l);
            a->SetTypeWord(0x2020400);
            a->SetCentreXY(10.0f * k, 100.0f * l);
            a->SetCentreFid(1000.0f * l + k);
            list.append(a);
        }
        kst::anm::WriteList((dir / "T.ANM").string(), list);
        list.clearAndDestroy();
    }
    ~Project() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The figures of the symbols, drawn with the window system into a pixmap.
struct BareFigures {
    WINDOW pixmap;
    std::vector<CRect> frames;
    BareFigures(const CRect& client, const std::vector<CRect>& f)
        : pixmap(xvt_pmap_create(NULL_WIN, static_cast<short>(client.Width()), static_cast<short>(client.Height()))),
          frames(f) {}
    ~BareFigures() { xvt_vobj_destroy(pixmap); }
    void Draw() {
        CPEN pen;
        pen.color = xAnmSign::kBlack;
        for (const CRect& r : frames) {
            xvt_dwin_set_cpen(pixmap, &pen);
            const short L = static_cast<short>(r.left), T = static_cast<short>(r.top);
            const short R = static_cast<short>(r.right), B = static_cast<short>(r.bottom);
            xvt_dwin_draw_set_pos(pixmap, PNT{T, L});
            xvt_dwin_draw_line(pixmap, PNT{T, static_cast<short>(R - 1)});
            xvt_dwin_draw_set_pos(pixmap, PNT{T, static_cast<short>((L + R) / 2)});
            xvt_dwin_draw_line(pixmap, PNT{static_cast<short>(B - 1), static_cast<short>((L + R) / 2)});
        }
    }
};

void MapLegendToggle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    xvt::seam::Enable();
    Project project(n);
    pp::test::AppFixture fx;
    auto p = std::make_unique<xAnmPicker>(fx.app(), 705);
    xAPParams& r = *p->GetAPParams();
    r.inputEntry = RWCollectableString("T.AMP");
    r.outputName = "T.ANM";
    r.showDisplay = 1;
    r.mask = xAPValues::kDefaultMask;
    p->SelectInput(" ");
    const auto t0 = std::chrono::steady_clock::now();
    p->Execute(1);
    const double placeUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    pp::test::Pump();
    xAnmListWin* map = p->GetMapWindow();
    xPlot* graph = map ? map->GetMapGraph() : nullptr;
    std::vector<CRect> frames;
    if (graph)
        for (CView* v : graph->GetSubviews())
            if (PPCanCast<xAnmSign>(v)) frames.push_back(static_cast<xAnmSign*>(v)->GetGlobalFrame());
    if (!FirstMessage().empty() || !graph || frames.size() != static_cast<std::size_t>(n)) {
        state.SkipWithError(("the map was not made: " + FirstMessage()).c_str());
        return;
    }
    BareFigures bare(map->GetLocalFrame(), frames);

    // The click and the map's redraw as the window system asks for it.
    auto toggle = [&] {
        map->DoCommand(kBodiesRow, nullptr);
        pp::test::Pump();
    };
    auto timedToggle = [&] {
        const auto s = std::chrono::steady_clock::now();
        toggle();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s).count();
    };
    std::vector<double> hidden, shown;
    for (int k = 0; k < 5; ++k) {
        hidden.push_back(timedToggle());
        shown.push_back(timedToggle());
    }
    std::nth_element(hidden.begin(), hidden.begin() + 2, hidden.end());
    std::nth_element(shown.begin(), shown.begin() + 2, shown.end());

    const auto calls = kst::bench::BesideBaseline(
        state,
        [&] {
            toggle();
            toggle();
        },
        [&] { bare.Draw(); });
    if (!FirstMessage().empty()) {
        state.SkipWithError(("a message was posted: " + FirstMessage()).c_str());
        return;
    }
    state.counters["place_us_per_anomaly"] = placeUs / n;
    state.counters["hidden_us"] = hidden[2];
    state.counters["shown_us"] = shown[2];
    state.SetItemsProcessed(calls * n);
    for (CWindow* w : std::vector<CWindow*>(p->GetWindows())) w->Close();
    p.reset();
    pp::test::Pump();
    xvt::seam::Disable();
}
BENCHMARK(MapLegendToggle)
    ->ArgName("anomalies")
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace
