/*
 * Computes a thin plate's electromagnetic response as a sum of decaying current modes.
 * ComputeResponse drives the work: it rebuilds the mode matrices when the depth extent, strike
 * length or grid has changed, weighs the modes over the measurement windows, places the sub-cells,
 * then combines transmitter and receiver couplings sample by sample. The costly mode solution is
 * kept between calls, while weights and sub-cell positions are worked out afresh. PlaceSubcells
 * must run before SubcellCouplings, and both number the sub-cells as ProjectModes does, because
 * the products with Phi_ pair them row by row.
 */
#include "inversion/engine/xSDPlate.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xInvProfile.h"

#include "core/xReport.h"
#include "sysdesc/xEMDesc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kPi = 3.1415927f;             // the bodies' single-precision pi
constexpr double kPi2 = 9.869604950382893;     // its square
constexpr double kOver4Pi = 0.07957747f;
const double kMu0 = static_cast<double>(static_cast<float>(kPi) * 4.0f * 1e-7f);

// The integral of (s - r) sin(k s) from a to b.
double G(double k, double a, double b, double r) {
    // Integration by parts: the antiderivative is sin(k s) / k^2 - (s - r) cos(k s) / k. k must
    // not be 0, which holds for mode numbers counted from 1.
    return (std::sin(k * b) + std::cos(k * b) * k * (r - b) - std::cos(k * a) * k * (r - a) - std::sin(k * a)) / (k * k);
}

} // namespace

double intHM(double A, double f, double c, int n) {
    const double kf = n * kPi / A;
    const double lo = c - f, hi = c + f;
    // The rising flank is (s - lo) / f and the falling one (hi - s) / f, hence r = lo for the
    // first integral, r = hi for the second, and the minus sign between them. The cases below clip
    // these two integrals to the plate.
    if (lo >= 0 && hi <= A)
        return (G(kf, lo, c, lo) - G(kf, c, hi, hi)) / f;
    // The first sub-cell of ProjectModes lands here. With A = 150 and f = 10 its centre is 5, so
    // lo = -5 and the rising flank is integrated from 0, where the hat already stands at 0.5. The
    // last sub-cell is the mirror case, clipped at A.
    if (lo < 0 && c > 0 && hi <= A)
        return (G(kf, 0, c, lo) - G(kf, c, hi, hi)) / f;
    if (c <= 0 && hi > 0)
        return -G(kf, 0, hi, hi) / f;
    if (lo >= 0 && c < A && hi > A)
        return (G(kf, lo, c, lo) - G(kf, c, A, hi)) / f;
    // The peak lies on or beyond the far edge, so just the rising flank reaches into the plate.
    if (lo < A && c >= A)
        return G(kf, lo, A, lo) / f;
    std::printf("error in intHM\n");
    return 0.0;
}

xSDPlate::xSDPlate(Model* model) : xRLoopPlate(model) {
    type_ = 109;
    InitTimesArray();
    // No real extent or length equals -1, so the first response cannot mistake the empty matrices
    // for a cached solution.
    cachedExtent_ = cachedLength_ = -1.0f;
    SetGrid(3, 3);
}

// The old windows are dropped first and the new ones stored only after the last column has passed,
// so a bad column leaves none behind instead of a partial set. A column from 0.001 to 0.003 gives
// the centre 0.002 and the width 0.002.
bool xSDPlate::SetWindows(const FloatMatrix& w) {
    times_.ResizeBounds(1, 0);
    widths_.ResizeBounds(1, 0);
    const int n = w.GetColLast() - w.GetColFirst() + 1;
    if (n < 1 || w.GetRowLast() < w.GetRowFirst())
        return false;
    FloatArray t(1, n), d(1, n);
    for (int k = 1; k <= n; ++k) {
        const int c = w.GetColFirst() + k - 1;
        const float start = w(w.GetRowFirst(), c), end = w(w.GetRowLast(), c);
        t(k) = (start + end) / 2.0f;
        d(k) = end - start;
        // Written as a negated comparison so that a NaN width is refused too.
        if (!(d(k) > 0.0f) || !std::isfinite(t(k)) || !std::isfinite(d(k)))
            return false;
    }
    times_ = t;
    widths_ = d;
    return true;
}

