// Forward modelling: the responses of the loop plate and prism and the
// model's Jacobian, each beside a baseline in the same run. The profile:
// 161 samples at 10 m of TzRx and TzRz under the demo's system; the body
// computes its 121-sample window.
//
// Baselines: the plate as one point dipole of moment area x normal at its
// centre (the transmitter's field at the plate along the normal times the
// dipole's field at the receiver), written plainly here; the prism beside
// the plate and beside eleven plates; the Jacobian beside the responses it
// costs (1 + its changed columns). The inversion bodies follow, below.
#include "BesideBaseline.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xInvProfile.h"
#include "inversion/engine/xInverter.h"
#include "inversion/engine/xPeakFilterIterator.h"
#include "inversion/engine/xRLoopPlate.h"
#include "inversion/engine/xRibbon.h"
#include "inversion/engine/xSCBody.h"
#include "inversion/engine/xSDPlate.h"
#include "inversion/engine/tests/InvFixture.h"
#include "inversion/engine/xInvAnom.h"
#include "inversion/engine/xInvEngine.h"

#include "anomaly/engine/xAnomaly.h"
#include "anomaly/engine/xAnmList.h"
#include "anomaly/engine/xMParams.h"
#include "anomaly/engine/xPeakPicker.h"
#include "numeric/FloatFMatrix.h"
#include "surveydata/xMAmp.h"
#include "surveydata/xMLine.h"

#include "sysdesc/xEMDesc.h"

#include <Eigen/LU>
#include <Eigen/SVD>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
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

// --- the inversion bodies ---
//
// The surface-current bodies at their requested cell counts, the spectral
// plate with its modes kept and rebuilt, and the ribbons, each beside the
// point-dipole closed form of the same run; then their linear algebra
// beside Eigen's: the surface-current decomposition and solves beside
// JacobiSVD, the ribbon's factorisation and back-substitutions beside
// PartialPivLU, and the ribbon's two-layer matrix build beside the
// half-space one.

void BodyBesideDipole(benchmark::State& state, std::int32_t code, int cells) {
    Setup s;
    xRLoopPlate* body = s.Add(code, 800);
    if (auto* sc = dynamic_cast<xSCBody*>(body); sc && cells > 0)
        sc->SetCellCount(cells);
    // A ribbon 10 m down: inside the two-layer host's overburden, not on
    // its base.
    if (dynamic_cast<xRibbon*>(body))
        body->SetParamValue(3, 10);
    DipolePlate baseline{s, *body};
    kst::bench::BesideBaseline(
        state,
        [&] {
            body->MarkOutOfDate();
            body->CalcResponse();
        },
        baseline);
    if (auto* sc = dynamic_cast<xSCBody*>(body); sc && !dynamic_cast<xRibbon*>(body))
        state.counters["cells"] = sc->GetCellCount();
}

void BM_SCPlate10(benchmark::State& state) { BodyBesideDipole(state, 103, 10); }
BENCHMARK(BM_SCPlate10)->UseManualTime();
void BM_SCPlate40(benchmark::State& state) { BodyBesideDipole(state, 103, 40); }
BENCHMARK(BM_SCPlate40)->UseManualTime();
void BM_SCPrism20(benchmark::State& state) { BodyBesideDipole(state, 104, 20); }
BENCHMARK(BM_SCPrism20)->UseManualTime();
void BM_SCPrism40(benchmark::State& state) { BodyBesideDipole(state, 104, 40); }
BENCHMARK(BM_SCPrism40)->UseManualTime();
void BM_SCRhomboid20(benchmark::State& state) { BodyBesideDipole(state, 105, 20); }
BENCHMARK(BM_SCRhomboid20)->UseManualTime();
void BM_SCRhomboid40(benchmark::State& state) { BodyBesideDipole(state, 105, 40); }
BENCHMARK(BM_SCRhomboid40)->UseManualTime();
void BM_SDPlateCached(benchmark::State& state) { BodyBesideDipole(state, 109, 0); }
BENCHMARK(BM_SDPlateCached)->UseManualTime();
void BM_RibbonHalfSpaceH(benchmark::State& state) { BodyBesideDipole(state, 118, 0); }
BENCHMARK(BM_RibbonHalfSpaceH)->UseManualTime();
void BM_RibbonHalfSpaceV(benchmark::State& state) { BodyBesideDipole(state, 119, 0); }
BENCHMARK(BM_RibbonHalfSpaceV)->UseManualTime();
void BM_RibbonTwoLayerH(benchmark::State& state) { BodyBesideDipole(state, 116, 0); }
BENCHMARK(BM_RibbonTwoLayerH)->UseManualTime();
void BM_RibbonTwoLayerV(benchmark::State& state) { BodyBesideDipole(state, 117, 0); }
BENCHMARK(BM_RibbonTwoLayerV)->UseManualTime();

