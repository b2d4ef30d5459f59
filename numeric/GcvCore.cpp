/*
 * Fits a natural smoothing spline to several series at once and evaluates it. Gcvfit checks its
 * arguments, builds the basis band with Basmat and the penalty band with Prep, then calls Splfit
 * for each trial smoothing parameter p. Splfit forms B + p WE in the work band, which Bandet
 * factors, Bansol solves with and Trcinv finally overwrites with part of the inverse, so those
 * three must run in that order. Each trial replaces the coefficients and statistics, and the
 * search reads the statistics back to see when p has reached a limit. Splval needs only knots and
 * coefficients, and finds its interval through Knotsrch.
 */
#include "numeric/GcvCore.h"

#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kst::gcv {

// Evaluates the basis at each knot L by raising divided differences from order 2 to order 2M in
// the small buffer q, then copies q(1-M..M-1) into column L of the band. Knots must be strictly
// increasing, since their differences are divisors.
double Basmat(int m, int n, const Vec& x, const Band& b)
{
    // For M = 1 the piecewise linear basis function i is 1 at knot i and 0 at the others, so the
    // band is its diagonal and its mean norm is 1.
    if (m == 1) {
        for (int i = 1; i <= n; ++i) b(0, i) = 1.0;
        return 1.0;
    }
    const int m2 = 2 * m;
    // Q(1-M..M); Q(M) stays 0 and closes every recurrence.
    std::vector<double> qbuf(static_cast<std::size_t>(m2), 0.0);
    double* q = qbuf.data() + (m - 1);   // q[j] is Q(j)
    for (int L = 1; L <= n; ++L) {
        std::fill(qbuf.begin(), qbuf.end(), 0.0);
        // At knot L only one function of order 2 is nonzero. An interior one is a hat of height 1
        // divided by its support width; the end ones have no such divisor.
        q[m - 1] = (L > 1 && L < n) ? 1.0 / (x(L + 1) - x(L - 1)) : 1.0;
        const double t = x(L);
        for (int i = 3; i <= m2; ++i) {
            int ir = m + 1 - i;
            // Each stage updates q in place with rising ir: u carries the old q(ir) and v the old
            // q(ir + 1), which has not been overwritten yet. Running ir downward would mix two
            // orders.
            double v = q[ir];
            if (L < i) {
                // Left end: divided differences over x(1)..x(j).
                for (int j = L + 1; j <= i; ++j) {
                    const double u = v;
                    v = q[ir + 1];
                    q[ir] = u + (x(j) - t) * v;
                    ++ir;
                }
            }
            const int j1 = std::max(L - i + 1, 1);
            const int j2 = std::min(L - 1, n - i);
            // The last stage leaves out the division by x(i + j) - x(j), which fixes the scale of
            // the basis. Splval does the same, so coefficients fitted here have the same meaning
            // there.
            if (i < m2) {
                for (int j = j1; j <= j2; ++j) {
                    const double u = v;
                    v = q[ir + 1];
                    q[ir] = u + (v - u) * (x(i + j) - t) / (x(i + j) - x(j));
                    ++ir;
                }
            } else {
                for (int j = j1; j <= j2; ++j) {
                    const double u = v;
                    v = q[ir + 1];
                    q[ir] = (t - x(j)) * u + (x(i + j) - t) * v;
                    ++ir;
                }
            }
            if (n - i + 1 < L) {
                // Right end: divided differences over x(j)..x(N).
                for (int j = n - i + 1; j <= L - 1; ++j) {
                    const double u = v;
                    v = q[ir + 1];
                    q[ir] = (t - x(j)) * u + v;
                    ++ir;
                }
            }
        }
        for (int j = 1 - m; j <= m - 1; ++j) b(j, L) = q[j];
    }
    // Entries that would refer to basis functions outside 1..N.
    for (int i = 1; i <= m - 1; ++i) {
        // For M = 3 this clears offsets -1 and -2 at point 1 and offset -2 at point 2, with the
        // mirror entries at the right end. The norm below sums the whole band, so these corners
        // have to be zero.
        for (int k = i; k <= m - 1; ++k) {
            b(-k, i) = 0.0;
            b(k, n + 1 - i) = 0.0;
        }
    }
    double r = 0.0;
    for (int l = 1 - m; l <= m - 1; ++l)
        for (int i = 1; i <= n; ++i) r += std::fabs(b(l, i));
    return r / n;
}

