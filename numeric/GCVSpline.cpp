#include "numeric/GCVSpline.h"

#include "numeric/DoubleArray.h"
#include "numeric/DoubleMatrix.h"
#include "numeric/FloatArray.h"
#include "numeric/GcvCore.h"

#include <stdexcept>

using namespace kst::gcv;

namespace {

// The views below need index 1 inside every array they are given; an array
// that starts after it is a caller's fault, caught in every build.
void RequireIndexOne(bool holds)
{
    if (!holds) throw std::invalid_argument("GCV spline: an array does not hold index 1");
}

// Views over 1-based arrays and matrices (anything that holds index 1).
Vec V(const DoubleArray& a)
{
    RequireIndexOne(a.GetFirst() <= 1);
    return Vec{const_cast<double*>(a.GetData()) + (1 - a.GetFirst())};
}

Mat M1(const DoubleMatrix& a)
{
    RequireIndexOne(a.GetRowFirst() <= 1 && a.GetColFirst() <= 1);
    const std::ptrdiff_t stride = a.GetNCols();
    double* p = const_cast<double*>(a.GetData()) + (1 - a.GetRowFirst()) * stride + (1 - a.GetColFirst());
    return Mat{p, stride};
}

Stats S(FloatArray& stats)
{
    if (stats.GetFirst() != 1 || stats.GetLast() < 6) stats.ResizeBounds(1, 6);
    return Stats{stats.GetData()};
}

Band InBand(const DoubleMatrix& b)
{
    RequireIndexOne(b.GetColFirst() <= 1);
    return Band{const_cast<double*>(b.GetData()) + (1 - b.GetColFirst()), b.GetRowFirst(), b.GetNCols()};
}

// A band with offsets lo..hi over points 1..n, resized when it has other
// bounds.
Band OutBand(DoubleMatrix& b, int lo, int hi, int n)
{
    if (b.GetRowFirst() != lo || b.GetRowLast() != hi || b.GetColFirst() != 1 || b.GetColLast() != n)
        b.ResizeBounds(lo, hi, 1, n);
    return InBand(b);
}

} // namespace

int GCVFIT(const DoubleArray& X, const DoubleMatrix& Y, const DoubleArray& WX, const DoubleArray& WY,
           int M, int N, int K, int mode, double value, DoubleMatrix& C, FloatArray& stats)
{
    // The design bands are made only for arguments the fit accepts.
    const bool shaped = M >= 1 && N >= 2 * M && K >= 1;
    const int bands = shaped ? N : 1;
    const int m = shaped ? M : 1;
    DoubleMatrix b(1 - m, m - 1, 1, bands), we(-m, m, 1, bands), bwe(-m, m, 1, bands);
    const Design d{InBand(b), InBand(we), InBand(bwe), 0.0};
    if (shaped) {
        // Arrays shorter than the counts say are refused as inconsistent
        // arguments, not read past their ends.
        if (X.GetLast() < N || WX.GetLast() < N || WY.GetLast() < K || Y.GetRowLast() < N || Y.GetColLast() < K)
            return 1;
        if (C.GetRowFirst() > 1 || C.GetRowLast() < N || C.GetColFirst() > 1 || C.GetColLast() < K)
            C.ResizeBounds(1, N, 1, K);
    }
    return Gcvfit(V(X), M1(Y), V(WX), V(WY), M, N, K, mode, value, M1(C), S(stats), d);
}

double BASMAT(int M, int N, const DoubleArray& X, DoubleMatrix& B)
{
    return Basmat(M, N, V(X), OutBand(B, 1 - M, M - 1, N));
}

double PREP(int M, int N, const DoubleArray& X, const DoubleArray& W, DoubleMatrix& WE)
{
    return Prep(M, N, V(X), V(W), OutBand(WE, -M, M, N));
}

double SPLFIT(int M, int N, int K, const DoubleMatrix& Y, const DoubleArray& WX, const DoubleArray& WY,
              int mode, double value, double p, double EPS, DoubleMatrix& C, FloatArray& stats,
              const DoubleMatrix& B, const DoubleMatrix& WE, double EL, DoubleMatrix& BWE)
{
    const Design d{InBand(B), InBand(WE), OutBand(BWE, -M, M, N), EL};
    return Splfit(M, N, K, M1(Y), V(WX), V(WY), mode, value, p, EPS, M1(C), S(stats), d);
}

void BANDET(DoubleMatrix& E, int M, int N) { Bandet(InBand(E), M, N); }

void BANSOL(const DoubleMatrix& E, int M, int N, const DoubleMatrix& Y, DoubleMatrix& C)
{
    Bansol(InBand(E), M, N, Y.GetNCols(), M1(Y), M1(C));
}

double TRCINV(const DoubleMatrix& WE, DoubleMatrix& E, int M, int N)
{
    return Trcinv(InBand(WE), InBand(E), M, N);
}

void KNOTSRCH(int N, const DoubleArray& X, double t, int& L) { Knotsrch(N, V(X), t, L); }

double SPLVAL(int ider, int M, int N, double t, const DoubleArray& X, const DoubleArray& C, int& L)
{
    return Splval(ider, M, N, t, V(X), V(C), L);
}
