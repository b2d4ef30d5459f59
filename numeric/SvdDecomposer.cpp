#include "numeric/SvdDecomposer.h"

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"
#include "numeric/SvdCore.h"

#include <stdexcept>
#include <vector>

float SafeHypot(float a, float b) { return static_cast<float>(kst::svd::SafeHypot(a, b)); }

void SvdDecomposer::svdcmp(FloatMatrix& A, int m, int n, FloatArray& w, FloatMatrix& VT)
{
    if (m < 1 || n < 1) return;
    // A matrix smaller than m x n is a caller's fault, caught in every build.
    if (A.GetRowFirst() > 1 || A.GetRowLast() < m || A.GetColFirst() > 1 || A.GetColLast() < n)
        throw std::invalid_argument("svdcmp: the matrix is smaller than m x n");
    if (w.GetFirst() != 1 || w.GetLast() < n) w.ResizeBounds(1, n);
    if (VT.GetRowFirst() != 1 || VT.GetRowLast() < n || VT.GetColFirst() != 1 || VT.GetColLast() < n)
        VT.ResizeBounds(1, n, 1, n);

    // Row pointers at column 1; index 0 is unused.
    std::vector<float*> rows(static_cast<std::size_t>(m) + 1), vrows(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= m; ++i) rows[i] = &A(i, 1);
    for (int j = 1; j <= n; ++j) vrows[j] = &VT(j, 1);
    FloatArray work(1, n);
    kst::svd::Decompose(rows.data(), m, n, &w(1), vrows.data(), work.GetData());
}
