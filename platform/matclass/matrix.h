// matrix: the double-precision matrix of the decomposition library: rows x
// columns of doubles, all 0 when made, with 1-based element access
// m(i, j), i = 1..rows(), j = 1..columns(). It keeps its elements in an
// Eigen matrix, which the decompositions work on directly.
#pragma once

#include <Eigen/Core>

#ifdef KESTRANE_DEBUG
#include <cassert>
#define KST_MATCLASS_ASSERT(cond) assert(cond)
#else
#define KST_MATCLASS_ASSERT(cond) ((void)0)
#endif

class matrix {
public:
    matrix() = default;   // 0 x 0
    matrix(int rows, int cols);

    int rows() const { return static_cast<int>(m_.rows()); }
    int columns() const { return static_cast<int>(m_.cols()); }
    bool isEmpty() const { return m_.size() == 0; }

    // Element (i, j), 1-based; unchecked in release builds.
    double& operator()(int i, int j) {
        KST_MATCLASS_ASSERT(i >= 1 && i <= rows() && j >= 1 && j <= columns());
        return m_.coeffRef(i - 1, j - 1);
    }
    double operator()(int i, int j) const {
        KST_MATCLASS_ASSERT(i >= 1 && i <= rows() && j >= 1 && j <= columns());
        return m_.coeff(i - 1, j - 1);
    }

    // A new shape, every element 0.
    void resize(int rows, int cols);

    Eigen::MatrixXd& eigen() { return m_; }
    const Eigen::MatrixXd& eigen() const { return m_; }

private:
    Eigen::MatrixXd m_;
};