void xSDPlate::InitTimesArray() {
    xEMDesc* desc = model_ ? model_->GetDescription() : nullptr;
    if (desc)
        for (std::int32_t id : {109, 107, 108}) {
            // A fresh matrix for each id keeps the leftovers of a failed read out of the next
            // attempt; the first id with usable windows ends the search.
            FloatMatrix w(1, 1);
            if (desc->GetWindowsInSeconds(w, id) && SetWindows(w))
                return;
        }
    kst::ReportWarning("xSDPlate::InitTimesArray() only implemented for vertical transmitter.");
}

// Five sub-cells per mode number in either direction: a 3 by 3 grid gives 9 modes and 15 by 15 =
// 225 sub-cells. The matrices are resized without being filled, so modesDirty_ forces a rebuild
// before they are used.
void xSDPlate::SetGrid(int nx, int ny) {
    nx_ = std::max(nx, 1);
    ny_ = std::max(ny, 1);
    nModes_ = nx_ * ny_;
    nSubU_ = 5 * nx_;
    nSubV_ = 5 * ny_;
    nSub_ = 25 * nModes_;
    modesDirty_ = 1;
    const int n = nModes_, m = nSub_;
    for (matrix* a : {&Rm_, &Lm_, &D_, &Dinv_, &S_, &U_, &V_, &DV_})
        a->resize(n, n);
    lambda_.resize(n, 1);
    tau_.resize(n, 1);
    P_.resize(m, n);
    Phi_.resize(m, n);
    tx_.resize(m, m);
    rx_.resize(m, m);
    crx_.resize(n, 3);
    ctx_.resize(n, 1);
}

// Sums the corner terms of the four straight edges. No edge may pass through the point's axes,
// since x1, x2, y1 and y2 are divisors. A unit square about the point gives 4 * 0.7071 / 0.25 /
// 12.566 = 0.900; the square next to it gives -0.115, as the return field outside a loop is
// reversed.
double xSDPlate::CellLoopHz(double x1, double x2, double y1, double y2) {
    const double R11 = std::sqrt(x1 * x1 + y1 * y1), R22 = std::sqrt(x2 * x2 + y2 * y2);
    const double R21 = std::sqrt(x2 * x2 + y1 * y1), R12 = std::sqrt(x1 * x1 + y2 * y2);
    return (R11 / (x1 * y1) + R22 / (x2 * y2) - R21 / (x2 * y1) - R12 / (x1 * y2)) / static_cast<double>(12.566371f);
}

