/*
 * Builds the wave basis from frequencies instead of time windows, and adds a time-domain variant
 * that computes on a finer set of taus and folds the result back to the requested number. Both
 * follow the sequence of the base class: input is taken, checked, optionally passed through the
 * automatic stage that picks the tau limits, turned into coefficients_ and decomposed. The
 * frequency build keeps its frequencies in windows_ and gives each of them two columns, one in
 * each half of the matrix. The tau count in params_ changes during a build, and the steps size
 * their arrays from it, so their order matters.
 */
#include "core/FileHelpers.h"
#include "core/xException.h"
#include "deconvolution/engine/xWavFields.h"
#include "deconvolution/engine/xWaveBasisTD.h"
#include "core/xIniSettings.h"
#include "sysdesc/xEMDesc.h"

#include <algorithm>
#include <cmath>

// --- xWaveBasisFD ------------------------------------------------------------------

void xWaveBasisFD::LoadComponent() {
    FloatMatrix m(1, 1);
    // A failed fetch leaves the previous frequencies in the cache. HasChanged counts a failed
    // fetch as a change, so it does not compare against them in that case.
    if (desc_->GetFrequencies(m, component_)) cachedWindows_ = m;
    cachedTimeScale_ = GetDescriptorTimeScale(*desc_);
    CacheTauParameters();
}

bool xWaveBasisFD::HasChanged() {
    FloatMatrix m(1, 1);
    if (!desc_->GetFrequencies(m, component_) || m != cachedWindows_) return true;
    if (GetDescriptorTimeScale(*desc_) != cachedTimeScale_) return true;
    return TauParametersChanged();
}

void xWaveBasisFD::TakeInput() {
    ComponentInput& in = input_;
    in.hasWindows = desc_->GetFrequencies(in.windows, component_);
    // The amplitude scaling of the component (of the one selected before
    // when it has none: its build stops before it needs it).
    desc_->SelectComponent(component_);
    in.amplitudeScaling = desc_->GetAmplitudeScaling();
    TakeSystemInput();
}

void xWaveBasisFD::CheckInput() {
    if (!u_) u_ = std::make_unique<FloatMatrix>(1, 1);
    const ComponentInput& in = Input();
    if (in.hasWindows) *windows_ = in.windows;
    if (!in.hasWindows || windows_->GetNCols() < 1)
        throw xException(this, "There are no frequencies defined. Please correct " + in.fileName + " file.");
    numberOfWindows_ = windows_->GetNCols();
    taus_->ResizeBounds(1, params_->numberOfTaus);
    CheckTimeScale();
    // Two columns per frequency: 5 frequencies give 10 columns.
    coefficients_->ResizeBounds(1, params_->numberOfTaus, 1, 2 * numberOfWindows_);
    coefficients_->Fill(0);
}

void xWaveBasisFD::BuildFromInput() {
    StartBuild();
    // Frequencies are stored in Hz, whatever the time unit.
    convertWindows_ = false;
    // The count is made even before n is taken, because the automatic stage sets it to 32 and the
    // build then has to return to this same n.
    params_->numberOfTaus = TausLeft(*params_);
    const std::int32_t n = params_->numberOfTaus;
    TauCountOnExit restore(params_->numberOfTaus, n);
    CheckInput();
    // An automatic build chooses its limits itself.
    if (!params_->automatic) TauLimitsFromParameters();
    if (params_->automatic) {
        RunAutomaticStage();
        params_->numberOfTaus = n;
    }
    SetCaptions("Building WBF", "Stage Last");
    ComputeBasis(*windows_, *coefficients_, 1);
    DecomposeBasis();
    FinishBuild();
}

// The base class evens the count for automatic builds; here it is evened for taus chosen by the
// user as well.
std::int32_t xWaveBasisFD::TausLeft(const xWavFields& p) const {
    std::int32_t n = p.numberOfTaus;
    MakeEven(&n);
    return n;
}

