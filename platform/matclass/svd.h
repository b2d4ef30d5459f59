// svdDec: the singular value decomposition of the matrix library, on
// Eigen in double precision. It captures a copy of a matrix, decomposes it
// once (on demand), lets small singular values be set to zero and solves
// least-squares systems in place, skipping the zeroed values. The solution
// of a system with fewer equations than unknowns (or a rank-deficient one)
// is the one of minimum norm.
#pragma once

#include "matclass/matrix.h"

#include <Eigen/SVD>

class svdDec {
public:
    svdDec() = default;
    // Captures a copy of m (the decomposition is made when first needed).
    explicit svdDec(const matrix& m) { capture(m); }

    // Takes a copy of m and forgets any earlier decomposition.
    void capture(const matrix& m);
    // Decomposes the captured matrix; false when there is none or the
    // decomposition failed. Values zeroed earlier are restored.
    bool decompose();
    // True when a decomposition exists (decomposing first when needed).
    bool ok();

    // The singular values, largest first, as a column (min(r, c) x 1).
    matrix sv();
    // The left and right singular vectors, one column per singular value in
    // the order of sv(): the captured matrix is U() diag(sv()) V()^T (rows x
    // k and columns x k, k = min(rows, columns)); empty when not ok.
    matrix U();
    matrix V();
    // The largest singular value (0 for an empty or all-zero matrix).
    double maxSingularValue();
    // Sets every singular value below threshold to 0. A threshold not above
    // 0 takes the default max(rows, columns) x largest value x machine
    // epsilon.
    void zero(double threshold);
    // Number of singular values that are not 0.
    int rank();

    // Replaces b (rows of the captured matrix x k) by the least-squares
    // solution (columns of the captured matrix x k); false, b unchanged,
    // when the decomposition is not ok or b's rows do not match.
    bool solve(matrix& b);
    // The same into x, which keeps its storage when its shape already fits
    // (for solving many right-hand sides with one decomposition).
    bool solve(const matrix& b, matrix& x);

    int rows() const { return static_cast<int>(a_.rows()); }
    int columns() const { return static_cast<int>(a_.cols()); }

private:
    Eigen::MatrixXd a_;
    Eigen::MatrixXd u_;
    Eigen::MatrixXd v_;
    Eigen::VectorXd s_;
    Eigen::MatrixXd work_;
    bool captured_ = false;
    bool decomposed_ = false;
    bool failed_ = false;
};
