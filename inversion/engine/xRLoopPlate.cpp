/*
 * Models the response of a rectangular plate along a survey line, treating the plate as a current
 * loop around its four edges, and of a thick body built by averaging shifted copies of it.
 * Parameters give the corners, the corners give the loop's field at two points per sample, and
 * products of those fields fill response_, one block of N samples per set component. The thick
 * body runs the plate's calculation first, then smooths its result in place over a window widened
 * to match.
 */
#include "inversion/engine/xRLoopPlate.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xCTdiConnection.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xInvProfile.h"

#include <algorithm>
#include <cmath>

xRLoopPlate::xRLoopPlate(Model* model) : xBody(model) {
    type_ = 101;
    InitParams();
}

void xRLoopPlate::InitParams() {
    InitPosition();
    AddParam(std::make_unique<xTdiBodyParam>(this, 3, 10.0f, 1.0f, 500.0f, 0.1f, 1, 0));
    AddParam(std::make_unique<xTdiBodyParam>(this, 4, 45.0f, 0.0f, 360.0f, 0.1f, 1, 0));
    xTdiBodyParam* extent = AddParam(std::make_unique<xTdiBodyParam>(this, 5, 200.0f, 10.0f, 500.0f, 20.0f, 1, 0));
    xTdiBodyParam* strike = AddParam(std::make_unique<xTdiBodyParam>(this, 6, 400.0f, 50.0f, 1000.0f, 20.0f, 0, 0));
    AddParam(std::make_unique<xTdiBodyParam>(this, 7, 0.0f, -60.0f, 60.0f, 0.1f, 0, 0));
    auto* conductance = static_cast<xTdiConductanceBodyParam*>(
        AddParam(std::make_unique<xTdiConductanceBodyParam>(this, 8, 10.0f, 0.1f, 1000.0f, 0.1f, 0, 1)));
    AddParam(std::make_unique<xTdiBodyParam>(this, 9, 1.0f, -1.0e12f, 1.0e12f, 0.1f, 0, 0));
    const xInvProfile* a = GetProfile();
    // The 400 and 200 repeat the values given to parameters 6 and 5 above, so change them
    // together.
    conductance->SetDimensions(a ? a->GetMeanScale() : -32767.0f, 400.0f, 200.0f);
    xCTdiConnection(strike, conductance);
    xCTdiConnection(extent, conductance);
}

// The middle of the upper edge sits at x0 on the line, and z points up. Corners 0 and 1 are the
// lower edge, 2 and 3 the upper. With parameters 3 = 10, 4 = 45, 5 = 200 and 7 = 0, the upper edge
// lies at z = -10 and the lower at z = -151.4, x0 + 141.4.
void xRLoopPlate::ComputeCorners() {
    const float dip = GetParamValue(4) * kInvPi / 180.0f;
    const float strike = GetParamValue(7) * kInvPi / 180.0f;
    const float E = GetParamValue(5), L = GetParamValue(6), top = -GetParamValue(3);
    const float x0 = DistanceAlongLine();
    const float ec = E * std::cos(dip), bottom = top - E * std::sin(dip);
    const float local[4][3] = {{ec, L / 2, bottom}, {ec, -L / 2, bottom}, {0, -L / 2, top}, {0, L / 2, top}};
    const float cs = std::cos(strike), sn = std::sin(strike);
    for (int c = 0; c < 4; ++c) {
        const float x = local[c][0], y = local[c][1];
        corners_[static_cast<std::size_t>(c)] = xWorldPoint(cs * x + x0 - sn * y, cs * y + sn * x, local[c][2]);
    }
}

