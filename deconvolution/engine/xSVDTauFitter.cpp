/*
 * Fit solves with the factors left by the last BuildDesignMatrix, so a changed basis, weight or
 * constraint needs a rebuild first.
 */
#include "deconvolution/engine/xSVDTauFitter.h"

void xSVDTauFitter::SetConstraints(float smoothing, float tauRatio, float constraintValue, float) {
    xTauFitter::SetConstraints(smoothing, tauRatio, constraintValue, 0.0f);
}

void xSVDTauFitter::BuildDesignMatrix() {
    xTauFitter::BuildDesignMatrix();
    Decompose();
}

void xSVDTauFitter::Decompose() {
    if (d_.rows() != nEquations_ || d_.columns() != nVariables_) d_.resize(nEquations_, nVariables_);
    for (int r = 1; r <= nEquations_; ++r)
        for (int c = 1; c <= nVariables_; ++c) d_(r, c) = A(r, c);
    svd_.capture(d_);
    svd_.decompose();
    const double smax = svd_.maxSingularValue();
    // The cutoff is relative: a largest singular value of 50 and the default tolerance 1e-6 give
    // 5e-5.
    svd_.zero(smax * tolerance_);
}

int xSVDTauFitter::Fit(FloatArray& amplitudes) {
    amplitudes_ = &amplitudes;
    // Cleared first, so a failed solve returns 1 with zeros, not an earlier record's amplitudes.
    amplitudes.Fill(0.0f);
    if (b_.rows() != nEquations_ || b_.columns() != 1) b_.resize(nEquations_, 1);
    for (int r = 1; r <= nEquations_; ++r) b_(r, 1) = B(r);
    if (!svd_.ok() || !svd_.solve(b_, x_)) return 1;
    for (int j = 1; j <= nVariables_; ++j) amplitudes(j) = static_cast<float>(x_(j, 1));
    return 0;
}