// The depth extent changes before every response: the modes are rebuilt.
void BM_SDPlateRebuilt(benchmark::State& state) {
    Setup s;
    xRLoopPlate* body = s.Add(109, 800);
    DipolePlate baseline{s, *body};
    float extent = 200.0f;
    kst::bench::BesideBaseline(
        state,
        [&] {
            extent = extent == 200.0f ? 210.0f : 200.0f;
            body->SetParamValue(5, extent);
            body->CalcResponse();
        },
        baseline);
    state.counters["builds"] = static_cast<double>(static_cast<xSDPlate*>(body)->GetModeBuildCount());
}
BENCHMARK(BM_SDPlateRebuilt)->UseManualTime();

// One decomposition of a 36-cell plate's coupling and a solve per sample
// (121 right-hand sides), beside the same with Eigen::JacobiSVD.
void BM_SCSolveBesideJacobi(benchmark::State& state) {
    Setup s;
    auto* body = static_cast<xSCBody*>(s.Add(103, 800));
    body->SetCellCount(40);
    body->MakeCells();
    body->BuildCoupling();
    const matrix coupling = body->GetCoupling();
    const int n = coupling.rows();
    std::vector<matrix> rhs(121);
    for (int S = 0; S < 121; ++S)
        body->PrimaryCoupling(3, xWorldPoint(200.0f + 10.0f * static_cast<float>(S), 0, 120), rhs[static_cast<std::size_t>(S)]);
    svdDec dec;
    matrix x;
    Eigen::VectorXd y(n);
    kst::bench::BesideBaseline(
        state,
        [&] {
            dec.capture(coupling);
            dec.decompose();
            dec.zero(1e-6 * dec.maxSingularValue());
            for (const matrix& b : rhs)
                dec.solve(b, x);
            benchmark::DoNotOptimize(x.eigen().data());
        },
        [&] {
            Eigen::JacobiSVD<Eigen::MatrixXd> svd(coupling.eigen(), Eigen::ComputeThinU | Eigen::ComputeThinV);
            svd.setThreshold(1e-6);
            for (const matrix& b : rhs)
                y = svd.solve(b.eigen().col(0));
            benchmark::DoNotOptimize(y.data());
        });
    state.counters["cells"] = n;
}
BENCHMARK(BM_SCSolveBesideJacobi)->UseManualTime();

