// The numerical core of the cross-validated smoothing spline: a natural
// spline of order 2M through N knots in a local divided-difference basis,
// a banded weighted penalty, a banded LU solution without pivoting, the
// trace of the influence matrix and the search for the smoothing parameter
// by generalised cross-validation (Woltring's GCVSPL, 1986).
//
// The routines work on light views over 1-based storage so that the hot
// loops see plain pointers; GCVSpline.h puts them on DoubleArray and
// DoubleMatrix.
#pragma once

#include <cstddef>

namespace kst::gcv {

// A vector indexed 1..n.
struct Vec {
    double* p = nullptr;   // element 1
    double& operator()(int i) const { return p[i - 1]; }
};

// A matrix indexed (1..rows, 1..cols), row after row.
struct Mat {
    double* p = nullptr;   // element (1, 1)
    std::ptrdiff_t rowStride = 0;
    double& operator()(int i, int j) const { return p[(i - 1) * rowStride + (j - 1)]; }
};

// A band: element (l, i) is offset l of point i, l = lo..hi, i = 1..n;
// the band offsets are the rows, so one offset runs along the points.
// For a square band matrix A, (l, i) holds A(i, i + l).
struct Band {
    double* p = nullptr;   // element (lo, 1)
    int lo = 0;
    std::ptrdiff_t stride = 0;   // from one offset to the next
    double& operator()(int l, int i) const { return p[(l - lo) * stride + (i - 1)]; }
};

// The six fit statistics, indexed 1..6, kept in single precision.
struct Stats {
    float* p = nullptr;   // statistic 1
    float& operator()(int k) const { return p[k - 1]; }
};

inline constexpr double kEps = 1e-15;

// Basis values at the knots: B(l, i) for l = 1-M..M-1 is basis function
// i + l at knot i. Returns the mean L1 norm of the band.
double Basmat(int m, int n, const Vec& x, const Band& b);

// Penalty band WE (offsets -M..M), rows divided by the point weights.
// Returns its mean L1 norm.
double Prep(int m, int n, const Vec& x, const Vec& w, const Band& we);

// LU factors of the band E (offsets -M..M) in place, no pivoting, unit
// lower factor.
void Bandet(const Band& e, int m, int n);

// Solves with the factors of Bandet for the k right-hand sides of y into c
// (both n x k).
void Bansol(const Band& e, int m, int n, int k, const Mat& y, const Mat& c);

// Central 2M+1 bands of the inverse in place of the factors; returns the
// trace of WE times that inverse.
double Trcinv(const Band& we, const Band& e, int m, int n);

// Work arrays of one fit.
struct Design {
    Band b;     // offsets 1-M..M-1
    Band we;    // offsets -M..M
    Band bwe;   // offsets -M..M
    double el = 0;   // norm of WE over the norm of B
};

// One fit at smoothing parameter p: fills c and the statistics and returns
// the criterion that the search minimises. eps bounds the effective p
// from both sides.
double Splfit(int m, int n, int k, const Mat& y, const Vec& wx, const Vec& wy, int mode,
              double value, double p, double eps, const Mat& c, const Stats& stats, const Design& d);

// The whole fit. The design bands must hold n points with the offsets
// above. Codes: 0 ok, 1 bad M or N, 2 bad knots or weights, 3 bad mode or
// value, 40, 60, 80 a search phase stopped after 50 steps.
int Gcvfit(const Vec& x, const Mat& y, const Vec& wx, const Vec& wy, int m, int n, int k, int mode,
           double value, const Mat& c, const Stats& stats, const Design& d);

// The knot interval holding t: 0 below x(1), n at or above x(n), else the
// l with x(l) <= t < x(l + 1). l is the hint on entry.
void Knotsrch(int n, const Vec& x, double t, int& l);

// Value of derivative ider of the spline with coefficients c at t; l is
// the interval hint, updated.
double Splval(int ider, int m, int n, double t, const Vec& x, const Vec& c, int& l);

} // namespace kst::gcv
