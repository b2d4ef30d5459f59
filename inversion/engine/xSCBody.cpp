/*
 * Covers a plate, a prism or a rhomboid with cells and computes its response along the profile.
 * ComputeResponse drives the work: the body's MakeCells lays the cells, BuildCoupling decomposes
 * their coupling once, then ComputeCouplingRow solves the currents of one transmitter position and
 * axis and sums their fields at the receiver into a row of matrix_. The order matters, since
 * SolveCurrents reads the decomposition and CellFields the cells left by the earlier steps. The
 * scratch matrices are members, so one body cannot be computed by two threads at once.
 */
#include "inversion/engine/xSCBody.h"

#include "inversion/engine/Model.h"
#include "inversion/engine/xDipole.h"
#include "inversion/engine/xInvProfile.h"

#include "core/xReport.h"

#include <algorithm>
#include <cmath>

namespace {

// Singular values below this share of the largest are dropped.
constexpr double kRelativeCutoff = 1e-6;

// Rounds length / size to the nearest whole count, at least 1: 300 / 54.8 = 5.47 gives 5. NaN,
// infinity and ratios of a million or more fail the test and give 1, so they do not reach the
// cast.
int CountAlong(float length, float size) {
    const float q = std::floor(length / size + 0.5f);
    return q >= 1.0f && q < 1.0e6f ? static_cast<int>(q) : 1;
}

xWorldPoint Times(float f, const xWorldPoint& v) { return Scale(f, v); }
xWorldPoint Neg(const xWorldPoint& v) { return Scale(-1.0f, v); }

// The cell grid of a prism of width W: counts from the cell size, the thin
// rule (one cell across and long cells: the width's faces dropped, the two
// sides coinciding in the mid-plane).
void PrismCounts(float W, float L, float E, int requested, int& nW, int& nL, int& nE) {
    // s is the side of a square holding one requested cell's share of the whole surface. W = 10, L
    // = 200, E = 100 and 20 requested give s = sqrt(46000 / 20) = 48 and counts 1, 4 and 2.
    const float s = std::sqrt(2.0f * (W * L + L * E + W * E) / static_cast<float>(requested));
    nW = CountAlong(W, s);
    nL = CountAlong(L, s);
    nE = CountAlong(E, s);
    const float dW = W / static_cast<float>(nW), dL = L / static_cast<float>(nL), dE = E / static_cast<float>(nE);
    // In that example 50 / 10 = 5 exceeds 1.7, so nW becomes 0 and 2 * 4 * 2 = 16 cells remain.
    // Callers must not divide by nW as it stands.
    if (nW == 1 && (dE / dW > 1.7f || dL / dW > 1.7f))
        nW = 0;
}

// Visits the six faces' cells of a prism in order: face, centre and the
// face's two half-edge vectors.
template <class Visit>
void PrismFaces(const xWorldPoint& A, const xWorldPoint& w, const xWorldPoint& l, const xWorldPoint& e, int nW,
                int nL, int nE, Visit visit) {
    // w, l and e are half-edges of one cell, so neighbouring centres lie two of them apart. A is
    // the middle of the top face and the body extends from it along -e.
    const float fW = static_cast<float>(nW), fL = static_cast<float>(nL), fE = static_cast<float>(nE);
    struct Face {
        xWorldPoint start, u, v;   // start and the two stepping vectors
        int nu, nv;
        xWorldPoint first, second;
    };
    // In order: top, bottom, two sides, two ends. Centres start one half-edge inside the border:
    // nW = 3 gives -2 w, 0 and +2 w. With nW = 0 the faces that count along w visit nothing, and
    // both sides start at the mid-plane.
    const Face faces[6] = {
        {Times(-(fW - 1), w) - Times(fL - 1, l), w, l, nW, nL, w, l},
        {Times(-(fW - 1), w) - Times(fL - 1, l) - Times(2 * fE, e), w, l, nW, nL, Neg(w), l},
        {Times(-fW, w) - Times(fL - 1, l) - Times(2 * fE - 1, e), l, e, nL, nE, l, e},
        {Times(fW, w) - Times(fL - 1, l) - Times(2 * fE - 1, e), l, e, nL, nE, Neg(l), e},
        {Times(-(fW - 1), w) - Times(fL, l) - Times(2 * fE - 1, e), w, e, nW, nE, w, e},
        {Times(-(fW - 1), w) + Times(fL, l) - Times(2 * fE - 1, e), w, e, nW, nE, Neg(w), e},
    };
    for (int f = 0; f < 6; ++f) {
        const Face& F = faces[f];
        for (int i = 0; i < F.nu; ++i)
            for (int j = 0; j < F.nv; ++j)
                visit(f + 1, A + F.start + Times(2.0f * static_cast<float>(i), F.u) +
                                 Times(2.0f * static_cast<float>(j), F.v),
                      F.first, F.second);
    }
}

} // namespace

