/*
 * Finds the currents in a flat ribbon cut into nL by nW cells and the magnetic field they make.
 * PlaceRibbon lays out the cells and marks the old factorisation stale, SolveRibbonCurrents builds
 * and factorises the matrix if needed and solves for one transmitter, and RibbonField sums the
 * cells at a receiver; they share a RibbonSolve and are called in that order. A cell has two
 * unknowns, the current along and across strike, coupled by closed-form rectangle terms whose
 * images stand for the surface and, with two layers, the interface. The matrices are stored by
 * column and indexed from 1 through At.
 */
#include "inversion/engine/xRibbonSolver.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>

namespace kst::ribbon {

namespace {

// Clears rounding residue: at a strike of 90 degrees the cosine is not quite 0 in single
// precision, so a co-ordinate meant to be 0 may come out as 0.00001. A true co-ordinate under 1 cm
// becomes 0 as well.
float Snap(float v) { return std::fabs(v) < 0.01f ? 0.0f : v; }

// A power of a weight in single precision.
float Power(float k, int m) {
    float p = 1.0f;
    for (int i = 0; i < m; ++i)
        p *= k;
    return p;
}

// The sums an element takes: (1, 1) Q4/Q1 or Q7, (1, 2) and (2, 1) Q5/Q2
// or Q8, (2, 2) Q6/Q3 or Q9.
struct Block {
    int direct, mirrored;
    float mirrorSign;   // the mirrored member's sign (vertical ribbons)
};

// Horizontal ribbons use one term for both members, because the depth offset passed as c tells
// them apart. For vertical ribbons, terms 1 to 3 are terms 4 to 6 with the source depth reflected
// (y - q becomes y + q) and the overall sign reversed.
Block BlockOf(int co, int cs, int orientation) {
    const bool h = orientation == kHorizontal;
    if (co == 1 && cs == 1)
        return h ? Block{7, 7, 1.0f} : Block{4, 1, 1.0f};
    if (co == 1 && cs == 2)
        return h ? Block{8, 8, 1.0f} : Block{5, 2, -1.0f};
    if (co == 2 && cs == 1)
        return h ? Block{8, 8, 1.0f} : Block{5, 2, 1.0f};
    return h ? Block{9, 9, 1.0f} : Block{6, 3, -1.0f};
}

// One element's pieces: the observation point, the source rectangle, the
// ribbon's depth and orientation.
struct Element {
    float x, yObs, x1, x2, y1, y2, d0;
    int orientation;
    Block block;
    // The direct member with the observation's across co-ordinate Y (a
    // depth for a horizontal ribbon, which enters as the offset Y - d0).
    float Direct(float Y) const {
        if (orientation == kHorizontal)
            return RibbonQ(block.direct, x, yObs, x1, x2, y1, y2, Y - d0);
        return RibbonQ(block.direct, x, Y, x1, x2, y1, y2, 0.0f);
    }
    // The mirrored member with its sign: the image of a horizontal current
    // in the insulating surface keeps its sign, that of a vertical one
    // across strike changes it.
    float Mirrored(float Y) const {
        // With Y = d0 = 20 the mirrored offset is 40, twice the depth, while the direct one is 0.
        // The offset enters RibbonQ squared, so its sign does not matter.
        if (orientation == kHorizontal)
            return RibbonQ(block.mirrored, x, yObs, x1, x2, y1, y2, Y + d0);
        return block.mirrorSign * RibbonQ(block.mirrored, x, Y, x1, x2, y1, y2, 0.0f);
    }
};

} // namespace

// The point (x, y, z) is the middle of the ribbon's first long edge, not its centre; the width
// extends from there. With strike 90, length 400 and width 40 in 4 by 4 cells, the strips lie at y
// + 150, + 50, - 50 and - 150, and a horizontal ribbon's cells at x + 5, + 15, + 25 and + 35. A
// vertical ribbon has the same steps in z instead. Cells are numbered strip by strip, (i - 1) nW +
// j.
void RibbonCells(float x, float y, float z, float length, float width, int& nL, int& nW, int orientation,
                 float strike, float* centres, float& cellLength, float& cellWidth, float* stripTops) {
    // The counts are references, so the caller gets the clamped values back and must index the
    // cell arrays with them.
    nL = std::clamp(nL, 1, kMaxSide);
    nW = std::clamp(nW, 1, kMaxSide);
    const float t = strike / kDegree;
    const float d = (orientation == kVertical ? 90.0f : 0.0f) / kDegree;
    cellLength = length / static_cast<float>(nL);
    cellWidth = width / static_cast<float>(nW);
    const float e1x = x + std::cos(t) * length / 2, e1y = y + std::sin(t) * length / 2;
    const float e2x = x - std::cos(t) * length / 2, e2y = y - std::sin(t) * length / 2;
    const float sx = (e2x - e1x) / static_cast<float>(nL), sy = (e2y - e1y) / static_cast<float>(nL);
    const float ux = std::sin(t) * std::cos(d) * cellWidth, uy = -std::cos(t) * std::cos(d) * cellWidth,
                uz = std::sin(d) * cellWidth;
    for (int i = 1; i <= nL; ++i) {
        const float tx = Snap(e1x - sx / 2 + static_cast<float>(i) * sx);
        const float ty = Snap(e1y - sy / 2 + static_cast<float>(i) * sy);
        At(stripTops, kMaxSide, i, 1) = tx;
        At(stripTops, kMaxSide, i, 2) = ty;
        At(stripTops, kMaxSide, i, 3) = z;
        for (int j = 1; j <= nW; ++j) {
            const int c = (i - 1) * nW + j;
            const float fj = static_cast<float>(j);
            At(centres, kCells, c, 1) = Snap(tx - ux / 2 + fj * ux);
            At(centres, kCells, c, 2) = Snap(ty - uy / 2 + fj * uy);
            At(centres, kCells, c, 3) = Snap(z - uz / 2 + fj * uz);
        }
    }
}

// Renumbers the cells so that the index along strike runs fastest, the order MatrixCoordinates
// reads. With 4 by 4 cells, i = 2 and j = 3 moves from position 7 to position 10.
void RibbonCellsByRow(int nL, int nW, const float* centres, float* byRow) {
    for (int i = 1; i <= nL; ++i)
        for (int j = 1; j <= nW; ++j)
            for (int k = 1; k <= 3; ++k)
                At(byRow, kCells, (j - 1) * nL + i, k) = At(centres, kCells, (i - 1) * nW + j, k);
}

void CellOffsets(const float* point, int nCells, const float* centres, float* offsets) {
    for (int c = 1; c <= nCells; ++c)
        for (int k = 1; k <= 3; ++k)
            At(offsets, kCells, c, k) = At(centres, kCells, c, k) - point[k - 1];
}

// The source field circles the transmitter's vertical axis, so its size depends on rho and z alone
// and psi splits it between the two ribbon directions. With strike 90, a cell straight ahead on
// the line has phi = 0 and psi = 90 degrees: E1 takes the full K g and E2 practically nothing. A
// vertical ribbon gets no E2.
void GalvanicSource(int nCells, const float* offsets, float strike, int orientation, float* E1, float* E2) {
    const float t = strike / kDegree;
    const float K = -(k2Pi * kSource) * kMu0 * 1.0f / k4Pi;
    for (int c = 1; c <= nCells; ++c) {
        const float a = At(offsets, kCells, c, 1), b = At(offsets, kCells, c, 2), z = At(offsets, kCells, c, 3);
        float rho = std::sqrt(a * a + b * b);
        E1[c - 1] = 0.0f;
        E2[c - 1] = 0.0f;
        // A cell straight below the transmitter has no source.
        if (rho < 1e-6f)
            continue;
        // Rounding can push a / rho just past 1, where acos would return NaN. As acos covers 0 to
        // 180 degrees, the sign of b picks the half plane.
        float phi = std::acos(std::clamp(a / rho, -1.0f, 1.0f));
        if (b < 0)
            phi = -phi;
        const float psi = t - phi;
        if (rho < 1e-4f)
            rho = 0.001f;
        const float g = static_cast<float>(rho / std::pow(static_cast<double>(rho * rho + z * z), 1.5));
        E1[c - 1] = K * g * std::sin(psi);
        if (orientation == kHorizontal)
            E2[c - 1] = K * g * std::cos(psi);
    }
}

// Closed-form terms of a source rectangle x1..x2 by y1..y2 seen from (x, y), summed over its four
// corners. Several divide by x - x1 and x - x2, so x must not lie on those edges; cell centres
// stay half a cell away from them. In terms 7 to 9, c is the distance between the two planes.
float RibbonQ(int which, float x, float y, float x1, float x2, float y1, float y2, float c) {
    auto R = [&](float p, float q) { return std::sqrt((x - p) * (x - p) + (y - q) * (y - q)); };
    auto Ri = [&](float p, float q) { return std::sqrt((x - p) * (x - p) + (y + q) * (y + q)); };
    auto Rc = [&](float p, float q) { return std::sqrt((x - p) * (x - p) + (y - q) * (y - q) + c * c); };
    switch (which) {
    case 1:
        return (y + y2) / ((x - x2) * Ri(x2, y2)) - (y + y1) / ((x - x2) * Ri(x2, y1)) -
               (y + y2) / ((x - x1) * Ri(x1, y2)) + (y + y1) / ((x - x1) * Ri(x1, y1));
    case 2: return 1 / Ri(x1, y2) - 1 / Ri(x1, y1) - 1 / Ri(x2, y2) + 1 / Ri(x2, y1);
    case 3:
        return (x - x2) / ((y + y2) * Ri(x2, y2)) - (x - x2) / ((y + y1) * Ri(x2, y1)) -
               (x - x1) / ((y + y2) * Ri(x1, y2)) + (x - x1) / ((y + y1) * Ri(x1, y1));
    case 4:
        return (y - y1) / ((x - x2) * R(x2, y1)) - (y - y2) / ((x - x2) * R(x2, y2)) +
               (y - y2) / ((x - x1) * R(x1, y2)) - (y - y1) / ((x - x1) * R(x1, y1));
    case 5: return 1 / R(x1, y1) - 1 / R(x1, y2) + 1 / R(x2, y2) - 1 / R(x2, y1);
    case 6: {
        // An observation depth shifted by a multiple of 2 h can fall exactly on a source edge. The
        // edge is then taken as 1 mm away to keep the division finite.
        float e1 = y - y1, e2 = y - y2;
        if (e1 == 0.0f)
            e1 = 0.001f;
        if (e2 == 0.0f)
            e2 = 0.001f;
        return (x - x2) / (e1 * R(x2, y1)) - (x - x2) / (e2 * R(x2, y2)) + (x - x1) / (e2 * R(x1, y2)) -
               (x - x1) / (e1 * R(x1, y1));
    }
    case 7:
        return (x - x2) / ((x - x2) * (x - x2) + c * c) * ((y - y1) / Rc(x2, y1) - (y - y2) / Rc(x2, y2)) +
               (x - x1) / ((x - x1) * (x - x1) + c * c) * ((y - y2) / Rc(x1, y2) - (y - y1) / Rc(x1, y1));
    case 8: return 1 / Rc(x2, y2) - 1 / Rc(x1, y2) - 1 / Rc(x2, y1) + 1 / Rc(x1, y1);
    case 9:
        return (y - y2) / ((y - y2) * (y - y2) + c * c) * ((x - x1) / Rc(x1, y2) - (x - x2) / Rc(x2, y2)) +
               (y - y1) / ((y - y1) * (y - y1) + c * c) * ((x - x2) / Rc(x2, y1) - (x - x1) / Rc(x1, y1));
    default: return 0.0f;
    }
}

// Reduces the cells to one co-ordinate along strike, u, and one across it, v, which is depth for a
// vertical ribbon and x for a horizontal one. Dividing by the sine needs a strike other than 0 or
// 180 degrees; at 90, u is simply y. d0 is the depth of the first row, which is the whole ribbon's
// depth when it is horizontal.
void MatrixCoordinates(int nL, int nW, const float* byRow, int orientation, float strike, float* u, float* v,
                       float& d0) {
    const float st = std::sin(strike / kDegree);
    for (int i = 1; i <= nL; ++i)
        u[i - 1] = At(byRow, kCells, i, 2) / st;
    for (int j = 1; j <= nW; ++j)
        v[j - 1] = At(byRow, kCells, (j - 1) * nL + 1, orientation == kVertical ? 3 : 1);
    d0 = At(byRow, kCells, 1, 3);
}

namespace {

// Visits every element: its row and column and the element's pieces.
template <class Visit>
void ForEachElement(const float* u, const float* v, float cellLength, float cellWidth, int nL, int nW,
                    int orientation, float d0, Visit visit) {
    (void)orientation;
    // Both current components are kept for vertical ribbons too, so the numbering of the unknowns
    // does not depend on the orientation.
    const int nc = 2;
    for (int co = 1; co <= nc; ++co)
        for (int jo = 1; jo <= nW; ++jo)
            for (int io = 1; io <= nL; ++io)
                for (int cs = 1; cs <= nc; ++cs)
                    for (int js = 1; js <= nW; ++js)
                        for (int is = 1; is <= nL; ++is) {
                            // The observation is a cell centre while the source spans a whole
                            // cell: with 100 m cells and a source at u = 50, x1 = 0 and x2 = 100.
                            Element e{u[io - 1],
                                      v[jo - 1],
                                      u[is - 1] - cellLength / 2,
                                      u[is - 1] + cellLength / 2,
                                      v[js - 1] - cellWidth / 2,
                                      v[js - 1] + cellWidth / 2,
                                      d0,
                                      orientation,
                                      BlockOf(co, cs, orientation)};
                            visit(Unknown(co, io, jo, nL, nW), Unknown(cs, is, js, nL, nW), e, jo, js);
                        }
}

// Makes a row read: coupling times J, minus 4 pi J / conductance, equals -4 pi E. That is J =
// conductance (E + the field of the ribbon's own currents). It covers the full n, so rows without
// a cell keep a nonzero diagonal and the matrix can still be factorised. The conductance must not
// be 0.
void SelfTerm(float* a, int n, float conductance) {
    for (int i = 1; i <= n; ++i)
        At(a, kUnknowns, i, i) -= k4Pi / conductance;
}

} // namespace

// Half-space matrix: the direct member plus one image in the surface, both divided by the host
// conductivity. Y is the observation's own depth, with no further shift.
void RibbonMatrix(const float* u, const float* v, float cellLength, float cellWidth, int nL, int nW,
                  int orientation, float sigma1, float conductance, float d0, float* a) {
    std::fill(a, a + kUnknowns * kUnknowns, 0.0f);
    const float C = 1.0f / sigma1;
    ForEachElement(u, v, cellLength, cellWidth, nL, nW, orientation, d0,
                   [&](int row, int col, const Element& e, int, int) {
                       const float Y = orientation == kHorizontal ? d0 : e.yObs;
                       At(a, kUnknowns, row, col) = (e.Direct(Y) + e.Mirrored(Y)) * C;
                   });
    SelfTerm(a, kUnknowns, conductance);
}

// Sums image series chosen by which layer holds the observation and which the source. The factors
// in2 (1 + k) and in1 (1 - k) both equal 2 / (sigma1 + sigma2), so crossing the interface weighs
// the same either way. With equal conductivities k is 0, Power(0, 0) is 1, and the four cases
// shrink to the direct and mirrored members of RibbonMatrix, a handy check after a change.
void RibbonMatrix2L(const float* u, const float* v, float cellLength, float cellWidth, int nL, int nW,
                    int orientation, float sigma1, float sigma2, float h, float conductance, float d0, float* a,
                    int caseTwoPairs) {
    // Elements skipped below rely on this 0. A horizontal ribbon lying exactly at h has no
    // coupling left, so each of its cells carries just conductance times E.
    std::fill(a, a + kUnknowns * kUnknowns, 0.0f);
    // For 0.1 over 0.001 S/m, k is about -0.98, so the weights (-k)^p fall slowly: 0.98, 0.96,
    // 0.94.
    const float k = (sigma2 - sigma1) / (sigma2 + sigma1);
    const float in1 = 1.0f / sigma1, in2 = 1.0f / sigma2;
    const float twoH = 2.0f * h;
    ForEachElement(u, v, cellLength, cellWidth, nL, nW, orientation, d0, [&](int row, int col, const Element& e,
                                                                           int jo, int js) {
        // The cell centre decides the layer, so a vertical cell that straddles the interface
        // counts wholly to its centre's side.
        const float obsDepth = orientation == kHorizontal ? d0 : v[jo - 1];
        const float srcDepth = orientation == kHorizontal ? d0 : v[js - 1];
        // A cell exactly at the interface keeps 0.
        if (obsDepth == h || srcDepth == h)
            return;
        const bool obsOver = obsDepth < h, srcOver = srcDepth < h;
        const float base = orientation == kHorizontal ? d0 : e.yObs;
        float sum = 0.0f;
        if (obsOver && srcOver) {
            // n = -11 .. 11: even n direct, odd n mirrored; pair p of n at
            // +-2 p h with weight (-k)^p.
            for (int n = -11; n <= 11; ++n) {
                // Integer division groups the terms: p = 1 takes n = 2 and -2 (direct) and n = 3
                // and -1 (mirrored). At p = 0 there are just n = 0, the cell itself, and n = 1,
                // its image in the surface.
                const int p = n >= 0 ? n / 2 : (-n + 1) / 2;
                const float Y = base + (n >= 0 ? 1.0f : -1.0f) * static_cast<float>(p) * twoH;
                const float w = Power(-k, p);
                const bool even = n % 2 == 0;
                sum += in1 * w * (even ? e.Direct(Y) : e.Mirrored(Y));
            }
        } else if (obsOver) {
            // Pairs at v + 2 m h with weight (-k)^m (1 + k): direct, then
            // mirrored.
            for (int m = 0; m < caseTwoPairs; ++m) {
                const float Y = base + static_cast<float>(m) * twoH;
                const float w = Power(-k, m) * (1.0f + k);
                sum += in2 * w * e.Direct(Y);
                sum += in2 * w * e.Mirrored(Y);
            }
        } else if (srcOver) {
            for (int n = -11; n <= 11; ++n) {
                // n = 0, -1, -2 give m = 0, 1, 2 for the direct members, and n = 1, 2, 3 give the
                // same m for the mirrored ones.
                const int m = n <= 0 ? -n : n - 1;
                const float Y = n <= 0 ? base - static_cast<float>(m) * twoH : base + static_cast<float>(m) * twoH;
                const float w = Power(-k, m) * (1.0f - k);
                sum += in1 * w * (n <= 0 ? e.Direct(Y) : e.Mirrored(Y));
            }
        } else {
            sum += in2 * e.Direct(base);
            // Reflection at the interface: the image of a source at depth s lies at 2 h - s, hence
            // the shift by -2 h. The terms of the following loop cross the interface twice, which
            // gives the factor 1 - k^2.
            sum += in2 * k * e.Mirrored(base - twoH);
            for (int n = 2; n <= 11; ++n)
                sum += in2 * Power(-k, n - 2) * (1.0f - k * k) * e.Mirrored(base + static_cast<float>(n - 2) * twoH);
        }
        At(a, kUnknowns, row, col) = sum;
    });
    SelfTerm(a, kUnknowns, conductance);
}

namespace {

// y[0..len) -= f x[0..len), vectorised.
void Axpy(float* y, const float* x, int len, float f) {
    if (len <= 0)
        return;
    Eigen::Map<Eigen::VectorXf>(y, len).noalias() -= f * Eigen::Map<const Eigen::VectorXf>(x, len);
}

} // namespace

// Crout factorisation in place with scaled partial pivoting: U on and above the diagonal, L below
// it with an implied unit diagonal. indx records the row swaps and d their parity. A row of zeros
// gives false, though the work still runs to the end.
bool LuDecompose(float* a, int n, int* indx, float& d) {
    float vv[kUnknowns];
    d = 1.0f;
    bool ok = true;
    for (int i = 1; i <= n; ++i) {
        float big = 0.0f;
        for (int j = 1; j <= n; ++j)
            big = std::max(big, std::fabs(At(a, n, i, j)));
        if (big == 0.0f) {
            ok = false;
            big = 1.0f;
        }
        vv[i - 1] = 1.0f / big;
    }
    for (int j = 1; j <= n; ++j) {
        // Crout's column j: element i loses sum over k < min(i, j) of
        // a(i, k) a(k, j), taken a k at a time down the column (the same
        // sums in the same order as element by element).
        float* colj = a + (j - 1) * n;
        // k must ascend: colj[k - 1] is a finished element of U only after the smaller k have been
        // subtracted from it.
        for (int k = 1; k < j; ++k)
            Axpy(colj + k, a + (k - 1) * n + k, n - k, colj[k - 1]);
        float big = 0.0f;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            // Candidates are compared relative to their row's largest element. Of the rows (1,
            // 1000) and (1, 2), the second becomes pivot with 0.5 against 0.001. On a tie the
            // lower row wins.
            const float dum = vv[i - 1] * std::fabs(colj[i - 1]);
            if (dum >= big) {
                big = dum;
                imax = i;
            }
        }
        if (j != imax) {
            // Swaps whole rows, the finished part of L included, which is why LuBackSubstitute can
            // apply the swaps up front.
            for (int k = 1; k <= n; ++k)
                std::swap(At(a, n, imax, k), At(a, n, j, k));
            d = -d;
            vv[imax - 1] = vv[j - 1];
        }
        indx[j - 1] = imax;
        // A zero pivot is replaced by a tiny one so that the division below stays finite; the
        // return value does not change.
        if (colj[j - 1] == 0.0f)
            colj[j - 1] = 1e-20f;
        if (j != n) {
            const float dum = 1.0f / colj[j - 1];
            for (int i = j + 1; i <= n; ++i)
                colj[i - 1] *= dum;
        }
    }
    return ok;
}

