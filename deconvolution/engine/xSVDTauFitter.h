// xSVDTauFitter: the tau fitter that solves the system in the least-squares
// sense through a singular value decomposition of the design matrix, with
// every singular value below the largest x tolerance set to zero, so that
// amplitudes may take either sign. The decomposition is made whenever the
// design matrix is built; each record's fit is then one solve.
//
// The constraint offset never reaches the system: only a constraint value
// makes a constraint row.
#pragma once

#include "deconvolution/engine/xTauFitter.h"
#include "matclass/matrix.h"
#include "matclass/svd.h"

class xSVDTauFitter : public xTauFitter {
public:
    void SetConstraints(float smoothing, float tauRatio, float constraintValue, float constraintOffset) override;
    void BuildDesignMatrix() override;
    int Fit(FloatArray& amplitudes) override;

    void Decompose();
    svdDec& GetDecomposition() { return svd_; }

private:
    svdDec svd_;
    matrix d_;
    matrix b_;
    matrix x_;
};