// --- base ---

xSCBody::xSCBody(Model* model) : xRLoopPlate(model) {}

xSCBody::~xSCBody() = default;

void xSCBody::SetCellCount(int n) {
    if (n < 1)
        return;
    requestedCells_ = n;
    MarkChanged();
}

// Only shrinks the list; PutCell appends when it has to grow. MakeCells must therefore call this
// first and then put cells 0 to count - 1 in order, as BuildCoupling relies on cells_ holding
// cellCount_ entries.
void xSCBody::SetCells(int count) {
    cellCount_ = count;
    if (cells_.size() > static_cast<std::size_t>(count))
        cells_.resize(static_cast<std::size_t>(count));
}

bool xSCBody::BuildCoupling() {
    const int n = cellCount_;
    if (coupling_.rows() != n || coupling_.columns() != n)
        coupling_.resize(n, n);
    // Cells of a geometry that is not finite give no coupling.
    bool finite = true;
    for (const auto& c : cells_) {
        // A NaN or an infinity in any co-ordinate leaves the sum not finite, so one test covers
        // all three.
        const xWorldPoint& p = c->GetCentre();
        const xWorldPoint& q = c->GetNormal();
        finite = finite && std::isfinite(p.GetX() + p.GetY() + p.GetZ()) && std::isfinite(q.GetX() + q.GetY() + q.GetZ());
    }
    // Column j is the cell carrying the current, row i the cell where its field is taken. The
    // matrix counts from 1, the cell list from 0.
    for (int j = 0; j < n && finite; ++j) {
        const xSCAbstractCell& cj = *cells_[static_cast<std::size_t>(j)];
        for (int i = 0; i < n; ++i) {
            const xSCAbstractCell& ci = *cells_[static_cast<std::size_t>(i)];
            xWorldPoint H;
            cj.Field(H, ci.GetCentre());
            const xWorldPoint& nv = ci.GetNormal();
            const double v = static_cast<double>(nv.GetX()) * H.GetX() + static_cast<double>(nv.GetY()) * H.GetY() +
                             static_cast<double>(nv.GetZ()) * H.GetZ();
            finite = finite && std::isfinite(v);
            coupling_(i + 1, j + 1) = v;
        }
    }
    if (!finite || n < 1)
        return false;
    decomposition_.capture(coupling_);
    if (!decomposition_.decompose())
        return false;
    // Has to follow decompose, which yields the largest value, and precede any solve: dividing by
    // a nearly zero singular value would swamp the currents.
    decomposition_.zero(kRelativeCutoff * decomposition_.maxSingularValue());
    return true;
}

void xSCBody::PrimaryCoupling(int axis, const xWorldPoint& T, matrix& column) const {
    if (column.rows() != cellCount_ || column.columns() != 1)
        column.resize(cellCount_, 1);
    // Turning a cell round flips its entry here, its solved current and its field at the receiver,
    // so the response does not depend on which way a cell faces.
    for (int i = 0; i < cellCount_; ++i) {
        const xSCAbstractCell& c = *cells_[static_cast<std::size_t>(i)];
        const xWorldPoint B = UnitDipoleField(c.GetCentre() - T, axis);
        const xWorldPoint& nv = c.GetNormal();
        column(i + 1, 1) = static_cast<double>(nv.GetX()) * B.GetX() + static_cast<double>(nv.GetY()) * B.GetY() +
                           static_cast<double>(nv.GetZ()) * B.GetZ();
    }
}

// Needs a BuildCoupling that returned true for the present cells. A new transmitter position costs
// one solve, not a new decomposition.
bool xSCBody::SolveCurrents(int axis, const xWorldPoint& T, matrix& currents) {
    PrimaryCoupling(axis, T, primary_);
    return decomposition_.solve(primary_, currents);
}