// Fills the penalty matrix column by column: column j holds the divided-difference weights of
// x(i1)..x(i2), each being a factor f over the product of that knot's differences to the others.
// The split into left, interior and right columns relies on N >= 2M.
double Prep(int m, int n, const Vec& x, const Vec& w, const Band& we)
{
    const int m2 = 2 * m;
    const int width = m2 + 1;
    // The band taken as one flat run, point after point:
    // position (k - 1)(2M + 1) + l + M + 1 is WE(l, k).
    auto e = [&](int pos) -> double& {
        // With M = 2 a point takes five positions: position 3 is WE(0, 1) and position 7 is WE(-1,
        // 2).
        const int k = (pos - 1) / width + 1;
        const int l = (pos - 1) % width - m;
        return we(l, k);
    };

    // f1 becomes (2M - 1)! with the sign of (-1)^M: -1 for M = 1, 6 for M = 2, -120 for M = 3.
    double f1 = -1.0;
    if (m > 1) {
        for (int i = 2; i <= m; ++i) f1 = -f1 * i;
        for (int i = m + 1; i <= m2 - 1; ++i) f1 = f1 * i;
    }
    int i1 = 1;
    int i2 = m;
    int jm = m + 1;
    for (int j = 1; j <= n; ++j) {
        double f;
        int inc;
        // Interior columns scale by their support width, matching the basis. End columns have no
        // width factor, and the sign alternates from one right-end column to the next.
        if (j > n - m) {
            f1 = -f1;
            f = f1;
            inc = width;
        } else if (j < m + 1) {
            f = f1;
            // The first M columns all start in row 1, so the start moves one offset along the same
            // point. Later columns start one row lower at the same offset, a full width further
            // on.
            inc = 1;
        } else {
            f = f1 * (x(j + m) - x(j - m));
            inc = width;
        }
        if (j > m + 1) ++i1;
        // The rows of column j run from max(1, j - M) to min(N, j + M). With M = 2 and N = 6,
        // column 1 covers rows 1..3 and column 5 covers rows 3..6.
        if (i2 < n) ++i2;
        int jj = jm;
        // Divided-difference weight of x(i1).
        double ff = f;
        const double y = x(i1);
        for (int i = i1 + 1; i <= i2; ++i) {
            const double d = y - x(i);
            if (d == 0.0) kst::ReportError("PREP: Y-X[I]");
            ff /= d;
        }
        e(jj) = ff;
        for (int l = i1 + 1; l <= i2 - 1; ++l) {
            // A step of 2M goes to the next point and one offset down, which is the next row of
            // the same matrix column: for M = 2, from position 3 to 7 to 11, or A(1, 1), A(2, 1),
            // A(3, 1).
            jj += m2;
            ff = f;
            const double yl = x(l);
            for (int i = i1; i <= l - 1; ++i) ff /= yl - x(i);
            for (int i = l + 1; i <= i2; ++i) ff /= yl - x(i);
            e(jj) = ff;
        }
        jj += m2;
        ff = f;
        const double yu = x(i2);
        for (int i = i1; i <= i2 - 1; ++i) ff /= yu - x(i);
        e(jj) = ff;
        jm += inc;
    }
    // The corners outside the matrix.
    int kl = 1;
    for (int i = 1; i <= m; ++i) {
        // Clears M entries at the first point, M - 1 at the second and so on; the second
        // assignment mirrors them from the far end of the run.
        for (int k = kl; k <= kl + m - i; ++k) {
            e(k) = 0.0;
            e(width * n + 1 - k) = 0.0;
        }
        kl += width;
    }
    double norm = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double wi = w(i);
        for (int l = -m; l <= m; ++l) {
            if (wi == 0.0) kst::ReportError("PREP: WI");
            double& v = we(l, i);
            // Dividing row i by its weight moves the weights out of the basis matrix, so Splfit
            // can add B and p WE directly and solve against the unweighted data.
            v /= wi;
            norm += std::fabs(v);
        }
    }
    return norm / n;
}

