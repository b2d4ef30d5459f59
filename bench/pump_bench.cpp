// The program's event pump, which the Deconvolution runs once per record
// (ui/xToolkitPump.h), per call, beside
// one positive least-squares component-record (20 windows x 12 taus, the
// records of the fitter benchmarks):
//   Pump/0: headless, no window open;
//   Pump/1: with the Deconvolution monitor open over the tables of a fit.
// Counter "drift": the time of the last of ten blocks of 10^4 calls over
// the time of the first; 1 when the pump stays flat over 10^5 calls.
#include "BesideBaseline.h"
#include "Headless.h"
#include "FitRecords.h"

#include "core/xEventPump.h"
#include "deconvolution/engine/xPLSTauFitter.h"
#include "deconvolution/xDeconvMonitorWin.h"
#include "powerpp/testkit.h"
#include "powerpp/window.h"
#include "ui/xToolkitPump.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void BM_Pump(benchmark::State& state) {
    pp::test::AppFixture fx;
    const kst::EventPump previous = kst::SetEventPump(ToolkitEventPump);
    kst::bench::Driver<xPLSTauFitter> fit(20, 12, 0.0f, 0);
    FloatMatrix work(0, 3, 1, 20);
    FloatArray amplitudes(1, 12);
    FloatMatrix rms(0, 0, 101, 109);
    CDocument* doc = new CDocument(fx.app());
    if (state.range(0) == 1) {
        auto* monitor = new xDeconvMonitorWin(doc, CRect(0, 20, 600, 400), "Deconvolution");
        monitor->SetData(&work);
        monitor->SetAmplitudes(&amplitudes);
        monitor->SetRMSTable(&rms);
        monitor->SetComponentList({"TzRz"}, 0);
        monitor->BuildViews();
        pp::test::Pump();
    }
    const auto n = kst::bench::BesideBaseline(state, [] { kst::PumpEvents(false); }, [&] { fit.Fit(); });
    using Clock = std::chrono::steady_clock;
    std::vector<double> blocks;
    for (int b = 0; b < 10; ++b) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 10000; ++i) kst::PumpEvents(false);
        blocks.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["drift"] = blocks.front() > 0 ? blocks.back() / blocks.front() : 0.0;
    state.counters["calls_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
    kst::SetEventPump(previous);
    for (CWindow* w : std::vector<CWindow*>(doc->GetWindows())) w->Close();
    pp::test::Pump();
}

} // namespace

BENCHMARK(BM_Pump)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
