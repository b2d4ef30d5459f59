/*
 * Smooths chosen columns of a matrix's row range with splines fitted by Gcvfit. Setting the matrix
 * clears both ranges, which must be set again before EstimateNoise; that call scales the data,
 * runs the fit and sets fitted_, without which Smooth does nothing. Smooth evaluates the fit row
 * by row, notifies dependents of the residuals and can write the smoothed values back. Changing a
 * range or the matrix drops the fit. A separate noise generator with its own state ends the code.
 */
#include "numeric/xBCVSpline.h"

#include "numeric/FloatMatrix.h"
#include "numeric/GcvCore.h"
#include "core/xReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

// (Re)bounds an array only when its bounds differ, so its buffer survives
// blocks of the same size.
void Bound(DoubleArray& a, int first, int last)
{
    if (a.GetFirst() != first || a.GetLast() != last) a.ResizeBounds(first, last);
}

void Bound(FloatArray& a, int first, int last)
{
    if (a.GetFirst() != first || a.GetLast() != last) a.ResizeBounds(first, last);
}

void Bound(DoubleMatrix& m, int r1, int r2, int c1, int c2)
{
    if (m.GetRowFirst() != r1 || m.GetRowLast() != r2 || m.GetColFirst() != c1 || m.GetColLast() != c2)
        m.ResizeBounds(r1, r2, c1, c2);
}

// These views hold pointers into the members' buffers, so take them only after the Bound calls
// that may replace a buffer.
kst::gcv::Vec V(DoubleArray& a) { return kst::gcv::Vec{a.GetData()}; }
kst::gcv::Mat M(DoubleMatrix& a) { return kst::gcv::Mat{a.GetData(), a.GetNCols()}; }
kst::gcv::Band B(DoubleMatrix& a) { return kst::gcv::Band{a.GetData(), a.GetRowFirst(), a.GetNCols()}; }

} // namespace

xBCVSpline::xBCVSpline(FloatMatrix* origin)
{
    statistics_.ResizeBounds(1, 6);
    SetOriginMatrix(origin);
}

xBCVSpline::~xBCVSpline() = default;

void xBCVSpline::SetOriginMatrix(FloatMatrix* origin)
{
    origin_ = origin;
    // The old ranges were clamped to the previous matrix, so they and any fit are dropped.
    fitted_ = false;
    rowsSet_ = 0;
    columnsSet_ = 0;
    firstRow_ = lastRow_ = 0;
    firstCol_ = lastCol_ = 0;
}

void xBCVSpline::ShapeWork()
{
    // A reversed range counts as 0; the vectors below then keep their former size.
    const int n = std::max(Rows(), 0);
    const int k = std::max(Cols(), 0);
    Bound(data_, 1, n, 1, k);
    Bound(coefficients_, 1, n, 1, k);
    if (n >= 1) {
        Bound(abscissae_, 1, n);
        Bound(pointWeights_, 1, n);
    }
    if (k >= 1) {
        Bound(seriesWeights_, 1, k);
        Bound(columnScales_, 1, k);
        Bound(variation_, 1, k);
    }
}

void xBCVSpline::SetRowRange(int first, int last)
{
    if (!origin_) {
        kst::ReportError("xBCVSpline: Origin matrix must be defined first!");
        return;
    }
    // On rows 1..50, a request for 0..60 becomes 1..50 with two reports, while 60..70 becomes the
    // empty 60..50.
    if (first < origin_->GetRowFirst()) {
        kst::ReportError("xBCVSpline: Low limit of row range for smoothing corrected to be .GE. RowFirst");
        first = origin_->GetRowFirst();
    }
    if (last > origin_->GetRowLast()) {
        kst::ReportError("xBCVSpline: Upper limit of row range for smoothing corrected to be .LE. RowLast");
        last = origin_->GetRowLast();
    }
    firstRow_ = first;
    lastRow_ = last;
    fitted_ = false;
    ShapeWork();
    rowsSet_ = 1;
}

void xBCVSpline::SetColumnRange(int first, int last)
{
    if (!origin_) {
        kst::ReportError("xBCVSpline: Origin matrix must be defined first!");
        return;
    }
    if (first < origin_->GetColFirst()) {
        kst::ReportError("xBCVSpline: Low limit of column range for smoothing corrected to be .GE. ColFirst");
        first = origin_->GetColFirst();
    }
    if (last > origin_->GetColLast()) {
        kst::ReportError("xBCVSpline: Upper limit of column range for smoothing corrected to be .LE. ColLast");
        last = origin_->GetColLast();
    }
    firstCol_ = first;
    lastCol_ = last;
    fitted_ = false;
    ShapeWork();
    // Spans all columns of the matrix, not just the chosen ones, because Smooth copies whole rows
    // into it.
    Bound(residualRow_, origin_->GetColFirst(), origin_->GetColLast());
    columnsSet_ = 1;
}