void xSDPlate::BuildModeMatrices() {
    const double E = GetParamValue(5), L = GetParamValue(6);
    const int n = nModes_;
    // Modes are numbered with p running fastest: for nx = 3, mode 6 is p = 3, q = 2. ProjectModes
    // repeats this rule and has to change with it.
    auto pOf = [&](int k) { return (k - 1) % nx_ + 1; };
    auto qOf = [&](int k) { return (k - 1) / nx_ + 1; };
    Rm_.eigen().setZero();
    for (int k = 1; k <= n; ++k) {
        const double p = pOf(k), q = qOf(k);
        // The integral of the squared gradient of the sine product over the plate. Different modes
        // are orthogonal, so the matrix is diagonal, and its entries are positive, which the
        // square roots and reciprocals below rely on.
        Rm_(k, k) = kPi2 * ((p / E) * (p / E) + (q / L) * (q / L)) * E * L / 4.0;
    }
    // Inductances on a grid of 4 nx x 4 ny cells. The kernel depends on the
    // cells' offset only, so it is tabulated by offset; psi_k is the
    // normal field at each cell centre of mode k's currents.
    const int gu = 4 * nx_, gv = 4 * ny_;
    const double du = E / gu, dv = L / gv;
    const int wu = 2 * gu - 1, wv = 2 * gv - 1;
    // Offsets run from -(gu - 1) to gu - 1, hence the shift by gu - 1 in the index. For 12 by 12
    // cells the table has 23 * 23 = 529 entries, with offset (0, 0) at index 264. Edges lie half a
    // cell off the centres, so CellLoopHz gets no zero coordinate.
    std::vector<double> kernel(static_cast<std::size_t>(wu * wv));
    for (int di = -(gu - 1); di < gu; ++di)
        for (int dj = -(gv - 1); dj < gv; ++dj)
            kernel[static_cast<std::size_t>((di + gu - 1) * wv + dj + gv - 1)] =
                CellLoopHz(di * du - du / 2, di * du + du / 2, dj * dv - dv / 2, dj * dv + dv / 2);
    const std::size_t cells = static_cast<std::size_t>(gu * gv);
    std::vector<double> phi(cells * static_cast<std::size_t>(n)), psi(cells * static_cast<std::size_t>(n), 0.0);
    for (int k = 1; k <= n; ++k)
        for (int i = 0; i < gu; ++i)
            for (int j = 0; j < gv; ++j)
                phi[static_cast<std::size_t>(k - 1) * cells + static_cast<std::size_t>(i * gv + j)] =
                    std::sin(pOf(k) * kPi * (i + 0.5) * du / E) * std::sin(qOf(k) * kPi * (j + 0.5) * dv / L);
    for (int k = 0; k < n; ++k) {
        const double* f = &phi[static_cast<std::size_t>(k) * cells];
        double* out = &psi[static_cast<std::size_t>(k) * cells];
        for (int i = 0; i < gu; ++i)
            for (int j = 0; j < gv; ++j) {
                double sum = 0.0;
                for (int i2 = 0; i2 < gu; ++i2) {
                    // krow points at the entry for column offset j, and stepping back by j2 gives
                    // offset j - j2. That index stays between 0 and 2 gv - 2, inside one row of
                    // the table.
                    const double* krow = &kernel[static_cast<std::size_t>((i - i2 + gu - 1) * wv + j + gv - 1)];
                    const double* frow = f + i2 * gv;
                    for (int j2 = 0; j2 < gv; ++j2)
                        sum += frow[j2] * krow[-j2];
                }
                out[i * gv + j] = sum;
            }
    }
    for (int k = 1; k <= n; ++k)
        for (int k2 = k; k2 <= n; ++k2) {
            double v = 0.0;
            // Modes whose p or q differ in parity are mirror-opposed about the plate's middle, so
            // their coupling is exactly 0, as for p = 1 with p = 2. Setting it directly keeps
            // rounding noise out of Lm. The upper half is computed and mirrored, which keeps Lm
            // symmetric.
            if ((pOf(k) + pOf(k2)) % 2 == 0 && (qOf(k) + qOf(k2)) % 2 == 0) {
                const double* a = &phi[static_cast<std::size_t>(k - 1) * cells];
                const double* b = &psi[static_cast<std::size_t>(k2 - 1) * cells];
                for (std::size_t c = 0; c < cells; ++c)
                    v += a[c] * b[c];
                v *= du * dv;
            }
            Lm_(k, k2) = v;
            Lm_(k2, k) = v;
        }
    D_.eigen().setZero();
    Dinv_.eigen().setZero();
    for (int k = 1; k <= n; ++k) {
        D_(k, k) = std::sqrt(Rm_(k, k));
        Dinv_(k, k) = 1.0 / D_(k, k);
    }
    S_.eigen().noalias() = Dinv_.eigen() * Lm_.eigen() * Dinv_.eigen();
    svd_.capture(S_);
    if (svd_.decompose()) {
        U_ = svd_.U();
        V_ = svd_.V();
        lambda_ = svd_.sv();
    } else {
        // With zero lambda and tau the mode weights become 0 / 0 for positive window times, and
        // the finite test in ComputeResponse then turns the response into 0 with a report.
        U_.eigen().setZero();
        V_.eigen().setZero();
        lambda_.eigen().setZero();
    }
    // The decay modes: a = Dinv v solves Lm a = lambda Rm a.
    DV_.eigen().noalias() = Dinv_.eigen() * V_.eigen();
    // tau must be in seconds because it divides the window times: lambda = 10 gives about 0.00126.
    for (int s = 1; s <= n; ++s)
        tau_(s, 1) = 100.0 * kMu0 * lambda_(s, 1);
    // Phi_ needs P_ for the same extent and length, so the projection comes first. Its columns are
    // then the decay modes sampled on the sub-cells.
    ProjectModes();
    Phi_.eigen().noalias() = P_.eigen() * DV_.eigen();
    modesDirty_ = 0;
    cachedExtent_ = static_cast<float>(E);
    cachedLength_ = static_cast<float>(L);
    ++modeBuilds_;
}