void xSCBody::CellFields(const xWorldPoint& X, matrix& fields) const {
    if (fields.rows() != 3 || fields.columns() != cellCount_)
        fields.resize(3, cellCount_);
    for (int j = 0; j < cellCount_; ++j) {
        xWorldPoint H;
        cells_[static_cast<std::size_t>(j)]->Field(H, X);
        fields(1, j + 1) = H.GetX();
        fields(2, j + 1) = H.GetY();
        fields(3, j + 1) = H.GetZ();
    }
}

void xSCBody::ComputeCouplingRow(int axis, const xWorldPoint& T, const xWorldPoint& R) {
    // The row is cleared so that the previous sample's values do not pass for this one's.
    if (!SolveCurrents(axis, T, currents_)) {
        for (int r = 1; r <= 3; ++r)
            matrix_(axis, r) = 0.0f;
        return;
    }
    CellFields(R, fields_);
    for (int r = 1; r <= 3; ++r)
        matrix_(axis, r) = static_cast<float>(fields_.eigen().row(r - 1).dot(currents_.eigen().col(0)));
}

void xSCBody::Unusable() {
    response_.Fill(0.0f);
    // The zeros are written at each call, the report once per body.
    if (reported_)
        return;
    reported_ = true;
    kst::ReportError("xSCBody::ComputeResponse() the surface currents of a %s cannot be computed; its response is 0.",
                     Model::sGetBodyName(static_cast<std::int32_t>(type_)).data());
}

void xSCBody::ComputeResponse() {
    const xInvProfile* a = GetProfile();
    if (!a || !model_ || a->GetNSamples() < 1)
        return;
    if (windowFirst_ < 1)
        UpdateCentre();
    // The cells depend on the parameters and not on the sample, so they are laid and decomposed
    // once, ahead of the loop.
    MakeCells();
    if (!BuildCoupling()) {
        Unusable();
        return;
    }
    const xTRClasf& comps = a->GetComponents();
    bool present[4] = {false, false, false, false};
    for (int axis = 1; axis <= 3; ++axis)
        present[axis] = comps.HasTxComponent(axis);
    const FloatArray& sepH = model_->GetHorizontalSeparation();
    const FloatArray& sepV = model_->GetVerticalSeparation();
    const FloatArray& F = model_->GetPrimaryField();
    const FloatArray& dist = a->GetDistance();
    const float h = a->GetMeanAltitude();
    const int N = a->GetNSamples();
    float* out = response_.GetData();
    const int base = response_.GetFirst();
    // Clips the window to the samples the profile has; the loop writes nothing outside it.
    const int first = std::max(windowFirst_, dist.GetFirst()), last = std::min(windowLast_, dist.GetLast());
    bool finite = true;
    for (int S = first; S <= last; ++S) {
        // z is up: for positive separations the receiver lies at smaller x and lower than the
        // transmitter. The separations are looked up by transmitter axis.
        for (int axis = 1; axis <= 3; ++axis)
            if (present[axis])
                ComputeCouplingRow(axis, xWorldPoint(dist(S), 0.0f, h),
                                   xWorldPoint(dist(S) - sepH(axis), 0.0f, h - sepV(axis)));
        // k counts only the components that are set, so their blocks are packed: with 101 and 109
        // set, N = 100 and base 1, sample 5 of 109 goes to 5 + 100 - 1 = 104.
        int k = 0;
        for (std::int32_t id = 101; id <= 109; ++id) {
            if (!comps.IsSet(id))
                continue;
            const int t = xTRClasf::TxOrientation(id), r = xTRClasf::RxOrientation(id);
            // A zero in F gives infinity or NaN here, which ends in the zero response below.
            float v = matrix_(t, r) / F(t);
            if (id == 107)
                v = -v;
            finite = finite && std::isfinite(v);
            out[S + k * N - base] = v;
            ++k;
        }
    }
    if (!finite) {
        Unusable();
        return;
    }
    const float amplitude = GetParamValue(9) * 0.05f;
    for (int k = 0; k < a->GetNComponents(); ++k)
        for (int S = first; S <= last; ++S)
            out[S + k * N - base] *= amplitude;
}