// The ribbon's factorisation and 121 back-substitutions beside
// Eigen::PartialPivLU on the same matrix and right-hand sides.
void BM_RibbonLuBesidePartialPivLU(benchmark::State& state) {
    using namespace kst::ribbon;
    RibbonSolve r;
    r.host = kTwoLayer;
    r.sigma1 = 0.05f;
    r.sigma2 = 0.002f;
    r.h = 50;
    r.conductance = 5;
    PlaceRibbon(r, 800, 0, 10, 400, 200);
    float a[kUnknowns * kUnknowns];
    RibbonMatrix2L(r.u, r.v, r.cellLength, r.cellWidth, r.nL, r.nW, r.orientation, r.sigma1, r.sigma2, r.h,
                   r.conductance, r.d0, a);
    std::vector<std::vector<float>> rhs(121, std::vector<float>(kUnknowns));
    for (int S = 0; S < 121; ++S)
        for (int i = 0; i < kUnknowns; ++i)
            rhs[static_cast<std::size_t>(S)][static_cast<std::size_t>(i)] =
                std::sin(0.37f * static_cast<float>(i + S)) * 1e-9f;
    const Eigen::Map<const Eigen::MatrixXf> A(a, kUnknowns, kUnknowns);
    float work[kUnknowns * kUnknowns], b[kUnknowns];
    int indx[kUnknowns];
    Eigen::VectorXf y(kUnknowns);
    kst::bench::BesideBaseline(
        state,
        [&] {
            std::copy(a, a + kUnknowns * kUnknowns, work);
            float d = 1;
            LuDecompose(work, kUnknowns, indx, d);
            for (const auto& v : rhs) {
                std::copy(v.begin(), v.end(), b);
                LuBackSubstitute(work, kUnknowns, indx, b);
            }
            benchmark::DoNotOptimize(b);
        },
        [&] {
            Eigen::PartialPivLU<Eigen::MatrixXf> lu(A);
            for (const auto& v : rhs)
                y = lu.solve(Eigen::Map<const Eigen::VectorXf>(v.data(), kUnknowns));
            benchmark::DoNotOptimize(y.data());
        });
}
BENCHMARK(BM_RibbonLuBesidePartialPivLU)->UseManualTime();

// The two-layer matrix (23 kernel evaluations per element where both cells
// lie in the overburden) beside the half-space one.
void BM_RibbonTwoLayerMatrixBesideHalfSpace(benchmark::State& state) {
    using namespace kst::ribbon;
    RibbonSolve r;
    r.conductance = 5;
    PlaceRibbon(r, 800, 0, 10, 400, 200);
    float a[kUnknowns * kUnknowns];
    kst::bench::BesideBaseline(
        state,
        [&] {
            RibbonMatrix2L(r.u, r.v, r.cellLength, r.cellWidth, r.nL, r.nW, r.orientation, 0.05f, 0.002f, 50.0f,
                           r.conductance, r.d0, a);
            benchmark::DoNotOptimize(a);
        },
        [&] {
            RibbonMatrix(r.u, r.v, r.cellLength, r.cellWidth, r.nL, r.nW, r.orientation, 0.05f, r.conductance,
                         r.d0, a);
            benchmark::DoNotOptimize(a);
        });
}
BENCHMARK(BM_RibbonTwoLayerMatrixBesideHalfSpace)->UseManualTime();

} // namespace

// --- inversions --------------------------------------------------------------------
//
// One anomaly inverted: a body's own response is the data, the body starts
// 20-30 % away with four free parameters (X, depth, dip, depth extent), and
// the Marquardt inverter runs to its end. The baseline computes the same
// number of the body's forward responses alone: what the inversion adds
// (normal equations, gaussj, copies) is the difference. The counters give
// the iterations and the responses evaluated per inversion.

namespace {

struct InversionCase {
    struct DataProfile : BenchProfile {
        FloatArray& Profile(std::int32_t id) { return rl_[id]; }
    };
    struct {
        DataProfile profile;
        std::unique_ptr<xEMDesc> desc = Demo();
        Model model{&profile, desc.get()};
    } s;
    xBody* body = nullptr;
    FloatArray start;
    FloatArray data;

