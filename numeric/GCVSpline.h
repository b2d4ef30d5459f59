// The generalised cross-validatory smoothing spline routines on DoubleArray
// and DoubleMatrix, indexed from 1 as the published package (GCVSPL) is.
// Band matrices are DoubleMatrix objects whose rows are the band offsets
// (-M..M, or 1-M..M-1 for the basis) and whose columns are the points 1..N;
// a band routine resizes its output band when it has other bounds.
// Statistics (FloatArray 1..6, single precision):
//   1 generalised cross-validation value, 2 mean squared residual,
//   3 residual degrees of freedom (N minus the trace of the influence
//   matrix), 4 effective smoothing parameter, 5 the mode's own estimate,
//   6 estimated error variance.
#pragma once

class DoubleArray;
class DoubleMatrix;
class FloatArray;

// Fits K series of N points (Y, N x K) with a natural spline of order 2M
// over the knots X. mode: 1 given smoothing parameter (value), 2 chosen by
// generalised cross-validation, 3 known error variance (value), 4 given
// degrees of freedom (value). C (N x K) receives the coefficients.
// Codes: 0 ok, 1 bad M or N (or X, WX, WY or Y shorter than N or K),
// 2 knots not strictly increasing or a weight not positive, 3 bad mode or
// value, 40, 60, 80 a search phase stopped after 50 steps (the fit of its
// last step is left).
int GCVFIT(const DoubleArray& X, const DoubleMatrix& Y, const DoubleArray& WX, const DoubleArray& WY,
           int M, int N, int K, int mode, double value, DoubleMatrix& C, FloatArray& stats);

// The basis values at the knots; returns the band's mean L1 norm.
double BASMAT(int M, int N, const DoubleArray& X, DoubleMatrix& B);
// The penalty band with its rows divided by the point weights; returns its
// mean L1 norm.
double PREP(int M, int N, const DoubleArray& X, const DoubleArray& W, DoubleMatrix& WE);
// One fit at smoothing parameter p; BWE is the work band. Returns the
// criterion the search minimises.
double SPLFIT(int M, int N, int K, const DoubleMatrix& Y, const DoubleArray& WX, const DoubleArray& WY,
              int mode, double value, double p, double EPS, DoubleMatrix& C, FloatArray& stats,
              const DoubleMatrix& B, const DoubleMatrix& WE, double EL, DoubleMatrix& BWE);
// LU factors of the band E in place, without pivoting.
void BANDET(DoubleMatrix& E, int M, int N);
// Solves with the factors for the right-hand sides Y (N x K) into C.
void BANSOL(const DoubleMatrix& E, int M, int N, const DoubleMatrix& Y, DoubleMatrix& C);
// Central bands of the inverse in place of the factors E; returns the
// trace of WE times the inverse.
double TRCINV(const DoubleMatrix& WE, DoubleMatrix& E, int M, int N);
// The knot interval of t: 0 below X(1), N at or above X(N), else L with
// X(L) <= t < X(L+1). L is the hint on entry.
void KNOTSRCH(int N, const DoubleArray& X, double t, int& L);
// Derivative ider (0: the value) of the spline with coefficients C (one
// series, 1..N) at t; L is the interval hint.
double SPLVAL(int ider, int M, int N, double t, const DoubleArray& X, const DoubleArray& C, int& L);
