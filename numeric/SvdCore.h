// Singular value decomposition A = U diag(w) V-transpose by Householder
// reduction to bidiagonal form and implicitly shifted QR iteration on the
// bidiagonal matrix (Golub and Reinsch), in single-precision storage with
// double-precision intermediates. SvdDecomposer.h puts it on FloatMatrix.
#pragma once

namespace kst::svd {

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double SafeHypot(double a, double b);

// The sets of vector instructions the decomposition is compiled for, from
// the narrowest. Every set gives the same results to the last bit.
enum class Vectors { Base, Avx2, Avx512 };

// The widest set this processor (and its operating system) runs.
Vectors WidestVectors();

// a[i] (i = 1..m) points at element (i, 1) of A (m x n, any m and n >= 1);
// on return A holds U. w (n floats) receives the singular values, unordered
// and >= 0. vt[j] (j = 1..n) points at row j of the n x n result, which
// receives the transpose of V (row j is the right singular vector of w[j]).
// work holds n floats. Posts "no convergence in 30 svdcmp iterations" for
// every singular value that did not settle; the result is returned all the
// same. Runs on the given set of vector instructions, or on the widest
// the machine has when that is narrower.
void Decompose(float* const* a, int m, int n, float* w, float* const* vt, float* work,
               Vectors vectors = WidestVectors());

} // namespace kst::svd
