// xMatClassMatrix: a float matrix made once from a matrix of the
// decomposition library: ranges 1..rows x 1..columns (0 x 0 for an empty
// one), each element converted to single precision.
#pragma once

#include "matclass/matrix.h"
#include "numeric/FloatMatrix.h"

class xMatClassMatrix : public FloatMatrix {
public:
    explicit xMatClassMatrix(const matrix& m);
    ~xMatClassMatrix() override;
};