// --- plate ---

xSCPlate::xSCPlate(Model* model) : xSCBody(model) {
    type_ = 103;
    requestedCells_ = 10;
}

void xSCPlate::MakeCells() {
    const float x0 = DistanceAlongLine(), D = GetParamValue(3);
    const float dip = GetParamValue(4) * kInvPi / 180.0f, strike = GetParamValue(7) * kInvPi / 180.0f;
    const float L = GetParamValue(6), E = GetParamValue(5);
    // Aims at square cells: L = 300, E = 100 and 10 requested give s = 54.8, so 5 by 2 cells of 60
    // by 50. Rounding can make the count differ from the request.
    const float s = std::sqrt(L * E / static_cast<float>(requestedCells_));
    nL_ = CountAlong(L, s);
    nE_ = CountAlong(E, s);
    SetCells(nL_ * nE_);
    const float dL = L / static_cast<float>(nL_), dE = E / static_cast<float>(nE_);
    const float cs = std::cos(strike), sn = std::sin(strike), cd = std::cos(dip), sd = std::sin(dip);
    // Half-edges along strike and down dip, at right angles for every pair of angles, as xSCCell
    // needs.
    const xWorldPoint av(dL / 2 * -sn, dL / 2 * cs, 0.0f);
    const xWorldPoint bv(dE / 2 * cd * cs, dE / 2 * cd * sn, -dE / 2 * sd);
    std::size_t c = 0;
    // The top edge's middle is (x0, 0, -D). The half-cell offsets give centres: with L = 300 and
    // dL = 60, l runs -120, -60, 0, 60, 120.
    for (int i = 1; i <= nL_; ++i)
        for (int j = 1; j <= nE_; ++j) {
            const float hj = (static_cast<float>(j) - 0.5f) * dE * cd;
            const float l = -L / 2 + (static_cast<float>(i) - 0.5f) * dL;
            const xWorldPoint centre(hj * cs + x0 - l * sn, hj * sn + l * cs,
                                     -(static_cast<float>(j) - 0.5f) * dE * sd - D);
            PutCell(c++, xSCCell(centre, av, bv));
        }
}

// --- prism ---

xSCPrism::xSCPrism(Model* model) : xSCPlate(model) {
    // Replaces the 103 and 10 that the plate's constructor has just set.
    type_ = 104;
    requestedCells_ = 20;
    InitParams();
}

void xSCPrism::InitParams() {
    AddParam(std::make_unique<xTdiBodyParam>(this, 12, 100.0f, 10.0f, 300.0f, 10.0f, 1, 0));
}

void xSCPrism::MakeCells() {
    const float x0 = DistanceAlongLine(), D = GetParamValue(3);
    const float dip = GetParamValue(4) * kInvPi / 180.0f, strike = GetParamValue(7) * kInvPi / 180.0f;
    const float W = GetParamValue(12), L = GetParamValue(6), E = GetParamValue(5);
    PrismCounts(W, L, E, requestedCells_, nW_, nL_, nE_);
    SetCells(2 * (nW_ * nL_ + nL_ * nE_ + nW_ * nE_));
    // nW_ may be 0. Without the max, w would be infinite and 0 * w in PrismFaces NaN, which
    // BuildCoupling rejects.
    const float dW = W / static_cast<float>(std::max(nW_, 1)), dL = L / static_cast<float>(nL_),
                dE = E / static_cast<float>(nE_);
    const float cs = std::cos(strike), sn = std::sin(strike), cd = std::cos(dip), sd = std::sin(dip);
    // w tilts with the dip to stay at right angles to e (-sd cd + cd sd = 0), so all six faces are
    // true rectangles.
    const xWorldPoint w(dW / 2 * sd * cs, dW / 2 * sd * sn, dW / 2 * cd);
    const xWorldPoint l(dL / 2 * -sn, dL / 2 * cs, 0.0f);
    const xWorldPoint e(-dE / 2 * cd * cs, -dE / 2 * cd * sn, dE / 2 * sd);
    std::size_t c = 0;
    PrismFaces(xWorldPoint(x0, 0.0f, -D), w, l, e, nW_, nL_, nE_,
               [&](int, const xWorldPoint& centre, const xWorldPoint& u, const xWorldPoint& v) {
                   PutCell(c++, xSCCell(centre, u, v));
               });
}

