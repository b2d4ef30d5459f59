/*
 * Computes the response of a conductive ribbon over a window of samples. The constructor turns the
 * type number into a host, an orientation and a parameter set, and Init seeds the overburden
 * conductivity from the profile. ComputeResponse copies the parameters into solve_, places the
 * ribbon, then sample by sample solves the cell currents and takes their field at the receiver.
 * The matrix depends on ribbon and host but not on the transmitter, so the samples of one response
 * share its factorisation in solve_. If a solve fails or a value is not finite, the whole response
 * is cleared rather than left partly filled.
 */
#include "inversion/engine/xRibbon.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xInvProfile.h"

#include "core/xReport.h"

#include <algorithm>
#include <cmath>

using namespace kst::ribbon;

namespace {

void Fix(xBody& b, std::int32_t id, float lower, float upper, bool recentre) {
    if (xTdiBodyParam* p = b.FindParam(id)) {
        p->SetRange(lower, upper, recentre);
        p->SetFree(0);
        p->SetLocked(1);
    }
}

void SetRangeOf(xBody& b, std::int32_t id, float lower, float upper) {
    if (xTdiBodyParam* p = b.FindParam(id))
        p->SetRange(lower, upper, true);
}

} // namespace

xRibbon::xRibbon(Model* model, std::int32_t type) : xSCPlate(model) {
    // The ribbon's own parameters, in this order.
    Fix(*this, 4, 0.0f, 0.0f, true);
    RemoveParam(8);
    AddParam(std::make_unique<xTdiBodyParam>(this, 8, 5.0f, 0.1f, 100.0f, 0.1f, 1, 0));
    Fix(*this, 7, 0.0f, 0.0f, true);
    Fix(*this, 6, 100.0f, 1000.0f, false);
    if (xTdiBodyParam* p = FindParam(6))
        p->SetValueWithRange(400.0f, 0);
    if (xTdiBodyParam* p = FindParam(3))
        p->SetValueWithRange(1.0f, 0);

    type_ = static_cast<std::uint32_t>(type);
    const bool twoLayer = type == 110 || type == 111 || type == 116 || type == 117;
    host_ = twoLayer ? kTwoLayer : kHalfSpace;
    // Holds the ribbon's top at or above 50 m, the thickness that parameter 13 is given below and
    // the default h in ComputeResponse.
    if (twoLayer)
        SetRangeOf(*this, 3, 0.0f, 50.0f);
    if (type == 116 || type == 117) {
        AddParam(std::make_unique<xTdiBodyParam>(this, 13, 50.0f, 50.0f, 50.0f, 1.0f, 0, 1));
        // The start value 32767 lies outside the range 0.01 to 3; Init puts the estimate in its
        // place.
        AddParam(std::make_unique<xTdiBodyParam>(this, 14, 32767.0f, 0.01f, 3.0f, 0.01f, 0, 1));
        AddParam(std::make_unique<xTdiBodyParam>(this, 15, 0.001f, 0.0001f, 1.0f, 0.0001f, 0, 1));
    } else if (type == 118 || type == 119) {
        AddParam(std::make_unique<xTdiBodyParam>(this, 16, 0.1f, 0.001f, 3.0f, 0.01f, 0, 1));
    }
    if (type == 111 || type == 113 || type == 117 || type == 119) {
        orientation_ = kVertical;
        // Replaces the 0 to 0 range given to parameter 4 above, so this must stay after that call.
        SetRangeOf(*this, 4, 90.0f, 90.0f);
    }
}

void xRibbon::Init() {
    xSCPlate::Init();
    if (type_ == 116 || type_ == 117)
        if (xTdiBodyParam* p = FindParam(14))
            p->SetValueWithRange(EstimateOverburdenConductivity(), 0);
}

// The result is 2 f^3 mean / e, with f the slant distance made of e and the horizontal separation.
// For an altitude of 30 m and no separations, b = 55 and e = f = 110, which gives 24200 times the
// mean. Without component 109, or with an empty window, the mean stays 0 and so does the estimate.
float xRibbon::EstimateOverburdenConductivity() {
    const xInvProfile* a = GetProfile();
    if (!a || !model_)
        return 0.0f;
    if (windowFirst_ == -1 || windowLast_ == -1)
        UpdateCentre();
    float mean = 0.0f;
    const int N = a->GetNSamples();
    const int k = a->GetComponents().IsSet(109) ? a->GetComponents().SelectedIndex(109) : -1;
    const FloatArray& d = a->GetData();
    const int first = std::max(windowFirst_, 1), last = std::min(windowLast_, N);
    if (k >= 0 && last >= first) {
        float sum = 0.0f;
        // Components lie one after another and samples count from 1: with N = 200 and k = 2,
        // sample 5 is element 405.
        for (int S = first; S <= last; ++S)
            sum += d(k * N + S);
        mean = sum / static_cast<float>(last - first + 1);
    }
    const float b = a->GetMeanAltitude() + 25.0f;
    const float dh = model_->GetHorizontalSeparation()(3), s = model_->GetVerticalSeparation()(3);
    const float e = 2.0f * b - s;
    const float f = std::sqrt(e * e + dh * dh);
    return f * f * f * 2.0f * mean / e;
}

