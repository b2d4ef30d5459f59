// The inversion window, offscreen. An AMP of one line whose anomaly spans
// the given number of samples, opened in the window with a loop plate and a
// background trend; further models (copies) are held when asked.
//   Recalc/samples/models: one edit of the plate's depth told to the window
//   (10030, as an edited grid row does): the response recomputed (the plate
//   alone), the curves refilled, the picture and the RL/IL graph drawn;
//   beside the same model's CalcResponse and error of fit with the same
//   curves and picture drawn as bare x2DCurves and shapes on plain
//   x2DGPorts of the same frames in a plain window. Items are samples;
//   allocs_per_edit and base_allocs count the heap allocations of one edit
//   and of one baseline call (neither grows with the samples).
// Messages go to the dialog seam: any message posted fails the benchmark.
#include "bench/BesideBaseline.h"
#include "bench/Headless.h"
#include "bench/CountAllocations.h"

#include "anomaly/engine/xAnomaly.h"
#include "anomaly/engine/xMParams.h"
#include "inversion/xInvSection.h"
#include "inversion/xInvWin.h"
#include "powerpp/testkit.h"
#include "powerpp/window.h"
#include "surveydata/tests/Fixtures.h"
#include "surveydata/xMAmp.h"
#include "xvt/xvt_seam.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kst::bench::FirstMessage;

// One line of TzRx and TzRz single-tau amplitudes 10 m apart with a bell
// at its middle; the anomaly's window (three times its width) covers the
// asked number of samples.
struct Survey {
    std::filesystem::path path;
    xMAmp amp;
    xAnomaly anomaly;

