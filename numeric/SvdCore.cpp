#include "numeric/SvdCore.h"

#include "xvt/xvt_dm.h"

#include <algorithm>
#include <cmath>

namespace kst::svd {

double SafeHypot(double a, double b)
{
    const double absa = std::fabs(a);
    const double absb = std::fabs(b);
    if (absa > absb) {
        const double r = absb / absa;
        return absa * std::sqrt(1.0 + r * r);
    }
    if (absb == 0.0) return 0.0;
    const double r = absa / absb;
    return absb * std::sqrt(1.0 + r * r);
}

namespace {

inline double Sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

} // namespace

void Decompose(float* const* a, int m, int n, float* w, float* const* vt, float* work)
{
    // 1-based element access; V(r, c) lives in the result as VT(c, r).
    auto A = [a](int i, int j) -> float& { return a[i][j - 1]; };
    auto W = [w](int i) -> float& { return w[i - 1]; };
    auto RV = [work](int i) -> float& { return work[i - 1]; };
    auto VT = [vt](int i, int j) -> float& { return vt[i][j - 1]; };

    for (int i = 1; i <= n; ++i) std::fill(vt[i], vt[i] + n, 0.0f);

    // Householder reduction to bidiagonal form.
    double g = 0.0, scale = 0.0, anorm = 0.0;
    int l = 1;
    for (int i = 1; i <= n; ++i) {
        l = i + 1;
        RV(i) = static_cast<float>(scale * g);
        g = 0.0;
        scale = 0.0;
        double s = 0.0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) scale += std::fabs(A(k, i));
            if (scale != 0.0) {
                for (int k = i; k <= m; ++k) {
                    A(k, i) = static_cast<float>(A(k, i) / scale);
                    s += static_cast<double>(A(k, i)) * A(k, i);
                }
                double f = A(i, i);
                g = -Sign(std::sqrt(s), f);
                const double h = f * g - s;
                A(i, i) = static_cast<float>(f - g);
                for (int j = l; j <= n; ++j) {
                    double sum = 0.0;
                    for (int k = i; k <= m; ++k) sum += static_cast<double>(A(k, i)) * A(k, j);
                    f = sum / h;
                    for (int k = i; k <= m; ++k) A(k, j) = static_cast<float>(A(k, j) + f * A(k, i));
                }
                for (int k = i; k <= m; ++k) A(k, i) = static_cast<float>(A(k, i) * scale);
            }
        }
        W(i) = static_cast<float>(scale * g);
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i <= m && i != n) {
            float* ai = &A(i, 1);
            for (int k = l; k <= n; ++k) scale += std::fabs(ai[k - 1]);
            if (scale != 0.0) {
                for (int k = l; k <= n; ++k) {
                    ai[k - 1] = static_cast<float>(ai[k - 1] / scale);
                    s += static_cast<double>(ai[k - 1]) * ai[k - 1];
                }
                const double f = ai[l - 1];
                g = -Sign(std::sqrt(s), f);
                const double h = f * g - s;
                ai[l - 1] = static_cast<float>(f - g);
                for (int k = l; k <= n; ++k) RV(k) = static_cast<float>(ai[k - 1] / h);
                for (int j = l; j <= m; ++j) {
                    float* aj = &A(j, 1);
                    double sum = 0.0;
                    for (int k = l; k <= n; ++k) sum += static_cast<double>(aj[k - 1]) * ai[k - 1];
                    for (int k = l; k <= n; ++k) aj[k - 1] = static_cast<float>(aj[k - 1] + sum * RV(k));
                }
                for (int k = l; k <= n; ++k) ai[k - 1] = static_cast<float>(ai[k - 1] * scale);
            }
        }
        anorm = std::max(anorm, static_cast<double>(std::fabs(W(i))) + std::fabs(RV(i)));
    }

    // Accumulation of the right-hand transformations into V.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                const float* ai = &A(i, 1);
                float* vti = vt[i];
                // Double division avoids a possible underflow.
                for (int j = l; j <= n; ++j)
                    vti[j - 1] = static_cast<float>((static_cast<double>(ai[j - 1]) / ai[l - 1]) / g);
                for (int j = l; j <= n; ++j) {
                    float* vtj = vt[j];
                    double sum = 0.0;
                    for (int k = l; k <= n; ++k) sum += static_cast<double>(ai[k - 1]) * vtj[k - 1];
                    for (int k = l; k <= n; ++k) vtj[k - 1] = static_cast<float>(vtj[k - 1] + sum * vti[k - 1]);
                }
            }
            for (int j = l; j <= n; ++j) {
                VT(j, i) = 0.0f;
                VT(i, j) = 0.0f;
            }
        }
        VT(i, i) = 1.0f;
        g = RV(i);
        l = i;
    }

    // Accumulation of the left-hand transformations: A becomes U.
    for (int i = std::min(m, n); i >= 1; --i) {
        l = i + 1;
        g = W(i);
        for (int j = l; j <= n; ++j) A(i, j) = 0.0f;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double sum = 0.0;
                for (int k = l; k <= m; ++k) sum += static_cast<double>(A(k, i)) * A(k, j);
                const double f = (sum / A(i, i)) * g;
                for (int k = i; k <= m; ++k) A(k, j) = static_cast<float>(A(k, j) + f * A(k, i));
            }
            for (int j = i; j <= m; ++j) A(j, i) = static_cast<float>(A(j, i) * g);
        } else {
            for (int j = i; j <= m; ++j) A(j, i) = 0.0f;
        }
        A(i, i) += 1.0f;
    }

    // Diagonalisation of the bidiagonal form.
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= 30; ++its) {
            bool flag = true;
            int nm = 0;
            for (l = k; l >= 1; --l) {
                // Split test; RV(1) is always 0. The sums are compared in
                // double precision, not rounded to single.
                nm = l - 1;
                if (std::fabs(static_cast<double>(RV(l))) + anorm == anorm) {
                    flag = false;
                    break;
                }
                if (std::fabs(static_cast<double>(W(nm))) + anorm == anorm) break;
            }
            double c, s, f, h, x, y, z;
            if (flag) {
                // Cancellation of RV(l) when W(l - 1) is negligible.
                c = 0.0;
                s = 1.0;
                for (int i = l; i <= k; ++i) {
                    f = s * RV(i);
                    RV(i) = static_cast<float>(c * RV(i));
                    if (std::fabs(f) + anorm == anorm) break;
                    g = W(i);
                    h = SafeHypot(f, g);
                    W(i) = static_cast<float>(h);
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) {
                        float* aj = a[j];
                        y = aj[nm - 1];
                        z = aj[i - 1];
                        aj[nm - 1] = static_cast<float>(y * c + z * s);
                        aj[i - 1] = static_cast<float>(z * c - y * s);
                    }
                }
            }
            z = W(k);
            if (l == k) {
                // Convergence: the singular value is made non-negative.
                if (z < 0.0) {
                    W(k) = static_cast<float>(-z);
                    float* vtk = vt[k];
                    for (int j = 1; j <= n; ++j) vtk[j - 1] = -vtk[j - 1];
                }
                break;
            }
            if (its == 30) xvt_dm_post_error("no convergence in 30 svdcmp iterations");
            // Shift from the bottom 2 x 2 minor.
            x = W(l);
            nm = k - 1;
            y = W(nm);
            g = RV(nm);
            h = RV(k);
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = SafeHypot(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f + Sign(g, f))) - h)) / x;
            // Next QR transformation.
            c = s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = RV(i);
                y = W(i);
                h = s * g;
                g = c * g;
                z = SafeHypot(f, h);
                RV(j) = static_cast<float>(z);
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                {
                    float* vj = vt[j];
                    float* vi = vt[i];
                    for (int jj = 0; jj < n; ++jj) {
                        const double xv = vj[jj];
                        const double zv = vi[jj];
                        vj[jj] = static_cast<float>(xv * c + zv * s);
                        vi[jj] = static_cast<float>(zv * c - xv * s);
                    }
                }
                z = SafeHypot(f, h);
                W(j) = static_cast<float>(z);
                // A zero radius keeps the previous rotation.
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) {
                    float* ajj = a[jj];
                    const double ya = ajj[j - 1];
                    const double za = ajj[i - 1];
                    ajj[j - 1] = static_cast<float>(ya * c + za * s);
                    ajj[i - 1] = static_cast<float>(za * c - ya * s);
                }
            }
            RV(l) = 0.0f;
            RV(k) = static_cast<float>(f);
            W(k) = static_cast<float>(x);
        }
    }
}

} // namespace kst::svd
