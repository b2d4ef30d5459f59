/*
 * Poses the fit of one set of windows as a linear programme and solves it by pivoting a dense
 * tableau. SetBasis fixes the sizes and must come before Fit; Fit zeroes the caller's amplitudes,
 * then Solve fills the tableau, runs simplx on it and reads the basic variables back. The tableau
 * is filled again for each fit because the pivots overwrite it. The positive variant replaces the
 * column layout and the read-back, and shares the window rows and the solver.
 */
#include "deconvolution/engine/xL1TauFitter.h"

#include "core/xReport.h"

#include <cmath>

// --- the simplex ---------------------------------------------------------

void xSimplexTableau::Resize(int rows, int cols) {
    // The extra row and column let the indices run from 1; row 0 and column 0 are padding.
    stride_ = static_cast<std::size_t>(cols) + 1;
    a_.assign((static_cast<std::size_t>(rows) + 1) * stride_, 0.0);
}

// Scans the columns still allowed to enter for the largest entry of row mm, counted from 0: 0 is
// the objective, M + 1 the working row. With absolute set, magnitudes are compared but bmax keeps
// the entry's sign. Ties keep the earlier column.
void xSimplexTableau::ChooseColumn(int mm, const std::vector<long>& list, int length, bool absolute, int& kp,
                                   double& bmax) const {
    if (length < 1) {
        kp = 0;
        bmax = 0.0;
        return;
    }
    kp = static_cast<int>(list[1]);
    bmax = (*this)(mm + 1, kp + 1);
    for (int k = 2; k <= length; ++k) {
        const double v = (*this)(mm + 1, static_cast<int>(list[k]) + 1);
        const double test = absolute ? std::fabs(v) - std::fabs(bmax) : v - bmax;
        if (test > 0.0) {
            bmax = v;
            kp = static_cast<int>(list[k]);
        }
    }
}

// The ratio test: the row that first falls to zero as variable kp grows must leave, or a
// right-hand side would turn negative. Right-hand sides 6 and 4 with entries -2 and -1 give ratios
// 3 and 4, so the first row leaves. Answers 0 when no row limits kp.
int xSimplexTableau::ChooseRow(int M, int N, int kp, double tol) const {
    int ip = 0;
    double q1 = 0.0;
    for (int i = 1; i <= M; ++i) {
        const double piv = (*this)(i + 1, kp + 1);
        if (!(piv < -tol)) continue;
        const double q = -(*this)(i + 1, 1) / piv;
        if (ip == 0 || q < q1) {
            ip = i;
            q1 = q;
        } else if (q == q1) {
            // A tie: compare the two rows' ratios column by column.
            double qp = 0.0, q0 = 0.0;
            for (int k = 1; k <= N; ++k) {
                qp = -(*this)(ip + 1, k + 1) / (*this)(ip + 1, kp + 1);
                q0 = -(*this)(i + 1, k + 1) / piv;
                if (q0 != qp) break;
            }
            if (q0 < qp) ip = i;
        }
    }
    return ip;
}

// Swaps the variable of row ip with that of column kp. A row 6 - 2x becomes x = 3 - 0.5s, and an
// objective 4x becomes 12 - 2s.
void xSimplexTableau::Exchange(int i1, int k1, int ip, int kp) {
    ++pivots_;
    const double piv = 1.0 / (*this)(ip + 1, kp + 1);
    const double* prow = &a_[static_cast<std::size_t>(ip + 1) * stride_];
    for (int ii = 1; ii <= i1 + 1; ++ii) {
        if (ii == ip + 1) continue;
        double* row = &a_[static_cast<std::size_t>(ii) * stride_];
        row[kp + 1] *= piv;
        const double f = row[kp + 1];
        if (f == 0.0) continue;
        for (int kk = 1; kk <= k1 + 1; ++kk)
            if (kk != kp + 1) row[kk] -= prow[kk] * f;
    }
    // The pivot row is rescaled last, since the other rows were updated from its old values.
    double* row = &a_[static_cast<std::size_t>(ip + 1) * stride_];
    for (int kk = 1; kk <= k1 + 1; ++kk)
        if (kk != kp + 1) row[kk] = -row[kk] * piv;
    row[kp + 1] = piv;
}