// Eliminates row and column i together: the diagonal first, then U(i, i + l) in e(l, i) and L(i +
// l, i) in e(-l, i + l). The unit diagonal of L is not stored. For the rows (2, 1) and (1, 2) the
// result is U = 2, 1, 1.5 and L(2, 1) = 0.5.
void Bandet(const Band& e, int m, int n)
{
    if (m <= 0) return;
    for (int i = 1; i <= n; ++i) {
        double di = e(0, i);
        const int mi = std::min(m, i - 1);
        for (int k = 1; k <= mi; ++k) di -= e(-k, i) * e(k, i - k);
        e(0, i) = di;
        const int lm = std::min(m, n - i);
        for (int l = 1; l <= lm; ++l) {
            double dl = e(-l, i + l);
            // Only earlier columns that lie within the band of both i and i + l contribute. For l
            // = M there are none, so that upper entry stays as it was.
            const int km = std::min(m - l, i - 1);
            if (km >= 1) {
                double du = e(l, i);
                for (int k = 1; k <= km; ++k) {
                    du -= e(-k, i) * e(l + k, i - k);
                    dl -= e(-l - k, l + i) * e(k, i - k);
                }
                e(l, i) = du;
            }
            if (di == 0.0) kst::ReportError("BANDET- DI");
            e(-l, i + l) = dl / di;
        }
    }
}

namespace {

// Divides row i of c (k values) by d; a zero divisor posts msg first.
inline void DivideRow(double* row, int k, double d, const char* msg)
{
    if (d == 0.0) kst::ReportError("%s", msg);
    for (int j = 0; j < k; ++j) row[j] /= d;
}

} // namespace

// Handles the k right-hand sides as whole rows, so the inner loops run along contiguous memory.
// With the factors 2, 1, 1.5 and 0.5 from the example at Bandet and y = (3, 3), the forward pass
// gives (3, 1.5) and the backward pass (1, 1).
void Bansol(const Band& e, int m, int n, int k, const Mat& y, const Mat& c)
{
    if (n < 1 || k < 1) return;
    auto crow = [&](int i) { return &c(i, 1); };
    auto yrow = [&](int i) { return &y(i, 1); };
    if (m == 0) {
        for (int i = 1; i <= n; ++i) {
            double* ci = crow(i);
            const double* yi = yrow(i);
            for (int j = 0; j < k; ++j) ci[j] = yi[j];
            DivideRow(ci, k, e(0, i), "BANSOL- E[0][I]0");
        }
        return;
    }
    // Forward substitution with the unit lower factor.
    {
        double* c1 = crow(1);
        const double* y1 = yrow(1);
        for (int j = 0; j < k; ++j) c1[j] = y1[j];
    }
    for (int i = 2; i <= n; ++i) {
        double* __restrict ci = crow(i);
        const double* yi = yrow(i);
        for (int j = 0; j < k; ++j) ci[j] = yi[j];
        const int mi = std::min(m, i - 1);
        for (int l = 1; l <= mi; ++l) {
            const double f = e(-l, i);
            const double* __restrict cp = crow(i - l);
            for (int j = 0; j < k; ++j) ci[j] -= f * cp[j];
        }
    }
    // Back substitution with the upper factor.
    const bool tri = m == 1;
    DivideRow(crow(n), k, e(0, n), tri ? "BANSOL- E[0][N]0" : "BANSOL- E[0][N]1");
    for (int i = n - 1; i >= 1; --i) {
        double* __restrict ci = crow(i);
        const int mi = std::min(m, n - i);
        for (int l = 1; l <= mi; ++l) {
            const double f = e(l, i);
            const double* __restrict cn = crow(i + l);
            for (int j = 0; j < k; ++j) ci[j] -= f * cn[j];
        }
        DivideRow(ci, k, e(0, i), tri ? "BANSOL- E[0][I]1" : "BANSOL- E[0][I]2");
    }
}