    explicit InversionCase(std::int32_t code) {
        auto b = Model::NewBody(&s.model, code);
        body = b.get();
        s.model.AddBody(std::move(b));
        body->SetParamRange(1, 0, 1600);
        body->SetParamValue(1, 800);
        body->SetParamValue(3, 50);
        body->SetParamValue(4, 60);
        body->SetParamValue(5, 200);
        const FloatArray r(s.model.GetResponse());
        const int n = s.profile.GetNSamples();
        for (std::int32_t id : {107, 109}) {
            const int k = id == 107 ? 0 : 1;
            FloatArray& rl = s.profile.Profile(id);
            for (int i = 1; i <= n; ++i)
                rl(i) = r(k * n + i);
        }
        s.profile.RebuildData();
        data = s.profile.GetData();
        for (const auto& p : body->GetParams())
            p->SetFree(0);
        for (std::int32_t id : {1, 3, 4, 5})
            if (xTdiBodyParam* p = body->FindParam(id))
                p->SetFree(1);
        body->SetParamValue(1, 800 * 1.2f);
        body->SetParamValue(3, 50 * 1.3f);
        body->SetParamValue(4, 60 * 0.75f);
        body->SetParamValue(5, 200 * 1.25f);
        start = FloatArray(s.model.GetParameters());
    }
    // One inversion from the start; the responses it evaluated.
    long Invert(int& iterations) {
        s.model.SetParameters(start, false, 0);
        const long before = body->GetComputeCount();
        xMrqInverter inv(&s.model, 1.0f / 10000000.0f, 25);
        inv.SetData(data);
        s.model.SetStatus(1);
        inv.Invert();
        iterations = inv.GetIteration();
        return body->GetComputeCount() - before;
    }
};

void InversionBesideResponses(benchmark::State& state, std::int32_t code) {
    InversionCase c(code);
    int iterations = 0;
    const long responses = c.Invert(iterations);
    float depth = 50.0f;
    kst::bench::BesideBaseline(
        state, [&] { c.Invert(iterations); },
        [&] {
            for (long i = 0; i < responses; ++i) {
                depth = depth == 50.0f ? 50.5f : 50.0f;
                c.body->SetParamValue(3, depth);
                c.body->CalcResponse();
            }
        });
    state.counters["iterations"] = iterations;
    state.counters["responses"] = static_cast<double>(responses);
    if (auto* sd = dynamic_cast<xSDPlate*>(c.body))
        state.counters["mode_builds"] = static_cast<double>(sd->GetModeBuildCount());
}

void BM_InvertLoopPlate(benchmark::State& state) { InversionBesideResponses(state, 101); }
BENCHMARK(BM_InvertLoopPlate)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_InvertSCPrism(benchmark::State& state) { InversionBesideResponses(state, 104); }
BENCHMARK(BM_InvertSCPrism)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_InvertSDPlate(benchmark::State& state) { InversionBesideResponses(state, 109); }
BENCHMARK(BM_InvertSDPlate)->UseManualTime()->Unit(benchmark::kMillisecond);

// The filter bank over a line of 5,000 records with two components (RL and
// background RL each, so four response columns), beside the same sums as
// plain loops over a contiguous copy of the records; and the peak picker
// over the filtered line.
constexpr int kLineRecords = 5000;

FloatMatrix LineMatrix() {
    FloatMatrix m(1, kLineRecords, 1, 9);
    for (int r = 1; r <= kLineRecords; ++r) {
        m(r, 1) = static_cast<float>(r);
        m(r, 2) = 10.0f * static_cast<float>(r);
        for (int j = 6; j <= 9; ++j)
            m(r, j) = std::sin(0.01f * static_cast<float>(r * j)) + 1.0f / (1.0f + 0.001f * float((r % 700 - 350) * (r % 700 - 350)));
    }
    return m;
}

LongArray FilterWidths() {
    LongArray w(0, 7);
    for (int i = 0; i <= 7; ++i)
        w(i) = 4 * (i + 1);
    return w;
}

void BM_PeakFilterLine(benchmark::State& state) {
    const FloatMatrix m = LineMatrix();
    const LongArray widths = FilterWidths();
    std::vector<float> copy(static_cast<std::size_t>(kLineRecords) * 4);
    std::vector<float> out(static_cast<std::size_t>(4 * 8 + 5));
    float sink = 0.0f;
    const std::int64_t n = kst::bench::BesideBaseline(
        state,
        [&] {
            xPeakFilterIterator it(m, widths, 1024, 5);
            while (const FloatArray* row = it.Next())
                sink += (*row)(3);
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            for (int r = 1; r <= kLineRecords; ++r)
                for (int j = 0; j < 4; ++j)
                    copy[static_cast<std::size_t>((r - 1) * 4 + j)] = m(r, 6 + j);
            for (int first = 0; first + 64 <= kLineRecords; ++first) {
                const int c = first + 32;
                std::size_t at = 3;
                for (int w = 4; w <= 32; w += 4) {
                    const int h = w / 2;
                    for (int j = 0; j < 4; ++j) {
                        float s = 0.0f;
                        for (int r = c - w; r < c - h; ++r)
                            s -= copy[static_cast<std::size_t>(r * 4 + j)];
                        for (int r = c - h; r < c + h; ++r)
                            s += copy[static_cast<std::size_t>(r * 4 + j)];
                        for (int r = c + h; r < c + w; ++r)
                            s -= copy[static_cast<std::size_t>(r * 4 + j)];
                        out[at++] = s / static_cast<float>(w);
                    }
                }
                sink += out[3];
            }
            benchmark::DoNotOptimize(sink);
        });
    state.SetItemsProcessed(n * kLineRecords);
}
BENCHMARK(BM_PeakFilterLine)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// --- one line picked, stage by stage, and one line inverted ---------------------------
//
// An AMP of one line of 5,000 records at 10 m, TzRx and TzRz over 16 taus,
// over three loop plates (records 1000, 2500 and 4000, depth 40, dip 60;
// the amplitudes of tau k are the plates' response divided by k).
//   PickLineMatrix: the line's RL matrix (Σ (a - b) τ and Σ b τ per
//   component over all taus, the background subtracted, read from the
//   file), beside the same sums as plain loops over a contiguous copy of
//   the records; read_us is the read of the line's records alone.
//   PickLookupPlates: the 6 × 5 test plates of the look-up table (each a
//   response and its peaks), beside 30 responses of the same plate.
//   PickPeaksPaged: the peak picker over the filtered line in its paged
//   matrix (pages of 500 rows) with the line's pick window, beside the same
//   windows' maxima as plain loops over a contiguous copy.
//   InvertLine3x2: the line anomaly's three plates inverted with the types
//   101 and 102 (a fresh copy of the picked model each call), beside the six
//   inversions it makes, each run alone on the same profile from the same
//   start.

namespace {

constexpr int kPickRecords = 5000, kPickTaus = 16;
constexpr float kPlateRecords[3] = {1000.0f, 2500.0f, 4000.0f};

const std::string& PickAmpPath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "kst-inversion-bench-line.AMP").string();
        kst::inv_test::TestProfile profile(kPickRecords, 10.0f, 0.0f, 0.0f, 1, 0, {107, 109}, 100.0f);
        Model m(&profile, nullptr);
        for (float record : kPlateRecords) {
            auto body = Model::NewBody(&m, 101);
            body->SetParamValue(1, 10.0f * (record - 1));
            body->SetParamValue(2, 0.0f);
            body->SetParamValue(3, 40.0f);
            body->SetParamValue(4, 60.0f);
            m.AddBody(std::move(body));
        }
        const FloatArray& r = m.GetResponse();
        std::vector<float> taus;
        for (int k = 1; k <= kPickTaus; ++k)
            taus.push_back(static_cast<float>(k));
        kst::inv_test::AmpFile f(taus);
        std::vector<kst::inv_test::Rec> recs;
        for (int i = 1; i <= kPickRecords; ++i) {
            kst::inv_test::Rec rec;
            rec.fid = static_cast<float>(i);
            rec.x = 10.0f * static_cast<float>(i - 1);
            rec.distance = rec.x;
            for (int k = 1; k <= kPickTaus; ++k) {
                rec.a107.push_back(r(r.GetFirst() + i - 1) / static_cast<float>(k));
                rec.a109.push_back(r(r.GetFirst() + kPickRecords + i - 1) / static_cast<float>(k));
            }
            recs.push_back(std::move(rec));
        }
        f.Write(p, {{1, recs}});
        return p;
    }();
    return path;
}