// Solves in place: b enters as the right-hand side and leaves as the solution, while the factors
// stay untouched for the next transmitter. The forward pass has no division because L's diagonal
// is 1.
void LuBackSubstitute(const float* a, int n, const int* indx, float* b) {
    // The row swaps in the order recorded, then the substitutions a column
    // at a time (the columns lie contiguous); a zero element, leading ones
    // included, adds nothing.
    for (int i = 1; i <= n; ++i) {
        const int ip = indx[i - 1];
        if (ip != i)
            std::swap(b[ip - 1], b[i - 1]);
    }
    for (int j = 1; j < n; ++j) {
        const float bj = b[j - 1];
        if (bj != 0.0f)
            Axpy(b + j, a + (j - 1) * n + j, n - j, bj);
    }
    for (int j = n; j >= 1; --j) {
        const float* col = a + (j - 1) * n;
        const float bj = b[j - 1] / col[j - 1];
        b[j - 1] = bj;
        Axpy(b, col, j - 1, bj);
    }
}

// Orientation, strike and cell counts must be set beforehand. Conductivities, h and conductance
// are read at the first solve after this call; changing them later has no effect until the ribbon
// is placed again or factorised is reset.
void PlaceRibbon(RibbonSolve& s, float x, float y, float z, float length, float width) {
    RibbonCells(x, y, z, length, width, s.nL, s.nW, s.orientation, s.strike, s.centres, s.cellLength, s.cellWidth,
                s.stripTops);
    RibbonCellsByRow(s.nL, s.nW, s.centres, s.byRow);
    MatrixCoordinates(s.nL, s.nW, s.byRow, s.orientation, s.strike, s.u, s.v, s.d0);
    s.factorised = 0;
}

