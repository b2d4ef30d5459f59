// xBCVSpline smooths a block of a float matrix (the origin: rows first..last
// by columns first..last) with a natural smoothing spline whose smoothing
// parameter is chosen by generalised cross-validation or given. Every
// column of the block is one series; the abscissae come from one column of
// the origin. The data are normalised by each column's largest absolute
// value; on request the fitted values replace the data in the origin.
//
// Order of use: construct (or SetOriginMatrix), SetAbscissaColumn,
// SetMode, SetColumnRange, then per block SetRowRange, EstimateNoise and,
// when that succeeds, Smooth.
//
// The spline is a notifier: Smooth sends its dependants event 20205 once per
// row with an xTdiMatrixRowValue (the origin row index and the residual
// row), and an update 20204 from a value it depends on is passed on to its
// own dependants.
#pragma once

#include "numeric/DoubleArray.h"
#include "numeric/DoubleMatrix.h"
#include "numeric/FloatArray.h"
#include "powerpp/tdi.h"

#include <cstdint>
#include <vector>

class FloatMatrix;

// Events of the spline and its value.
inline constexpr long kSplinePassOnEvent = 20204;   // passed on to the dependants
inline constexpr long kSplineRowEvent = 20205;      // one smoothed row

class xBCVSpline : public CNotifier {
public:
    explicit xBCVSpline(FloatMatrix* origin = nullptr);
    ~xBCVSpline() override;
    xBCVSpline(const xBCVSpline&) = delete;
    xBCVSpline& operator=(const xBCVSpline&) = delete;

    // Keeps the pointer (not owned) and forgets both ranges.
    void SetOriginMatrix(FloatMatrix* origin);
    // The origin column of the abscissae; -1 for none (the fit then finds
    // no increasing knots and fails).
    void SetAbscissaColumn(int column) { abscissaColumn_ = column; }
    // 1 given smoothing parameter, 2 generalised cross-validation (default).
    void SetMode(int mode) { mode_ = mode; }
    // Ranges outside the origin's are corrected to its limits, with a message.
    void SetRowRange(int first, int last);
    void SetColumnRange(int first, int last);
    void SetRanges(int firstRow, int lastRow, int firstCol, int lastCol);

    // Fills the working arrays from the origin; false when the origin or a
    // range is missing.
    bool Prepare();
    // Prepare and fit; false, after a message, when the fit refuses its
    // arguments. A search stopped after its step limit counts as success.
    bool EstimateNoise();
    // Evaluates the fit at every knot (nothing happens without a fit since
    // the last change of origin or ranges), keeps the fitted values and, when
    // writeBack is set, writes them (times the column scale) into the
    // origin. The residual row holds each row's absolute residuals
    // (normalised units) in the block's columns and the origin's own values
    // elsewhere.
    void Smooth(bool writeBack);

    // An update 20204 from controller 0 carrying a value goes on, unchanged,
    // to the spline's dependants; everything else to the base.
    BOOLEAN DoUpdateModel(long controllerId, long event, CTdiValue* value) override;

    // The six fit statistics (1 cross-validation value, 2 mean squared
    // residual, 3 residual degrees of freedom, 4 effective smoothing
    // parameter, 5 the mode's own estimate, 6 estimated error variance), in
    // normalised units.
    const FloatArray& GetStatistics() const { return statistics_; }
    const FloatArray& GetResidualRow() const { return residualRow_; }
    // Normalised data; after Smooth the normalised fitted values.
    const DoubleMatrix& GetData() const { return data_; }

private:
    int Rows() const { return lastRow_ - firstRow_ + 1; }
    int Cols() const { return lastCol_ - firstCol_ + 1; }
    // Shapes the N x K and N-long working arrays; re-allocates only what
    // changed shape.
    void ShapeWork();

    FloatArray statistics_;
    FloatArray residualRow_;
    DoubleMatrix coefficients_{0, 0};
    DoubleMatrix data_{0, 0};
    FloatMatrix* origin_ = nullptr;
    DoubleArray abscissae_;
    DoubleArray pointWeights_;
    DoubleArray seriesWeights_;
    DoubleArray columnScales_;
    std::int32_t mode_ = 2;
    std::int32_t halfOrder_ = 2;
    std::int32_t firstRow_ = 0, lastRow_ = 0;
    std::int32_t firstCol_ = 0, lastCol_ = 0;
    std::int32_t abscissaColumn_ = -1;
    std::int16_t columnsSet_ = 0, rowsSet_ = 0;
    // A successful fit of the current block is in the coefficients.
    bool fitted_ = false;

    // Per-column variation of the normalised data (one per spline, so
    // splines of different widths never write past each other's arrays).
    FloatArray variation_;
    // Design bands of the fit and the coefficients one series per row.
    DoubleMatrix basis_{0, 0}, penalty_{0, 0}, work_{0, 0};
    std::vector<double> fittedRow_;   // one row of fitted values
};

// The value of event 20205: the integer is the origin row index, the
// originator the spline; it carries the row (not owned), which the
// receivers copy from.
class xTdiMatrixRowValue : public CTdiIntegerValue {
public:
    xTdiMatrixRowValue(FloatArray* row, long rowIndex, CNotifier* sender, long eventId);
    CTdiValue* Clone() const override { return new xTdiMatrixRowValue(*this); }
    // Keeps the pointer; a null one is reported (and kept).
    void SetRow(FloatArray* row);
    FloatArray* GetRow() const { return row_; }

private:
    FloatArray* row_ = nullptr;
};

// A value in [-a, a] from a 15-bit generator: (r - 16383.5) a / 16383.5.
// A first-call flag of 0 seeds the generator from the clock first.
float UniformNoise(int firstCall, float amplitude);
// Seeds the generator of UniformNoise.
void SeedUniformNoise(unsigned seed);