int xSimplexTableau::simplx(int M, int N, int m1, int m2, int m3, double tol, bool report,
                            std::vector<long>& izrov, std::vector<long>& iposv) {
    pivots_ = 0;
    if (M != m1 + m2 + m3) kst::ReportError("Bad input constraint counts in simplx");
    izrov.assign(static_cast<std::size_t>(N) + 1, 0);
    iposv.assign(static_cast<std::size_t>(M) + 1, 0);
    l1_.assign(static_cast<std::size_t>(N) + 2, 0);
    l3_.assign(static_cast<std::size_t>(m2) + 1, 0);
    int nl1 = N;
    // The structural variables start non-basic, at 0; variable N + i, the slack of constraint i,
    // starts basic in its row.
    for (int k = 1; k <= N; ++k) l1_[k] = izrov[k] = k;
    bool reported = false;
    for (int i = 1; i <= M; ++i) {
        if ((*this)(i + 1, 1) < 0.0 && report && !reported) {
            kst::ReportError("Bad input tableau in simplx");
            reported = true;
        }
        iposv[i] = N + i;
    }
    // Neither phase has a rule against cycling; a cap on the pivots ends a
    // run that cycles, keeping the basis reached.
    const long cap = 20L * (M + N) + 200;
    // Phase one looks for a feasible start. The working row holds the negated sum of the ">=" and
    // equality rows, so right-hand sides 3 and 5 start it at -8, and it has to climb to 0.
    if (m2 + m3 > 0) {
        for (int i = 1; i <= m2; ++i) l3_[i] = 1;
        for (int k = 1; k <= N + 1; ++k) {
            double q1 = 0.0;
            for (int i = m1 + 1; i <= M; ++i) q1 += (*this)(i + 1, k);
            (*this)(M + 2, k) = -q1;
        }
        double eps = tol;
        int counter = 100;
        for (long iter = 0;; ++iter) {
            if (counter == 0) {
                // Loosens the test on the working row when rounding keeps it from settling: 1e-6
                // becomes 5e-6. The pivot tolerance in ChooseRow stays at tol.
                eps *= 5.0;
                counter = 100;
            } else {
                --counter;
            }
            if (iter > 10 * cap) return -1;
            int kp = 0;
            double bmax = 0.0;
            ChooseColumn(M + 1, l1_, nl1, false, kp, bmax);
            int ip = 0;
            bool pivotFound = false;
            // No column can raise the working row any more, yet it is still below zero: the
            // constraints contradict one another.
            if (bmax <= eps && (*this)(M + 2, 1) < -eps) return -1;
            if (bmax <= eps && (*this)(M + 2, 1) <= eps) {
                // Feasible: an equality row still holding its own starting variable is pivoted out
                // first. The L1 fitters pass m3 = 0, so this loop is empty for them.
                for (ip = m1 + m2 + 1; ip <= M; ++ip) {
                    if (iposv[ip] == ip + N) {
                        ChooseColumn(ip, l1_, nl1, true, kp, bmax);
                        if (bmax > 0.0) {
                            pivotFound = true;
                            break;
                        }
                    }
                }
                if (!pivotFound) {
                    // A ">=" row whose starting variable never left the basis still has the phase
                    // one sign, and is turned here before phase two.
                    for (int i = m1 + 1; i <= m1 + m2; ++i)
                        if (l3_[i - m1] == 1)
                            for (int k = 1; k <= N + 1; ++k) (*this)(i + 1, k) = -(*this)(i + 1, k);
                    break;
                }
            } else {
                ip = ChooseRow(M, N, kp, tol);
                if (ip == 0) return -1;
            }
            Exchange(M + 1, N, ip, kp);
            // The starting variable of an equality must not come back, so its column is struck
            // from the list of candidates.
            if (iposv[ip] >= N + m1 + m2 + 1) {
                int k = 1;
                while (k <= nl1 && l1_[k] != kp) ++k;
                --nl1;
                for (int is = k; is <= nl1; ++is) l1_[is] = l1_[is + 1];
                (*this)(M + 2, kp + 1) += 1.0;
                for (int i = 1; i <= M + 2; ++i) (*this)(i, kp + 1) = -(*this)(i, kp + 1);
            } else if (iposv[ip] >= N + m1 + 1) {
                const long kh = iposv[ip] - m1 - N;
                // The flag makes the sign change happen only the first time this row's variable
                // leaves. With N = 5 and m1 = 2, variable 8 belongs to ">=" row 1.
                if (l3_[kh]) {
                    l3_[kh] = 0;
                    (*this)(M + 2, kp + 1) += 1.0;
                    for (int i = 1; i <= M + 2; ++i) (*this)(i, kp + 1) = -(*this)(i, kp + 1);
                }
            }
            // Swapped only now, because the tests above need the leaving variable in iposv[ip].
            std::swap(izrov[kp], iposv[ip]);
        }
    }
    // Phase two raises the real objective from the feasible basis and leaves the working row out
    // of the pivots. Reaching the cap answers 0 as an optimum does, so the caller reads that basis
    // back.
    for (long iter = 0; iter < cap; ++iter) {
        int kp = 0;
        double bmax = 0.0;
        ChooseColumn(0, l1_, nl1, false, kp, bmax);
        if (bmax <= 0.0) return 0;
        const int ip = ChooseRow(M, N, kp, tol);
        if (ip == 0) return 1;
        Exchange(M, N, ip, kp);
        std::swap(izrov[kp], iposv[ip]);
    }
    return 0;
}

// --- the fitters ---------------------------------------------------------