    explicit Survey(int samples) {
        path = std::filesystem::temp_directory_path() /
               ("kst-inversion-windows-bench-" + std::to_string(getpid()) + ".AMP");
        const int n = samples + 40;
        xMAmp out;
        FloatArray taus(1, 1);
        taus(1) = 1.0f;
        out.DefineLayout(kst::fixture::Components({107, 109}), taus, FloatMatrix(1, 1), FloatMatrix(1, 1));
        const int width = out.xMFile::GetRecordLength();
        kst::fixture::LineSpec line{5, {}};
        const float mid = static_cast<float>(n) / 2;
        for (int i = 1; i <= n; ++i) {
            std::vector<float> row(static_cast<std::size_t>(width), 0.0f);
            const float t = (static_cast<float>(i) - mid) / 12.0f;
            row[0] = static_cast<float>(1000 + i);
            row[1] = 1000.0f + 10.0f * static_cast<float>(i - 1);
            row[2] = 2000.0f;
            row[4] = 100.0f;
            row[5] = 10.0f * static_cast<float>(i - 1);
            row[static_cast<std::size_t>(out.GetFirstChannel(107))] = 10.0f / (1.0f + t * t);
            row[static_cast<std::size_t>(out.GetFirstChannel(109))] = 20.0f / (1.0f + t * t);
            line.rows.push_back(row);
        }
        kst::fixture::WriteFile(out, path.string(), {line});
        amp.SetPath(path.string().c_str());
        amp.OpenForInput();
        amp.ReadHeader();
        const float w = static_cast<float>((samples - 1) / 3);
        const float centre = 1000.0f + mid;
        anomaly.SetLineId(5);
        anomaly.SetStartFid(centre - w / 2);
        anomaly.SetEndFid(centre + w / 2);
        anomaly.SetCentreFid(centre);
        anomaly.SetCentreXY(1000.0f + 10.0f * (mid - 1), 2000.0f);
        anomaly.SetShape(0x1010000);
    }
    ~Survey() {
        amp.Close();
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// The baseline: the model's bodies in a section on a plain port and its
// response in bare curves on another, in a plain window of the same size.
struct BareGraphs {
    CWindow* window;
    x2DGPort* rlil;
    x2DGPort* picture;
    std::unique_ptr<xInvSection> section;
    std::vector<x2DCurve*> curves;
    FloatArray y;

    BareGraphs(xInvWin& win, Model& model) {
        window = new CWindow(nullptr, win.GetFrame(), "bare", WSF_DECORATED, W_DOC, 0);
        const FloatArray& d = win.GetInvAnomaly()->GetDistance();
        auto make = [&](const CRect& r, x2DGPort* like) {
            auto* port = new x2DGPort(window, r, like->GetVirtualFrame().Width(), r.Height());
            CEnvironment pe;
            pe.SetBackgroundColor(COLOR_WHITE);
            pe.SetBrushColor(COLOR_WHITE);
            port->SetEnvironment(pe, FALSE);
            port->SetXRange(d.GetMin(), d.GetMax());
            port->SetXArray(const_cast<FloatArray*>(&d), TRUE);
            return port;
        };
        rlil = make(win.GetRlilRect(), win.GetRlilPort());
        picture = make(win.GetPictureRect(), win.GetPicturePort());
        picture->SetYRange(0, win.GetPictureRect().Height());
        // The data curves the window's RL/IL graph carries too.
        for (x2DCurve* c : win.GetRlilPort()->GetCurves()) {
            if (std::find(win.GetCurves().begin(), win.GetCurves().end(), c) != win.GetCurves().end())
                continue;
            auto* data = new x2DCurve(rlil);
            data->SetXArray(c->GetXArray(), TRUE);
            data->SetYArray(c->GetYArray(), TRUE);
            data->SetMarkers(c->GetMarkers());
            rlil->AddCurve(data, FALSE);
        }
        rlil->SetYRange(win.GetRlilPort()->GetYMinValue(), win.GetRlilPort()->GetYMaxValue());
        for (std::size_t k = 0; k < win.GetCurves().size(); ++k) {
            auto* c = new x2DCurve(rlil);
            c->SetXArray(const_cast<FloatArray*>(&d), TRUE);
            rlil->AddCurve(c, FALSE);
            curves.push_back(c);
        }
        y.ResizeBounds(1, d.GetLength());
        section = std::make_unique<xInvSection>(picture, nullptr);
        section->SetProfile(win.GetInvAnomaly());
        model.ShowPictures(*section);
        window->Show();
    }
    ~BareGraphs() {
        for (x2DCurve* c : curves) {
            rlil->RemoveCurve(c, FALSE);
            delete c;
        }
        window->Close();
    }

    void Draw(Model& model) {
        const FloatArray& r = model.GetResponse();
        const int n = y.GetLength();
        for (std::size_t k = 0; k < curves.size(); ++k) {
            for (int i = 1; i <= n; ++i) {
                const int at = static_cast<int>(k) * n + i;
                y(i) = r.IsValidIndex(at) ? r(at) : 0.0f;
            }
            curves[k]->SetYArray(&y, TRUE);
        }
        rlil->Refresh(TRUE);
        model.ShowPictures(*section);
        model.ErrorOfFit();
    }
};

void Recalc(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0)), held = static_cast<int>(state.range(1));
    xvt::seam::Enable();
    {
        Survey survey(samples);
        pp::test::AppFixture fx;
        auto* doc = new CDocument(fx.app());
        xInvWinSettings settings;
        settings.dataFileName = "bench.AMP";
        auto* win = new xInvWin(doc, survey.anomaly, survey.amp, settings);
        pp::test::Pump(2);
        win->DoCommand(10054);   // the background trend
        for (int i = 1; i < held; ++i)
            pp::test::MenuCommand(win, 5720);
        win->GetModelList()->ChooseItem(0);
        pp::test::Pump(2);
        Model* model = win->GetCurrentModel();
        xBody* plate = model->FindBodyByType(101);
        if (!FirstMessage().empty() || !plate || !model->HasBackground() || win->CountModels() != held) {
            state.SkipWithError(("the window was not opened as asked: " + FirstMessage()).c_str());
            return;
        }
        // The baseline's own copy of the model on the window's anomaly.
        std::unique_ptr<xMParams> record(NewModelParams(*model));
        Model bare(*record, win->GetInvAnomaly(), nullptr);
        xBody* barePlate = bare.FindBodyByType(101);
        BareGraphs graphs(*win, bare);

        xTdiBodyParam* depth = plate->FindParam(3);
        xTdiBodyParam* bareDepth = barePlate->FindParam(3);
        const float z0 = depth->GetValue();
        int turn = 0, bareTurn = 0;
        auto edit = [&] {
            depth->SetValueNotify(z0 + static_cast<float>(++turn % 2), 0);
            pp::test::Pump();
        };
        auto baseline = [&] {
            bareDepth->SetValueWithRange(z0 + static_cast<float>(++bareTurn % 2), 0);
            graphs.Draw(bare);
            pp::test::Pump();
        };
        const long plateBefore = plate->GetComputeCount();
        xBody* background = model->FindBodyByType(108);
        const long backgroundBefore = background->GetComputeCount();
        const long before = kst::bench::Allocations();
        edit();
        const long perEdit = kst::bench::Allocations() - before;
        if (plate->GetComputeCount() != plateBefore + 1 || background->GetComputeCount() != backgroundBefore) {
            state.SkipWithError("an edit did not recompute the plate alone");
            return;
        }

        const long baseBefore = kst::bench::Allocations();
        baseline();
        const long perBaseline = kst::bench::Allocations() - baseBefore;

        const auto calls = kst::bench::BesideBaseline(state, edit, baseline);
        if (!FirstMessage().empty()) {
            state.SkipWithError(("a message was posted: " + FirstMessage()).c_str());
            return;
        }
        const int n = win->GetInvAnomaly()->GetNSamples();
        state.counters["samples_drawn"] = n;
        state.counters["allocs_per_edit"] = static_cast<double>(perEdit);
        state.counters["base_allocs"] = static_cast<double>(perBaseline);
        state.SetItemsProcessed(calls * n);
        for (int i = 0; i < win->CountModels(); ++i)
            xvt::seam::QueueAnswer(1);
        win->Close();
        pp::test::Pump();
    }
    xvt::seam::Disable();
}
BENCHMARK(Recalc)
    ->ArgNames({"samples", "models"})
    ->Args({500, 1})
    ->Args({500, 8})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

} // namespace