void xSDPlate::ProjectModes() {
    const double E = GetParamValue(5), L = GetParamValue(6);
    for (int k = 1; k <= nModes_; ++k) {
        const int p = (k - 1) % nx_ + 1, q = (k - 1) / nx_ + 1;
        for (int i = 1; i <= nSubU_; ++i) {
            // The two-dimensional hat is a product, so its integral factors and fu serves a whole
            // row of v.
            const double fu = intHM(E, E / nSubU_, (i - 0.5) * E / nSubU_, p);
            for (int j = 1; j <= nSubV_; ++j)
                P_((i - 1) * nSubV_ + j, k) = fu * intHM(L, L / nSubV_, (j - 0.5) * L / nSubV_, q);
        }
    }
}

// The origin is the middle of the plate's top edge at ground level; u starts at that edge while v
// is centred. For E = 150 and 15 rows, u runs 5, 15, ... 145. Depth is negative z. The normal is
// perpendicular to both the dip and the strike direction.
void xSDPlate::PlaceSubcells() {
    const float E = GetParamValue(5), L = GetParamValue(6), D = GetParamValue(3);
    const float dip = GetParamValue(4) * kInvPi / 180.0f, strike = GetParamValue(7) * kInvPi / 180.0f;
    const float cd = std::cos(dip), sd = std::sin(dip), cs = std::cos(strike), sn = std::sin(strike);
    subcells_.resize(static_cast<std::size_t>(nSub_));
    for (int i = 1; i <= nSubU_; ++i) {
        const float u = (static_cast<float>(i) - 0.5f) * E / static_cast<float>(nSubU_);
        for (int j = 1; j <= nSubV_; ++j) {
            const float v = (static_cast<float>(j) - 0.5f) * L / static_cast<float>(nSubV_) - L / 2;
            subcells_[static_cast<std::size_t>((i - 1) * nSubV_ + j - 1)] =
                xWorldPoint(u * cd * cs - v * sn, u * cd * sn + v * cs, -u * sd - D);
        }
    }
    normal_ = xWorldPoint(sd * cs, sd * sn, cd);
}

void xSDPlate::SubcellCouplings(int axis, const xWorldPoint& T, const xWorldPoint& R) {
    // SetGrid leaves both matrices nSub by nSub; the shapes set here make the products in
    // ComputeResponse n by 1 and n by 3.
    if (tx_.rows() != nSub_ || tx_.columns() != 1)
        tx_.resize(nSub_, 1);
    if (rx_.rows() != nSub_ || rx_.columns() != 3)
        rx_.resize(nSub_, 3);
    const float k = 0.07957747f;
    for (int row = 1; row <= nSub_; ++row) {
        const xWorldPoint& Pc = subcells_[static_cast<std::size_t>(row - 1)];
        // The transmitter excites a sub-cell through its field along the plate's normal, and the
        // sub-cell answers as a dipole along that same normal.
        const xWorldPoint B = UnitDipoleField(Pc - T, axis);
        tx_(row, 1) = k * (B.GetX() * normal_.GetX() + B.GetY() * normal_.GetY() + B.GetZ() * normal_.GetZ());
        const xWorldPoint H = DipoleField(R - Pc, normal_);
        rx_(row, 1) = k * H.GetX();
        rx_(row, 2) = k * H.GetY();
        rx_(row, 3) = k * H.GetZ();
    }
}

bool xSDPlate::UpdateWindow() {
    // The limit type picks the windows' reduction: a change of it dates the
    // response.
    if (model_ && model_->GetLimitType() != limitType_)
        MarkOutOfDate();
    return xRLoopPlate::UpdateWindow();
}

// Clears the whole response on each call but reports just once in the object's life, so an
// inversion that asks again and again does not flood the user.
void xSDPlate::Unusable(const char* why) {
    response_.Fill(0.0f);
    if (reported_)
        return;
    reported_ = true;
    kst::ReportError("xSDPlate::ComputeResponse() the plate's response cannot be computed (%s); it is 0.", why);
}