// Works upward from the last diagonal entry, getting row and column i of the inverse from entries
// already found below and to the right. Only entries inside the band are needed for that and for
// the trace. The factors are lost, so any solve must come first.
double Trcinv(const Band& we, const Band& e, int m, int n)
{
    // Column N (offsets 1..M) and column 1 (offsets -M..-1) lie outside the
    // matrix and serve as work space.
    e(0, n) = 1.0 / e(0, n);
    for (int i = n - 1; i >= 1; --i) {
        const int mi = std::min(m, n - i);
        double dd = 1.0 / e(0, i);
        for (int k = 1; k <= mi; ++k) {
            // Row i of U, scaled to a unit diagonal, and column i of L are saved first because the
            // inverse is written over those same places.
            e(k, n) = e(k, i) * dd;
            e(-k, 1) = e(-k, k + i);
        }
        // The diagonal can be found from the row or from the column; both are summed and halved at
        // the end. For U = 2, 1, 1.5 and L = 0.5, the off-diagonals come out as -1/3 and dd as
        // 4/3, giving 2/3.
        dd = dd + dd;
        for (int j = mi; j >= 1; --j) {
            double du = 0.0;
            double dl = 0.0;
            for (int k = 1; k <= mi; ++k) {
                du -= e(k, n) * e(j - k, i + k);
                dl -= e(-k, 1) * e(k - j, i + j);
            }
            e(j, i) = du;
            e(-j, j + i) = dl;
            dd -= e(j, n) * dl + e(-j, 1) * du;
        }
        e(0, i) = 0.5 * dd;
    }
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int lo = -std::min(m, i - 1);
        const int hi = std::min(m, n - i);
        // WE(i, i + k) is paired with inverse element (i + k, i), which the band stores at offset
        // -k of point i + k.
        for (int k = lo; k <= hi; ++k) sum += we(k, i) * e(-k, k + i);
    }
    for (int k = 1; k <= m; ++k) {
        e(k, n) = 0.0;
        e(-k, 1) = 0.0;
    }
    return sum;
}

double Splfit(int m, int n, int k, const Mat& y, const Vec& wx, const Vec& wy, int mode,
              double value, double p, double eps, const Mat& c, const Stats& stats, const Design& d)
{
    const double el = d.el;
    stats(4) = static_cast<float>(p);
    // Keeps p * el between eps and 1 / eps so that neither B nor p WE vanishes beside the other.
    // Statistic 4 is set to 0 at the lower limit although a small p is used; the downward search
    // in Gcvfit stops on that 0.
    if (p * el < eps) {
        p = eps / el;
        stats(4) = 0.0f;
    }
    if (p * el * eps > 1.0) {
        p = 1.0 / (el * eps);
        stats(4) = static_cast<float>(p);
    }
    for (int i = 1; i <= n; ++i) {
        const int lo = -std::min(m, i - 1);
        const int hi = std::min(m, n - i);
        for (int l = lo; l <= hi; ++l) {
            const double pw = p * d.we(l, i);
            // The basis band has no offsets -M and M, so the outermost entries come from the
            // penalty alone and B must not be read there.
            d.bwe(l, i) = (l == m || l == -m) ? pw : d.b(l, i) + pw;
        }
    }
    Bandet(d.bwe, m, n);
    Bansol(d.bwe, m, n, k, y, c);
    // The influence matrix is B times the inverse of B + p WE, so p times this trace is N minus
    // its trace. The value is rounded to single precision before trn is derived from it.
    stats(3) = static_cast<float>(p * Trcinv(d.we, d.bwe, m, n));
    const double trn = static_cast<double>(stats(3)) / n;

    // Residuals of the fitted values B C at the knots, a run of series at a
    // time so that the inner loops go along the rows of C.
    double esn = 0.0;
    constexpr int kChunk = 64;
    double res[kChunk];
    const double* wyp = &wy(1);
    for (int i = 1; i <= n; ++i) {
        const int lo = -std::min(m - 1, i - 1);
        const int hi = std::min(m - 1, n - i);
        const double* yi = &y(i, 1);
        double rowSum = 0.0;
        for (int j0 = 0; j0 < k; j0 += kChunk) {
            const int len = std::min(kChunk, k - j0);
            // Starts from -y and adds B C, so res is fit minus data; the sign disappears on
            // squaring. Longer rows are taken in runs of at most 64 series.
            for (int j = 0; j < len; ++j) res[j] = -yi[j0 + j];
            for (int l = lo; l <= hi; ++l) {
                const double bl = d.b(l, i);
                const double* __restrict cl = &c(i + l, 1) + j0;
                for (int j = 0; j < len; ++j) res[j] += bl * cl[j];
            }
            for (int j = 0; j < len; ++j) rowSum += res[j] * res[j] * wyp[j0 + j];
        }
        esn += rowSum * wx(i);
    }
    esn /= static_cast<double>(n) * k;

    // With esn = 0.5 and trn = 0.5 the error variance is 1 and the cross-validation value 2, that
    // is esn / trn squared.
    stats(6) = static_cast<float>(esn / trn);
    stats(1) = static_cast<float>(static_cast<double>(stats(6)) / trn);
    stats(2) = static_cast<float>(esn);
    const int am = mode < 0 ? -mode : mode;
    if (am == 3) {
        // With a known variance the criterion estimates the true mean squared error. It can be
        // negative, which does not matter to the search, as that only compares values.
        stats(5) = static_cast<float>(esn - value * (trn + trn - 1.0));
        return stats(5);
    }
    stats(5) = static_cast<float>(static_cast<double>(stats(6)) - esn);
    switch (am) {
    case 1: return 0.0;
    case 2: return stats(1);
    default: return std::fabs(static_cast<double>(stats(3)) - value);
    }
}

