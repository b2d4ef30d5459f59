/*
 * Spreads values between two ends and uses them to place a polyline's points anew. Interpolate
 * asks the current distributor for one fraction from 0 to 1 per input point, then turns each
 * fraction into a position according to the curvature mode. The interpolator owns its
 * distributors: the constructor adds three, and Reset deletes them.
 */
#include "glyptra/Distributor.h"

#include <cmath>

using namespace mfc;

namespace {
// Sizes out and answers whether the general formula applies (two values
// or more); one value is [from].
bool Prepare(int count, CArray<double, double>& out, double from) {
    out.SetSize(std::max(count, 0));
    if (count == 1) out[0] = from;
    return count >= 2;
}
} // namespace

void CDistributor::GetDistribution(int count, CArray<double, double>& out, double from, double) {
    out.SetSize(std::max(count, 0));
    (void)from;
}

void CDistributorLin::GetDistribution(int count, CArray<double, double>& out, double from, double to) {
    if (!Prepare(count, out, from)) return;
    // Prepare let only counts of 2 or more through, so count - 1 is never zero here; the cast
    // keeps the division from truncating to whole numbers.
    for (int i = 0; i < count; ++i) out[i] = from + (to - from) * (static_cast<double>(i) / (count - 1));
}

void CDistributorQuad::GetDistribution(int count, CArray<double, double>& out, double from, double to) {
    if (!Prepare(count, out, from)) return;
    for (int i = 0; i < count; ++i) {
        const double c = static_cast<double>(i) / (count - 1);
        // For 5 values from 0 to 1, increasing density gives 0, 0.4375, 0.75, 0.9375, 1, and the
        // other branch gives 0, 0.0625, 0.25, 0.5625, 1.
        out[i] = increase_ ? from + (to - from) * (1.0 - (1.0 - c) * (1.0 - c)) : from + (to - from) * c * c;
    }
}

void CDistributorLog::GetDistribution(int count, CArray<double, double>& out, double from, double to) {
    if (!Prepare(count, out, from)) return;
    const double f = factor_;
    const double F = std::pow(f, count - 1);
    // Both formulas below divide by F - 1, so this case has to leave before the loop.
    if (F == 1.0) {
        CDistributorLin().GetDistribution(count, out, from, to);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const double d = std::pow(f, i);
        // With factor 2 and 4 values from 0 to 1, F is 8: increasing density gives 0, 4/7, 6/7, 1,
        // and the other branch gives 0, 1/7, 3/7, 1.
        out[i] = increase_ ? from + (to - from) * F * (d - 1.0) / (d * (F - 1.0)) : from + (to - from) * (d - 1.0) / (F - 1.0);
    }
}

CGPointInterpolator::CGPointInterpolator() {
    Reset();
    mode_ = CurvatureNone;
    AddDistributor(new CDistributorLin);
    AddDistributor(new CDistributorQuad);
    AddDistributor(new CDistributorLog);
    current_ = 0;
}

CGPointInterpolator::~CGPointInterpolator() {
    // Comes before Reset because the property panes keep plain pointers to the distributors that
    // Reset deletes.
    HideProperties(1);
    Reset();
}

void CGPointInterpolator::Reset() {
    mode_ = CurvatureNone;
    for (int i = 0; i < distributors_.GetSize(); ++i) delete distributors_[i];
    distributors_.RemoveAll();
    current_ = -1;
}

int CGPointInterpolator::AddDistributor(CDistributor* distributor) {
    if (!distributor) return -1;
    return distributors_.Add(distributor);
}

CDistributor* CGPointInterpolator::GetDistributor(int index) const {
    // SetDistribIndex stores its index unchecked, so this range test is what turns a bad or unset
    // (-1) current index into null.
    return index >= 0 && index < distributors_.GetSize() ? distributors_[index] : nullptr;
}

CDistributor* CGPointInterpolator::GetDistributor(const CString& descriptor) const {
    return GetDistributor(GetDistribIndex(descriptor));
}

int CGPointInterpolator::GetDistribIndex(const CString& descriptor) const {
    for (int i = 0; i < distributors_.GetSize(); ++i)
        if (distributors_[i]->GetDescriptor() == descriptor) return i;
    return -1;
}

void CGPointInterpolator::Interpolate(const CGPointArray& in, CGPointArray& out) {
    CDistributor* distributor = GetDistributor();
    const int n = in.GetSize();
    // These early exits leave out as the caller passed it.
    if (!distributor || n <= 2) return;
    // Empties out before in is read, so the two must be different arrays.
    out.RemoveAll();
    out.SetSize(n);
    CArray<double, double> t;
    distributor->GetDistribution(n, t, 0.0, 1.0);
    switch (mode_) {
    case CurvatureNone: {
        const CGPoint p = in[0];
        const CGPoint d = in[n - 1] - in[0];
        for (int i = 0; i < n; ++i) out[i] = p + d * t[i];
        break;
    }
    case CurvatureLineSegments: {
        // Running length up to each point; the last entry is the whole length.
        std::vector<double> len(static_cast<std::size_t>(n), 0.0);
        for (int k = 1; k < n; ++k)
            len[static_cast<std::size_t>(k)] = len[static_cast<std::size_t>(k - 1)] + in[k - 1].DistTo(in[k]);
        for (int i = 0; i < n; ++i) {
            const double m = t[i] * len[static_cast<std::size_t>(n - 1)];
            // The last segment serves when rounding lets no segment match; otherwise the first
            // match within the tolerance wins.
            int k = n - 1;
            for (int s = 1; s < n; ++s)
                if (len[static_cast<std::size_t>(s - 1)] - 0.000001 <= m && m <= len[static_cast<std::size_t>(s)] + 0.000001) {
                    k = s;
                    break;
                }
            // With running lengths 0, 1, 4 and t = 0.5, m is 2, which falls in the second segment
            // at (2 - 1) / (4 - 1), a third of the way along.
            const double a = len[static_cast<std::size_t>(k - 1)], b = len[static_cast<std::size_t>(k)];
            // A segment of no length gives its start point.
            out[i] = b > a ? in[k - 1] + (in[k] - in[k - 1]) * ((m - a) / (b - a)) : in[k - 1];
        }
        break;
    }
    case CurvatureCopy:
        for (int i = 0; i < n; ++i) out[i] = in[i];
        break;
    default: break;
    }
}