bool SolveRibbonCurrents(RibbonSolve& s, const float* transmitter) {
    const int nc = s.nL * s.nW;
    // Cleared first, so a failed solve leaves zero currents instead of those of the previous
    // transmitter.
    std::fill(s.J1, s.J1 + kCells, 0.0f);
    std::fill(s.J2, s.J2 + kCells, 0.0f);
    if (s.factorised == 0) {
        std::fill(s.indx, s.indx + kUnknowns, 1);
        if (s.host == kTwoLayer)
            RibbonMatrix2L(s.u, s.v, s.cellLength, s.cellWidth, s.nL, s.nW, s.orientation, s.sigma1, s.sigma2, s.h,
                           s.conductance, s.d0, s.matrix);
        else
            RibbonMatrix(s.u, s.v, s.cellLength, s.cellWidth, s.nL, s.nW, s.orientation, s.sigma1, s.conductance,
                         s.d0, s.matrix);
        // Tested before factorising, because LuDecompose reports rows of zeros but not NaN or
        // infinity.
        s.singular = !std::all_of(s.matrix, s.matrix + kUnknowns * kUnknowns,
                                  [](float x) { return std::isfinite(x); });
        if (!s.singular) {
            float d = 1.0f;
            s.singular = !LuDecompose(s.matrix, kUnknowns, s.indx, d);
        }
        // Set for a singular matrix too, so later transmitters fail at once without rebuilding it.
        // The matrix now holds the factors and must not be factorised again.
        s.factorised = 1;
    }
    if (s.singular)
        return false;
    CellOffsets(transmitter, nc, s.centres, s.offsets);
    GalvanicSource(nc, s.offsets, s.strike, s.orientation, s.E1, s.E2);
    std::fill(s.rhs, s.rhs + kUnknowns, 0.0f);
    for (int i = 1; i <= s.nL; ++i)
        for (int j = 1; j <= s.nW; ++j) {
            const int c = (i - 1) * s.nW + j;
            s.rhs[Unknown(1, i, j, s.nL, s.nW) - 1] = -k4Pi * s.E1[c - 1];
            s.rhs[Unknown(2, i, j, s.nL, s.nW) - 1] = s.orientation == kHorizontal ? -k4Pi * s.E2[c - 1] : 0.0f;
        }
    LuBackSubstitute(s.matrix, kUnknowns, s.indx, s.rhs);
    const float area = s.cellLength * s.cellWidth;
    for (int i = 1; i <= s.nL; ++i)
        for (int j = 1; j <= s.nW; ++j) {
            const int c = (i - 1) * s.nW + j;
            // The solution is a current density; times the cell's area it becomes the strength of
            // one element at the cell's centre, as RibbonField expects.
            s.J1[c - 1] = s.rhs[Unknown(1, i, j, s.nL, s.nW) - 1] * area;
            if (s.orientation == kHorizontal)
                s.J2[c - 1] = s.rhs[Unknown(2, i, j, s.nL, s.nW) - 1] * area;
        }
    return true;
}