int Gcvfit(const Vec& x, const Mat& y, const Vec& wx, const Vec& wy, int m, int n, int k, int mode,
           double value, const Mat& c, const Stats& stats, const Design& d)
{
    // The sign of mode is ignored. Mode and value are tested before the sizes, so a call wrong in
    // both gets code 3.
    const int am = mode < 0 ? -mode : mode;
    if (am == 0 || am > 4) return 3;
    if ((am == 1 || am == 3) && value < 0.0) return 3;
    if (am == 4 && (value < 0.0 || value > n - m)) return 3;
    if (m < 1 || n < 2 * m || k < 1) return 1;
    // Written as a negated comparison so that a NaN weight is refused as well; the knot test below
    // works the same way.
    for (int i = 1; i <= n; ++i)
        if (!(wx(i) > 0.0)) return 2;
    for (int i = 2; i <= n; ++i)
        if (!(x(i - 1) < x(i))) return 2;
    for (int j = 1; j <= k; ++j)
        if (!(wy(j) > 0.0)) return 2;

    // The copy exists to receive el; its bands are views, so Basmat and Prep still write into the
    // caller's storage.
    Design des = d;
    const double r = Basmat(m, n, x, des.b);
    des.el = Prep(m, n, x, wx, des.we) / r;

    auto fit = [&](double p) {
        return Splfit(m, n, k, y, wx, wy, mode, value, p, kEps, c, stats, des);
    };
    constexpr int kMaxSteps = 50;
    constexpr double kRatio = 2.0;
    constexpr double kTau = 1.618033983;
    double p1;

    if (am == 1) {
        p1 = value;
    } else {
        // Downward bracketing from p = 1/EL: halve the lower end until the
        // criterion rises (or the fit has become an interpolation).
        p1 = 1.0 / des.el;
        // At p = 1 / el the two bands have equal mean norm, a scale-free place to start. For el =
        // 4 the first two trials are 0.3 and 0.25.
        double p2 = 1.2 * p1;
        double g2 = fit(p2);
        double g1;
        bool interpolate = false;
        for (int steps = 0;;) {
            g1 = fit(p1);
            if (g1 > g2) break;
            // Refers to the fit just made at p1, since every call of fit replaces the statistics.
            if (stats(4) <= 0.0f) {
                interpolate = true;
                break;
            }
            // Fifty moves are allowed and the next one returns. The coefficients and statistics
            // left behind belong to the last trial.
            if (++steps > kMaxSteps) return 40;
            p2 = p1;
            g2 = g1;
            p1 = p1 / kRatio;
        }
        if (!interpolate) {
            // Upward bracketing: double the upper end until the criterion
            // rises; the lower end stays.
            double p3 = kRatio * p2;
            double g3;
            bool limit = false;
            for (int steps = 0;;) {
                g3 = fit(p3);
                if (g3 > g2) break;
                if (stats(4) >= 1.0 / kEps) {
                    limit = true;
                    break;
                }
                if (++steps > kMaxSteps) return 60;
                // The middle point moves up only when the criterion has not risen, so g2 stays
                // below the value at p1 and the three points still bracket a minimum.
                p2 = p3;
                g2 = g3;
                p3 = kRatio * p3;
            }
            if (limit) {
                // The criterion kept falling up to the largest p the fit
                // takes: that p is the choice, not the lower end.
                p1 = p3;
            } else {
                // Golden-section search between p1 and p3.
                p2 = p3;
                // From here p1 and p2 are the ends and p3 < p4 the inner points. On the interval
                // 0..1 these are about 0.382 and 0.618.
                g2 = g3;
                double alpha = (p2 - p1) / kTau;
                double p4 = p1 + alpha;
                p3 = p2 - alpha;
                g3 = fit(p3);
                double g4 = fit(p4);
                for (int steps = 0;;) {
                    if (++steps > kMaxSteps) return 80;
                    if (g3 <= g4) {
                        p2 = p4;
                        g2 = g4;
                        // Half the interval width relative to its midpoint; ends of 1 and 1.000002
                        // just meet the limit of 1e-6.
                        const double err = (p2 - p1) / (p1 + p2);
                        if (err * err + 1.0 == 1.0 || err <= 1e-6) break;
                        // The golden ratio lets one inner point be reused, so each step costs one
                        // fit. Shrinking 0..1 to 0..0.618 turns the old 0.382 into the new p4 and
                        // needs only a fit at 0.236.
                        p4 = p3;
                        g4 = g3;
                        alpha = alpha / kTau;
                        p3 = p2 - alpha;
                        g3 = fit(p3);
                    } else {
                        p1 = p3;
                        g1 = g3;
                        const double err = (p2 - p1) / (p1 + p2);
                        if (err * err + 1.0 == 1.0 || err <= 1e-6) break;
                        p3 = p4;
                        g3 = g4;
                        alpha = alpha / kTau;
                        p4 = p1 + alpha;
                        g4 = fit(p4);
                    }
                }
                p1 = 0.5 * (p1 + p2);
            }
        }
    }
    // The last trial was at another p, so the chosen one is fitted again to leave matching
    // coefficients and statistics. In mode 1 this is the only fit.
    fit(p1);
    return 0;
}

