// Singular value decomposition of a float matrix, A = U diag(w) V-transpose
// (Golub-Reinsch: Householder bidiagonalisation and implicitly shifted QR).
#pragma once

class FloatArray;
class FloatMatrix;

class SvdDecomposer {
public:
    // A: rows 1..m, columns 1..n (m >= n for a full set of left vectors;
    // padding with zero rows makes a wide matrix tall). On return A holds U
    // (m x n, orthonormal columns for the non-zero singular values), w
    // (1..n) the singular values, all >= 0 and in no particular order, and
    // VT (1..n x 1..n) the transpose of V: row j is the right singular
    // vector of w(j). w and VT are re-bounded when they do not hold 1..n.
    // A singular value that does not settle in 30 iterations posts "no
    // convergence in 30 svdcmp iterations"; the result is returned all the
    // same.
    void svdcmp(FloatMatrix& A, int m, int n, FloatArray& w, FloatMatrix& VT);
};

// sqrt(a^2 + b^2) without destructive overflow or underflow.
float SafeHypot(float a, float b);