void xSCPrism::ShowPicture(xPictureHost& host) {
    float s = 0.0f;
    if (!PictureScale(host, s))
        return;
    const float dip = GetParamValue(4) * kInvPi / 180.0f;
    const float W = GetParamValue(12), E = GetParamValue(5), D = GetParamValue(3), x0 = DistanceAlongLine();
    // The section is drawn with depth downwards and without the strike. At scale 1, dip 90, W =
    // 100, D = 20, E = 200 and x0 = 0 the corners are (50, 20), (50, 220), (-50, 220), (-50, 20).
    const float hs = W / 2 * std::sin(dip), hc = W / 2 * std::cos(dip), Ec = E * std::cos(dip),
                Es = E * std::sin(dip);
    const CPoint p0((x0 + hs) * s, (D - hc) * s);
    const CPoint p1((x0 + Ec + hs) * s, (D + Es - hc) * s);
    const CPoint p2((x0 + Ec - hs) * s, (D + Es + hc) * s);
    const CPoint p3((x0 - hs) * s, (D + hc) * s);
    PlacePicture(host, {p0, p1, p2, p3, p0});
}

// --- rhomboid ---

xSCRhomboid::xSCRhomboid(Model* model) : xSCBody(model) {
    type_ = 105;
    requestedCells_ = 20;
    AddParam(std::make_unique<xTdiBodyParam>(this, 12, 100.0f, 10.0f, 300.0f, 10.0f, 1, 0));
    // At 0 or 180 degrees sin(dip) is 0 and w in MakeCells vanishes, leaving the top, bottom and
    // end cells without area.
    SetParamRange(4, 1.0f, 179.0f);
}

void xSCRhomboid::MakeCells() {
    const float x0 = DistanceAlongLine(), D = GetParamValue(3);
    const float dip = GetParamValue(4) * kInvPi / 180.0f, strike = GetParamValue(7) * kInvPi / 180.0f;
    const float W = GetParamValue(12), L = GetParamValue(6), E = GetParamValue(5);
    PrismCounts(W, L, E, requestedCells_, nW_, nL_, nE_);
    SetCells(2 * (nW_ * nL_ + nL_ * nE_ + nW_ * nE_));
    const float dW = W / static_cast<float>(std::max(nW_, 1)), dL = L / static_cast<float>(nL_),
                dE = E / static_cast<float>(nE_);
    const float cs = std::cos(strike), sn = std::sin(strike), cd = std::cos(dip), sd = std::sin(dip);
    // Without a vertical part, top and bottom stay level; W = 100 at dip 30 spans 50 across. w and
    // e are then in general not at right angles, so the ends need four-corner cells. The other
    // faces use them too, since the two shapes' fields differ by a factor.
    const xWorldPoint w(dW / 2 * sd * cs, dW / 2 * sd * sn, 0.0f);
    const xWorldPoint l(dL / 2 * -sn, dL / 2 * cs, 0.0f);
    const xWorldPoint e(-dE / 2 * cd * cs, -dE / 2 * cd * sn, dE / 2 * sd);
    // The quadrilaterals take each face's vectors as they are: top and
    // bottom (w, l), sides (l, e), ends (w, e).
    static constexpr int kPair[7] = {0, 0, 0, 1, 1, 2, 2};
    // kPair is indexed by the face number, which starts at 1; entry 0 is a filler.
    const xWorldPoint firsts[3] = {w, l, w}, seconds[3] = {l, e, e};
    std::size_t c = 0;
    PrismFaces(xWorldPoint(x0, 0.0f, -D), w, l, e, nW_, nL_, nE_,
               [&](int face, const xWorldPoint& centre, const xWorldPoint&, const xWorldPoint&) {
                   const xWorldPoint& a = firsts[kPair[face]];
                   const xWorldPoint& b = seconds[kPair[face]];
                   // The corners must follow the boundary in turn; a crossed order would put two
                   // of the edges on the diagonals.
                   PutCell(c++, xSCQuadCell(centre - a - b, centre - a + b, centre + a + b, centre + a - b));
               });
}

void xSCRhomboid::ShowPicture(xPictureHost& host) { ShowWidthSection(host); }
