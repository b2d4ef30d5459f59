// Forward modelling: the responses of the loop plate and prism and the
// model's Jacobian, each beside a baseline in the same run. The profile:
// 161 samples at 10 m of TzRx and TzRz under the demo's system; the body
// computes its 121-sample window.
//
// Baselines: the plate as one point dipole of moment area x normal at its
// centre (the transmitter's field at the plate along the normal times the
// dipole's field at the receiver), written plainly here; the prism beside
// the plate and beside eleven plates; the Jacobian beside the responses it
// costs (1 + its changed columns).
#include "BesideBaseline.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xInvProfile.h"
#include "inversion/engine/xRLoopPlate.h"

#include "sysdesc/xEMDesc.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int kSamples = 161;

// The profile, made in memory.
struct BenchProfile : xInvProfile {
    BenchProfile() {
        components_.Fill(0);
        components_.Entry(107) = components_.Entry(109) = 1;
        selected_ = components_;
        for (FloatArray* a : {&x_, &y_, &distance_, &fid_})
            a->ResizeBounds(1, kSamples);
        for (int i = 1; i <= kSamples; ++i) {
            x_(i) = 10.0f * static_cast<float>(i - 1);
            distance_(i) = x_(i);
            fid_(i) = static_cast<float>(i);
        }
        for (std::int32_t id : {107, 109}) {
            rl_[id] = il_[id] = bgRl_[id] = FloatArray(1, kSamples);
            scale_[id] = 1.0f;
        }
        meanAltitude_ = 120.0f;
        ComputeLineDirection();
        RebuildData();
    }
};

std::unique_ptr<xEMDesc> Demo() {
    auto d = std::make_unique<xEMDesc>();
    std::ifstream is(KST_DEMO_DSC);
    d->ReadFrom(is);
    return d;
}

struct Setup {
    BenchProfile profile;
    std::unique_ptr<xEMDesc> desc = Demo();
    Model model{&profile, desc.get()};
    xRLoopPlate* Add(std::int32_t code, float x) {
        auto b = Model::NewBody(&model, code);
        auto* p = static_cast<xRLoopPlate*>(b.get());
        p->SetParamRange(1, 0, 1600);
        p->SetParamValue(1, x);
        p->SetParamValue(3, 50);
        p->SetParamValue(4, 45);
        p->SetParamValue(5, 200);
        p->SetParamValue(6, 400);
        model.AddBody(std::move(b));
        p->UpdateWindow();
        return p;
    }
};

// The point-dipole closed form of a plate over its window.
struct DipolePlate {
    const Setup& s;
    const xRLoopPlate& plate;
    std::vector<float> out = std::vector<float>(2 * kSamples + 1);
    void operator()() {
        const float dip = plate.GetParamValue(4) * kInvPi / 180.0f;
        const float E = plate.GetParamValue(5), L = plate.GetParamValue(6), top = -plate.GetParamValue(3);
        const float x0 = plate.DistanceAlongLine();
        const xWorldPoint centre(x0 + E / 2 * std::cos(dip), 0, top - E / 2 * std::sin(dip));
        const xWorldPoint normal(std::sin(dip), 0, std::cos(dip));
        const float area = E * L;
        const float h = s.profile.GetMeanAltitude();
        const float dx = s.model.GetHorizontalSeparation()(3), dz = s.model.GetVerticalSeparation()(3);
        const FloatArray& d = s.profile.GetDistance();
        for (int S = plate.GetWindowFirst(); S <= plate.GetWindowLast(); ++S) {
            const xWorldPoint tx(d(S), 0, h), rx(d(S) - dx, 0, h - dz);
            const xWorldPoint w = UnitDipoleField(centre - tx, 3);
            const float coupling = w.GetX() * normal.GetX() + w.GetZ() * normal.GetZ();
            const xWorldPoint z = DipoleField(rx - centre, Scale(area * coupling, normal));
            out[static_cast<std::size_t>(S)] = -z.GetX();
            out[static_cast<std::size_t>(kSamples + S)] = z.GetZ();
        }
        benchmark::DoNotOptimize(out.data());
    }
};

void BM_LoopPlate(benchmark::State& state) {
    Setup s;
    xRLoopPlate* plate = s.Add(101, 800);
    DipolePlate baseline{s, *plate};
    kst::bench::BesideBaseline(
        state,
        [&] {
            plate->MarkOutOfDate();
            plate->CalcResponse();
        },
        baseline);
}
BENCHMARK(BM_LoopPlate)->UseManualTime();

void BM_LoopPrismBesidePlate(benchmark::State& state) {
    Setup s;
    xRLoopPlate* prism = s.Add(102, 800);
    xRLoopPlate* plate = s.Add(101, 800);
    kst::bench::BesideBaseline(
        state,
        [&] {
            prism->MarkOutOfDate();
            prism->CalcResponse();
        },
        [&] {
            plate->MarkOutOfDate();
            plate->CalcResponse();
        });
    state.counters["n"] = static_cast<xRLoopPrism*>(prism)->ShiftCount();
}
BENCHMARK(BM_LoopPrismBesidePlate)->UseManualTime();

void BM_LoopPrismBesideElevenPlates(benchmark::State& state) {
    Setup s;
    xRLoopPlate* prism = s.Add(102, 800);
    xRLoopPlate* plate = s.Add(101, 800);
    kst::bench::BesideBaseline(
        state,
        [&] {
            prism->MarkOutOfDate();
            prism->CalcResponse();
        },
        [&] {
            for (int k = 0; k < 11; ++k) {
                plate->MarkOutOfDate();
                plate->CalcResponse();
            }
        });
}
BENCHMARK(BM_LoopPrismBesideElevenPlates)->UseManualTime();

// A Jacobian of the plate's four free parameters beside the five responses
// it costs.
void BM_Jacobian(benchmark::State& state) {
    Setup s;
    xRLoopPlate* plate = s.Add(101, 800);
    kst::bench::BesideBaseline(
        state,
        [&] {
            s.model.MarkBodiesDirty();
            s.model.ResetDerivativeMemory();
            s.model.ComputeDerivatives();
        },
        [&] {
            for (int k = 0; k < 5; ++k) {
                plate->MarkOutOfDate();
                plate->CalcResponse();
            }
        });
}
BENCHMARK(BM_Jacobian)->UseManualTime();

} // namespace
