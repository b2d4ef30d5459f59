/*
 * Decomposes a captured matrix on first need and answers values, vectors, rank and solutions from
 * the stored factors. capture() only copies and clears the flags; the readers go through ok(),
 * which runs decompose() and remembers a failure, so a bad matrix is not tried again on each call.
 * zero() edits the stored singular values in place, and sv(), rank() and solve() work from the
 * edited values until the next decomposition.
 */
#include "matclass/svd.h"

#include <algorithm>
#include <limits>
#include <utility>

void svdDec::capture(const matrix& m) {
    a_ = m.eigen();
    captured_ = true;
    decomposed_ = false;
    failed_ = false;
}

bool svdDec::decompose() {
    decomposed_ = false;
    failed_ = false;
    if (!captured_) return false;
    if (a_.size() == 0) {
        u_.resize(a_.rows(), 0);
        v_.resize(a_.cols(), 0);
        s_.resize(0);
        decomposed_ = true;
        return true;
    }
    // NaN or infinity has no usable decomposition, so it is turned away before Eigen runs.
    if (!a_.allFinite()) {
        failed_ = true;
        return false;
    }
    Eigen::BDCSVD<Eigen::MatrixXd> svd(a_, Eigen::ComputeThinU | Eigen::ComputeThinV);
    if (svd.info() != Eigen::Success) {
        failed_ = true;
        return false;
    }
    u_ = svd.matrixU();
    v_ = svd.matrixV();
    s_ = svd.singularValues();
    decomposed_ = true;
    return true;
}

bool svdDec::ok() {
    if (!decomposed_ && !failed_) decompose();
    return decomposed_;
}

matrix svdDec::sv() {
    matrix out;
    if (!ok()) return out;
    out.resize(static_cast<int>(s_.size()), 1);
    for (Eigen::Index i = 0; i < s_.size(); ++i) out.eigen()(i, 0) = s_(i);
    return out;
}

matrix svdDec::U() {
    matrix out;
    if (!ok()) return out;
    out.eigen() = u_;
    return out;
}

matrix svdDec::V() {
    matrix out;
    if (!ok()) return out;
    out.eigen() = v_;
    return out;
}

double svdDec::maxSingularValue() {
    if (!ok() || s_.size() == 0) return 0.0;
    return s_.maxCoeff();
}

void svdDec::zero(double threshold) {
    if (!ok()) return;
    if (threshold <= 0.0) {
        const double big = static_cast<double>(std::max(a_.rows(), a_.cols()));
        // For a 3 x 2 matrix with largest value 3 this is 3 * 3 * 2.2e-16, about 2e-15.
        threshold = big * maxSingularValue() * std::numeric_limits<double>::epsilon();
    }
    for (Eigen::Index i = 0; i < s_.size(); ++i)
        if (s_(i) < threshold) s_(i) = 0.0;
}

int svdDec::rank() {
    if (!ok()) return 0;
    int n = 0;
    for (Eigen::Index i = 0; i < s_.size(); ++i)
        if (s_(i) != 0.0) ++n;
    return n;
}

bool svdDec::solve(matrix& b) {
    matrix x;
    if (!solve(b, x)) return false;
    b = std::move(x);
    return true;
}

bool svdDec::solve(const matrix& b, matrix& out) {
    if (!ok() || b.rows() != rows()) return false;
    // x = V diag(1/s) U^T b over the values that are not zero.
    work_.noalias() = u_.transpose() * b.eigen();
    for (Eigen::Index i = 0; i < s_.size(); ++i) {
        if (s_(i) != 0.0)
            work_.row(i) /= s_(i);
        else
            work_.row(i).setZero();
    }
    Eigen::MatrixXd& x = out.eigen();
    if (x.rows() != v_.rows() || x.cols() != work_.cols()) x.resize(v_.rows(), work_.cols());
    x.noalias() = v_ * work_;
    return true;
}