void Knotsrch(int n, const Vec& x, double t, int& l)
{
    if (t < x(1)) {
        l = 0;
        return;
    }
    if (t >= x(n)) {
        l = n;
        return;
    }
    // Any hint is accepted; clamping keeps both l and l + 1 inside the knots. The hinted interval
    // and its neighbour are tried before bisection, which suits calls with slowly changing t.
    l = std::clamp(l, 1, n - 1);
    int lo, hi;
    if (t >= x(l)) {
        if (t < x(l + 1)) return;
        ++l;
        if (t < x(l + 1)) return;
        // No bounds test is needed after the step: t < x(n) is known here, so l + 1 cannot pass n.
        // Likewise t >= x(1) keeps the downward step at 1 or above.
        lo = l + 1;
        hi = n;
    } else {
        --l;
        if (t >= x(l)) return;
        lo = 1;
        hi = l;
    }
    // x(lo) <= t < x(hi)
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t < x(mid))
            hi = mid;
        else
            lo = mid;
    }
    l = lo;
}

double Splval(int ider, int m, int n, double t, const Vec& x, const Vec& c, int& l)
{
    const int m2 = 2 * m;
    if (ider < 0) ider = 0;
    // The pieces have degree 2M - 1, so derivatives from order 2M on are zero. The hint is left
    // unchanged in this case.
    if (ider >= m2) return 0.0;
    Knotsrch(n, x, t, l);
    const int L = l;

    // The basis functions of order I that do not vanish at t have start
    // indices S = L-I+1..L; a start S stands for the divided difference over
    // x(S)..x(S+I), truncated to x(1)..x(S+I) at the left end (S < 1) and to
    // x(S)..x(N) at the right end (S+I > N). The tableau is built from the
    // piecewise linear functions of order 2 up to order 2M, carrying the
    // derivatives up to ider; basis function k of the spline is start k-M.
    const int s0 = L - m2 + 1;
    const int width = m2;
    const int rows = ider + 1;
    double stackBuf[256];
    std::vector<double> heapBuf;
    double* q = stackBuf;
    // The stack buffer holds cases such as M = 8 with ider = 15, exactly 256 values; M = 9 with
    // ider = 14 needs 270 and goes to the heap.
    if (rows * width > 256) {
        heapBuf.resize(static_cast<std::size_t>(rows) * width);
        q = heapBuf.data();
    }
    std::fill(q, q + rows * width, 0.0);
    auto Q = [&](int r, int s) -> double& { return q[r * width + (s - s0)]; };

    // (x(j) - t)+ and (t - x(j))+ with t in interval L, and their slopes.
    auto tp = [&](int j) { return j >= L + 1 ? x(j) - t : 0.0; };
    auto dtp = [&](int j) { return j >= L + 1 ? -1.0 : 0.0; };
    auto tm = [&](int j) { return j <= L ? t - x(j) : 0.0; };
    auto dtm = [&](int j) { return j <= L ? 1.0 : 0.0; };

    // L runs from 0 to n, so s runs from -1 to n and every truncated form can occur. For knots 0,
    // 1, 2 and t = 0.5 in the first interval, the interior form gives v = 0.25 and dv = 0.5.
    for (int s = L - 1; s <= L; ++s) {
        double v, dv;
        if (s == -1) {
            v = tp(1);
            dv = dtp(1);
        } else if (s == 0) {
            const double h = x(2) - x(1);
            v = (tp(2) - tp(1)) / h;
            dv = (dtp(2) - dtp(1)) / h;
        } else if (s <= n - 2) {
            const double h0 = x(s + 1) - x(s);
            const double h1 = x(s + 2) - x(s + 1);
            const double h = x(s + 2) - x(s);
            v = ((tp(s + 2) - tp(s + 1)) / h1 - (tp(s + 1) - tp(s)) / h0) / h;
            dv = ((dtp(s + 2) - dtp(s + 1)) / h1 - (dtp(s + 1) - dtp(s)) / h0) / h;
        } else if (s == n - 1) {
            const double h = x(n) - x(n - 1);
            v = -(tm(n) - tm(n - 1)) / h;
            dv = -(dtm(n) - dtm(n - 1)) / h;
        } else {
            v = tm(n);
            dv = dtm(n);
        }
        Q(0, s) = v;
        // Rows for second and higher derivatives keep their zeros, because the starting functions
        // are piecewise linear.
        if (ider >= 1) Q(1, s) = dv;
    }

    for (int i = 3; i <= m2; ++i) {
        for (int s = L - i + 1; s <= L; ++s) {
            const bool hasV = s + 1 <= L;
            // Row r needs the old row r - 1, so r runs downward; s runs upward because s + 1 must
            // still be of the previous order. The r * um and r * vm terms come from
            // differentiating a product with a linear factor of slope 1 or -1.
            for (int r = ider; r >= 0; --r) {
                const double u = Q(r, s);
                const double um = r > 0 ? Q(r - 1, s) : 0.0;
                const double v = hasV ? Q(r, s + 1) : 0.0;
                const double vm = (hasV && r > 0) ? Q(r - 1, s + 1) : 0.0;
                double res;
                if (s < 1) {
                    const double a = x(s + i) - t;
                    res = u + a * v - r * vm;
                } else if (s + i > n) {
                    const double a = t - x(s);
                    res = a * u + r * um + v;
                } else {
                    const double a = t - x(s);
                    const double b = x(s + i) - t;
                    res = a * u + r * um + b * v - r * vm;
                    if (i < m2) res /= x(s + i) - x(s);
                }
                Q(r, s) = res;
            }
        }
    }

    if (m2 == 2) {
        // Order 2 is already the last stage: scale the inner functions as
        // the last stage does.
        for (int s = L - 1; s <= L; ++s)
            if (s >= 1 && s <= n - 2)
                for (int r = 0; r <= ider; ++r) Q(r, s) *= x(s + 2) - x(s);
    }

    double sum = 0.0;
    // Starts without a coefficient are skipped. For M = 2, L = 3 and n = 10 the starts 0..3 stand
    // for basis functions 2..5; near the ends, or outside the knots, fewer remain.
    const int kLo = std::max(1, s0 + m);
    const int kHi = std::min(n, L + m);
    for (int kk = kLo; kk <= kHi; ++kk) sum += c(kk) * Q(ider, kk - m);
    return sum;
}

} // namespace kst::gcv