// Sums the Biot-Savart field of the four straight edges for unit current, walking corners 3, 0, 1,
// 2, 3 to close the loop. It reads corners_, so ComputeCorners must have run for the current
// parameters.
void xRLoopPlate::LoopField(xWorldPoint& H, float x, float y, float z) const {
    static constexpr int order[5] = {3, 0, 1, 2, 3};
    float hx = 0, hy = 0, hz = 0;
    for (int e = 0; e < 4; ++e) {
        const xWorldPoint& p1 = corners_[static_cast<std::size_t>(order[e])];
        const xWorldPoint& p2 = corners_[static_cast<std::size_t>(order[e + 1])];
        const float r1x = x - p1.GetX(), r1y = y - p1.GetY(), r1z = z - p1.GetZ();
        const float r2x = x - p2.GetX(), r2y = y - p2.GetY(), r2z = z - p2.GetZ();
        const float dx = p2.GetX() - p1.GetX(), dy = p2.GetY() - p1.GetY(), dz = p2.GetZ() - p1.GetZ();
        const float t = r1x * r1x + r1y * r1y + r1z * r1z + 0.01f, u = std::sqrt(t);
        const float v = r2x * r2x + r2y * r2y + r2z * r2z + 0.01f, w = std::sqrt(v);
        const float cx = dy * r1z - dz * r1y, cy = dz * r1x - dx * r1z, cz = dx * r1y - dy * r1x;
        const float I = cx * cx + cy * cy + cz * cz + 0.0001f;
        const float J = dx * dx + dy * dy + dz * dz + 0.01f;
        const float K = I / J;
        const float N = r1x * dx + r1y * dy + r1z * dz, M = r2x * dx + r2y * dy + r2z * dz;
        float Q;
        // K is the squared distance from the edge's line. Close to that line but beyond an end, M
        // / w and N / u nearly cancel and float would lose the difference, so the other branch
        // uses the first term of its series in K.
        if (K / t + K / v > 0.0004f || N * M / (J * u * w) < 0.9f)
            Q = (M / w - N / u) / I;
        else
            Q = K * (N / (t * u) - M / (v * w)) * 0.5f / I;
        hx += cx * Q;
        hy += cy * Q;
        hz += cz * Q;
    }
    const float f = 4.0f * kInvPi;
    H = xWorldPoint(hx / f, hy / f, hz / f);
}

void xRLoopPlate::PlateResponse() {
    const xInvProfile* a = GetProfile();
    if (!a || !model_ || a->GetNSamples() < 1)
        return;
    if (windowFirst_ < 1)
        UpdateCentre();
    const float dx = model_->GetHorizontalSeparation()(3);
    const float dz = model_->GetVerticalSeparation()(3);
    const FloatArray& F = model_->GetPrimaryField();
    const float Fx = F(1), Fy = F(2), Fz = F(3);
    ComputeCorners();
    const FloatArray& dist = a->GetDistance();
    const float h = a->GetMeanAltitude();
    const int N = a->GetNSamples();
    const xTRClasf& comps = a->GetComponents();
    float* out = response_.GetData();
    const int base = response_.GetFirst();
    const int first = std::max(windowFirst_, dist.GetFirst()), last = std::min(windowLast_, dist.GetLast());
    for (int S = first; S <= last; ++S) {
        // W is the loop's field at the transmitter, Z its field at the receiver, displaced by the
        // separations. By reciprocity W measures how strongly the transmitter excites the loop, so
        // each response is a product of both, divided by the primary field along the transmitter's
        // axis.
        xWorldPoint W, Z;
        LoopField(W, dist(S), 0.0f, h);
        LoopField(Z, dist(S) - dx, 0.0f, h - dz);
        int k = 0;
        for (std::int32_t id = 101; id <= 109; ++id) {
            if (!comps.IsSet(id))
                continue;
            float v = 0.0f;
            switch (id) {
            case 101: v = W.GetX() * Z.GetX() / Fx; break;
            case 102: v = W.GetX() * Z.GetY() / Fx; break;
            case 103: v = W.GetX() * Z.GetZ() / Fx; break;
            case 104: v = W.GetY() * Z.GetX() / Fy; break;
            case 105: v = W.GetY() * Z.GetY() / Fy; break;
            case 106: v = W.GetY() * Z.GetZ() / Fy; break;
            case 107: v = -W.GetZ() * Z.GetX() / Fz; break;
            case 108: v = W.GetZ() * Z.GetY() / Fz; break;
            case 109: v = W.GetZ() * Z.GetZ() / Fz; break;
            }
            // Since k counts set components only, blocks are packed in id order: with just 107 and
            // 109 set, 109 starts N values after 107.
            out[S + k * N - base] = v;
            ++k;
        }
    }
    const float amplitude = GetParamValue(9) * 0.05f * 0.05f;
    const int K = a->GetNComponents();
    for (int k = 0; k < K; ++k)
        for (int S = first; S <= last; ++S)
            out[S + k * N - base] *= amplitude;
}

void xRLoopPlate::ComputeResponse() { PlateResponse(); }

void xRLoopPlate::ShowPicture(xPictureHost& host) {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return;
    const FloatArray& d = a->GetDistance();
    const float span = std::fabs(d(d.GetLast()) - d(d.GetFirst()));
    if (!(span > 0.0f))
        return;
    const float s = host.GetWidth() / span;
    const float dip = GetParamValue(4) * kInvPi / 180.0f;
    const float E = GetParamValue(5);
    const CPoint p0(DistanceAlongLine() * s, GetParamValue(3) * s);
    const CPoint p1(p0.x + E * std::cos(dip) * s, p0.y + E * std::sin(dip) * s);
    PlacePicture(host, {p0, p1});
}