struct ListHost : xInvEngineHost {
    xAnmList& list;
    explicit ListHost(xAnmList& l) : list(l) {}
    void AddAnomaly(xAPAnomaly* a) override { list.append(a); }
};

// The engine over the line's file, its line anomaly made and its line
// matrix built.
struct PickSetup {
    xMAmp amp;
    std::unique_ptr<xEMDesc> desc = Demo();
    xAnmList list;
    ListHost host{list};
    xInvEngine engine{list, host};
    PickSetup() {
        kst::inv_test::Open(amp, PickAmpPath());
        engine.SetDataFile(&amp);
        engine.SetDescription(desc.get());
        xInvValues v;
        v.amplitudeThreshold = 20.0f;
        v.bodyTypes = {101, 102};
        engine.SetValues(v);
        engine.SetRunning(1);
        engine.PrepareLineAnomaly(1);
        engine.BuildLineMatrix(1, -1, -1);
    }
    ~PickSetup() { list.clearAndDestroy(); }
    xAPAnomaly* Line() const { return engine.FindLineAnomaly(1); }
};

void BM_PickLineMatrix(benchmark::State& state) {
    PickSetup s;
    // The records read once, one after the other.
    xMLine line(&s.amp);
    s.amp.FindLine(1, line);
    const int width = line.GetNCols(), n = line.GetNRecords();
    std::vector<float> records(static_cast<std::size_t>(width) * n);
    for (int r = 0; r < n; ++r)
        std::copy_n(line.RowAt(line.GetRowFirst() + r)->GetData(), width, records.begin() + std::ptrdiff_t(r) * width);
    const FloatArray taus = s.amp.GetTaus();
    const LongArray map = s.amp.GetSetComponentMap();
    std::vector<float> out(static_cast<std::size_t>(n) * 9);
    // The read of the line's records alone, as the build reads them: the
    // line placed by its header, its records read in one read into a
    // buffer kept from one read to the next.
    std::vector<double> reads;
    std::vector<float> again(records.size());
    for (int k = 0; k < 21; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        xMLine* placed = s.amp.PlaceOnLine(1);
        const bool read = placed && s.amp.ReadLineRows(*placed, placed->GetRowFirst(), placed->GetRowLast(), again.data());
        benchmark::DoNotOptimize(again.data());
        reads.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        if (!read) {
            state.SkipWithError("the line could not be read");
            return;
        }
    }
    std::nth_element(reads.begin(), reads.begin() + 10, reads.end());
    state.counters["read_us"] = reads[10];
    const std::int64_t calls = kst::bench::BesideBaseline(
        state, [&] { s.engine.BuildLineMatrix(1, -1, -1); },
        [&] {
            for (int r = 0; r < n; ++r) {
                const float* v = records.data() + std::ptrdiff_t(r) * width;
                float* o = out.data() + std::ptrdiff_t(r) * 9;
                o[0] = v[0], o[1] = v[1], o[2] = v[2], o[3] = v[5], o[4] = v[4];
                for (int u = 0; u < map.GetLength(); ++u) {
                    const int first = map(map.GetFirst() + u);
                    float rl = 0.0f, bg = 0.0f;
                    for (int k = 0; k < kPickTaus; ++k) {
                        const float b = v[first + kPickTaus + k];
                        rl += (v[first + k] - b) * taus(taus.GetFirst() + k);
                        bg += b * taus(taus.GetFirst() + k);
                    }
                    o[5 + 2 * u] = rl, o[6 + 2 * u] = bg;
                }
            }
            benchmark::DoNotOptimize(out.data());
        });
    state.SetItemsProcessed(calls * kPickRecords);
}
BENCHMARK(BM_PickLineMatrix)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PickLookupPlates(benchmark::State& state) {
    PickSetup s;
    xInvAnom a(*s.Line(), 0, -1, -1);
    a.Init(s.amp);
    Model m(&a, s.desc.get());
    const FloatArray& F = a.GetFid();
    std::unique_ptr<xBody> plate = s.engine.CreatePlate(m, (F(F.GetFirst()) + F(F.GetLast())) / 2, 25000.0f, 0.0f);
    plate->UpdateCentre();
    float depth = 50.0f;
    kst::bench::BesideBaseline(
        state, [&] { s.engine.BuildLookupTable(a); },
        [&] {
            for (int i = 0; i < 30; ++i) {
                depth = depth == 50.0f ? 50.5f : 50.0f;
                plate->SetParamValue(3, depth);
                plate->CalcResponse();
            }
        });
    state.counters["samples"] = a.GetNSamples();
}
BENCHMARK(BM_PickLookupPlates)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PickPeaksPaged(benchmark::State& state) {
    PickSetup s;
    LongArray widths(0, 7);
    for (int i = 0; i <= 7; ++i)
        widths(i) = 4 * (i + 1);
    const xRLILMatrix& lm = s.engine.GetLineMatrix();
    const int cols = (lm.GetNCols() - xInvEngine::kLeading) * 8 + xInvEngine::kLeading;
    FloatFMatrix filtered(xInvEngine::kPage, 0, cols, nullptr);
    {
        xPeakFilterIterator it(lm, widths, 1024, xInvEngine::kLeading);
        while (const FloatArray* row = it.Next())
            filtered.AppendRow(row);
    }
    const int rows = filtered.GetNRows(), window = s.engine.GetPickWindow();
    std::vector<float> copy(static_cast<std::size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            copy[std::size_t(r) * cols + c] = filtered(filtered.GetRowFirst() + r, filtered.GetColFirst() + c);
    float sink = 0.0f;
    const std::int64_t calls = kst::bench::BesideBaseline(
        state,
        [&] {
            xPeakPicker picker(filtered, widths, window, xInvEngine::kLeading);
            while (const FloatArray* p = picker.Next())
                sink += (*p)(4);
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            const int w = std::min(window, rows), step = std::max(1, w / 2);
            for (int first = 0; w >= 3 && first + w <= rows; first += step) {
                float best = -32767.0f;
                int br = -1;
                for (int r = first; r < first + w; ++r) {
                    const float* row = copy.data() + std::size_t(r) * cols;
                    for (int c = xInvEngine::kLeading; c < cols; ++c)
                        if (row[c] > best)
                            best = row[c], br = r;
                }
                if (br > first && br < first + w - 1)
                    sink += best;
            }
            benchmark::DoNotOptimize(sink);
        });
    state.counters["rows"] = rows;
    state.counters["window"] = window;
    state.SetItemsProcessed(calls * rows);
}
BENCHMARK(BM_PickPeaksPaged)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InvertLine3x2(benchmark::State& state) {
    PickSetup s;
    xAPAnomaly* line = s.Line();
    xInvAnom a(*line, 0, -1, -1);
    a.Init(s.amp);
    // The picked model: a plate at each planted one, 15 % off in X.
    Model picked(&a, s.desc.get());
    picked.SetName("1");
    for (float record : kPlateRecords) {
        const float fid = record + 15.0f;
        std::unique_ptr<xBody> b = s.engine.CreatePlate(picked, fid, 10.0f * (fid - 1), 0.0f);
        s.engine.SetStartParameters(*b, fid);
        picked.AddBody(std::move(b));
    }
    a.SetModel(picked);
    const xMParams saved(*line->GetFirstModel());
    if (picked.CountBodies() != 3) {
        state.SkipWithError("the model does not hold three plates");
        return;
    }
    // Each of the six inversions alone, on a model of its own.
    auto alone = [&] {
        for (const auto& b : picked.GetBodies())
            for (std::int32_t code : {101, 102}) {
                Model m(&a, s.desc.get());
                std::unique_ptr<xBody> t = Model::NewBody(&m, code);
                t->CopyParamsFrom(b->GetParams(), false);
                t->CentreAndBoundPosition();
                xBody* body = t.get();
                m.AddBody(std::move(t));
                m.FitToBody(*body);
                s.engine.InvertModel(m);
            }
    };
    kst::bench::BesideBaseline(
        state,
        [&] {
            *line->GetFirstModel() = saved;
            s.engine.InvertLine(1);
        },
        alone);
    state.counters["bodies"] = 3;
    state.counters["types"] = 2;
}
BENCHMARK(BM_InvertLine3x2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