void xWaveBasisFD::ComputeBasis(const FloatMatrix& F, FloatMatrix& C, int) {
    std::int32_t N = params_->numberOfTaus;
    const int nF = F.GetNCols(), r0 = F.GetRowFirst(), c0 = F.GetColFirst();
    taus_->ResizeBounds(1, N);
    C.ResizeBounds(1, N, 1, 2 * nF);
    C.Fill(0);
    FillTaus();
    primary_->ResizeBounds(c0, c0 + 2 * nF - 1);
    primary_->Fill(0);
    NotifyRange(&N);
    NotifyItem(stepCaption_);
    // Taus of a run are in the descriptor's time unit multiplied by timeScale_. This factor brings
    // them back to seconds, so that omega times tau has no unit. With milliseconds, a time scale
    // of 1, 100 Hz and a tau of 2, x is 6.283185 * 100 * 0.001 * 2, about 1.257.
    const double k = TimeUnitFactor(Input().timeUnit, "sec") / timeScale_;
    const double A = Input().amplitudeScaling;
    double largest = 0;
    for (int p = 1; p <= nF; ++p) {
        const double omega = 6.283185 * F(r0, c0 + p - 1) * k;
        for (int s = 1; s <= N; ++s) {
            const double x = omega * (*taus_)(s);
            const double Q = A * x / (x * x + 1);
            const double I = x * Q;
            C(s, p) = static_cast<float>(I);
            C(s, p + nF) = static_cast<float>(Q);
            largest = std::max(largest, std::fabs(I));
        }
    }
    // The first half of the columns gets the largest I, negated; the second half keeps the 0 from
    // Fill.
    for (int p = 0; p < nF; ++p) (*primary_)(c0 + p) = static_cast<float>(-largest);
}

// --- xWaveBasisTDExtraTaus ----------------------------------------------------------

xWaveBasisTDExtraTaus::xWaveBasisTDExtraTaus() : exponents_(101, 109) {}
xWaveBasisTDExtraTaus::xWaveBasisTDExtraTaus(CBoss* owner) : xWaveBasisTD(owner), exponents_(101, 109) {}

void xWaveBasisTDExtraTaus::TakeInput() {
    xWaveBasisTD::TakeInput();
    LoadSettings();
}

void xWaveBasisTDExtraTaus::BuildFromInput() {
    StartBuild();
    const std::int32_t n0 = params_->numberOfTaus;
    // TausLeft has to be read before the next line multiplies the count, or it would return the
    // fine count. With 12 taus and 2 extra ones the build works on 36.
    TauCountOnExit restore(params_->numberOfTaus, TausLeft(*params_));
    params_->numberOfTaus = (extraTaus_ + 1) * n0;
    std::int32_t n = params_->numberOfTaus;
    MakeEven(&n);
    CheckInput();
    // An automatic build chooses its limits itself.
    if (!params_->automatic) TauLimitsFromParameters();
    PrepareWaveform();
    if (params_->automatic) {
        RunAutomaticStage();
        params_->numberOfTaus = n;
    }
    BuildCoefficients();
    CombineExtraTaus(n0);
    params_->numberOfTaus = n0;
    DecomposeBasis();
    ComputePrimaryFieldCoefficients();
    FinishBuild();
}

std::int32_t xWaveBasisTDExtraTaus::TausLeft(const xWavFields& p) const { return p.numberOfTaus; }

void xWaveBasisTDExtraTaus::LoadSettings() {
    if (const xIniSettings* settings = GetSettings()) {
        exponents_ = settings->GetApproximation(params_->approximation);
        extraTaus_ = settings->GetNumberOfExtraTaus();
        return;
    }
    // The settings file's defaults.
    exponents_.ResizeBounds(101, 109);
    const bool halfSpace = params_->approximation == 2;
    exponents_(107) = halfSpace ? 2.5f : 4.0f;
    exponents_(109) = halfSpace ? 1.5f : 3.0f;
    extraTaus_ = 2;
}

// Row j becomes the sum of the fine rows from u to the end, weighted by (tau_k / tau_u) to the
// power of minus the exponent; a constant log10 spacing makes that a power of k - u. With 2 extra
// taus u runs 1, 4, 7. The sum does not stop at the next u but where the weight drops below
// 0.00001.
void xWaveBasisTDExtraTaus::CombineExtraTaus(int n0) {
    const FloatArray& fine = *taus_;
    const int L = fine.GetLength();
    const double delta = L > 1 ? std::log10(double(fine(fine.GetLast())) / fine(fine.GetFirst())) / (L - 1) : 0;
    const float e = static_cast<float>(delta * exponents_(component_));
    const FloatMatrix B = *coefficients_;
    FloatMatrix D(B.GetRowFirst(), n0, B.GetColFirst(), B.GetColLast());
    const int E = extraTaus_;
    for (int i = B.GetColFirst(); i <= B.GetColLast(); ++i) {
        for (int j = 1; j <= n0; ++j) {
            const int u = (j - 1) * E + j;
            float sum = 0;
            for (int k = u; k <= B.GetRowLast(); ++k) {
                const float w = std::pow(10.0f, -static_cast<float>(k - u) * e);
                if (w < 0.00001f) break;
                sum += w * B(k, i);
            }
            D(j, i) = sum;
        }
    }
    *coefficients_ = D;
    // The limits are unchanged, so the n0 taus span the same range as the fine ones did.
    taus_->ResizeBounds(1, n0);
    FillTaus();
}