void xRibbon::Unusable() {
    response_.Fill(0.0f);
    if (reported_)
        return;
    // Set before reporting and not cleared here, so repeated evaluations of one body give a single
    // message.
    reported_ = true;
    kst::ReportError("xRibbon::ComputeResponse() the currents of a %s cannot be computed; its response is 0.",
                     Model::sGetBodyName(static_cast<std::int32_t>(type_)).data());
}

void xRibbon::ComputeResponse() {
    const xInvProfile* a = GetProfile();
    if (!a || !model_ || a->GetNSamples() < 1)
        return;
    if (windowFirst_ < 1)
        UpdateCentre();
    // The host: the successors' starting host for the types without one.
    float sigma1 = 0.1f, sigma2 = 0.001f, h = 50.0f;
    switch (type_) {
    case 118:
    case 119: sigma1 = GetParamValue(16); break;
    case 116:
    case 117:
        sigma1 = GetParamValue(14);
        sigma2 = GetParamValue(15);
        h = GetParamValue(13);
        break;
    case 110:
    case 111: {
        sigma1 = EstimateOverburdenConductivity();
        // The negated test also catches a NaN estimate. An estimate of 0 becomes 1.505.
        if (!(sigma1 >= 0.01f && sigma1 <= 3.0f))
            sigma1 = (0.01f + 3.0f) / 2.0f;
        break;
    }
    default: break;
    }
    solve_.nL = solve_.nW = 4;
    solve_.orientation = orientation_;
    solve_.host = host_;
    solve_.strike = 90.0f;
    solve_.sigma1 = sigma1;
    solve_.sigma2 = sigma2;
    solve_.h = h;
    solve_.conductance = GetParamValue(8);
    // Needs orientation, strike and cell counts set first. It also drops the previous
    // factorisation, so the first sample below builds the matrix from the conductivities just
    // stored.
    PlaceRibbon(solve_, DistanceAlongLine(), 0.0f, GetParamValue(3), GetParamValue(6), GetParamValue(5));

    const FloatArray& dist = a->GetDistance();
    const float H = a->GetMeanAltitude();
    const float dh = model_->GetHorizontalSeparation()(3), dv = model_->GetVerticalSeparation()(3);
    const float P = model_->GetPrimaryField()(3);
    const FloatArray& scales = a->GetScales();
    const xTRClasf& comps = a->GetComponents();
    const int N = a->GetNSamples();
    float* out = response_.GetData();
    const int base = response_.GetFirst();
    const int first = std::max(windowFirst_, dist.GetFirst()), last = std::min(windowLast_, dist.GetLast());
    bool finite = true;
    for (int S = first; S <= last; ++S) {
        // In the solver's frame z points down from the surface: with H = 30 and dv = 5 the
        // transmitter is at -30 and the receiver at -25.
        const float tx[3] = {dist(S), 0.0f, -H};
        const float rx[3] = {dist(S) - dh, 0.0f, -(H - dv)};
        if (!SolveRibbonCurrents(solve_, tx)) {
            Unusable();
            return;
        }
        float F[3];
        RibbonField(solve_, rx, F);
        int k = 0;
        for (std::int32_t id = 101; id <= 109; ++id) {
            if (!comps.IsSet(id))
                continue;
            const float c = scales.IsValidIndex(k + 1) ? scales(k + 1) : 1.0f;
            float v = 0.0f;
            // k counts the components in use, not the ids: with 103, 107 and 109 set, they fill
            // blocks 0, 1 and 2, and the last two take F[0] and F[2].
            if (id >= 107)
                v = F[id - 107] / c / P;
            // A zero scale or primary field surfaces here as an infinity or NaN and leads to
            // Unusable after the loop.
            finite = finite && std::isfinite(v);
            out[S + k * N - base] = v;
            ++k;
        }
    }
    if (!finite) {
        Unusable();
        return;
    }
    const float amplitude = GetParamValue(9);
    for (int k = 0; k < a->GetNComponents(); ++k)
        for (int S = first; S <= last; ++S)
            out[S + k * N - base] *= amplitude;
}
