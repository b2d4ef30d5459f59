/*
 * Shapes the matrix through Eigen; a negative dimension becomes 0.
 */
#include "matclass/matrix.h"

matrix::matrix(int rows, int cols) { resize(rows, cols); }

void matrix::resize(int rows, int cols) {
    m_.setZero(rows < 0 ? 0 : rows, cols < 0 ? 0 : cols);
}