void xBCVSpline::SetRanges(int firstRow, int lastRow, int firstCol, int lastCol)
{
    SetRowRange(firstRow, lastRow);
    SetColumnRange(firstCol, lastCol);
}

// Takes two passes over the rows: the first finds each column's largest magnitude, the second
// divides by it and sums the absolute steps between neighbouring rows. A column 2, -4, 3 has scale
// 4, becomes 0.5, -1, 0.75 and has variation 1.5 + 1.75 = 3.25. False means that the matrix or a
// range is not set.
bool xBCVSpline::Prepare()
{
    if (!origin_ || !rowsSet_ || !columnsSet_) {
        kst::ReportError("xBCVSpline: Origin matrix and Dimensions for smoothing must be defined first!");
        return false;
    }
    const int n = Rows();
    const int k = Cols();
    statistics_.Fill(0.0f);
    if (n < 1 || k < 1) return true;   // the fit reports the size
    pointWeights_.Fill(1.0);
    seriesWeights_.Fill(1.0);
    coefficients_.Fill(0.0);
    columnScales_.Fill(0.0);
    variation_.Fill(0.0f);
    // Without an abscissa column the knots are all 0, which the fit refuses.
    if (abscissaColumn_ == -1) abscissae_.Fill(0.0);

    double* scale = columnScales_.GetData();
    for (int i = firstRow_; i <= lastRow_; ++i) {
        const FloatArray& row = (*origin_)[i];
        const float* v = row.GetData() + (firstCol_ - row.GetFirst());
        for (int s = 0; s < k; ++s) scale[s] = std::max(scale[s], static_cast<double>(std::fabs(v[s])));
        // The abscissa is taken unscaled and numbered from 1: with firstRow_ 5, row 7 fills
        // element 3.
        if (abscissaColumn_ != -1) abscissae_(i - firstRow_ + 1) = row(abscissaColumn_);
    }
    // A column of zeros keeps its zeros (scale 1) instead of dividing by 0.
    for (int s = 0; s < k; ++s)
        if (scale[s] == 0.0) scale[s] = 1.0;

    float* var = variation_.GetData();
    for (int i = firstRow_; i <= lastRow_; ++i) {
        const int r = i - firstRow_ + 1;
        const FloatArray& row = (*origin_)[i];
        const float* v = row.GetData() + (firstCol_ - row.GetFirst());
        double* d = &data_(r, 1);
        for (int s = 0; s < k; ++s) d[s] = v[s] / scale[s];
        if (r > 1) {
            const double* prev = &data_(r - 1, 1);
            for (int s = 0; s < k; ++s) var[s] = static_cast<float>(var[s] + std::fabs(d[s] - prev[s]));
        }
    }
    return true;
}

bool xBCVSpline::EstimateNoise()
{
    // Cleared first, so that every failing return below leaves Smooth without a fit to use.
    fitted_ = false;
    if (!Prepare()) return false;
    const int n = Rows();
    const int k = Cols();
    const int m = halfOrder_;
    // The largest column variation times 100, so 3.25 gives 325. With no columns variation_ was
    // not resized, hence the 0.
    const double value = k >= 1 ? 100.0 * variation_.GetMax() : 0.0;

    // The fit checks its arguments before it touches the design bands.
    kst::gcv::Design d{};
    // Band rows are offsets from the diagonal. With m = 2 at least 4 points are needed, and basis_
    // has rows -1..1 while the other two have -2..2.
    if (m >= 1 && n >= 2 * m) {
        Bound(basis_, 1 - m, m - 1, 1, n);
        Bound(penalty_, -m, m, 1, n);
        Bound(work_, -m, m, 1, n);
        d = kst::gcv::Design{B(basis_), B(penalty_), B(work_), 0.0};
    }
    // Codes 1 to 3 are refusals; any other code counts as a successful fit.
    const int code = kst::gcv::Gcvfit(V(abscissae_), M(data_), V(pointWeights_), V(seriesWeights_), m, n, k, mode_,
                                      value, M(coefficients_), kst::gcv::Stats{statistics_.GetData()}, d);
    switch (code) {
    case 1:
        kst::ReportError("Noise Estimation: Error( Buffer size=%ld is too short)", static_cast<long>(n));
        return false;
    case 2:
        kst::ReportError("Noise Estimation: Error( Knot sequence is not strictly increasing or some "
                          "weighting factor is not positive.)");
        return false;
    case 3:
        kst::ReportError("Noise Estimation: Error( Wrong mode parameter or value )");
        return false;
    default:
        fitted_ = true;
        return true;
    }
}

