/*
 * Source and target both count from 1, so each element keeps its indices when narrowed.
 */
#include "numeric/xMatClassMatrix.h"

xMatClassMatrix::xMatClassMatrix(const matrix& m) : FloatMatrix(1, m.rows(), 1, m.columns()) {
    for (int i = 1; i <= m.rows(); ++i)
        for (int j = 1; j <= m.columns(); ++j) (*this)(i, j) = static_cast<float>(m(i, j));
}

xMatClassMatrix::~xMatClassMatrix() = default;
