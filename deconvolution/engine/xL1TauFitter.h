// The L1 tau fitters: they minimise the sum of the absolute amplitudes
// plus ten times the sum of the absolute weighted residuals of the windows,
// posed as a linear programme and solved by a two-phase simplex method on a
// tableau. xL1TauFitter ("L1Norm MinErr(1:10)", code 2) lets amplitudes take
// either sign; xL1TauFitterPos ("L1Norm MinErrPos", code 16) keeps them
// non-negative. Only the window equations enter: no constraint row, no
// smoothing rows, no primary-field column.
//
// Tableau (for M constraints, N variables), rows 1..M + 2, columns
// 1..N + 1: row 1 the objective to maximise (column 1 its constant, column
// k + 1 the coefficient of variable k); row i + 1 constraint i (column 1 its
// right-hand side, never negative; column k + 1 the negated coefficient of
// variable k); the m1 "<=" rows first, then the m2 ">=" rows, then the m3
// equalities; row M + 2 working space. A window whose right-hand side is
// negative enters with both of its rows negated and exchanged between the
// two groups, which leaves the programme as it was.
#pragma once

#include "deconvolution/engine/xTauFitter.h"

#include <vector>

// The tableau and the simplex steps, on doubles.
class xSimplexTableau {
public:
    // Sizes rows 1..rows, columns 1..cols, all 0.
    void Resize(int rows, int cols);
    double& operator()(int r, int c) { return a_[static_cast<std::size_t>(r) * stride_ + c]; }
    double operator()(int r, int c) const { return a_[static_cast<std::size_t>(r) * stride_ + c]; }

    // Outcome 0 optimum, 1 objective unbounded, -1 no feasible solution.
    // nonBasic(1..N) and basic(1..M) receive the variable numbers; the value
    // of basic variable basic(i) is then (i + 1, 1), the optimum (1, 1).
    // tol is the pivot tolerance and phase one's starting epsilon; report
    // posts the input checks' messages.
    int simplx(int M, int N, int m1, int m2, int m3, double tol, bool report, std::vector<long>& nonBasic,
               std::vector<long>& basic);
    // Pivots made by the last simplx (both phases).
    int GetPivots() const { return pivots_; }

private:
    void ChooseColumn(int mm, const std::vector<long>& list, int length, bool absolute, int& kp, double& bmax) const;
    int ChooseRow(int M, int N, int kp, double tol) const;
    void Exchange(int i1, int k1, int ip, int kp);

    std::vector<double> a_;
    std::size_t stride_ = 0;
    int pivots_ = 0;
    std::vector<long> l1_, l3_;
};

class xL1TauFitter : public xTauFitter {
public:
    void SetBasis(const FloatMatrix& basis, const FloatArray& weights) override;
    void SetConstraints(float, float, float, float) override {}
    void BuildDesignMatrix() override {}
    int Fit(FloatArray& amplitudes) override;

    const xSimplexTableau& GetTableau() const { return tableau_; }

protected:
    // amplitudeWeight and residualWeight: 1 and 10.
    int Solve(double amplitudeWeight, double residualWeight);
    // Fills the tableau; answers N (the number of structural variables).
    virtual int BuildTableau(double amplitudeWeight, double residualWeight);
    // The number of amplitude variables (2n here, n in the positive variant).
    virtual int AmplitudeVariables() const { return 2 * nTaus_; }
    virtual void ReadBack();
    // Puts one window's pair of rows in place: coefficients of the "<="
    // constraint sum(coef_k x_k) <= b for the variables, the ">=" one with
    // the same amplitudes and the residual bound of opposite sign.
    void PutWindowRows(int i, int N, int residualColumn);

    xSimplexTableau tableau_;
    std::vector<long> nonBasic_, basic_;
    std::vector<double> work_;
    int outcome_ = 0;
};

class xL1TauFitterPos : public xL1TauFitter {
protected:
    int BuildTableau(double amplitudeWeight, double residualWeight) override;
    int AmplitudeVariables() const override { return nTaus_; }
    void ReadBack() override;
};