// Treats the cells as point current elements and sums their fields at the receiver, which must not
// coincide with a cell centre since r divides. Needs the currents left by SolveRibbonCurrents.
void RibbonField(const RibbonSolve& s, const float* receiver, float* field) {
    const float t = s.strike / kDegree, t2 = (90.0f - s.strike) / kDegree;
    float Hx = 0.0f, Hy = 0.0f, Hz = 0.0f;
    auto rho = [](float p, float q) {
        // A cell straight above or below the receiver has no horizontal distance; 1 mm stands in
        // so that F1 and F2 do not divide by 0.
        const float r = std::sqrt(p * p + q * q);
        return r == 0.0f ? 0.001f : r;
    };
    auto F1 = [&](float p, float q, float c, float r) {
        const float g = rho(p, q), g2 = g * g;
        return -(2 * p * q * (r - c) / (r * g2 * g2) - p * q * c / (r * r * r * g2));
    };
    auto F2 = [&](float p, float q, float c, float r) {
        const float g = rho(p, q), g2 = g * g;
        return (p * p - q * q) * (r - c) / (r * g2 * g2) + q * q * c / (r * r * r * g2);
    };
    auto F3 = [](float p, float r) { return p / (r * r * r); };
    const int nc = s.nL * s.nW;
    for (int c = 1; c <= nc; ++c) {
        const float j1 = s.J1[c - 1] / k4Pi, j2 = s.orientation == kHorizontal ? s.J2[c - 1] / k4Pi : 0.0f;
        // Turns the currents along and across strike into the frame's axes; at strike 90, Jx is j2
        // and Jy is j1.
        const float Jx = std::cos(t2) * j2 + std::cos(t) * j1;
        const float Jy = std::sin(t) * j1 - std::sin(t2) * j2;
        const float a = At(s.centres, kCells, c, 1) - receiver[0];
        const float b = At(s.centres, kCells, c, 2) - receiver[1];
        const float z = At(s.centres, kCells, c, 3) - receiver[2];
        const float r = std::sqrt(a * a + b * b + z * z);
        Hx += F1(a, b, z, r) * Jx + F2(b, a, z, r) * Jy;
        Hy += F2(a, b, z, r) * Jx + F1(b, a, z, r) * Jy;
        Hz += F3(b, r) * Jx + F3(a, r) * Jy;
    }
    // GalvanicSource multiplied the driving field by this same factor. The system is linear, so
    // dividing here cancels it and the result does not depend on kSource.
    const float f = k2Pi * kSource;
    field[0] = Hx / f;
    field[1] = Hy / f;
    field[2] = -Hz / f;
}

} // namespace kst::ribbon