void xBCVSpline::Smooth(bool writeBack)
{
    if (!fitted_) return;
    const int n = Rows();
    const int k = Cols();
    const int m = halfOrder_;
    if (n < 1 || k < 1) return;
    residualRow_.Fill(0.0f);

    // The spline's values at the knots are the rows of B C: B the band of
    // basis values at the knots that the fit built, C its coefficients (one
    // series per column), each value summed over the basis functions in
    // order as the spline's evaluation does. The fit's own matrices stay
    // as they are, so a second Smooth sees the same fit.
    const kst::gcv::Band b = B(basis_);
    fittedRow_.resize(static_cast<std::size_t>(k));
    double* fit = fittedRow_.data();
    const double* scale = columnScales_.GetData();
    for (int r = 1; r <= n; ++r) {
        // Trims the band at both ends so that r + l stays within 1..n. For m = 2 and n = 10, l
        // runs over 0..1 at r = 1, -1..1 at r = 5 and -1..0 at r = 10.
        const int lo = -std::min(m - 1, r - 1);
        const int hi = std::min(m - 1, n - r);
        std::fill_n(fit, k, 0.0);
        for (int l = lo; l <= hi; ++l) {
            const double bl = b(l, r);
            const double* __restrict c = &coefficients_(r + l, 1);
            for (int s = 0; s < k; ++s) fit[s] += bl * c[s];
        }
        const int i = firstRow_ + r - 1;
        FloatArray& row = (*origin_)[i];
        // Columns outside the chosen range keep the matrix's values in the notified row; the
        // chosen ones are overwritten with residuals below.
        std::copy_n(row.GetData(), std::min(row.GetLength(), residualRow_.GetLength()), residualRow_.GetData());
        float* res = &residualRow_(firstCol_);
        float* out = row.GetData() + (firstCol_ - row.GetFirst());
        double* d = &data_(r, 1);
        for (int s = 0; s < k; ++s) {
            const double f = fit[s];
            // Residuals stay in scaled units; only the written-back value is multiplied by the
            // column scale.
            res[s] = static_cast<float>(std::fabs(f - d[s]));
            // The fitted value replaces the scaled data, so another Smooth gives residuals of 0
            // until EstimateNoise loads data_ again.
            d[s] = f;
            if (writeBack) out[s] = static_cast<float>(f * scale[s]);
        }
        // The value lives for one pass and residualRow_ is refilled on the next, so a dependent
        // must copy what it wants to keep.
        xTdiMatrixRowValue value(&residualRow_, i, this, kSplineRowEvent);
        if (HasDependents()) TdiNotify(kSplineRowEvent, &value);
    }
}

BOOLEAN xBCVSpline::DoUpdateModel(long controllerId, long event, CTdiValue* value)
{
    // A pass-on event from controller 0 is forwarded unchanged to this object's own dependents and
    // counts as handled even when there are none.
    if (controllerId == 0 && event == kSplinePassOnEvent && PPCanCast<CTdiValue>(value)) {
        if (HasDependents()) TdiNotify(event, value);
        return TRUE;
    }
    return CNotifier::DoUpdateModel(controllerId, event, value);
}

xTdiMatrixRowValue::xTdiMatrixRowValue(FloatArray* row, long rowIndex, CNotifier* sender, long eventId)
    : CTdiIntegerValue(rowIndex, sender, eventId)
{
    SetRow(row);
}

void xTdiMatrixRowValue::SetRow(FloatArray* row)
{
    // A null row is reported but still stored, so users of row_ may meet it.
    if (!row) kst::ReportError("xTdiMatrixRowValue: Cannot be initialized with NULL pointer..");
    row_ = row;
}

namespace {

// The 15-bit linear congruential generator of the classic C runtime.
std::uint32_t g_noiseState = 1;

int NextNoise()
{
    // Unsigned arithmetic wraps modulo 2^32, and bits 16 to 30 form the result, 0..32767. From
    // state 1 the next state is 2745024, which gives 41.
    g_noiseState = g_noiseState * 214013u + 2531011u;
    return static_cast<int>((g_noiseState >> 16) & 0x7FFF);
}

} // namespace

void SeedUniformNoise(unsigned seed) { g_noiseState = seed; }

float UniformNoise(int firstCall, float amplitude)
{
    // Zero reseeds from the clock in whole seconds, so such calls within one second restart the
    // same sequence; pass nonzero to continue it.
    if (firstCall == 0) SeedUniformNoise(static_cast<unsigned>(std::time(nullptr)));
    const int r = NextNoise();
    // Maps 0 to -amplitude and 32767 to +amplitude; 41 with amplitude 1 gives about -0.9975.
    return static_cast<float>((r - 16383.5) * amplitude / 16383.5);
}