void xSDPlate::ComputeResponse() {
    const xInvProfile* a = GetProfile();
    if (!a || !model_ || a->GetNSamples() < 1)
        return;
    if (times_.GetLength() < 1) {
        Unusable("the system has no vertical-transmitter windows");
        return;
    }
    if (windowFirst_ < 1)
        UpdateCentre();
    // Windows and limit type are absent from this test because they enter through modeWeight_,
    // which is recomputed on each call.
    if (modesDirty_ || GetParamValue(5) != cachedExtent_ || GetParamValue(6) != cachedLength_)
        BuildModeMatrices();
    // Each mode's share over the windows: the first window's value for the
    // inductive limit, else the values weighted by the window widths.
    limitType_ = model_->GetLimitType();
    const bool inductive = limitType_ == 1;
    modeWeight_.assign(static_cast<std::size_t>(nModes_), 0.0);
    for (int s = 1; s <= nModes_; ++s) {
        const double tau = tau_(s, 1), lam = lambda_(s, 1);
        double w = 0.0;
        // With a first window at 0.001 and tau = 0.002, lambda is 15.9 and the weight is exp(-0.5)
        // / 15.9 = 0.038.
        if (inductive)
            w = std::exp(-times_(1) / tau) / lam;
        else
            for (int j = 1; j <= times_.GetLength(); ++j)
                w += std::exp(-times_(j) / tau) / lam * widths_(j);
        modeWeight_[static_cast<std::size_t>(s - 1)] = w;
    }
    PlaceSubcells();
    const float x0 = DistanceAlongLine();
    const FloatArray& dist = a->GetDistance();
    // If the window and the profile do not overlap, last falls below first and the sample loops do
    // nothing; relDist_ still gets one element.
    const int first = std::max(windowFirst_, dist.GetFirst()), last = std::min(windowLast_, dist.GetLast());
    relDist_.ResizeBounds(first, std::max(first, last));
    const xTRClasf& comps = a->GetComponents();
    const FloatArray& sepH = model_->GetHorizontalSeparation();
    const FloatArray& sepV = model_->GetVerticalSeparation();
    const FloatArray& F = model_->GetPrimaryField();
    const float h = a->GetMeanAltitude();
    const int N = a->GetNSamples();
    float* out = response_.GetData();
    const int base = response_.GetFirst();
    bool finite = true;
    for (int S = first; S <= last; ++S) {
        relDist_(S) = dist(S) - x0;
        double value[4][4] = {};
        // Couplings are computed once per transmitter axis and shared by the components that use
        // it. Indices start at 1, hence the 4 by 4 array.
        for (int axis = 1; axis <= 3; ++axis) {
            if (!comps.HasTxComponent(axis))
                continue;
            SubcellCouplings(axis, xWorldPoint(relDist_(S), 0.0f, h),
                             xWorldPoint(relDist_(S) - sepH(axis), 0.0f, h - sepV(axis)));
            crx_.eigen().noalias() = Phi_.eigen().transpose() * rx_.eigen();
            ctx_.eigen().noalias() = Phi_.eigen().transpose() * tx_.eigen();
            for (int r = 1; r <= 3; ++r) {
                double v = 0.0;
                for (int s = 1; s <= nModes_; ++s)
                    v += crx_(s, r) * ctx_(s, 1) * modeWeight_[static_cast<std::size_t>(s - 1)];
                value[axis][r] = v;
            }
        }
        int k = 0;
        for (std::int32_t id = 101; id <= 109; ++id) {
            if (!comps.IsSet(id))
                continue;
            const int t = xTRClasf::TxOrientation(id), r = xTRClasf::RxOrientation(id);
            // A zero primary field gives an infinity or NaN here, which the finite flag catches.
            float v = static_cast<float>(value[t][r]) / F(t);
            if (id == 107)
                v = -v;
            finite = finite && std::isfinite(v);
            // Components are packed in id order, N samples apiece, without gaps for unset ids.
            // With N = 41 and base = 1, sample 5 of the second component goes to 5 + 41 - 1 = 45.
            out[S + k * N - base] = v;
            ++k;
        }
    }
    if (!finite) {
        Unusable("a value is not finite");
        return;
    }
    // Scaling covers just the samples written above. Those outside the window keep earlier,
    // already scaled values and must not be multiplied again. GetNComponents has to agree with the
    // number of ids found set from 101 to 109.
    const float amplitude = GetParamValue(9) * 0.05f;
    for (int k = 0; k < a->GetNComponents(); ++k)
        for (int S = first; S <= last; ++S)
            out[S + k * N - base] *= amplitude;
}