// Peaks are the largest signed values, not magnitudes, and the earliest sample wins a tie. An
// output whose component is not set keeps the caller's value. The offset follows the component
// with the larger peak, 109 if they are equal.
void xRLoopPlate::GetTzPeaks(float& maxTzRx, float& maxTzRz, int& offset) {
    MarkChanged();
    CalcResponse();
    const xInvProfile* a = GetProfile();
    if (!a || windowFirst_ < 1)
        return;
    const int N = a->GetNSamples();
    const xTRClasf& comps = a->GetComponents();
    int k = 0, sx = -1, sz = -1;
    for (std::int32_t id = 101; id <= 109; ++id) {
        if (!comps.IsSet(id))
            continue;
        if (id == 107 || id == 109) {
            int best = windowFirst_;
            float m = response_(k * N + best);
            for (int S = windowFirst_ + 1; S <= windowLast_; ++S)
                if (response_(k * N + S) > m) {
                    m = response_(k * N + S);
                    best = S;
                }
            (id == 107 ? maxTzRx : maxTzRz) = m;
            (id == 107 ? sx : sz) = best;
        }
        ++k;
    }
    const int sample = (sz >= 0 && (sx < 0 || maxTzRz >= maxTzRx)) ? sz : sx;
    if (sample >= 0)
        offset = sample - centre_;
}

// --- prism ---

xRLoopPrism::xRLoopPrism(Model* model) : xRLoopPlate(model) {
    type_ = 102;
    AddParam(std::make_unique<xTdiBodyParam>(this, 12, 100.0f, 10.0f, 300.0f, 10.0f, 1, 0));
}

// Number of plate copies across the width, made odd so they lie evenly about the sample. For
// distances 0 to 1000 over 101 samples delta is 9.9: a width of 100 gives q = 11.1 and 11 copies,
// a width of 50 gives 6.05, cut to 6 and raised to 7.
int xRLoopPrism::ShiftCount() const {
    const xInvProfile* a = GetProfile();
    if (!a || a->GetNSamples() < 1)
        return 1;
    const FloatArray& d = a->GetDistance();
    const float delta = (d(d.GetLast()) - d(d.GetFirst())) / static_cast<float>(d.GetLength());
    // No spacing (all samples at one place): the plate alone.
    if (delta == 0.0f || !std::isfinite(delta))
        return 1;
    const float q = GetParamValue(12) / delta + 1.0f;
    // The negated test also catches NaN, and the limit keeps the cast to int in range.
    if (!(q < 1.0e6f) || q < 1.0f)
        return 1;
    int n = static_cast<int>(q);
    if (n % 2 == 0)
        ++n;
    return n;
}

void xRLoopPrism::ComputeResponse() {
    PlateResponse();
    const int n = ShiftCount();
    if (n <= 1)
        return;
    const xInvProfile* a = GetProfile();
    if (!a)
        return;
    const int N = a->GetNSamples(), K = a->GetNComponents(), h = (n - 1) / 2;
    const float inv = 1.0f / static_cast<float>(n);
    block_.resize(static_cast<std::size_t>(N) + 1);
    // Averaging spreads the plate's values h samples past each side of the window.
    const int lo = std::max(1, windowFirst_ - h), hi = std::min(N, windowLast_ + h);
    for (int k = 0; k < K; ++k) {
        // Sample S of the block at r[S - 1]; the window sum moves along the
        // block in double precision, one sample in and one out per step.
        float* r = response_.GetData() + (1 - response_.GetFirst()) + k * N;
        // The averages overwrite r while earlier plate values must still leave the sum, so those
        // are read from this copy.
        std::copy(r, r + N, block_.begin() + 1);
        double sum = 0.0;
        for (int j = std::max(1, lo - h); j <= std::min(N, lo + h); ++j)
            sum += block_[static_cast<std::size_t>(j)];
        for (int S = lo; S <= hi; ++S) {
            // The divisor stays n where the line's end cuts the sum, so missing samples count as
            // zero: with n = 3, sample 1 gets a third of samples 1 and 2 together.
            r[S - 1] = static_cast<float>(sum) * inv;
            if (S + h + 1 <= N)
                sum += block_[static_cast<std::size_t>(S + h + 1)];
            if (S - h >= 1)
                sum -= block_[static_cast<std::size_t>(S - h)];
        }
    }
}

void xRLoopPrism::ShowPicture(xPictureHost& host) { ShowWidthSection(host); }