void xL1TauFitter::SetBasis(const FloatMatrix& basis, const FloatArray& weights) {
    nTaus_ = basis.GetNRows();
    nWindows_ = basis.GetNCols();
    nEquations_ = nWindows_;
    nVariables_ = nTaus_ + (primaryTerm_ ? 1 : 0);
    if (rhs_.GetFirst() != 1 || rhs_.GetLength() != nEquations_) rhs_.ResizeBounds(1, nEquations_);
    const int n = nTaus_, m = nWindows_;
    // Room for either layout: the larger one needs 2m + 2 rows and 2n + m + 1 columns.
    tableau_.Resize(2 * (n + m) + 2, 3 * n + m + 1);
    BindViews();
    SetWeights(weights);
    WeightBasis(basis);
}

int xL1TauFitter::Fit(FloatArray& amplitudes) {
    amplitudes_ = &amplitudes;
    // Needed because a failed solve writes nothing and the positive read-back sets only the basic
    // amplitudes.
    amplitudes.Fill(0.0f);
    return Solve(1.0, 10.0);
}

int xL1TauFitter::Solve(double amplitudeWeight, double residualWeight) {
    const int N = BuildTableau(amplitudeWeight, residualWeight);
    const int m = nWindows_;
    outcome_ = tableau_.simplx(2 * m, N, m, m, 0, tolerance_, reportErrors_ != 0, nonBasic_, basic_);
    if (outcome_ >= 0) ReadBack();
    return outcome_;
}

// With a bound e on the window's residual, the pair reads sum - e <= b and sum + e >= b, so e is
// at least |sum - b|. For b = -3 and weight 2 the rows become -2x - e <= 3 and -2x + e >= 3, the
// same two conditions exchanged.
void xL1TauFitter::PutWindowRows(int i, int N, int residualColumn) {
    const int m = nWindows_;
    const int amps = AmplitudeVariables();
    const double b = B(i);
    // A negative right-hand side: both rows negated, each into the other
    // group, so every right-hand side stays non-negative.
    const double s = b < 0.0 ? -1.0 : 1.0;
    for (int r : {i + 1, i + 1 + m}) {
        for (int k = 1; k <= N + 1; ++k) tableau_(r, k) = 0.0;
        tableau_(r, 1) = s * b;
        for (int t = 1; t <= nTaus_; ++t) {
            const double w = W(t, i);
            tableau_(r, t + 1) = -s * w;
            // The column of the amplitude's negative part, the mirror of its positive part.
            if (amps > nTaus_) tableau_(r, nTaus_ + t + 1) = s * w;
        }
    }
    tableau_(i + 1, residualColumn) = 1.0;
    tableau_(i + 1 + m, residualColumn) = -1.0;
}

int xL1TauFitter::BuildTableau(double amplitudeWeight, double residualWeight) {
    const int n = nTaus_, m = nWindows_;
    const int N = 2 * n + m;
    for (int k = 1; k <= N + 1; ++k) {
        tableau_(1, k) = 0.0;
        tableau_(2 * m + 2, k) = 0.0;
    }
    // The weights enter negated because simplx maximises. With n = 3 and m = 2, columns 2 to 4
    // hold the positive parts, 5 to 7 the negative parts and 8 to 9 the residual bounds.
    for (int k = 2; k <= 2 * n + 1; ++k) tableau_(1, k) = -amplitudeWeight;
    for (int i = 1; i <= m; ++i) tableau_(1, 2 * n + 1 + i) = -residualWeight;
    for (int i = 1; i <= m; ++i) PutWindowRows(i, N, 2 * n + 1 + i);
    return N;
}

void xL1TauFitter::ReadBack() {
    const int n = nTaus_, m = nWindows_;
    work_.assign(static_cast<std::size_t>(2 * n) + 1, 0.0);
    for (int r = 1; r <= 2 * m; ++r) {
        const long v = basic_[r];
        // Variables absent from the basis are 0; residual bounds and slacks, numbered above 2n,
        // are passed over.
        if (v <= 2 * n) work_[v] = tableau_(r + 1, 1);
    }
    FloatArray& a = *amplitudes_;
    for (int t = 1; t <= n; ++t) a(t) = static_cast<float>(work_[t] - work_[n + t]);
}

int xL1TauFitterPos::BuildTableau(double amplitudeWeight, double residualWeight) {
    const int n = nTaus_, m = nWindows_;
    // One column per amplitude suffices, as simplex variables cannot be negative. With n = 3 and m
    // = 2, the residual bounds take columns 5 and 6.
    const int N = n + m;
    for (int k = 1; k <= N + 1; ++k) {
        tableau_(1, k) = 0.0;
        tableau_(2 * m + 2, k) = 0.0;
    }
    for (int k = 2; k <= n + 1; ++k) tableau_(1, k) = -amplitudeWeight;
    for (int i = 1; i <= m; ++i) tableau_(1, n + 1 + i) = -residualWeight;
    for (int i = 1; i <= m; ++i) PutWindowRows(i, N, n + 1 + i);
    return N;
}

void xL1TauFitterPos::ReadBack() {
    const int n = nTaus_, m = nWindows_;
    FloatArray& a = *amplitudes_;
    for (int r = 1; r <= 2 * m; ++r) {
        const long v = basic_[r];
        if (v <= n) a(static_cast<int>(v)) = static_cast<float>(tableau_(r + 1, 1));
    }
}
